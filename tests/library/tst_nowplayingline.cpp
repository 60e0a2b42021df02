#include "i18n/languagetexts.h"
#include "library/nowplayingline.h"
#include "platform/desktopshell.h"
#include "testsupport.h"
#include "widgets/veklabel.h"

#include <QFile>
#include <QLocale>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestNowPlayingLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void balloonNamesTheLinesFile_data();
    void balloonNamesTheLinesFile();
    void noBalloonWithoutAFile_data();
    void noBalloonWithoutAFile();
    void clickRevealsOnlyAnExistingFile_data();
    void clickRevealsOnlyAnExistingFile();

private:
    // Sets the line's text the way the row table says: "file" for the playing file, "deleted"
    // for a file removed after it started, anything else as it stands.
    void putOnLine(const QString& row);
    void enterStrip();

    testsupport::DataFolder m_data;
    QString m_file;
    std::unique_ptr<LanguageTexts> m_texts;
    std::unique_ptr<QWidget> m_strip;
    TVekLabel* m_label = nullptr;
    std::unique_ptr<NowPlayingLine> m_line;
    QStringList m_lengthAsked;
    QList<QUrl> m_shown;
    QList<QUrl> m_opened;
};

void TestNowPlayingLine::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // A name that must come out as it stands in rich text.
    m_file = m_data.path(u"a&b <歌>.mp3"_s);
    QVERIFY(testsupport::writeFile(m_file, QByteArray(1536, 'x')));
}

void TestNowPlayingLine::init()
{
    m_lengthAsked.clear();
    m_shown.clear();
    m_opened.clear();
    desktopshell::setDesktopOutletsForTesting({
        [this](const QUrl& url) {
            m_opened.append(url);
            return true;
        },
        [this](const QUrl& url, std::function<void()>) { m_shown.append(url); },
    });
    m_texts = std::make_unique<LanguageTexts>(m_data.root());
    m_strip = std::make_unique<QWidget>();
    m_strip->resize(368, 20);
    m_label = new TVekLabel(m_strip.get());
    m_label->setLinkType(TLinkType::None);
    m_label->move(4, 5);
    m_line = std::make_unique<NowPlayingLine>(
        m_label, m_strip.get(), *m_texts, [this](const QString& path) {
            m_lengthAsked.append(path);
            return u"03:25"_s;
        });
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip.get()));
}

void TestNowPlayingLine::cleanup()
{
    QToolTip::hideText();
    m_line.reset();
    m_strip.reset();
    desktopshell::setDesktopOutletsForTesting({});
}

void TestNowPlayingLine::putOnLine(const QString& row)
{
    if (row == u"file"_s) {
        m_label->setText(m_file);
    } else if (row == u"deleted"_s) {
        const QString gone = m_data.path(u"gone.mp3"_s);
        QVERIFY(testsupport::writeFile(gone));
        m_label->setText(gone);
        QVERIFY(QFile::remove(gone));
    } else {
        m_label->setText(row);
    }
}

void TestNowPlayingLine::enterStrip()
{
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), m_strip->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(m_strip.get(), &enter);
}

void TestNowPlayingLine::balloonNamesTheLinesFile_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("Chinese") << kChinese << u"大小: 1.50   KB   -   时间: 03:25"_s;
    QTest::newRow("English") << kEnglish << u"Szie: 1.50   KB   -    Time: 03:25"_s;
    QTest::newRow("other code") << quint8(2) << QString();
}

void TestNowPlayingLine::balloonNamesTheLinesFile()
{
    // Entering the strip shows the line's file name with " ↓ " as the title and its size and
    // the length of that very file in the interface's language.
    QFETCH(quint8, code);
    QFETCH(QString, text);
    m_texts->LagCode = code;
    putOnLine(u"file"_s);

    const std::optional<NowPlayingBalloon> balloon
        = nowPlayingBalloon(m_file, code, [](const QString&) { return u"03:25"_s; });
    QVERIFY(balloon);
    QCOMPARE(balloon->title, u"a&b <歌>.mp3 ↓ "_s);
    QCOMPARE(balloon->text, text);

    enterStrip();
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(u"a&amp;b &lt;歌&gt;.mp3 ↓ "_s));
    QVERIFY(QToolTip::text().contains(text.toHtmlEscaped()));
    QVERIFY(QToolTip::text().contains(u"white-space:pre"_s));
    QCOMPARE(m_lengthAsked, code <= kEnglish ? QStringList { m_file } : QStringList());
}

void TestNowPlayingLine::noBalloonWithoutAFile_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing started") << QString();
    QTest::newRow("deleted after it started") << u"deleted"_s;
    QTest::newRow("a notice") << u"Playing without sound: no output device"_s;
}

void TestNowPlayingLine::noBalloonWithoutAFile()
{
    // When the line names no existing file, entering the strip shows no balloon and asks for no
    // length.
    QFETCH(QString, line);
    m_texts->LagCode = kEnglish;
    putOnLine(line);
    QVERIFY(
        !nowPlayingBalloon(m_label->text(), kEnglish, [](const QString&) { return QString(); }));

    enterStrip();
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(m_lengthAsked.isEmpty());
}

void TestNowPlayingLine::clickRevealsOnlyAnExistingFile_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("revealed");
    QTest::newRow("playing file") << u"file"_s << true;
    QTest::newRow("nothing started") << QString() << false;
    QTest::newRow("deleted after it started") << u"deleted"_s << false;
    QTest::newRow("a notice") << u"Playing without sound: no output device"_s << false;
}

void TestNowPlayingLine::clickRevealsOnlyAnExistingFile()
{
    // A click on the line asks the file manager to show the line's file, and does nothing at all
    // when the line names no existing file.
    QFETCH(QString, line);
    QFETCH(bool, revealed);
    putOnLine(line);
    m_label->adjustSize();
    QTest::mouseClick(m_label, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(m_shown, revealed ? QList<QUrl> { QUrl::fromLocalFile(m_file) } : QList<QUrl>());
    QVERIFY(m_opened.isEmpty());
}

QTEST_MAIN(TestNowPlayingLine)
#include "tst_nowplayingline.moc"
