#include "libraryfixture.h"
#include "modalanswer.h"

#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Loads through the panes and waits until the rows are there.
void waitForLoad(LibraryFixture& f)
{
    if (f.files.isLoading()) {
        QSignalSpy finished(&f.files, &FilePane::loadFinished);
        QVERIFY(finished.wait(10000));
    }
}

} // namespace

class TestPlaylistPanes : public QObject {
    Q_OBJECT

private slots:
    void showMusicList_data();
    void showMusicList();
    void doubleClickLoadsTheSelectedPlaylist();
    void deleteRowRemovesTheCurrentPlaylistsEntry();
    void clearEmptiesAndUnregistersTheCurrentPlaylist();
    void removePlaylists_data();
    void removePlaylists();
    void newListKeepsTheNameForTheNextStart_data();
    void newListKeepsTheNameForTheNextStart();

private:
    // Playlists Rock (a, b, broken) and Pop (c, and a of its own), registered in that order, and
    // an unregistered section Jazz.
    void storeLists(LibraryFixture& f);
};

void TestPlaylistPanes::storeLists(LibraryFixture& f)
{
    const auto file = [&](const QString& name) { return touch(f.folder.path(name)); };
    QDir(f.folder.root()).mkpath(u"pop"_s);
    f.playlists.registerPlaylist(u"Rock"_s);
    f.playlists.storeFile(u"Rock"_s, file(u"a.mp3"_s));
    f.playlists.storeFile(u"Rock"_s, file(u"b.flac"_s));
    f.playlists.storeFile(u"Rock"_s, f.folder.path(u"broken.wav"_s));
    f.playlists.registerPlaylist(u"Pop"_s);
    f.playlists.storeFile(u"Pop"_s, file(u"c.wav"_s));
    f.playlists.storeFile(u"Pop"_s, file(u"pop/a.mp3"_s));
    f.playlists.registerPlaylist(u"Empty"_s);
    f.playlists.storeFile(u"Jazz"_s, file(u"d.mp3"_s));
}

void TestPlaylistPanes::showMusicList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("named") << u"Rock"_s << u"Rock"_s << QStringList { u"a.mp3"_s, u"b.flac"_s };
    QTest::newRow("empty playlist") << u"Empty"_s << u"Empty"_s << QStringList();
    QTest::newRow("missing playlist") << u"Nowhere"_s << u"Nowhere"_s << QStringList();
    QTest::newRow("unregistered section") << u"Jazz"_s << u"Jazz"_s << QStringList { u"d.mp3"_s };
    QTest::newRow("all registered")
        << QString() << u"Rock"_s
        << QStringList { u"a.mp3"_s, u"b.flac"_s, u"c.wav"_s, u"pop/a.mp3"_s };
}

void TestPlaylistPanes::showMusicList()
{
    // A name becomes the current playlist, whether it has entries or not, and its files that open
    // are appended in order; no name appends every registered playlist's files, playlist after
    // playlist, and makes the first one current.
    QFETCH(QString, name);
    QFETCH(QString, current);
    QFETCH(QStringList, rows);

    LibraryFixture f;
    storeLists(f);
    f.panes.ShowMusicList(name);
    waitForLoad(f);
    QCOMPARE(f.panes.CurrentListName(), current);
    QStringList expected;
    for (const QString& row : rows)
        expected.append(f.folder.path(row));
    QCOMPARE(f.rowPaths(), expected);
}

void TestPlaylistPanes::doubleClickLoadsTheSelectedPlaylist()
{
    // The list of playlists shows the registered names; a double-click replaces the rows with the
    // selected playlist's and names it in the tray balloon. Show-all with nothing registered
    // keeps the current name and still shows the balloon.
    LibraryFixture f;
    storeLists(f);
    f.panes.fillMusicLists();
    QCOMPARE(f.musicLists->count(), 3);
    f.files.AddFileRow(u"/old.mp3"_s, QString(), QString());
    QSignalSpy balloon(&f.panes, &PlaylistPanes::trayMessageRequested);
    QSignalSpy loading(&f.panes, &PlaylistPanes::listLoading);

    f.musicLists->setCurrentRow(1);
    f.panes.MusicListsDblClick();
    waitForLoad(f);
    QCOMPARE(f.panes.CurrentListName(), u"Pop"_s);
    QCOMPARE(
        f.rowPaths(), QStringList({ f.folder.path(u"c.wav"_s), f.folder.path(u"pop/a.mp3"_s) }));
    QCOMPARE(loading.size(), 1);
    QCOMPARE(balloon.size(), 1);
    QCOMPARE(balloon.constFirst(), QVariantList({ u"列表名称 ↓ "_s, u"Pop"_s }));

    LibraryFixture empty;
    empty.panes.setCurrentListName(u"Kept"_s);
    QSignalSpy emptyBalloon(&empty.panes, &PlaylistPanes::trayMessageRequested);
    empty.texts.LagCode = kEnglish;
    empty.panes.ShowallMusic1Click();
    QCOMPARE(empty.panes.CurrentListName(), u"Kept"_s);
    QCOMPARE(emptyBalloon.constFirst(), QVariantList({ u"List Name ↓ "_s, u"Kept"_s }));
}

