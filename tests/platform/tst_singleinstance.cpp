#include "platform/localchannel.h"
#include "platform/singleinstance.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kChannelName = QStringLiteral("lurimo-test");
constexpr int kProcessTimeoutMs = 60000;

QByteArray header(quint32 length)
{
    QByteArray bytes(localchannel::kHeaderBytes, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

// What a well-behaved sender puts on the wire for path.
QByteArray handOff(const QString& path)
{
    return QByteArray(localchannel::kGreeting) + localchannel::encodeMessage(path);
}

sockaddr_un addressOf(const QString& socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, encoded.constData(),
        qMin(static_cast<size_t>(encoded.size()), sizeof(address.sun_path) - 1));
    return address;
}

// A hand-written client, to say on the wire what the real sender never would.
class RawClient {
public:
    enum class State { Waiting, Acknowledged, Dropped };

    explicit RawClient(const QString& socketPath)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = addressOf(socketPath);
        m_connected
            = ::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address))
            == 0;
    }

    bool isConnected() const { return m_connected; }
    void send(const QByteArray& bytes)
    {
        ::send(m_fd.get(), bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    }
    void closeWrite() { ::shutdown(m_fd.get(), SHUT_WR); }
    void close() { m_fd.reset(); }

    // Acknowledged only after the receiver's greeting and then the acknowledgement byte.
    State state()
    {
        while (m_state == State::Waiting) {
            char byte = 0;
            const ssize_t count = ::recv(m_fd.get(), &byte, 1, MSG_DONTWAIT);
            if (count == 1)
                m_received.append(byte);
            else if (count == 0 || (errno != EAGAIN && errno != EINTR))
                m_state = State::Dropped;
            else
                break;
            if (m_received.size() > localchannel::kGreetingBytes) {
                m_state = m_received.startsWith(localchannel::kGreeting)
                        && m_received.back() == localchannel::kAckByte
                    ? State::Acknowledged
                    : State::Dropped;
            }
        }
        return m_state;
    }

private:
    localchannel::UniqueFd m_fd;
    bool m_connected = false;
    State m_state = State::Waiting;
    QByteArray m_received;
};

