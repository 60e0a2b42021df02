#include "libraryfixture.h"
#include "modalanswer.h"

#include <QAbstractButton>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QtTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Answers the next balloon question with the button of code (kAnswerYes, kAnswerNo) and records
// its text.
void answerBalloon(int code, QString* asked)
{
    answerNextModal<BalloonWindow>([code, asked](BalloonWindow* balloon) {
        *asked = balloon->findChild<QLabel*>(u"BalloonText"_s)
            ? balloon->findChild<QLabel*>(u"BalloonText"_s)->text()
            : u"(asked)"_s;
        balloon->button(static_cast<AnswerCode>(code))->click();
    });
}

// Measures a playlist entry (a path holding "/list/") slowly and anything else at once; the
// entries need not exist.
std::optional<RowTexts> slowListMeasure(const QString& path)
{
    if (!path.contains(u"/list/"_s))
        return fakeMeasure(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return RowTexts { QString(), u"00:01"_s };
}

// Writes a playlist file holding the registered playlists A (count entries) and B (two).
QStringList writeLists(LibraryFixture& f, int count)
{
    QStringList entries;
    QByteArray text = "[MLIST]\nA=A\nB=B\n[A]\n";
    for (int i = 0; i < count; ++i) {
        entries.append(u"/list/a%1.mp3"_s.arg(i));
        text += QStringLiteral("a%1.mp3=/list/a%1.mp3\n").arg(i).toUtf8();
    }
    text += "[B]\nb0.mp3=/list/b0.mp3\nb1.mp3=/list/b1.mp3\n";
    QFile file(f.playlists.path());
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return entries;
}

// Adds the files the way named: "drop" drops them together; "dialog" chooses each in the open
// dialog; a hand-off or a start file hands each over.
void addBy(LibraryFixture& f, const QString& how, const QStringList& paths)
{
    if (how == u"drop"_s) {
        f.add.dropPaths(paths);
        return;
    }
    for (const QString& path : paths) {
        if (how == u"dialog"_s) {
            f.add.setChosenFileForTesting(path);
            f.add.AddFileClick();
        } else {
            f.add.userpro(path);
        }
    }
}

void waitForSearch(LibraryFixture& f)
{
    if (f.search.isBusy()) {
        QSignalSpy finished(&f.search, &FolderSearch::searchFinished);
        QVERIFY(finished.wait(10000));
    }
    QTRY_VERIFY(!f.files.isAdding());
}

} // namespace

class TestAddMusic : public QObject {
    Q_OBJECT

private slots:
    void handedOverFile_data();
    void handedOverFile();
    void droppedFilesAreStoredAndTheLastPlays();
    void droppedFolders();
    void addFileWithoutPlaylistAsksForOne();
    void addFileStoresAndPlays();
    void folderImport_data();
    void folderImport();
    void refusedWriteKeepsTheRow_data();
    void refusedWriteKeepsTheRow();
    void firstHandOffMakesAListedPlaylist();
    void fileAddedWhileAPlaylistLoads_data();
    void fileAddedWhileAPlaylistLoads();
    void aLongLoadDoesNotDelayTheAddedFile();
};

void TestAddMusic::handedOverFile_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("list");

    QTest::newRow("no current playlist") << QString() << u"song.mp3"_s << u"song.mp3"_s;
    QTest::newRow("current playlist") << u"Rock"_s << u"song.mp3"_s << u"Rock"_s;
    QTest::newRow("empty path") << u"Rock"_s << QString() << QString();
}

void TestAddMusic::handedOverFile()
{
    // A handed-over file goes to the current playlist, or to one named after the file when none
    // is current, and plays; an empty path does nothing.
    QFETCH(QString, current);
    QFETCH(QString, path);
    QFETCH(QString, list);

    LibraryFixture f;
    f.panes.setCurrentListName(current);
    const QString file = path.isEmpty() ? QString() : touch(f.folder.path(path));
    f.add.userpro(file);
    QTRY_VERIFY(!f.files.isAdding());
    if (list.isEmpty()) {
        QCOMPARE(f.files.rowCount(), 0);
        QCOMPARE(f.toPlay.size(), 0);
        return;
    }
    QCOMPARE(f.panes.CurrentListName(), list);
    QCOMPARE(f.rowPaths(), QStringList { file });
    QCOMPARE(f.storedPaths(list), QStringList { file });
    QCOMPARE(f.toPlay.size(), 1);
}

