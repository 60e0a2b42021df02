#include "libraryfixture.h"

#include <QDir>
#include <QProgressBar>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Measures as the audio library does, opening the file first: a FIFO blocks in open() until
// something opens it for writing.
std::optional<RowTexts> openingMeasure(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (descriptor < 0)
        return std::nullopt;
    ::close(descriptor);
    return fakeMeasure(path);
}

// A FIFO that nobody writes to: opening it for reading blocks until releaseFifo().
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Lets every reader blocked in opening the FIFO go on.
bool releaseFifo(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

// Runs during(), then the event loop until ms have passed since the start, and returns the
// longest stretch in which the event loop did not turn.
qint64 longestBlockMs(const std::function<void()>& during, int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    during();
    while (clock.elapsed() < ms)
        QTest::qWait(5);
    return std::max(longest, clock.elapsed() - last);
}

} // namespace

using namespace Qt::StringLiterals;

class TestFilePane : public QObject {
    Q_OBJECT

private slots:
    void addMusicFile_data();
    void addMusicFile();
    void loadKeepsTheListsOrder();
    void aNewLoadOrAClearDropsTheOldRows();
    void aLongLoadShowsItsProgress();
    void aFileAddedDuringALoadPlaysAtOnce();
    void aSlowFileNeverHoldsUpTheWindow();
    void aSlowEntryNeverHoldsUpALoad();
};

void TestFilePane::addMusicFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("store");
    QTest::addColumn<bool>("added");

    QTest::newRow("stored and played") << u"song.mp3"_s << true << true;
    QTest::newRow("measured only") << u"song.flac"_s << false << true;
    QTest::newRow("does not open") << u"broken.mp3"_s << true << false;
    QTest::newRow("not one of the kinds") << u"song.ogg"_s << true << false;
}

void TestFilePane::addMusicFile()
{
    // A file that opens becomes the last row with its name, size, length and path; with storing
    // on it is stored in the playlist and asked to be played. A file that does not open adds,
    // stores and plays nothing.
    QFETCH(QString, name);
    QFETCH(bool, store);
    QFETCH(bool, added);

    LibraryFixture f;
    const QString first = touch(f.folder.path(u"first.wav"_s));
    f.files.AddMusicFile(first, u"Rock"_s, FilePane::Store::Off);
    QTRY_COMPARE(f.files.rowCount(), 1);
    const QString file = f.folder.path(name);
    QVERIFY(testsupport::writeFile(file, QByteArray(1536, 'x')));

    f.files.AddMusicFile(file, u"Rock"_s, store ? FilePane::Store::On : FilePane::Store::Off);
    QTRY_VERIFY(!f.files.isAdding());
    QCOMPARE(f.files.rowCount(), added ? 2 : 1);
    QCOMPARE(f.storedPaths(u"Rock"_s), added && store ? QStringList { file } : QStringList());
    QCOMPARE(f.toPlay.size(), added && store ? 1 : 0);
    if (added) {
        const QTreeWidgetItem* item = f.fileList->topLevelItem(1);
        QCOMPARE(item->text(0), name);
        QCOMPARE(item->text(1), u"1.50   KB"_s);
        QCOMPARE(item->text(2), u"00:01"_s);
        QCOMPARE(f.files.rowPath(1), file);
        if (store)
            QCOMPARE(f.toPlay.constFirst().constFirst().toInt(), 1);
    }
}

void TestFilePane::loadKeepsTheListsOrder()
{
    // A load of 300 entries, some of which do not open, appends a row for each that opens, in the
    // list's order, after the rows already there, although several threads measure them.
    LibraryFixture f;
    f.files.AddFileRow(u"/before.mp3"_s, QString(), QString());
    QStringList entries;
    QStringList expected { u"/before.mp3"_s };
    for (int i = 0; i < 300; ++i) {
        const bool opens = i % 7 != 3;
        const QString path = f.folder.path(
            u"%1-%2.mp3"_s.arg(i, 3, 10, QChar(u'0')).arg(opens ? u"ok"_s : u"broken"_s));
        entries.append(touch(path));
        if (opens)
            expected.append(path);
    }
    QSignalSpy finished(&f.files, &FilePane::loadFinished);
    f.files.loadFiles(entries);
    QVERIFY(finished.wait(10000));
    QCOMPARE(f.rowPaths(), expected);
    QVERIFY(!f.files.isLoading());
}

void TestFilePane::aNewLoadOrAClearDropsTheOldRows()
{
    // Measuring takes a while: a load started while another runs, or a clear, leaves none of the
    // old load's rows in the pane.
    LibraryFixture f([](const QString& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return fakeMeasure(path);
    });
    QDir(f.folder.root()).mkpath(u"a"_s);
    QDir(f.folder.root()).mkpath(u"b"_s);
    QStringList first;
    QStringList second;
    for (int i = 0; i < 200; ++i)
        first.append(touch(f.folder.path(u"a/%1.mp3"_s.arg(i))));
    for (int i = 0; i < 20; ++i)
        second.append(touch(f.folder.path(u"b/%1.mp3"_s.arg(i))));

    QSignalSpy finished(&f.files, &FilePane::loadFinished);
    f.files.loadFiles(first);
    QTRY_VERIFY(f.files.rowCount() > 0);
    f.files.clear();
    f.files.loadFiles(second);
    QVERIFY(finished.wait(10000));
    QCOMPARE(f.rowPaths(), second);

    f.files.loadFiles(first);
    QTRY_VERIFY(f.files.rowCount() > 20);
    f.files.clear();
    QTest::qWait(100);
    QCOMPARE(f.files.rowCount(), 0);
}

