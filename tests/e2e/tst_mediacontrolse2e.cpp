// The real player driven through the desktop's media controls: MPRIS on a private session bus,
// commanded with playerctl, in a real X window (run under xvfb-run by CTest).

#include "playerfolder.h"
#include "testsupport.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;

struct Result {
    int exitCode = -1;
    QString output;
    QString errors;
};

Result run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(kTimeoutMs);
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
        QString::fromUtf8(process.readAllStandardError()) };
}

QString xdotool(const QStringList& arguments) { return run(u"xdotool"_s, arguments).output; }

// The first visible window whose caption matches the pattern; empty when there is none.
QString visibleWindow(const QString& caption)
{
    return xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, caption }).split(u'\n').value(0);
}

QPoint windowPosition(const QString& window)
{
    const QString text = xdotool({ u"getwindowgeometry"_s, window });
    const QRegularExpressionMatch match
        = QRegularExpression(u"Position: (-?\\d+),(-?\\d+)"_s).match(text);
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                            : QPoint(-10000, -10000);
}

QByteArray grabScreen(const QRect& area)
{
    QProcess process;
    process.start(u"import"_s,
        { u"-window"_s, u"root"_s, u"-crop"_s,
            u"%1x%2+%3+%4"_s.arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
            u"png:-"_s });
    process.waitForFinished(kTimeoutMs);
    return process.readAllStandardOutput();
}

QString fixture(const QString& relative) { return QStringLiteral(LURIMO_FIXTURES "/") + relative; }

} // namespace

class TestMediaControlsE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutASessionBusThePlayerRunsAndSaysSo();
    void playerctlDrivesThePlayer();
    void quitAsksAsTheExitCommandDoes();

private:
    QProcessEnvironment playerEnvironment(const QString& runtime, const QString& bus) const;
    Result playerctl(const QStringList& arguments) const;
    // Calls a method of the player's object on the bus with dbus-send's typed arguments.
    Result callPlayer(const QString& method, const QStringList& arguments = {}) const;
    // Starts the player again with a file: it hands the file over and ends.
    void handOver(const QString& file);
    // Waits for the trace line "playing: <file>" after those already read.
    void waitForPlaying(const QString& file);

    PlayerFolder m_installed;
    QTemporaryDir m_runtime;
    QProcess m_bus;
    QString m_busAddress;
    QProcess m_player;
    QString m_trace;
};

QProcessEnvironment TestMediaControlsE2E::playerEnvironment(
    const QString& runtime, const QString& bus) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus);
    environment.insert(u"SDL_AUDIODRIVER"_s, u"dummy"_s);
    environment.insert(u"LURIMO_STARTUP_TRACE"_s, u"1"_s);
    return environment;
}

Result TestMediaControlsE2E::playerctl(const QStringList& arguments) const
{
    return run(u"playerctl"_s, QStringList { u"-p"_s, u"lurimo"_s } + arguments,
        playerEnvironment(m_runtime.path(), m_busAddress));
}

Result TestMediaControlsE2E::callPlayer(const QString& method, const QStringList& arguments) const
{
    return run(u"dbus-send"_s,
        QStringList { u"--session"_s, u"--print-reply"_s, u"--dest=org.mpris.MediaPlayer2.lurimo"_s,
            u"/org/mpris/MediaPlayer2"_s, method }
            + arguments,
        playerEnvironment(m_runtime.path(), m_busAddress));
}

void TestMediaControlsE2E::handOver(const QString& file)
{
    const Result second
        = run(m_installed.binary(), { file }, playerEnvironment(m_runtime.path(), m_busAddress));
    QCOMPARE(second.exitCode, 0);
}

void TestMediaControlsE2E::waitForPlaying(const QString& file)
{
    const QString line = u"playing: "_s + file + u'\n';
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_trace += QString::fromUtf8(m_player.readAllStandardOutput())).contains(line),
        kTimeoutMs);
    m_trace = m_trace.mid(m_trace.indexOf(line) + line.size());
}

void TestMediaControlsE2E::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display: run under xvfb-run");
    for (const QString& tool : { u"playerctl"_s, u"dbus-daemon"_s, u"dbus-send"_s,
             u"dbus-monitor"_s, u"xdotool"_s, u"import"_s }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + u" is not installed"_s));
    }
    QVERIFY(m_installed.isValid());
    QVERIFY(m_runtime.isValid());
    // A private session bus, ended with the test, so that no desktop bus sees the player.
    m_bus.start(u"dbus-daemon"_s, { u"--session"_s, u"--nofork"_s, u"--print-address"_s });
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), kTimeoutMs);
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_busAddress.isEmpty());
}