void TestAddMusic::droppedFilesAreStoredAndTheLastPlays()
{
    // Three dropped audio files become three stored rows, each started in turn so the last one
    // keeps playing; without a current playlist dropped files are ignored.
    LibraryFixture f;
    const QStringList files { touch(f.folder.path(u"1.mp3"_s)), touch(f.folder.path(u"2.wav"_s)),
        touch(f.folder.path(u"3.flac"_s)) };
    f.add.dropPaths(files);
    QCOMPARE(f.files.rowCount(), 0);

    f.panes.setCurrentListName(u"Rock"_s);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    // The pane's filter, as the window's drop routing calls it (a drop cannot be posted to a
    // widget by hand: Qt routes it only inside a real drag).
    QObject& filter = f.add;
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(filter.eventFilter(f.fileList->viewport(), &enter));
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(filter.eventFilter(f.fileList->viewport(), &drop));
    QTRY_COMPARE(f.rowPaths(), files);
    QVERIFY(drop.isAccepted());
    QCOMPARE(f.storedPaths(u"Rock"_s), files);
    QCOMPARE(f.toPlay.size(), 3);
    QCOMPARE(f.toPlay.constLast().constFirst().toInt(), 2);
}

void TestAddMusic::droppedFolders()
{
    // Of two folders dropped together only the first is searched; with no current playlist the
    // search names one after the folder without asking.
    LibraryFixture f;
    QDir(f.folder.root()).mkpath(u"Pop"_s);
    QDir(f.folder.root()).mkpath(u"Jazz"_s);
    const QString song = touch(f.folder.path(u"Pop/song.mp3"_s));
    touch(f.folder.path(u"Jazz/tune.mp3"_s));
    QSignalSpy begun(&f.search, &FolderSearch::searchBegin);
    f.add.dropPaths({ f.folder.path(u"Pop"_s), f.folder.path(u"Jazz"_s) });
    waitForSearch(f);
    QCOMPARE(begun.size(), 1);
    QCOMPARE(f.panes.CurrentListName(), u"Pop"_s);
    QCOMPARE(f.playlists.playlistNames(), QStringList { u"Pop"_s });
    QCOMPARE(f.rowPaths(), QStringList { song });
    QCOMPARE(f.toPlay.size(), 0);
}

void TestAddMusic::addFileWithoutPlaylistAsksForOne()
{
    // With no current playlist, adding a file asks whether to name one; Yes opens the new-list
    // box, and no file dialog opens either way.
    LibraryFixture f;
    f.window.show();
    f.add.setChosenFileForTesting(touch(f.folder.path(u"song.mp3"_s)));
    QString asked;
    answerBalloon(kAnswerNo, &asked);
    f.add.AddFileClick();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(f.files.rowCount(), 0);

    bool newListAsked = false;
    answerBalloon(kAnswerYes, &asked);
    answerNextModal<QInputDialog>([&](QInputDialog* dialog) {
        newListAsked = true;
        dialog->reject();
    });
    f.add.AddFileClick();
    QVERIFY(newListAsked);
    QCOMPARE(f.files.rowCount(), 0);
}

void TestAddMusic::addFileStoresAndPlays()
{
    // The chosen file is appended, stored once however often it is added, and played; a cancel
    // adds nothing.
    LibraryFixture f;
    f.panes.setCurrentListName(u"Rock"_s);
    const QString song = touch(f.folder.path(u"song.mp3"_s));
    f.add.setChosenFileForTesting(QString(u""_s));
    f.add.AddFileClick();
    QCOMPARE(f.files.rowCount(), 0);
    f.add.setChosenFileForTesting(song);
    f.add.AddFileClick();
    f.add.AddFileClick();
    QTRY_COMPARE(f.rowPaths(), QStringList({ song, song }));
    QCOMPARE(f.storedPaths(u"Rock"_s), QStringList { song });
    QCOMPARE(f.toPlay.size(), 2);
}

void TestAddMusic::folderImport_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("list");
    QTest::newRow("Yes: a playlist named after the folder") << int(kAnswerYes) << u"Pop"_s;
    QTest::newRow("No: into the current playlist") << int(kAnswerNo) << u"Rock"_s;
}

