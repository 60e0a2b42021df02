#include "playerfolder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStartTimeoutMs = 30000;

// The player's binary run as the user would, each test with a runtime folder of its own so that
// no two tests (nor a player the developer runs) share a channel.
class Player {
public:
    Player(const QString& binary, const QString& runtimeFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder);
        // The trace is how the player tells what it received.
        environment.insert(u"LURIMO_STARTUP_TRACE"_s, u"1"_s);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(binary);
        m_socket = runtimeFolder + u"/lurimo-%1.socket"_s.arg(::geteuid());
    }
    ~Player()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Starts it as the first instance and waits until it listens: until its socket is there, a
    // new one in place of any left behind.
    bool startFirst()
    {
        const qint64 stale = socketStamp();
        m_process.start();
        if (!m_process.waitForStarted())
            return false;
        QDeadlineTimer deadline(kStartTimeoutMs);
        while ((socketStamp() == 0 || socketStamp() == stale) && !deadline.hasExpired())
            QTest::qWait(20);
        return socketStamp() != 0 && socketStamp() != stale;
    }

    QProcess& process() { return m_process; }
    // When the socket file was made, in nanoseconds; 0 when there is none. (An inode number can
    // be reused at once by the replacement.) A symbolic link there counts as itself, not as what
    // it points to.
    qint64 socketStamp() const
    {
        struct stat info { };
        if (::lstat(QFile::encodeName(m_socket).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return 0;
        return qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    // Lines "received: <path>" printed so far, without the prefix.
    QStringList received()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        QStringList paths;
        for (const QString& line : m_output.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u"received: "_s))
                paths.append(line.mid(10));
        }
        return paths;
    }

private:
    QProcess m_process;
    QString m_socket;
    QString m_output;
};

// A later start: no display at all, so that making the application object would abort it.
std::unique_ptr<QProcess> startSecond(const QString& binary, const QString& runtimeFolder,
    const QStringList& arguments, const QString& workingFolder = QDir::tempPath())
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(workingFolder);
    process->start(binary, arguments);
    return process;
}

} // namespace

class TestLurimoInstances : public QObject {
    Q_OBJECT

private slots:
    void secondInstanceHandsOverAndEnds_data();
    void secondInstanceHandsOverAndEnds();
    void burstOfSecondInstancesLosesNothing();
    void killedFirstInstanceIsReplaced();
    void stoppedPlayerGetsTheFileOnceItResumes();
    void foreignSocketThroughLinkIsReplaced();
    void terminationSignalEndsThePlayer();
};

void TestLurimoInstances::secondInstanceHandsOverAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // empty: nothing is handed over

    const QString work = QDir::tempPath();
    QTest::newRow("absolute path") << QStringList { u"/music/a b.mp3"_s } << u"/music/a b.mp3"_s;
    QTest::newRow("relative path") << QStringList { u"sub/歌.flac"_s } << work + u"/sub/歌.flac"_s;
    QTest::newRow("two arguments: the first counts")
        << QStringList { u"/music/one.mp3"_s, u"/music/two.mp3"_s } << u"/music/one.mp3"_s;
    QTest::newRow("no argument") << QStringList() << QString();
}

void TestLurimoInstances::secondInstanceHandsOverAndEnds()
{
    // A later start hands its first argument, made absolute, to the running player, which prints
    // it; the later start opens no window (it has no display to open one on) and ends with exit
    // code 0.
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QTemporaryDir runtime;
    Player first(installed.binary(), runtime.path());
    QVERIFY(first.startFirst());

    const auto second = startSecond(installed.binary(), runtime.path(), arguments);
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(second->readAllStandardError().isEmpty(), "the later start reported a problem");

    if (expected.isEmpty()) {
        // The acknowledgement comes as the message is taken up, just before its path would be
        // printed, so after a moment anything received would show.
        QTest::qWait(100);
        QVERIFY(first.received().isEmpty());
    } else {
        QTRY_COMPARE(first.received(), QStringList { expected });
    }
    QCOMPARE(first.process().state(), QProcess::Running);
}