void TestPlaylistPanes::deleteRowRemovesTheCurrentPlaylistsEntry()
{
    // In the show-all view, deleting a row removes it from the pane and, from the current (first)
    // playlist, the entry of the same file name; the other playlist keeps its entry. Without a
    // selection nothing happens.
    LibraryFixture f;
    storeLists(f);
    f.panes.ShowMusicList(QString());
    waitForLoad(f);
    f.panes.Delete1Click();
    QCOMPARE(f.files.rowCount(), 4);

    f.fileList->setCurrentItem(f.fileList->topLevelItem(3)); // pop/a.mp3
    f.panes.Delete1Click();
    QCOMPARE(f.files.rowCount(), 3);
    QCOMPARE(f.storedPaths(u"Rock"_s),
        QStringList({ f.folder.path(u"b.flac"_s), f.folder.path(u"broken.wav"_s) }));
    QCOMPARE(f.storedPaths(u"Pop"_s),
        QStringList({ f.folder.path(u"c.wav"_s), f.folder.path(u"pop/a.mp3"_s) }));
}

void TestPlaylistPanes::clearEmptiesAndUnregistersTheCurrentPlaylist()
{
    // Clearing erases the current playlist's section and its registration and empties the pane;
    // the name stays current, so a file added later is stored under it again.
    LibraryFixture f;
    storeLists(f);
    f.panes.ShowMusicList(u"Rock"_s);
    waitForLoad(f);
    f.panes.Clear1Click();
    QCOMPARE(f.files.rowCount(), 0);
    QCOMPARE(f.playlists.playlistNames(), QStringList({ u"Pop"_s, u"Empty"_s }));
    QVERIFY(f.playlists.entries(u"Rock"_s).empty());
    QCOMPARE(f.panes.CurrentListName(), u"Rock"_s);
}

void TestPlaylistPanes::removePlaylists_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("message");
    QTest::newRow("the selected one") << false << u"已删除 → Pop"_s;
    QTest::newRow("every listed one") << true << u"完毕"_s;
}

void TestPlaylistPanes::removePlaylists()
{
    // Removing the selected playlist, or every listed one, deletes registration and section,
    // stops playback, empties the pane and says so in an information box; sections that are not
    // listed stay.
    QFETCH(bool, all);
    QFETCH(QString, message);

    LibraryFixture f;
    storeLists(f);
    f.panes.fillMusicLists();
    f.panes.ShowMusicList(u"Rock"_s);
    waitForLoad(f);
    f.musicLists->setCurrentRow(1);
    QSignalSpy stopped(&f.panes, &PlaylistPanes::stopRequested);
    QString shown;
    answerNextModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    if (all)
        f.panes.MenuItem2Click();
    else
        f.panes.MenuItem1Click();

    QCOMPARE(shown, message);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(f.files.rowCount(), 0);
    QCOMPARE(
        f.playlists.playlistNames(), all ? QStringList() : QStringList({ u"Rock"_s, u"Empty"_s }));
    QVERIFY(f.playlists.entries(u"Pop"_s).empty());
    QCOMPARE(f.playlists.entries(u"Rock"_s).empty(), all);
    QCOMPARE(f.playlists.entries(u"Jazz"_s).size(), std::size_t(1));
    QCOMPARE(f.musicLists->count(), all ? 0 : 2);
    QCOMPARE(f.panes.CurrentListName(), u"Rock"_s);
}

void TestPlaylistPanes::newListKeepsTheNameForTheNextStart_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("confirmed") << u"新的"_s << true << u"新的"_s;
    QTest::newRow("empty") << QString() << true << u"(none)"_s;
    QTest::newRow("cancelled") << u"Later"_s << false << u"(none)"_s;
}

void TestPlaylistPanes::newListKeepsTheNameForTheNextStart()
{
    // A confirmed, non-empty name is written to "List_Name" and nothing else changes.
    QFETCH(QString, entered);
    QFETCH(bool, confirmed);
    QFETCH(QString, stored);

    LibraryFixture f;
    answerNextModal<QInputDialog>([&](QInputDialog* dialog) {
        dialog->setTextValue(entered);
        confirmed ? dialog->accept() : dialog->reject();
    });
    f.panes.NewListClick();
    QCOMPARE(f.settings.ReadString(SettingsKeys::kSection, u"List_Name"_s, u"(none)"_s), stored);
    QVERIFY(f.panes.CurrentListName().isEmpty());
    QVERIFY(f.playlists.playlistNames().isEmpty());
}

QTEST_MAIN(TestPlaylistPanes)
#include "tst_playlistpanes.moc"