// Another program's listening socket: it greets every connection with reply (or closes it at
// once) and keeps whatever it is sent.
class ForeignListener {
public:
    ForeignListener(const QString& socketPath, const QByteArray& reply, bool closes)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = addressOf(socketPath);
        if (::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(m_fd.get(), 8) != 0)
            return;
        m_listening = true;
        m_thread = std::thread([this, reply, closes] { serve(reply, closes); });
    }
    ~ForeignListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool isListening() const { return m_listening; }
    int acceptedCount() const { return m_acceptedCount; }
    QByteArray received() const
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve(const QByteArray& reply, bool closes)
    {
        std::vector<localchannel::UniqueFd> peers;
        while (!m_stop) {
            std::vector<pollfd> entries { { m_fd.get(), POLLIN, 0 } };
            for (const auto& peer : peers)
                entries.push_back({ peer.get(), POLLIN, 0 });
            ::poll(entries.data(), entries.size(), 10);
            localchannel::UniqueFd peer(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (peer.isValid()) {
                ++m_acceptedCount;
                ::send(
                    peer.get(), reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
                if (!closes)
                    peers.push_back(std::move(peer));
            }
            for (const auto& open : peers) {
                char bytes[256];
                const ssize_t count = ::recv(open.get(), bytes, sizeof(bytes), MSG_DONTWAIT);
                if (count > 0) {
                    const std::lock_guard lock(m_mutex);
                    m_received.append(bytes, count);
                }
            }
        }
    }

    localchannel::UniqueFd m_fd;
    bool m_listening = false;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_acceptedCount = 0;
    mutable std::mutex m_mutex;
    QByteArray m_received; // guarded by m_mutex
    std::thread m_thread;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handOffPathMakesAbsolutePaths_data();
    void handOffPathMakesAbsolutePaths();
    void secondInstanceHandsOff_data();
    void secondInstanceHandsOff();
    void secondInstanceWaitsForStartingFirst();
    void burstOfSecondInstancesLosesNothing();
    void simultaneousStartsMakeOneFirst_data();
    void simultaneousStartsMakeOneFirst();
    void deadFirstInstanceIsReplaced_data();
    void deadFirstInstanceIsReplaced();
    void quittingFirstInstanceMakesWayAtOnce();
    void stoppedPlayerKeepsItsPlace();
    void unansweringPlayerEndsTheStart_data();
    void unansweringPlayerEndsTheStart();
    void channelIsUserOnly();
    void lockPathIsNeverFollowed();
    void otherUserIsDropped();
    void otherUsersListenerIsReplaced();
    void foreignListenerIsReplaced_data();
    void foreignListenerIsReplaced();
    void socketPathTooLongFails();
    void malformedMessageIsDropped_data();
    void malformedMessageIsDropped();
    void stalledPeerDoesNotHoldUpOthers();
    void senderGoneBeforeAnswer();
    void handOffsDoNotNest();
    void closingLeavesSuccessorsSocket();

private:
    QProcess* startPeer(const QStringList& arguments, const QString& workingDirectory = {},
        QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    bool waitReady(QProcess* peer);
    QStringList logLines() const;
    // The "path" lines of the log, sorted: later starts that run at once arrive in any order.
    QStringList receivedPaths() const;
    QString socketPath() const { return m_runtime->path() + u'/' + kChannelName + u".socket"_s; }
    QString lockPath() const { return m_runtime->path() + u'/' + kChannelName + u".lock"_s; }

    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_logPath;
    std::vector<std::unique_ptr<QProcess>> m_peers;
};

void TestSingleInstance::init()
{
    // Each test gets its own runtime folder, as a user's session would, made private by
    // QTemporaryDir.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_logPath = m_runtime->path() + u"/received.log"_s;
}

void TestSingleInstance::cleanup()
{
    for (const auto& peer : m_peers) {
        if (peer->state() != QProcess::NotRunning) {
            peer->kill();
            peer->waitForFinished();
        }
    }
    m_peers.clear();
    m_runtime.reset();
}

QProcess* TestSingleInstance::startPeer(const QStringList& arguments,
    const QString& workingDirectory, QProcess::ProcessChannelMode channels)
{
    auto peer = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    peer->setProcessEnvironment(environment);
    peer->setProcessChannelMode(channels);
    if (!workingDirectory.isEmpty())
        peer->setWorkingDirectory(workingDirectory);
    peer->start(QStringLiteral(INSTANCEPEER_PATH),
        QStringList { QStringLiteral("--log"), m_logPath } + arguments);
    m_peers.push_back(std::move(peer));
    return m_peers.back().get();
}

bool TestSingleInstance::waitReady(QProcess* peer)
{
    QDeadlineTimer deadline(kProcessTimeoutMs);
    while (!deadline.hasExpired()) {
        if (peer->canReadLine())
            return peer->readLine().trimmed() == "ready";
        if (peer->state() == QProcess::NotRunning)
            return false;
        peer->waitForReadyRead(100);
    }
    return false;
}

QStringList TestSingleInstance::logLines() const
{
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TestSingleInstance::receivedPaths() const
{
    QStringList received = logLines().filter(QRegularExpression(u"^path "_s));
    received.sort();
    return received;
}

void TestSingleInstance::handOffPathMakesAbsolutePaths_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute") << u"/music/a b.mp3"_s << u"/music/a b.mp3"_s;
    QTest::newRow("relative") << u"pop/a.mp3"_s << u"/home/u/pop/a.mp3"_s;
    QTest::newRow("dot segments and doubled slashes")
        << u".//pop/./a.mp3"_s << u"/home/u/pop/a.mp3"_s;
    // Resolving ".." by text could step out of a symbolic link elsewhere than the system does.
    QTest::newRow("dot-dot kept") << u"../b/a.mp3"_s << u"/home/u/../b/a.mp3"_s;
    QTest::newRow("quoted") << u"\"/music/a b.mp3\""_s << u"/music/a b.mp3"_s;
    QTest::newRow("quoted relative") << u"\"a.mp3\""_s << u"/home/u/a.mp3"_s;
    QTest::newRow("only quotes") << u"\"\""_s << QString();
    QTest::newRow("no argument") << QString() << QString();
}

// The argument a start hands over becomes an absolute path; an empty one stays empty.
void TestSingleInstance::handOffPathMakesAbsolutePaths()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(handOffPath(argument, u"/home/u"_s), expected);
}

void TestSingleInstance::secondInstanceHandsOff_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expectedPath"); // relative to the second instance's folder
    QTest::newRow("absolute path") << u"/music/歌曲 测试.mp3"_s << u"/music/歌曲 测试.mp3"_s;
    QTest::newRow("relative path") << u"pop/a.mp3"_s << u"pop/a.mp3"_s;
    QTest::newRow("quoted name of an existing file") << u"\"q.mp3\""_s << u"\"q.mp3\""_s;
    QTest::newRow("no argument") << QString() << QString();
}

