/*
 * Checks that the audio open-dialog filter keeps its caption and that its glob list matches audio
 * names in any letter case. patterns() takes the globs from the filter's last parentheses. Each
 * data row is then matched twice, by case-sensitive fnmatch and by a case-sensitive QDir listing
 * of a real file.
 */
#include "library/openfilter.h"
#include "testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fnmatch.h>

using namespace Qt::StringLiterals;

// The open dialog's filter must find audio files whatever the case of their extension, both
// where Qt's own dialog matches it and where the desktop's dialog matches each pattern as a
// case-sensitive glob.
class TestOpenFilter : public QObject {
    Q_OBJECT

private:
    static QStringList patterns()
    {
        // Anchored at the end, this captures the text inside the final parentheses, which must
        // hold no nested parentheses.
        const QRegularExpressionMatch match
            = QRegularExpression(u"\\(([^()]*)\\)$"_s).match(audioFileNameFilter());
        return match.captured(1).split(u' ', Qt::SkipEmptyParts);
    }

private slots:
    void keepsItsCaption()
    {
        QVERIFY(audioFileNameFilter().startsWith(u"(MP3, WMA, FLAC, APE, WAV)       FILE ("_s));
    }

    void matchesEitherCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        for (const char* name : { "song.mp3", "Song.Mp3", "TRACK.FLAC", "a.WaV", "b.wma", "c.Ape" })
            QTest::newRow(name) << QString::fromUtf8(name) << true;
        // These names must fail: an audio extension followed by more text, a bare "mp3" without a
        // dot, and a near-miss extension.
        for (const char* name : { "cover.jpg", "x.mp3.txt", "mp3", "y.mp4" })
            QTest::newRow(name) << QString::fromUtf8(name) << false;
    }

    void matchesEitherCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, matches);

        const QStringList globs = patterns();
        // Neither check folds case, so each of the five globs must cover every case mix of its
        // extension itself.
        QCOMPARE(globs.size(), 5);
        const bool globMatch = std::any_of(globs.cbegin(), globs.cend(), [&](const QString& glob) {
            return fnmatch(glob.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
        });
        QCOMPARE(globMatch, matches);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(testsupport::writeFile(dir.filePath(name)));
        // QDir::CaseSensitive makes the name filters match as strictly as fnmatch does.
        QDir listing(dir.path(), QString(), QDir::Name, QDir::Files | QDir::CaseSensitive);
        listing.setNameFilters(globs);
        QCOMPARE(listing.entryList().contains(name), matches);
    }
};

QTEST_GUILESS_MAIN(TestOpenFilter)
#include "tst_openfilter.moc"