void TestFilePane::aLongLoadShowsItsProgress()
{
    // A load that runs longer than half a second shows a progress bar over the pane, which goes
    // once every row is there.
    LibraryFixture f([](const QString& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fakeMeasure(path);
    });
    f.window.show();
    QStringList entries;
    for (int i = 0; i < 200; ++i)
        entries.append(touch(f.folder.path(u"%1.wav"_s.arg(i))));
    auto* progress = f.fileList->findChild<QProgressBar*>(u"LoadProgress"_s);
    QVERIFY(progress);
    QSignalSpy finished(&f.files, &FilePane::loadFinished);
    f.files.loadFiles(entries);
    QVERIFY(!progress->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 5000);
    QVERIFY(finished.wait(10000));
    QVERIFY(!progress->isVisible());
    QCOMPARE(f.files.rowCount(), 200);
}

void TestFilePane::aFileAddedDuringALoadPlaysAtOnce()
{
    // A file added while a playlist loads is appended, stored and played at once; the load's
    // remaining rows follow it, and every row is there once when the load ends.
    LibraryFixture f([](const QString& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return fakeMeasure(path);
    });
    QStringList entries;
    for (int i = 0; i < 100; ++i)
        entries.append(touch(f.folder.path(u"%1.flac"_s.arg(i))));
    const QString added = touch(f.folder.path(u"added.mp3"_s));
    QSignalSpy finished(&f.files, &FilePane::loadFinished);
    f.files.loadFiles(entries);
    f.files.AddMusicFile(added, u"Rock"_s, FilePane::Store::On);
    QTRY_COMPARE(f.toPlay.size(), 1);
    QCOMPARE(f.storedPaths(u"Rock"_s), QStringList { added });
    QVERIFY(f.files.isLoading());
    const int row = f.toPlay.constFirst().constFirst().toInt();
    QCOMPARE(f.files.rowPath(row), added);
    QVERIFY(finished.wait(10000));
    QStringList rows = f.rowPaths();
    QCOMPARE(rows.takeAt(row), added);
    QCOMPARE(rows, entries);
    QCOMPARE(f.toPlay.size(), 1);
}

void TestFilePane::aSlowFileNeverHoldsUpTheWindow()
{
    // A file whose opening blocks (a FIFO nobody writes to) is measured beside the GUI thread: the
    // window keeps turning, the file is given up after the limit and gets no row, and the file
    // added after it comes all the same; one that answers within the limit gets its row.
    LibraryFixture f(openingMeasure);
    f.files.setMeasureLimitForTesting(std::chrono::milliseconds(400));
    const QString fifo = f.folder.path(u"slow.mp3"_s);
    QVERIFY(makeFifo(fifo));
    const QString song = touch(f.folder.path(u"song.mp3"_s));
    // Without it an old build would hang here for good.
    std::thread rescue([fifo] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        releaseFifo(fifo);
    });

    const qint64 longest = longestBlockMs(
        [&] {
            f.files.AddMusicFile(fifo, u"Rock"_s, FilePane::Store::On);
            f.files.AddMusicFile(song, u"Rock"_s, FilePane::Store::On);
        },
        700);
    qInfo("longest block of the GUI thread while a FIFO is measured: %lld ms", longest);
    QVERIFY(longest < 50);
    QCOMPARE(f.rowPaths(), QStringList { song });
    QCOMPARE(f.storedPaths(u"Rock"_s), QStringList { song });
    QCOMPARE(f.toPlay.size(), 1);
    rescue.join();

    // A FIFO of its own, so that nothing of the first one's thread or rescue can answer for it.
    const QString answering = f.folder.path(u"answering.mp3"_s);
    QVERIFY(makeFifo(answering));
    f.files.AddMusicFile(answering, u"Rock"_s, FilePane::Store::On);
    QTest::qWait(50);
    // The measuring thread may be slow to reach its open() on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(releaseFifo(answering), 15000);
    QTRY_COMPARE(f.rowPaths(), QStringList({ song, answering }));
    QCOMPARE(f.toPlay.size(), 2);
}

void TestFilePane::aSlowEntryNeverHoldsUpALoad()
{
    // A playlist entry whose opening blocks gets no row once the limit has passed, and the rows
    // after it come; a load dropped while a worker is stuck on it does not wait for that worker.
    LibraryFixture f(openingMeasure);
    f.files.setMeasureLimitForTesting(std::chrono::milliseconds(300));
    const QString fifo = f.folder.path(u"slow.mp3"_s);
    QVERIFY(makeFifo(fifo));
    const QStringList entries { touch(f.folder.path(u"a.mp3"_s)), fifo,
        touch(f.folder.path(u"b.mp3"_s)) };
    // Without it an old build would hang here for good.
    std::thread rescue([fifo] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        releaseFifo(fifo);
    });

    QSignalSpy finished(&f.files, &FilePane::loadFinished);
    qint64 longest = longestBlockMs([&] { f.files.loadFiles(entries); }, 600);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(f.rowPaths(), QStringList({ entries[0], entries[2] }));

    longest = std::max(longest,
        longestBlockMs(
            [&] {
                f.files.loadFiles(entries);
                QTest::qWait(50);
                f.files.clear();
                f.files.loadFiles({ entries[0] });
            },
            200));
    qInfo("longest block of the GUI thread while a load waits on a FIFO: %lld ms", longest);
    QVERIFY(longest < 50);
    QTRY_COMPARE(f.rowPaths(), QStringList { entries[0] });
    rescue.join();
    QTest::qWait(50);
    releaseFifo(fifo);
}

QTEST_MAIN(TestFilePane)
#include "tst_filepane.moc"