// A second start hands its argument to the running one, which comes forward and receives the path
// (none without an argument); the second ends with code 0 once the receiver has taken it up,
// without waiting for the receiver's slot to return.
void TestSingleInstance::secondInstanceHandsOff()
{
    QFETCH(QString, argument);
    QFETCH(QString, expectedPath);
    QTemporaryDir workingDirectory;
    QVERIFY(testsupport::writeFile(workingDirectory.filePath(u"\"q.mp3\""_s)));

    // The receiver's slot takes far longer than a second start needs to end, so an
    // acknowledgement that waited for the slot shows.
    QProcess* first = startPeer({ u"--slot-delay-ms"_s, u"2000"_s, kChannelName });
    QVERIFY(waitReady(first));
    QStringList arguments { kChannelName };
    if (!argument.isNull())
        arguments.append(argument);
    QProcess* second = startPeer(arguments, workingDirectory.path());
    QVERIFY(second->waitForFinished(kProcessTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!second->readAllStandardOutput().contains("ready"));
    QVERIFY(!logLines().join(u'\n').contains(u"path "_s));

    QStringList expected { u"raise"_s };
    if (!expectedPath.isEmpty()) {
        const QString absolute = expectedPath.startsWith(u'/')
            ? expectedPath
            : workingDirectory.path() + u'/' + expectedPath;
        expected.append(u"path "_s + absolute);
    }
    QTRY_COMPARE_WITH_TIMEOUT(logLines(), expected, kProcessTimeoutMs);
    QCOMPARE(first->state(), QProcess::Running);
}

// A second start that finds the first still building its window waits for it instead of dropping
// its path or starting a player of its own.
void TestSingleInstance::secondInstanceWaitsForStartingFirst()
{
    QProcess* first = startPeer({ u"--start-delay-ms"_s, u"1500"_s, kChannelName });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), kProcessTimeoutMs);
    QProcess* second = startPeer({ kChannelName, u"/music/early.mp3"_s });
    QVERIFY(second->waitForFinished(kProcessTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        logLines(), QStringList({ u"raise"_s, u"path /music/early.mp3"_s }), kProcessTimeoutMs);
    QVERIFY(waitReady(first));
}