void TestMediaControlsE2E::cleanupTestCase()
{
    for (QProcess* process : { &m_player, &m_bus }) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    }
}

void TestMediaControlsE2E::withoutASessionBusThePlayerRunsAndSaysSo()
{
    // With the session bus's address pointing nowhere, the player still shows its window and
    // plays, and says in one line on standard error that the media controls are off.
    QTemporaryDir runtime;
    // A folder of its own: the playlist its start file makes is listed there, and the later tests
    // start from a fresh folder.
    PlayerFolder installed;
    QVERIFY(installed.isValid());
    QProcess player;
    player.setProcessEnvironment(
        playerEnvironment(runtime.path(), u"unix:path="_s + runtime.filePath(u"no-bus"_s)));
    player.start(installed.binary(), { fixture(u"tone.wav"_s) });
    QVERIFY(player.waitForStarted());
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromUtf8(player.readAllStandardError())).contains(u"media keys"_s),
        kTimeoutMs);
    const QStringList lines = errors.split(u'\n').filter(u"media keys"_s);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.constFirst().contains(u"no D-Bus session bus"_s), qPrintable(errors));
    QString output;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (output += QString::fromUtf8(player.readAllStandardOutput())).contains(u"playing: "_s),
        qPrintable(output + errors), kTimeoutMs);
    QVERIFY(player.state() == QProcess::Running);
    player.terminate();
    QVERIFY(player.waitForFinished(kTimeoutMs));
}

