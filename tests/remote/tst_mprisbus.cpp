// The media remote on a private session bus, called by another connection as the desktop's
// media controls would call it.

#include "fakeremoteplayer.h"
#include "remote/mediaremote.h"
#include "remote/mprisbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAnswerTimeoutMs = 20000;
const QString kService = u"org.mpris.MediaPlayer2.lurimo"_s;
const QString kPath = u"/org/mpris/MediaPlayer2"_s;

} // namespace

class TestMprisBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oversizedArgumentsAreRefusedAndTheBusStillAnswered_data();
    void oversizedArgumentsAreRefusedAndTheBusStillAnswered();
    void lostConnectionIsRegisteredAgain();

private:
    void startBus();
    // Calls the player from the client connection and waits for the answer while the player's
    // side runs in this thread's event loop.
    QDBusMessage callPlayer(const QDBusMessage& call);
    QDBusMessage playerCall(const QString& interfaceName, const QString& method) const;
    bool answers();

    QTemporaryDir m_runtime;
    QProcess m_bus;
    QString m_address;
    FakeRemotePlayer* m_player = nullptr;
    std::unique_ptr<MediaRemote> m_remote;
};

void TestMprisBus::startBus()
{
    // A private session bus at a fixed address, so that it can be started again in its place.
    m_bus.start(u"dbus-daemon"_s,
        { u"--session"_s, u"--nofork"_s, u"--print-address"_s,
            u"--address=unix:path="_s + m_runtime.filePath(u"bus"_s) });
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), kAnswerTimeoutMs);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void TestMprisBus::initTestCase()
{
    if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_runtime.isValid());
    startBus();
    // Without the bus's guid, as a desktop session gives it: the bus started again in its place
    // is then the same session bus.
    qputenv(
        "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_runtime.filePath(u"bus"_s)));

    m_player = new FakeRemotePlayer;
    m_remote = std::make_unique<MediaRemote>(std::unique_ptr<MediaRemotePlayer>(m_player),
        [](const std::string&) { return std::optional<audio::FileTags>(); });
    QVERIFY(registerMediaRemote(*m_remote));
    QVERIFY(answers());
}

void TestMprisBus::cleanupTestCase()
{
    m_remote.reset();
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(5000))
            m_bus.kill();
    }
}

QDBusMessage TestMprisBus::callPlayer(const QDBusMessage& call)
{
    // A connection per call, so that none outlives a bus that is started again.
    const auto closeClient = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"client"_s); });
    QDBusConnection client = QDBusConnection::connectToBus(m_address, u"client"_s);
    QDBusPendingCall pending = client.asyncCall(call, kAnswerTimeoutMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kAnswerTimeoutMs + 1000))
        return QDBusMessage::createError(u"test.NoAnswer"_s, u"no answer"_s);
    return pending.reply();
}

QDBusMessage TestMprisBus::playerCall(const QString& interfaceName, const QString& method) const
{
    return QDBusMessage::createMethodCall(kService, kPath, interfaceName, method);
}

bool TestMprisBus::answers()
{
    QDBusMessage get = playerCall(u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << MediaRemote::kPlayerInterface << u"PlaybackStatus"_s;
    const QDBusMessage reply = callPlayer(get);
    return reply.type() == QDBusMessage::ReplyMessage
        && reply.arguments().value(0).value<QDBusVariant>().variant().toString() == u"Stopped"_s;
}

void TestMprisBus::oversizedArgumentsAreRefusedAndTheBusStillAnswered_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("error");
    QTest::newRow("OpenUri") << u"OpenUri"_s << u"org.freedesktop.DBus.Error.InvalidArgs"_s;
    // A loop status that is none of the three is ignored, whatever its length.
    QTest::newRow("LoopStatus") << u"Set"_s << QString();
}

void TestMprisBus::oversizedArgumentsAreRefusedAndTheBusStillAnswered()
{
    // A call whose string is 64 MiB long, more than the bus library holds before it waits for the
    // program to let go of what it read, is refused (OpenUri: InvalidArgs) or ignored (a loop
    // status), and the player goes on answering the bus.
    QFETCH(QString, method);
    QFETCH(QString, error);
    const QString huge = u"file:///"_s + QString(64 * 1024 * 1024, u'a') + u".mp3"_s;
    QDBusMessage call;
    if (method == u"OpenUri"_s) {
        call = playerCall(MediaRemote::kPlayerInterface, method);
        call << huge;
    } else {
        call = playerCall(u"org.freedesktop.DBus.Properties"_s, method);
        call << MediaRemote::kPlayerInterface << u"LoopStatus"_s
             << QVariant::fromValue(QDBusVariant(huge));
    }
    const QDBusMessage reply = callPlayer(call);
    QCOMPARE(reply.errorName(), error);
    QCOMPARE(
        reply.type(), error.isEmpty() ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage);
    QVERIFY(m_player->calls.isEmpty());
    QVERIFY(answers());
}

void TestMprisBus::lostConnectionIsRegisteredAgain()
{
    // When the session bus goes away and comes back, the player connects again and registers
    // its name and object anew.
    m_bus.terminate();
    QVERIFY(m_bus.waitForFinished(kAnswerTimeoutMs));
    QFile::remove(m_runtime.filePath(u"bus"_s));
    startBus();
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 3 * kAnswerTimeoutMs);
}

QTEST_MAIN(TestMprisBus)
#include "tst_mprisbus.moc"