// Twenty second starts at once each deliver their path exactly once.
void TestSingleInstance::burstOfSecondInstancesLosesNothing()
{
    constexpr int kStarts = 20;
    QProcess* first = startPeer({ kChannelName });
    QVERIFY(waitReady(first));
    QStringList expected;
    std::vector<QProcess*> seconds;
    for (int i = 0; i < kStarts; ++i) {
        const QString path = u"/music/track-%1.mp3"_s.arg(i, 2, 10, QLatin1Char('0'));
        expected.append(u"path "_s + path);
        seconds.push_back(startPeer({ kChannelName, path }));
    }
    for (QProcess* second : seconds) {
        QVERIFY(second->waitForFinished(kProcessTimeoutMs));
        QCOMPARE(second->exitCode(), 0);
    }
    // A second start ends once its message is taken up, which may be just before it is handled.
    QTRY_COMPARE_WITH_TIMEOUT(receivedPaths(), expected, kProcessTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(logLines().count(u"raise"_s), kStarts, kProcessTimeoutMs);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::simultaneousStartsMakeOneFirst_data()
{
    QTest::addColumn<int>("starts");
    QTest::newRow("two") << 2;
    QTest::newRow("eight") << 8;
}

// Starts at the same moment with nobody running: exactly one becomes the player, every other one
// hands off to it and ends.
void TestSingleInstance::simultaneousStartsMakeOneFirst()
{
    QFETCH(int, starts);
    std::vector<QProcess*> peers;
    for (int i = 0; i < starts; ++i)
        peers.push_back(startPeer({ kChannelName }));
    const auto finishedCount = [&] {
        return std::count_if(peers.begin(), peers.end(),
            [](QProcess* peer) { return peer->state() == QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(finishedCount(), starts - 1, kProcessTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(finishedCount(), starts - 1);
    for (QProcess* peer : peers) {
        if (peer->state() == QProcess::NotRunning) {
            QCOMPARE(peer->exitCode(), 0);
            QVERIFY(!peer->readAllStandardOutput().contains("ready"));
        } else {
            QVERIFY(waitReady(peer));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(logLines(), QStringList(starts - 1, u"raise"_s), kProcessTimeoutMs);
}

void TestSingleInstance::deadFirstInstanceIsReplaced_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::newRow("killed first instance") << u"killed"_s;
    QTest::newRow("start killed while holding the lock") << u"lock"_s;
    QTest::newRow("a plain file where the socket goes") << u"file"_s;
}

// Whatever a dead start left behind, the next start becomes the player at once and receives
// hand-offs.
void TestSingleInstance::deadFirstInstanceIsReplaced()
{
    QFETCH(QString, leftover);
    if (leftover == u"killed") {
        QProcess* dead = startPeer({ kChannelName });
        QVERIFY(waitReady(dead));
        dead->kill();
        QVERIFY(dead->waitForFinished(kProcessTimeoutMs));
        QVERIFY(QFileInfo::exists(socketPath()));
    } else if (leftover == u"lock") {
        QProcess* dead = startPeer({ u"--die-holding-lock"_s, kChannelName });
        QVERIFY(dead->waitForFinished(kProcessTimeoutMs));
        QCOMPARE(dead->exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(lockPath()));
    } else {
        QVERIFY(testsupport::writeFile(socketPath()));
    }

    SingleInstance next(kChannelName);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(next.claim(QString()), SingleInstance::Role::First);
    QVERIFY2(clock.elapsed() < 300, qPrintable(u"took %1 ms"_s.arg(clock.elapsed())));
    QSignalSpy received(&next, &SingleInstance::pathReceived);
    RawClient later(socketPath());
    later.send(handOff(u"/music/after.mp3"_s));
    QTRY_COMPARE(later.state(), RawClient::State::Acknowledged);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), u"/music/after.mp3"_s);
}

// A player whose event loop has ended stops listening at once, so the next start becomes the player
// while the old one is still shutting down, rather than waiting in vain for an answer.
void TestSingleInstance::quittingFirstInstanceMakesWayAtOnce()
{
    QProcess* old
        = startPeer({ u"--quit-on"_s, u"/quit"_s, u"--linger-ms"_s, u"20000"_s, kChannelName });
    QVERIFY(waitReady(old));
    QProcess* quitter = startPeer({ kChannelName, u"/quit"_s });
    QVERIFY(quitter->waitForFinished(kProcessTimeoutMs));
    QCOMPARE(quitter->exitCode(), 0);

    QProcess* next = startPeer({ kChannelName });
    QVERIFY(waitReady(next));
    QCOMPARE(old->state(), QProcess::Running);
}

// A player that cannot answer for a while (stopped, swapped out, on a loaded machine) is still the
// player: later starts wait for it rather than start one of their own, and hand their files over
// once it runs again.
void TestSingleInstance::stoppedPlayerKeepsItsPlace()
{
    QProcess* first = startPeer({ kChannelName });
    QVERIFY(waitReady(first));
    const auto pid = static_cast<pid_t>(first->processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    std::vector<QProcess*> laters { startPeer({ kChannelName, u"/music/second.mp3"_s }),
        startPeer({ kChannelName, u"/music/third.mp3"_s }) };
    QTest::qWait(1000);
    QByteArray output;
    for (QProcess* later : laters)
        output += later->readAllStandardOutput();
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QCOMPARE(output, QByteArray());

    for (QProcess* later : laters) {
        QVERIFY(later->waitForFinished(kProcessTimeoutMs));
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(later->readAllStandardOutput(), QByteArray());
    }
    QTRY_COMPARE_WITH_TIMEOUT(receivedPaths(),
        QStringList({ u"path /music/second.mp3"_s, u"path /music/third.mp3"_s }),
        kProcessTimeoutMs);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::unansweringPlayerEndsTheStart_data()
{
    QTest::addColumn<QStringList>("holderOptions");
    QTest::addColumn<bool>("stop");
    QTest::newRow("stopped player") << QStringList() << true;
    QTest::newRow("holds the lock, never listens") << QStringList { u"--hold-lock"_s } << false;
}

// A later start that gets no answer from the running player within its limit says so and ends
// with a failure; it neither starts a second player nor touches the running one's socket, which
// goes on serving once the player answers again.
void TestSingleInstance::unansweringPlayerEndsTheStart()
{
    QFETCH(QStringList, holderOptions);
    QFETCH(bool, stop);
    QProcess* holder = startPeer(holderOptions + QStringList { kChannelName });
    QVERIFY(waitReady(holder));
    struct stat before { };
    const bool listening = ::lstat(QFile::encodeName(socketPath()).constData(), &before) == 0;
    const auto pid = static_cast<pid_t>(holder->processId());
    if (stop)
        QCOMPARE(::kill(pid, SIGSTOP), 0);
    QProcess* later = startPeer({ u"--timeout-ms"_s, u"500"_s, kChannelName, u"/music/late.mp3"_s },
        {}, QProcess::SeparateChannels);
    const bool finished = later->waitForFinished(kProcessTimeoutMs);
    if (stop)
        QCOMPARE(::kill(pid, SIGCONT), 0);
    QVERIFY(finished);
    QCOMPARE(later->exitStatus(), QProcess::NormalExit);
    QVERIFY(later->exitCode() != 0);
    QCOMPARE(later->readAllStandardOutput(), QByteArray());
    const QString error = QString::fromUtf8(later->readAllStandardError());
    QVERIFY2(error.contains(u"did not answer"_s), qPrintable(error));
    QVERIFY2(error.contains(QString::number(pid)), qPrintable(error));
    QCOMPARE(holder->state(), QProcess::Running);

    struct stat after { };
    QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &after) == 0, listening);
    if (listening) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
        QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        QProcess* next = startPeer({ kChannelName, u"/music/next.mp3"_s });
        QVERIFY(next->waitForFinished(kProcessTimeoutMs));
        QCOMPARE(next->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            logLines(), QStringList({ u"raise"_s, u"path /music/next.mp3"_s }), kProcessTimeoutMs);
    }
}

// The socket lies in the runtime folder that XDG_RUNTIME_DIR names, and both are the user's alone.
void TestSingleInstance::channelIsUserOnly()
{
    SingleInstance first(kChannelName);
    QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    QCOMPARE(first.socketPath(), socketPath());

    struct stat socketInfo { };
    QCOMPARE(::stat(QFile::encodeName(socketPath()).constData(), &socketInfo), 0);
    QVERIFY(S_ISSOCK(socketInfo.st_mode));
    QCOMPARE(socketInfo.st_uid, ::geteuid());
    QCOMPARE(socketInfo.st_mode & 0777, 0600u);
    struct stat folderInfo { };
    QCOMPARE(::stat(QFile::encodeName(m_runtime->path()).constData(), &folderInfo), 0);
    QCOMPARE(folderInfo.st_mode & 0077, 0u);

    // The lock beside it is held for the player's life.
    QCOMPARE(first.lockPath(), lockPath());
    struct stat lockInfo { };
    QCOMPARE(::lstat(QFile::encodeName(lockPath()).constData(), &lockInfo), 0);
    QVERIFY(S_ISREG(lockInfo.st_mode));
    QCOMPARE(lockInfo.st_uid, ::geteuid());
    QCOMPARE(lockInfo.st_mode & 0777, 0600u);
    const localchannel::UniqueFd other(
        ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_CLOEXEC));
    QVERIFY(other.isValid());
    QCOMPARE(::flock(other.get(), LOCK_EX | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);
}

// A symbolic link at the lock's path is never followed: nothing is made or locked at its target,
// and the start runs without the channel rather than guess who holds it.
void TestSingleInstance::lockPathIsNeverFollowed()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"target"_s);
    QVERIFY(QFile::link(target, lockPath()));
    SingleInstance instance(kChannelName);
    QCOMPARE(instance.claim(QString()), SingleInstance::Role::Failed);
    QVERIFY(!instance.errorString().isEmpty());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(socketPath()));
}

// A connection from another user is dropped unanswered, even where the file permissions would let
// it through.
void TestSingleInstance::otherUserIsDropped()
{
    if (::geteuid() != 0)
        QSKIP("acting as another user needs root");
    SingleInstance first(kChannelName);
    QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QSignalSpy received(&first, &SingleInstance::pathReceived);
    // Open the folder and the socket to everyone, so that only the peer check stands in the way.
    QCOMPARE(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(socketPath()).constData(), 0777), 0);

    const sockaddr_un address = addressOf(socketPath());
    const QByteArray message = handOff(u"/tmp/intruder.mp3"_s);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on: the parent has threads.
        ::alarm(20);
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        ::send(fd, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL);
        char reply = 0;
        ::_exit(::read(fd, &reply, 1) == 1 ? 1 : 0);
    }
    int status = 0;
    pid_t reaped = 0;
    for (QDeadlineTimer deadline(30000); reaped == 0 && !deadline.hasExpired(); QTest::qWait(10))
        reaped = ::waitpid(child, &status, WNOHANG);
    QCOMPARE(reaped, child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // 1: answered, 3: could not switch user, 4: no connection
    QCOMPARE(raised.count(), 0);
    QCOMPARE(received.count(), 0);
}