void TestMediaControlsE2E::playerctlDrivesThePlayer()
{
    // playerctl finds the player on the session bus once its window is up, reads what plays with
    // the title from its tags, and its commands act as the window's controls do; the play mode
    // and the volume are not settings, so the settings file stays as it was.
    m_player.setProcessEnvironment(playerEnvironment(m_runtime.path(), m_busAddress));
    m_player.start(m_installed.binary(), {});
    QVERIFY(m_player.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        run(u"playerctl"_s, { u"-l"_s }, playerEnvironment(m_runtime.path(), m_busAddress))
            .output.split(u'\n')
            .contains(u"lurimo"_s),
        kTimeoutMs);
    const QByteArray settings = testsupport::readFile(m_installed.path(u"TextFile/Config.ini"_s));

    const QString tagged = fixture(u"tags/tagged.mp3"_s);
    handOver(tagged);
    waitForPlaying(tagged);
    QCOMPARE(playerctl({ u"status"_s }).output, u"Playing"_s);
    QTRY_COMPARE_WITH_TIMEOUT(
        playerctl({ u"metadata"_s, u"title"_s }).output, u"夜曲 Nocturne"_s, kTimeoutMs);
    QCOMPARE(playerctl({ u"metadata"_s, u"artist"_s }).output, u"Ana Ñúñez"_s);
    QCOMPARE(playerctl({ u"metadata"_s, u"xesam:url"_s }).output,
        QUrl::fromLocalFile(tagged).toString(QUrl::FullyEncoded));

    // The player's signals reach the bus: PropertiesChanged for the pause, Seeked for a jump.
    QProcess monitor;
    monitor.setProcessEnvironment(playerEnvironment(m_runtime.path(), m_busAddress));
    monitor.start(
        u"dbus-monitor"_s, { u"--session"_s, u"type='signal',path='/org/mpris/MediaPlayer2'"_s });
    QVERIFY(monitor.waitForStarted());
    QString signalled;
    const auto monitorSaw = [&](const QString& text) {
        return (signalled += QString::fromUtf8(monitor.readAllStandardOutput())).contains(text);
    };
    QTRY_VERIFY_WITH_TIMEOUT(monitorSaw(u"NameAcquired"_s), kTimeoutMs);
    QCOMPARE(playerctl({ u"pause"_s }).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(monitorSaw(u"string \"Paused\""_s), kTimeoutMs);
    QVERIFY(signalled.contains(u"member=PropertiesChanged"_s));
    QCOMPARE(playerctl({ u"status"_s }).output, u"Paused"_s);
    QCOMPARE(playerctl({ u"play"_s }).exitCode, 0);
    QCOMPARE(playerctl({ u"status"_s }).output, u"Playing"_s);

    // Rows: tagged.mp3, the 60 s file, tone.wav, which plays; Next goes on from the first row as
    // the window's button does, since hand-offs leave the stepping row alone.
    const QString long60 = fixture(u"lengths/silence-60s.flac"_s);
    const QString tone = fixture(u"tone.wav"_s);
    handOver(long60);
    waitForPlaying(long60);
    handOver(tone);
    waitForPlaying(tone);
    QCOMPARE(playerctl({ u"next"_s }).exitCode, 0);
    waitForPlaying(long60);
    QTRY_COMPARE_WITH_TIMEOUT(
        playerctl({ u"metadata"_s, u"title"_s }).output, u"silence-60s.flac"_s, kTimeoutMs);

    QCOMPARE(playerctl({ u"position"_s, u"10"_s }).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(monitorSaw(u"member=Seeked"_s), kTimeoutMs);
    monitor.kill();
    monitor.waitForFinished();
    const double position = playerctl({ u"position"_s }).output.toDouble();
    QVERIFY2(position >= 10.0 && position < 20.0, qPrintable(QString::number(position)));

    for (const QString& loop : { u"Playlist"_s, u"Track"_s }) {
        QCOMPARE(playerctl({ u"loop"_s, loop }).exitCode, 0);
        QCOMPARE(playerctl({ u"loop"_s }).output, loop);
        QCOMPARE(playerctl({ u"shuffle"_s }).output, u"Off"_s);
    }
    QCOMPARE(playerctl({ u"shuffle"_s, u"On"_s }).exitCode, 0);
    QCOMPARE(playerctl({ u"loop"_s }).output, u"None"_s);
    QCOMPARE(playerctl({ u"loop"_s, u"Track"_s }).exitCode, 0);
    QCOMPARE(playerctl({ u"shuffle"_s }).output, u"Off"_s);

    // The volume slider moves to its middle: its picture changes.
    const QString window = visibleWindow(u"^Lurimo$"_s);
    QVERIFY(!window.isEmpty());
    const QRect slider(windowPosition(window) + QPoint(235, 48), QSize(133, 21));
    const QByteArray full = grabScreen(slider);
    QVERIFY(!full.isEmpty());
    QCOMPARE(playerctl({ u"volume"_s, u"0.5"_s }).exitCode, 0);
    QCOMPARE(playerctl({ u"volume"_s }).output.toDouble(), 0.5);
    QTRY_VERIFY_WITH_TIMEOUT(grabScreen(slider) != full, kTimeoutMs);

    // A web address is refused with an error, and nothing starts.
    const Result web = callPlayer(
        u"org.mpris.MediaPlayer2.Player.OpenUri"_s, { u"string:http://example.com/a.mp3"_s });
    QVERIFY(web.exitCode != 0);
    QVERIFY2(
        web.errors.contains(u"org.freedesktop.DBus.Error.NotSupported"_s), qPrintable(web.errors));
    QCOMPARE(playerctl({ u"metadata"_s, u"title"_s }).output, u"silence-60s.flac"_s);
    QCOMPARE(testsupport::readFile(m_installed.path(u"TextFile/Config.ini"_s)), settings);
}

void TestMediaControlsE2E::quitAsksAsTheExitCommandDoes()
{
    // Quit runs the exit command: it asks whether the playlist on show is the next start's (it
    // is not the stored one), and Yes stores it and ends the player cleanly.
    QVERIFY(m_player.state() == QProcess::Running);
    QCOMPARE(callPlayer(u"org.mpris.MediaPlayer2.Quit"_s).exitCode, 0);
    // Looked for until found and not again: xdotool's search can miss a window for a moment.
    QString balloon;
    QVERIFY(QTest::qWaitFor(
        [&balloon] { return !(balloon = visibleWindow(u"^Lurimo $"_s)).isEmpty(); }, kTimeoutMs));
    const QPoint inside = windowPosition(balloon) + QPoint(10, 10);
    xdotool({ u"mousemove"_s, QString::number(inside.x()), QString::number(inside.y()) });
    xdotool({ u"key"_s, u"Return"_s });
    QVERIFY(m_player.waitForFinished(kTimeoutMs));
    const QString errors = QString::fromUtf8(m_player.readAllStandardError());
    QCOMPARE(m_player.exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_player.exitCode() == 0, qPrintable(errors));
    QVERIFY2(!errors.contains(u"Sanitizer"_s) && !errors.contains(u"runtime error"_s),
        qPrintable(errors));
    QVERIFY(testsupport::readFile(m_installed.path(u"TextFile/Config.ini"_s))
                .contains("List_Name=tagged.mp3"));
}

QTEST_GUILESS_MAIN(TestMediaControlsE2E)
#include "tst_mediacontrolse2e.moc"