void TestAddMusic::folderImport()
{
    // Importing a folder while a playlist is current asks where the files go; the pane then shows
    // only the folder's audio files directly inside it (not hidden ones, not subfolders), stored
    // in order, also one that does not open; nothing plays.
    QFETCH(int, answer);
    QFETCH(QString, list);

    LibraryFixture f;
    f.window.show();
    f.panes.setCurrentListName(u"Rock"_s);
    f.playlists.registerPlaylist(u"Rock"_s);
    const QString old = touch(f.folder.path(u"old.mp3"_s));
    f.playlists.storeFile(u"Rock"_s, old);
    f.files.AddFileRow(old, QString(), QString());
    QDir(f.folder.root()).mkpath(u"Pop/sub"_s);
    const QString song = touch(f.folder.path(u"Pop/song.MP3"_s));
    const QString broken = touch(f.folder.path(u"Pop/broken.flac"_s));
    touch(f.folder.path(u"Pop/cover.jpg"_s));
    touch(f.folder.path(u"Pop/.hidden.mp3"_s));
    touch(f.folder.path(u"Pop/sub/deep.mp3"_s));

    f.add.setChosenFolderForTesting(f.folder.path(u"Pop"_s));
    QString asked;
    answerBalloon(answer, &asked);
    f.add.AddFolder1Click();
    waitForSearch(f);
    QVERIFY(!asked.isEmpty());
    QCOMPARE(f.panes.CurrentListName(), list);
    QCOMPARE(f.rowPaths(), QStringList { song });
    QStringList stored = f.storedPaths(list);
    if (list == u"Rock"_s)
        QCOMPARE(stored.takeFirst(), old);
    stored.sort();
    QCOMPARE(stored, QStringList({ broken, song }));
    QCOMPARE(f.playlists.playlistNames().contains(u"Pop"_s), list == u"Pop"_s);
    QCOMPARE(f.toPlay.size(), 0);
}

void TestAddMusic::refusedWriteKeepsTheRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("handed over") << u"hand-off"_s;
    QTest::newRow("chosen in the dialog") << u"dialog"_s;
    QTest::newRow("two dropped") << u"drop"_s;
}

void TestAddMusic::refusedWriteKeepsTheRow()
{
    // When the playlist file refuses the write, the error box says so once, the added file keeps
    // its row and plays, and the rest of a drop is not added.
    QFETCH(QString, how);

    LibraryFixture f;
    f.window.show();
    f.playlists.registerPlaylist(u"Rock"_s);
    QVERIFY(QFile::setPermissions(f.playlists.path(), QFile::ReadOwner | QFile::ReadUser));
    f.panes.setCurrentListName(u"Rock"_s);
    const QString song = touch(f.folder.path(u"song.mp3"_s));
    const QString other = touch(f.folder.path(u"other.mp3"_s));
    QStringList boxes;
    answerNextModal<QMessageBox>([&](QMessageBox* box) {
        boxes.append(box->text());
        box->accept();
    });
    addBy(f, how, how == u"drop"_s ? QStringList { song, other } : QStringList { song });
    QTRY_COMPARE(boxes, QStringList { u"Unable to write to "_s + f.playlists.path() });
    QCOMPARE(f.rowPaths(), QStringList { song });
    QCOMPARE(f.toPlay.size(), 1);
    QCOMPARE(f.toPlay.constFirst().constFirst().toInt(), 0);
    QTest::qWait(50);
    QCOMPARE(f.rowPaths(), QStringList { song });
    QCOMPARE(f.storedPaths(u"Rock"_s), QStringList());
}

void TestAddMusic::firstHandOffMakesAListedPlaylist()
{
    // A file handed to a player with no current playlist starts a playlist named after it that is
    // registered and shown as the current one in the list of playlists, so it can be found again,
    // also after a restart.
    LibraryFixture f;
    f.playlists.registerPlaylist(u"Rock"_s);
    f.panes.fillMusicLists();
    const QString song = touch(f.folder.path(u"song.mp3"_s));
    f.add.userpro(song);
    QTRY_COMPARE(f.rowPaths(), QStringList { song });
    QCOMPARE(f.playlists.playlistNames(), QStringList({ u"Rock"_s, u"song.mp3"_s }));
    QCOMPARE(f.musicLists->count(), 2);
    QVERIFY(f.musicLists->currentItem());
    QCOMPARE(f.musicLists->currentItem()->text(), u"song.mp3"_s);
    QVERIFY(f.musicLists->currentItem()->isSelected());

    // A second file goes to the same playlist and adds no second line.
    const QString other = touch(f.folder.path(u"other.mp3"_s));
    f.add.userpro(other);
    QTRY_COMPARE(f.rowPaths(), QStringList({ song, other }));
    QCOMPARE(f.playlists.playlistNames(), QStringList({ u"Rock"_s, u"song.mp3"_s }));
    QCOMPARE(f.musicLists->count(), 2);

    // After a restart the playlist is listed, and a double-click shows its files again.
    QListWidget lists;
    QTreeWidget rows;
    rows.setColumnCount(4);
    PlaylistFile playlists(f.playlists.path());
    FilePane files(&rows, playlists, fakeMeasure);
    PlaylistPanes panes(&lists, files, playlists, f.settings, f.texts, &f.window);
    panes.fillMusicLists();
    QCOMPARE(lists.count(), 2);
    lists.setCurrentRow(1);
    panes.MusicListsDblClick();
    QTRY_COMPARE(files.rowCount(), 2);
    QCOMPARE(files.rowPath(0), song);
    QCOMPARE(files.rowPath(1), other);
}