// A listener of another user where our socket should be is never handed a path: this start
// replaces it and becomes the player.
void TestSingleInstance::otherUsersListenerIsReplaced()
{
    if (::geteuid() != 0)
        QSKIP("acting as another user needs root");
    const QByteArray folder = QFile::encodeName(m_runtime->path());
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const sockaddr_un address = addressOf(socketPath());
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on: the parent has threads.
        ::alarm(30);
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(fd, 8) != 0)
            ::_exit(4);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(5);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    QCOMPARE(::chmod(folder.constData(), 0700), 0);

    SingleInstance instance(kChannelName);
    const SingleInstance::Role role = listening ? instance.claim(u"/music/private.mp3"_s, 3000)
                                                : SingleInstance::Role::Undecided;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    QVERIFY2(listening, "the other user's listener did not start");
    QCOMPARE(role, SingleInstance::Role::First);
    struct stat info { };
    QCOMPARE(::stat(QFile::encodeName(socketPath()).constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
}

void TestSingleInstance::foreignListenerIsReplaced_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("throughLink");
    for (const bool link : { false, true }) {
        const char* where = link ? "through a symbolic link" : "at the path";
        QTest::addRow("silent, %s", where) << QByteArray() << false << link;
        QTest::addRow("says something else, %s", where)
            << QByteArray("+OK ready\r\n") << false << link;
        QTest::addRow("closes at once, %s", where) << QByteArray() << true << link;
    }
    QTest::newRow("player of another version")
        << QByteArray("LURIMO-HANDOFF 2\n") << false << false;
}

