#include "library/playlistfile.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString fileText(const PlaylistFile& playlists)
{
    QFile file(playlists.path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"<none>"_s;
}

QStringList paths(const std::vector<PlaylistFile::Entry>& entries)
{
    QStringList result;
    for (const auto& entry : entries)
        result.append(entry.fileName + u" -> "_s + entry.path);
    return result;
}

} // namespace

class TestPlaylistFile : public QObject {
    Q_OBJECT

private slots:
    void fileNameOf_data();
    void fileNameOf();
    void storeKeepsOneEntryPerName();
    void registerKeepsOrderAndPosition();
    void clearAndRemoveTouchIndexAndSection();
    void equalsSignInFileName();
    void stopsAtTheRefusedStep();
    void lineBreakInANameSaysWhy();
    void readOnlyFolderStoresNothingUnlisted();
};

void TestPlaylistFile::fileNameOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("path") << u"/home/a/Pop/Track 01.mp3"_s << u"Track 01.mp3"_s;
    QTest::newRow("no separator") << u"song.mp3"_s << u"song.mp3"_s;
    QTest::newRow("trailing separator") << u"/music/"_s << QString();
    QTest::newRow("backslash is a character here") << u"/m/a\\b.mp3"_s << u"a\\b.mp3"_s;
}

void TestPlaylistFile::fileNameOf()
{
    // The key of an entry is the part of its path after the last "/".
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(PlaylistFile::fileNameOf(path), name);
}

void TestPlaylistFile::storeKeepsOneEntryPerName()
{
    // Storing a file whose name is already in the playlist, in any letter case, replaces the path
    // where the entry stands; entries list in the order first stored.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    playlists.storeFile(u"Pop"_s, u"/d/A/x.mp3"_s);
    playlists.storeFile(u"Pop"_s, u"/d/A/y.flac"_s);
    playlists.storeFile(u"pop"_s, u"/e/B/X.MP3"_s);
    QCOMPARE(paths(playlists.entries(u"POP"_s)),
        (QStringList { u"X.MP3 -> /e/B/X.MP3"_s, u"y.flac -> /d/A/y.flac"_s }));
    QCOMPARE(fileText(playlists), u"[Pop]\nX.MP3=/e/B/X.MP3\ny.flac=/d/A/y.flac\n"_s);
    QVERIFY(playlists.playlistNames().isEmpty()); // stored but never registered

    playlists.removeEntry(u"Pop"_s, u"x.mp3"_s);
    QCOMPARE(paths(playlists.entries(u"Pop"_s)), QStringList { u"y.flac -> /d/A/y.flac"_s });
    QVERIFY(playlists.entries(u"Missing"_s).empty());
}

void TestPlaylistFile::registerKeepsOrderAndPosition()
{
    // Playlists list in the order registered; registering one again keeps its line where it was.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    for (const QString& name : { u"Rock"_s, u"流行 音乐"_s, u"Jazz"_s, u"rock"_s })
        playlists.registerPlaylist(name);
    QCOMPARE(playlists.playlistNames(), (QStringList { u"rock"_s, u"流行 音乐"_s, u"Jazz"_s }));
    QCOMPARE(fileText(playlists), u"[MLIST]\nrock=rock\n流行 音乐=流行 音乐\nJazz=Jazz\n"_s);
}

void TestPlaylistFile::clearAndRemoveTouchIndexAndSection()
{
    // Clearing and removing take away both the playlist's line in "MLIST" and its section; removing
    // every listed playlist leaves unlisted sections alone.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    for (const QString& name : { u"A"_s, u"B"_s, u"C"_s }) {
        playlists.registerPlaylist(name);
        playlists.storeFile(name, u"/m/"_s + name + u".mp3"_s);
    }
    playlists.storeFile(u"Unlisted"_s, u"/m/u.wav"_s);

    playlists.clearPlaylist(u"b"_s);
    QCOMPARE(playlists.playlistNames(), (QStringList { u"A"_s, u"C"_s }));
    QVERIFY(playlists.entries(u"B"_s).empty());

    playlists.removePlaylist(u"C"_s);
    QCOMPARE(playlists.playlistNames(), QStringList { u"A"_s });

    playlists.removePlaylists(playlists.playlistNames());
    QCOMPARE(fileText(playlists), u"[MLIST]\n[Unlisted]\nu.wav=/m/u.wav\n"_s);
}

void TestPlaylistFile::equalsSignInFileName()
{
    // A file name with "=" splits at the first one when read back, so its entry names no existing
    // file.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    playlists.storeFile(u"P"_s, u"/m/a=b.wav"_s);
    const auto entries = playlists.entries(u"P"_s);
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].fileName, u"a"_s);
    QCOMPARE(entries[0].path, u"b.wav=/m/a=b.wav"_s);
}

void TestPlaylistFile::stopsAtTheRefusedStep()
{
    // When the file cannot be written the operation raises the write error; reading still works.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    playlists.registerPlaylist(u"A"_s);
    playlists.storeFile(u"A"_s, u"/m/a.mp3"_s);
    QVERIFY(QFile::setPermissions(playlists.path(), QFile::ReadOwner));
    QVERIFY_THROWS_EXCEPTION(IniWriteError, playlists.storeFile(u"A"_s, u"/m/b.mp3"_s));
    // Deleting the "MLIST" line fails silently, then erasing the section raises.
    QVERIFY_THROWS_EXCEPTION(IniWriteError, playlists.removePlaylist(u"A"_s));
    QCOMPARE(playlists.playlistNames(), QStringList { u"A"_s });
    QCOMPARE(playlists.entries(u"A"_s).size(), size_t(1));
}

void TestPlaylistFile::lineBreakInANameSaysWhy()
{
    // A file whose name holds a line break cannot be an entry, as each entry is one line of the
    // file: the error names the file and says why, instead of blaming a file that is fine, and
    // the playlist stays as it was.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    playlists.storeFile(u"A"_s, u"/m/a.mp3"_s);
    try {
        playlists.storeFile(u"A"_s, u"/m/two\nlines.mp3"_s);
        QFAIL("no error raised");
    } catch (const IniWriteError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            u"Cannot store \"two\u21B5lines.mp3\" in %1: a line of the file cannot hold a line "
            "break."_s.arg(playlists.path()));
    }
    QCOMPARE(playlists.entries(u"A"_s).size(), size_t(1));
}

void TestPlaylistFile::readOnlyFolderStoresNothingUnlisted()
{
    // In a folder that cannot be written, storing into a new playlist is refused as registering it
    // is, so no entries are left that no list shows.
    testsupport::DataFolder folder;
    PlaylistFile playlists(PlaylistFile::pathIn(folder.root()));
    playlists.registerPlaylist(u"A"_s);
    playlists.storeFile(u"A"_s, u"/m/a.mp3"_s);
    const QString textFolder = QFileInfo(playlists.path()).path();
    // Root ignores permission bits; the immutable attribute binds it too.
    if (QProcess::execute(u"chattr"_s, { u"+i"_s, textFolder }) != 0)
        QSKIP("chattr +i is not available here");
    const auto restore = qScopeGuard([&] {
        QProcess::execute(u"chattr"_s, { u"-i"_s, textFolder });
    });
    QVERIFY_THROWS_EXCEPTION(IniWriteError, playlists.storeFile(u"New"_s, u"/m/b.mp3"_s));
    QVERIFY_THROWS_EXCEPTION(IniWriteError, playlists.registerPlaylist(u"New"_s));
    QVERIFY(playlists.entries(u"New"_s).empty());
    QCOMPARE(playlists.playlistNames(), QStringList { u"A"_s });
}

QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"
