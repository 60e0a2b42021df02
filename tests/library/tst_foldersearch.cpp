#include "library/foldersearch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

enum class EntryKind {
    File,
    HiddenFile,
    Folder,
    FileInSubfolder,
    LinkToFile,
    LinkToFolder,
    DanglingLink,
    Pipe,
    Socket,
};
Q_DECLARE_METATYPE(EntryKind)

namespace {

constexpr int kWaitMs = 20000;

QByteArray bytesOf(const QString& path) { return QFile::encodeName(path); }

bool touch(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

bool makeSocket(const QByteArray& path)
{
    sockaddr_un address {};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // The socket file stays after the descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The names of the folder as readdir gives them, "." and ".." left out.
QList<QByteArray> readdirOrder(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(bytesOf(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// A folder of count empty files "track 0000.mp3" ..., plus a hidden file and a subfolder with a
// file of its own, which a search must pass over.
struct FilledFolder {
    explicit FilledFolder(int count)
    {
        for (int i = 0; i < count; ++i)
            ok = ok && touch(bytesOf(path(u"track %1.mp3"_s.arg(i, 4, 10, QChar(u'0')))));
        ok = ok && touch(bytesOf(path(u".hidden.mp3"_s))) && QDir(dir.path()).mkdir(u"sub"_s)
            && touch(bytesOf(path(u"sub/inner.mp3"_s)));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The names a search must report, in the file system's order.
    QStringList expected() const
    {
        QStringList names;
        for (const QByteArray& name : readdirOrder(dir.path())) {
            if (name != ".hidden.mp3" && name != "sub")
                names.append(QFile::decodeName(name));
        }
        return names;
    }

    QTemporaryDir dir;
    bool ok = dir.isValid();
};

// Everything a search tells, in order: "begin <folder>", "<folder>|<name>" per match, "finished".
struct Recorder {
    explicit Recorder(FolderSearch& search)
    {
        QObject::connect(&search, &FolderSearch::searchBegin, &context,
            [this](const QString& folder) { log.append(u"begin "_s + folder); });
        QObject::connect(&search, &FolderSearch::fileMatch, &context,
            [this](const QString& folder, const QString& name) {
                log.append(folder + u'|' + name);
                names.append(name);
            });
        QObject::connect(&search, &FolderSearch::searchFinished, &context, [this] {
            log.append(u"finished"_s);
            ++finishedCount;
        });
    }

    QObject context;
    QStringList log;
    QStringList names;
    int finishedCount = 0;
};

// Runs the event loop until the search has finished; false when it has not within kWaitMs. A
// blocking loop hands the first match over as soon as it is found, while the worker still lists.
bool runUntilFinished(FolderSearch& search)
{
    QEventLoop loop;
    QObject::connect(&search, &FolderSearch::searchFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !search.isBusy();
}

} // namespace

class TestFolderSearch : public QObject {
    Q_OBJECT

private slots:
    void reportsVisibleRegularFilesOnly_data();
    void reportsVisibleRegularFilesOnly();
    void matchesFollowTheDirectoryOrder();
    void eventLoopRunsBetweenMatches();
    void beginRunsBeforeTheListing();
    void startWhileBusyIsIgnored();
    void nestedEventLoopKeepsMatchesInOrder();
    void unlistableFolderFinishesWithoutMatches_data();
    void unlistableFolderFinishesWithoutMatches();
    void destructionStopsTheSearch_data();
    void destructionStopsTheSearch();
};

void TestFolderSearch::reportsVisibleRegularFilesOnly_data()
{
    QTest::addColumn<EntryKind>("kind");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("reported");
    QTest::newRow("file") << EntryKind::File << QByteArray("song.MP3") << true;
    QTest::newRow("no extension") << EntryKind::File << QByteArray("README") << true;
    QTest::newRow("blank at the end") << EntryKind::File << QByteArray("track.mp3 ") << true;
    QTest::newRow("non-ASCII letters")
        << EntryKind::File << QByteArray("\xc3\x9c\x62\x65r \xe6\xad\x8c.flac") << true;
    QTest::newRow("replacement character spelled out")
        << EntryKind::File << QByteArray("a\xef\xbf\xbd.mp3") << true;
    QTest::newRow("bytes that are not UTF-8")
        << EntryKind::File << QByteArray("a\xff.mp3") << false;
    QTest::newRow("hidden file") << EntryKind::HiddenFile << QByteArray(".song.mp3") << false;
    QTest::newRow("folder") << EntryKind::Folder << QByteArray("Album.mp3") << false;
    QTest::newRow("subfolder's file") << EntryKind::FileInSubfolder << QByteArray("sub") << false;
    QTest::newRow("link to a file") << EntryKind::LinkToFile << QByteArray("link.mp3") << true;
    QTest::newRow("link to a folder") << EntryKind::LinkToFolder << QByteArray("dir.mp3") << false;
    QTest::newRow("dangling link") << EntryKind::DanglingLink << QByteArray("gone.mp3") << false;
    QTest::newRow("named pipe") << EntryKind::Pipe << QByteArray("pipe.mp3") << false;
    QTest::newRow("socket") << EntryKind::Socket << QByteArray("sock.mp3") << false;
}

void TestFolderSearch::reportsVisibleRegularFilesOnly()
{
    // Only regular files directly inside the folder are matches, links to files included and
    // hidden ones left out, each delivered with the exact bytes of its name.
    QFETCH(EntryKind, kind);
    QFETCH(QByteArray, name);
    QFETCH(bool, reported);

    QTemporaryDir outside;
    QTemporaryDir dir;
    QVERIFY(outside.isValid() && dir.isValid());
    const QByteArray folder = bytesOf(dir.path()) + '/';
    const QByteArray entry = folder + name;
    const QByteArray target = bytesOf(outside.path()) + "/target";
    bool made = false;
    switch (kind) {
    case EntryKind::File:
    case EntryKind::HiddenFile:
        made = touch(entry);
        break;
    case EntryKind::Folder:
        made = ::mkdir(entry.constData(), 0755) == 0;
        break;
    case EntryKind::FileInSubfolder:
        made = ::mkdir(entry.constData(), 0755) == 0 && touch(entry + "/inner.mp3");
        break;
    case EntryKind::LinkToFile:
        made = touch(target) && ::symlink(target.constData(), entry.constData()) == 0;
        break;
    case EntryKind::LinkToFolder:
        made = ::symlink(bytesOf(outside.path()).constData(), entry.constData()) == 0;
        break;
    case EntryKind::DanglingLink:
        made = ::symlink(target.constData(), entry.constData()) == 0;
        break;
    case EntryKind::Pipe:
        made = ::mkfifo(entry.constData(), 0644) == 0;
        break;
    case EntryKind::Socket:
        made = makeSocket(entry);
        break;
    }
    QVERIFY2(made, std::strerror(errno));
    // QTemporaryDir removes by QString names, which cannot spell a name that is not UTF-8.
    const auto removeEntry = qScopeGuard([&] { ::unlink(entry.constData()); });

    FolderSearch search;
    Recorder recorder(search);
    QVERIFY(search.start(dir.path()));
    QVERIFY(runUntilFinished(search));

    QStringList expected { u"begin "_s + dir.path() };
    if (reported)
        expected.append(QFile::decodeName(folder) + u'|' + QFile::decodeName(name));
    expected.append(u"finished"_s);
    QCOMPARE(recorder.log, expected);
    if (reported)
        QCOMPARE(bytesOf(QFile::decodeName(folder) + recorder.names.value(0)), entry);
}

void TestFolderSearch::matchesFollowTheDirectoryOrder()
{
    // The matches come in the order readdir lists the folder, all of them before searchFinished,
    // and the search is busy until then; a new start afterwards runs a whole new search.
    FilledFolder folder(200);
    QVERIFY(folder.ok);
    const QStringList expected = folder.expected();
    QCOMPARE(expected.size(), 200);

    FolderSearch search;
    Recorder recorder(search);
    bool busyAtEveryMatch = true;
    connect(&search, &FolderSearch::fileMatch, &recorder.context,
        [&] { busyAtEveryMatch = busyAtEveryMatch && search.isBusy(); });
    QVERIFY(!search.isBusy());
    QVERIFY(search.start(folder.dir.path()));
    QVERIFY(search.isBusy());
    QVERIFY(runUntilFinished(search));
    QVERIFY(!search.isBusy());
    QVERIFY(busyAtEveryMatch);
    QCOMPARE(recorder.names, expected);
    QCOMPARE(recorder.log.constFirst(), u"begin "_s + folder.dir.path());
    QCOMPARE(recorder.log.constLast(), u"finished"_s);
    QCOMPARE(recorder.log.size(), 202);

    recorder.names.clear();
    QVERIFY(search.start(folder.dir.path() + u'/'));
    QVERIFY(runUntilFinished(search));
    QCOMPARE(recorder.names, expected);
    QCOMPARE(recorder.log.at(recorder.log.size() - 2),
        folder.dir.path() + u'/' + u'|' + expected.constLast());
}

void TestFolderSearch::eventLoopRunsBetweenMatches()
{
    // Each match is delivered from its own turn of the event loop: a 0 ms timer fires between any
    // two matches even when the worker has listed the whole folder long before.
    FilledFolder folder(200);
    QVERIFY(folder.ok);

    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();

    FolderSearch search;
    Recorder recorder(search);
    QList<int> ticksAtMatch;
    connect(&search, &FolderSearch::fileMatch, &recorder.context, [&] {
        // Holding up the first match lets the worker list everything in the meantime.
        if (ticksAtMatch.isEmpty())
            QThread::msleep(50);
        ticksAtMatch.append(ticks);
    });
    QVERIFY(search.start(folder.dir.path()));
    QVERIFY(runUntilFinished(search));
    QCOMPARE(ticksAtMatch.size(), 200);
    for (qsizetype i = 1; i < ticksAtMatch.size(); ++i) {
        QVERIFY2(ticksAtMatch.at(i) > ticksAtMatch.at(i - 1),
            qPrintable(u"no timer between matches %1 and %2"_s.arg(i - 1).arg(i)));
    }
}

void TestFolderSearch::beginRunsBeforeTheListing()
{
    // searchBegin is emitted inside start(), and the folder is listed only after its handler has
    // returned: a file the handler creates is found.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(touch(bytesOf(dir.filePath(u"old.mp3"_s))));

    FolderSearch search;
    Recorder recorder(search);
    connect(&search, &FolderSearch::searchBegin, &recorder.context, [&] {
        QThread::msleep(50);
        touch(bytesOf(dir.filePath(u"made in begin.mp3"_s)));
    });
    QVERIFY(search.start(dir.path()));
    QCOMPARE(recorder.log, QStringList { u"begin "_s + dir.path() });
    QVERIFY(runUntilFinished(search));
    recorder.names.sort();
    QCOMPARE(recorder.names, (QStringList { u"made in begin.mp3"_s, u"old.mp3"_s }));
}

void TestFolderSearch::startWhileBusyIsIgnored()
{
    // A start while a search runs, from outside or from its own handlers, neither begins nor
    // changes anything; once searchFinished has come, a start is accepted again.
    FilledFolder first(20);
    FilledFolder second(3);
    QVERIFY(first.ok && second.ok);

    FolderSearch search;
    Recorder recorder(search);
    QList<bool> nestedStarts;
    connect(&search, &FolderSearch::searchBegin, &recorder.context,
        [&] { nestedStarts.append(search.start(second.dir.path())); });
    connect(&search, &FolderSearch::fileMatch, &recorder.context, [&] {
        if (recorder.names.size() == 1)
            nestedStarts.append(search.start(second.dir.path()));
    });

    QVERIFY(search.start(first.dir.path()));
    QVERIFY(!search.start(second.dir.path()));
    QVERIFY(runUntilFinished(search));
    QCOMPARE(recorder.finishedCount, 1);
    QCOMPARE(nestedStarts, (QList<bool> { false, false }));
    QCOMPARE(recorder.log.filter(u"begin "_s), QStringList { u"begin "_s + first.dir.path() });
    QCOMPARE(recorder.names, first.expected());

    recorder.names.clear();
    recorder.log.clear();
    nestedStarts.clear();
    QVERIFY(search.start(second.dir.path()));
    QVERIFY(runUntilFinished(search));
    QCOMPARE(recorder.finishedCount, 2);
    QCOMPARE(recorder.log.constFirst(), u"begin "_s + second.dir.path());
    QCOMPARE(recorder.names, second.expected());
}

void TestFolderSearch::nestedEventLoopKeepsMatchesInOrder()
{
    // A match handler that runs a nested event loop (as a modal prompt does) gets the next match
    // only after it has returned: handlers never overlap, the order stays the directory's, and
    // searchFinished waits as well.
    // Large enough that the worker is still listing when the first handler starts its loop.
    FilledFolder folder(5000);
    QVERIFY(folder.ok);
    const QStringList expected = folder.expected();

    FolderSearch search;
    Recorder recorder(search);
    QStringList calls;
    int depth = 0;
    int deepest = 0;
    connect(&search, &FolderSearch::fileMatch, &recorder.context,
        [&](const QString&, const QString& name) {
            calls.append(u"enter "_s + name);
            deepest = std::max(deepest, ++depth);
            const qsizetype index = calls.size() / 2;
            if (index == 0 || index % 1000 == 7) {
                QEventLoop loop;
                QTimer::singleShot(index == 0 ? 100 : 10, &loop, &QEventLoop::quit);
                loop.exec();
            }
            --depth;
            calls.append(u"leave "_s + name);
        });
    connect(&search, &FolderSearch::searchFinished, &recorder.context,
        [&] { calls.append(u"finished"_s); });
    QVERIFY(search.start(folder.dir.path()));
    QVERIFY(runUntilFinished(search));

    QStringList wanted;
    for (const QString& name : expected)
        wanted << u"enter "_s + name << u"leave "_s + name;
    wanted << u"finished"_s;
    QCOMPARE(calls, wanted);
    QCOMPARE(deepest, 1);
}

void TestFolderSearch::unlistableFolderFinishesWithoutMatches_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("a file") << u"file"_s;
    QTest::newRow("no permission") << u"locked"_s;
}

void TestFolderSearch::unlistableFolderFinishesWithoutMatches()
{
    // A folder that cannot be listed still begins, then finishes with no match, and the search is
    // free again.
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(what);
    if (what == u"file"_s) {
        QVERIFY(touch(bytesOf(path)));
    } else if (what == u"locked"_s) {
        if (::geteuid() == 0)
            QSKIP("permissions do not hold back root");
        QVERIFY(QDir(dir.path()).mkdir(what));
        QVERIFY(touch(bytesOf(path + u"/song.mp3"_s)));
        QVERIFY(::chmod(bytesOf(path).constData(), 0) == 0);
    }

    FolderSearch search;
    Recorder recorder(search);
    QVERIFY(search.start(path));
    QVERIFY(runUntilFinished(search));
    QCOMPARE(recorder.log, (QStringList { u"begin "_s + path, u"finished"_s }));
    QVERIFY(!search.isBusy());
    if (what == u"locked"_s)
        ::chmod(bytesOf(path).constData(), 0755);
}

void TestFolderSearch::destructionStopsTheSearch_data()
{
    QTest::addColumn<bool>("insideHandler");
    QTest::newRow("between matches") << false;
    QTest::newRow("inside a match handler") << true;
}

void TestFolderSearch::destructionStopsTheSearch()
{
    // Destroying the search while it runs ends the worker at once and delivers nothing more, also
    // when it happens inside a match handler.
    QFETCH(bool, insideHandler);
    FilledFolder folder(5000);
    QVERIFY(folder.ok);

    auto* search = new FolderSearch;
    const QPointer<FolderSearch> watch(search);
    QObject context;
    int matches = 0;
    int finished = 0;
    qint64 destroyMs = -1;
    const auto destroy = [&] {
        QElapsedTimer clock;
        clock.start();
        delete search;
        destroyMs = clock.elapsed();
    };
    connect(search, &FolderSearch::fileMatch, &context, [&] {
        if (++matches != 1)
            return;
        if (insideHandler)
            destroy();
        else
            QTimer::singleShot(0, &context, destroy);
    });
    connect(search, &FolderSearch::searchFinished, &context, [&] { ++finished; });
    QVERIFY(search->start(folder.dir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), kWaitMs);
    const int matchesAtDestruction = matches;
    QTest::qWait(100);

    QCOMPARE(matches, matchesAtDestruction);
    QVERIFY2(matches < 5000, qPrintable(QString::number(matches)));
    QCOMPARE(finished, 0);
    QVERIFY2(destroyMs < 1000, qPrintable(QString::number(destroyMs)));
}

QTEST_GUILESS_MAIN(TestFolderSearch)
#include "tst_foldersearch.moc"