// Another program's listener at the socket path, or at the end of a symbolic link there, is no
// player: it is sent nothing, this start replaces it and becomes the player well within a second,
// and a link's target is left as it was.
void TestSingleInstance::foreignListenerIsReplaced()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closes);
    QFETCH(bool, throughLink);
    QTemporaryDir elsewhere;
    const QString target = throughLink ? elsewhere.filePath(u"other.socket"_s) : socketPath();
    ForeignListener foreign(target, reply, closes);
    QVERIFY(foreign.isListening());
    if (throughLink)
        QVERIFY(QFile::link(target, socketPath()));
    struct stat targetBefore { };
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &targetBefore), 0);

    SingleInstance instance(kChannelName);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(instance.claim(u"/music/mine.mp3"_s), SingleInstance::Role::First);
    QVERIFY2(clock.elapsed() < 800, qPrintable(u"took %1 ms"_s.arg(clock.elapsed())));
    QSignalSpy received(&instance, &SingleInstance::pathReceived);
    RawClient next(socketPath());
    next.send(handOff(u"/music/next.mp3"_s));
    QTRY_COMPARE(next.state(), RawClient::State::Acknowledged);
    QCOMPARE(received.count(), 1);

    struct stat ours { };
    QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &ours), 0);
    QVERIFY(S_ISSOCK(ours.st_mode));
    if (throughLink) {
        struct stat targetAfter { };
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &targetAfter), 0);
        QVERIFY(S_ISSOCK(targetAfter.st_mode));
        QCOMPARE(targetAfter.st_ino, targetBefore.st_ino);
        QCOMPARE(targetAfter.st_mode, targetBefore.st_mode);
        // The link is gone without anything having been sent through it.
        QCOMPARE(foreign.acceptedCount(), 0);
    }
    QTest::qWait(50);
    QCOMPARE(foreign.received(), QByteArray());
}