void TestLurimoInstances::burstOfSecondInstancesLosesNothing()
{
    // Twenty starts at the same moment each hand over their path; the player receives all twenty
    // and every start ends with exit code 0.
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QTemporaryDir runtime;
    Player first(installed.binary(), runtime.path());
    QVERIFY(first.startFirst());

    QStringList expected;
    std::vector<std::unique_ptr<QProcess>> seconds;
    for (int i = 0; i < 20; ++i) {
        expected.append(u"/music/track-%1.mp3"_s.arg(i));
        seconds.push_back(startSecond(installed.binary(), runtime.path(), { expected.last() }));
    }
    for (const auto& second : seconds) {
        QVERIFY(second->waitForFinished(kStartTimeoutMs));
        QCOMPARE(second->exitCode(), 0);
    }
    QStringList received;
    QTRY_VERIFY((received = first.received()).size() >= 20);
    received.sort();
    expected.sort();
    QCOMPARE(received, expected);
}

void TestLurimoInstances::killedFirstInstanceIsReplaced()
{
    // A player killed without a chance to clean up leaves its socket behind; the next start
    // becomes the player and receives hand-offs.
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QTemporaryDir runtime;
    {
        Player killed(installed.binary(), runtime.path());
        QVERIFY(killed.startFirst());
        killed.process().kill();
        QVERIFY(killed.process().waitForFinished());
    }
    Player next(installed.binary(), runtime.path());
    QVERIFY(next.startFirst());
    const auto second = startSecond(installed.binary(), runtime.path(), { u"/music/after.mp3"_s });
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(next.received(), QStringList { u"/music/after.mp3"_s });
    QCOMPARE(next.process().state(), QProcess::Running);
}

void TestLurimoInstances::stoppedPlayerGetsTheFileOnceItResumes()
{
    // A player that cannot answer for a while (here stopped) is still the player: a later start
    // waits for it, neither becoming a player itself nor taking over the socket, and hands its file
    // over once the player runs again.
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QTemporaryDir runtime;
    Player first(installed.binary(), runtime.path());
    QVERIFY(first.startFirst());
    const qint64 socket = first.socketStamp();
    const auto pid = static_cast<pid_t>(first.process().processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    const auto second = startSecond(installed.binary(), runtime.path(), { u"/music/late.mp3"_s });
    const bool endedWhileStopped = second->waitForFinished(1000);
    const qint64 socketWhileStopped = first.socketStamp();
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QVERIFY(!endedWhileStopped);
    QCOMPARE(socketWhileStopped, socket);

    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(first.received(), QStringList { u"/music/late.mp3"_s });
    QCOMPARE(first.process().state(), QProcess::Running);
}

void TestLurimoInstances::foreignSocketThroughLinkIsReplaced()
{
    // A symbolic link at the player's socket path to another program's listening socket neither
    // receives the start's path nor keeps it from becoming the player; the program's socket stays.
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    // Listens and never accepts, so that any connection made to it stays pending.
    const QByteArray target = QFile::encodeName(elsewhere.filePath(u"other.socket"_s));
    const int foreign = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeForeign = qScopeGuard([foreign] { ::close(foreign); });
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    QVERIFY(static_cast<size_t>(target.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, target.constData(), static_cast<size_t>(target.size()));
    QCOMPARE(::bind(foreign, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    QCOMPARE(::listen(foreign, 8), 0);
    QVERIFY(QFile::link(
        QFile::decodeName(target), runtime.filePath(u"lurimo-%1.socket"_s.arg(::geteuid()))));

    Player first(installed.binary(), runtime.path());
    first.process().setArguments({ u"/music/first.mp3"_s });
    QVERIFY(first.startFirst());
    const auto second = startSecond(installed.binary(), runtime.path(), { u"/music/after.mp3"_s });
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(first.received(), QStringList { u"/music/after.mp3"_s });
    QCOMPARE(first.process().state(), QProcess::Running);
    pollfd pending { foreign, POLLIN, 0 };
    QCOMPARE(::poll(&pending, 1, 0), 0);
    struct stat info { };
    QCOMPARE(::lstat(target.constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
}

void TestLurimoInstances::terminationSignalEndsThePlayer()
{
    // SIGTERM ends the running player (nothing in it swallows the signal), and the next start
    // becomes the player again.
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QTemporaryDir runtime;
    Player first(installed.binary(), runtime.path());
    QVERIFY(first.startFirst());
    first.process().terminate();
    QVERIFY(first.process().waitForFinished(10000));

    Player next(installed.binary(), runtime.path());
    QVERIFY(next.startFirst());
    const auto second = startSecond(installed.binary(), runtime.path(), { u"/music/x.wav"_s });
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QTRY_COMPARE(next.received(), QStringList { u"/music/x.wav"_s });
}

QTEST_GUILESS_MAIN(TestLurimoInstances)
#include "tst_lurimoinstances.moc"