void TestAddMusic::fileAddedWhileAPlaylistLoads_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("then");
    const QStringList ways { u"hand-off"_s, u"start file"_s, u"drop"_s, u"dialog"_s };
    const QStringList commands { u"nothing"_s, u"load again"_s, u"show all"_s, u"clear"_s,
        u"remove another"_s };
    for (const QString& how : ways) {
        for (const QString& then : commands)
            QTest::addRow("%s, then %s", qPrintable(how), qPrintable(then)) << how << then;
    }
}

void TestAddMusic::fileAddedWhileAPlaylistLoads()
{
    // A file added while a playlist still loads plays at once, before the load ends, and is stored
    // once; a command given while the load runs keeps it stored, and the pane shows it once where
    // the command shows its playlist. Only clearing its playlist removes it.
    QFETCH(QString, how);
    QFETCH(QString, then);

    LibraryFixture f(slowListMeasure);
    f.window.show();
    QStringList entries = writeLists(f, 800);
    f.panes.fillMusicLists();
    const QString song = touch(f.folder.path(u"song.mp3"_s));
    if (how == u"start file"_s) {
        f.panes.ShowMusicList(QString());
        entries += QStringList { u"/list/b0.mp3"_s, u"/list/b1.mp3"_s };
    } else {
        f.musicLists->setCurrentRow(0);
        f.panes.MusicListsDblClick();
    }
    addBy(f, how, { song });
    QCOMPARE(f.panes.CurrentListName(), u"A"_s);
    QTRY_COMPARE(f.toPlay.size(), 1);
    QVERIFY(f.files.isLoading());
    QCOMPARE(f.files.rowPath(f.toPlay.constFirst().constFirst().toInt()), song);

    QStringList shown = entries + QStringList { song };
    if (then == u"load again"_s) {
        f.musicLists->setCurrentRow(0);
        f.panes.MusicListsDblClick();
        shown = entries.mid(0, 800) + QStringList { song };
    } else if (then == u"show all"_s) {
        f.panes.ShowallMusic1Click();
        shown = entries.mid(0, 800) + QStringList { song, u"/list/b0.mp3"_s, u"/list/b1.mp3"_s };
    } else if (then == u"clear"_s) {
        f.panes.Clear1Click();
        shown.clear();
    } else if (then == u"remove another"_s) {
        answerNextModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        f.musicLists->setCurrentRow(1);
        f.panes.MenuItem1Click();
        shown.clear();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.files.isLoading(), 20000);
    QStringList rows = f.rowPaths();
    rows.sort();
    shown.sort();
    QCOMPARE(rows, shown);
    QCOMPARE(f.storedPaths(u"A"_s).count(song), then == u"clear"_s ? 0 : 1);
    QCOMPARE(f.toPlay.size(), 1);
}

void TestAddMusic::aLongLoadDoesNotDelayTheAddedFile()
{
    // A file handed over just after a load of ten thousand entries (about two seconds) began
    // plays within a fraction of that time.
    LibraryFixture f([](const QString& path) -> std::optional<RowTexts> {
        if (path.contains(u"/list/"_s))
            std::this_thread::sleep_for(std::chrono::microseconds(400));
        return RowTexts { QString(), u"00:01"_s };
    });
    QStringList entries;
    for (int i = 0; i < 10000; ++i)
        entries.append(u"/list/%1.mp3"_s.arg(i));
    f.panes.setCurrentListName(u"Rock"_s);
    f.files.loadFiles(entries);
    QElapsedTimer clock;
    clock.start();
    f.add.userpro(touch(f.folder.path(u"song.mp3"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(f.toPlay.size(), 1, 10000);
    const qint64 toSoundMs = clock.elapsed();
    QVERIFY(f.files.isLoading());
    qInfo("added file asked to play after %lld ms of a 10,000-entry load", toSoundMs);
    QVERIFY(toSoundMs < 500);
    QTRY_VERIFY_WITH_TIMEOUT(!f.files.isLoading(), 30000);
    QCOMPARE(f.files.rowCount(), 10001);
}

QTEST_MAIN(TestAddMusic)
#include "tst_addmusic.moc"