// A runtime folder so deep that the socket's path would not fit an address leaves the channel
// unset (the player then runs alone) rather than bound under a cut-off name.
void TestSingleInstance::socketPathTooLongFails()
{
    QString deep = m_runtime->path();
    while (deep.size() < 120)
        deep += u"/deeper"_s;
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
    SingleInstance instance(kChannelName);
    QCOMPARE(instance.claim(QString()), SingleInstance::Role::Failed);
    QVERIFY(!instance.errorString().isEmpty());
    QCOMPARE(QDir(deep).entryList(QDir::System | QDir::Files).filter(u".socket"_s), QStringList());
}

void TestSingleInstance::malformedMessageIsDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeWrite");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("path");

    const qsizetype limit = localchannel::kMaxMessageBytes;
    const QString longest = u'/' + QString(limit - 1, u'a');
    const QByteArray greeting(localchannel::kGreeting);
    QTest::newRow("empty message: raise only")
        << greeting + header(0) << false << true << QString();
    QTest::newRow("longest message") << handOff(longest) << false << true << longest;
    QTest::newRow("one byte over the limit")
        << greeting + header(quint32(limit + 1)) + QByteArray(limit + 1, 'a') << false << false
        << QString();
    // Dropped on the header alone: the receiver does not wait for four gigabytes.
    QTest::newRow("huge length") << greeting + header(0xffffffffu) << false << false << QString();
    QTest::newRow("invalid UTF-8")
        << greeting + header(6) + "/a\xff.mp" << false << false << QString();
    QTest::newRow("encoded surrogate")
        << greeting + header(8) + "/a\xed\xa0\x80.mp" << false << false << QString();
    QTest::newRow("character cut off at the end")
        << greeting + header(5) + "/a.m\xed" << false << false << QString();
    QTest::newRow("NUL inside") << greeting + header(7) + QByteArray("/a\0b.mp", 7) << false
                                << false << QString();
    QTest::newRow("relative path") << greeting + header(5) + "a.mp3" << false << false << QString();
    QTest::newRow("cut short") << greeting + header(10) + "/abc" << true << false << QString();
    QTest::newRow("half a header") << greeting + QByteArray(2, '\0') << true << false << QString();
    // Dropped at the first byte that differs: the receiver does not wait for a whole greeting.
    QTest::newRow("no greeting") << localchannel::encodeMessage(u"/music/a.mp3"_s) << false << false
                                 << QString();
    QTest::newRow("other version")
        << "LURIMO-HANDOFF 2\n" + localchannel::encodeMessage(u"/music/a.mp3"_s) << false << false
        << QString();
    QTest::newRow("half a greeting") << greeting.first(6) << true << false << QString();
}

// A message that is not a well-formed absolute path after the greeting of this version is dropped
// unanswered, and the player goes on serving the next sender.
void TestSingleInstance::malformedMessageIsDropped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closeWrite);
    QFETCH(bool, accepted);
    QFETCH(QString, path);
    SingleInstance first(kChannelName);
    QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QSignalSpy received(&first, &SingleInstance::pathReceived);

    RawClient client(socketPath());
    QVERIFY(client.isConnected());
    client.send(bytes);
    if (closeWrite)
        client.closeWrite();
    QTRY_VERIFY(client.state() != RawClient::State::Waiting);
    QCOMPARE(client.state(), accepted ? RawClient::State::Acknowledged : RawClient::State::Dropped);
    QCOMPARE(raised.count(), accepted ? 1 : 0);
    QCOMPARE(received.count(), path.isEmpty() ? 0 : 1);
    if (!path.isEmpty())
        QCOMPARE(received.at(0).at(0).toString(), path);

    RawClient next(socketPath());
    next.send(handOff(u"/music/next.mp3"_s));
    QTRY_COMPARE(next.state(), RawClient::State::Acknowledged);
    QCOMPARE(received.last().at(0).toString(), u"/music/next.mp3"_s);
}

// A peer that connects and goes quiet neither holds up the senders behind it nor stays forever.
void TestSingleInstance::stalledPeerDoesNotHoldUpOthers()
{
    SingleInstance first(kChannelName);
    QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    QSignalSpy received(&first, &SingleInstance::pathReceived);

    RawClient stalled(socketPath());
    stalled.send(localchannel::kGreeting + header(20) + "/music/");
    QProcess* second = startPeer({ kChannelName, u"/music/behind.mp3"_s });
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, kProcessTimeoutMs);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), u"/music/behind.mp3"_s);
    QCOMPARE(stalled.state(), RawClient::State::Waiting);
    QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), RawClient::State::Dropped, 10000);
}

// A sender that ends before the answer still has its path handled, and answering it does not end
// the player (no SIGPIPE).
void TestSingleInstance::senderGoneBeforeAnswer()
{
    SingleInstance first(kChannelName);
    QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    QSignalSpy received(&first, &SingleInstance::pathReceived);
    RawClient gone(socketPath());
    gone.send(handOff(u"/music/gone.mp3"_s));
    gone.close();
    QTRY_COMPARE(received.count(), 1);
    QTest::qWait(50);

    RawClient next(socketPath());
    next.send(handOff(u"/music/next.mp3"_s));
    QTRY_COMPARE(next.state(), RawClient::State::Acknowledged);
    QCOMPARE(received.count(), 2);
}

// A slot that runs an event loop (a dialog) is not re-entered: a hand-off arriving meanwhile is
// handled, and answered, only once the slot has returned.
void TestSingleInstance::handOffsDoNotNest()
{
    SingleInstance first(kChannelName);
    QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    QStringList events;
    std::unique_ptr<RawClient> later;
    connect(&first, &SingleInstance::pathReceived, this, [&](const QString& path) {
        events.append(u"begin "_s + path);
        if (path == u"/music/a.mp3") {
            later = std::make_unique<RawClient>(socketPath());
            later->send(handOff(u"/music/b.mp3"_s));
            QTest::qWait(200);
            events.append(
                later->state() == RawClient::State::Waiting ? u"b waits"_s : u"b answered"_s);
        }
        events.append(u"end "_s + path);
    });

    RawClient client(socketPath());
    client.send(handOff(u"/music/a.mp3"_s));
    QTRY_VERIFY(later && later->state() == RawClient::State::Acknowledged);
    QCOMPARE(client.state(), RawClient::State::Acknowledged);
    QCOMPARE(events,
        QStringList({ u"begin /music/a.mp3"_s, u"b waits"_s, u"end /music/a.mp3"_s,
            u"begin /music/b.mp3"_s, u"end /music/b.mp3"_s }));
}

// A player that ends removes its socket, but not one that a later player has already put there.
void TestSingleInstance::closingLeavesSuccessorsSocket()
{
    {
        SingleInstance first(kChannelName);
        QCOMPARE(first.claim(QString()), SingleInstance::Role::First);
    }
    QVERIFY(!QFileInfo::exists(socketPath()));

    auto first = std::make_unique<SingleInstance>(kChannelName);
    QCOMPARE(first->claim(QString()), SingleInstance::Role::First);
    QString error;
    const localchannel::UniqueFd successor = localchannel::listenAt(socketPath(), 1, &error);
    QVERIFY2(successor.isValid(), qPrintable(error));
    first.reset();
    QVERIFY(QFileInfo::exists(socketPath()));
    QCOMPARE(
        localchannel::connectTo(socketPath()).result, localchannel::Connection::Result::Connected);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
