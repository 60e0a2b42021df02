#include "audio/audiolibrary.h"
#include "audiotesthelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;
// About -40 dBFS; the test tone plays at -6 dBFS.
constexpr int kThreshold = 330;

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A private sound server with a null sink that does not rewind, on a socket of its own: the
// library's client reaches it through PULSE_SERVER.
class PrivateServer {
public:
    explicit PrivateServer(const QString& folder)
        : m_folder(folder)
    {
    }
    ~PrivateServer() { stop(); }

    QString socket() const { return m_folder + QStringLiteral("/native"); }

    bool start()
    {
        QDir().mkpath(m_folder + QStringLiteral("/runtime"));
        QFile::setPermissions(m_folder + QStringLiteral("/runtime"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder);
        environment.insert(
            QStringLiteral("XDG_RUNTIME_DIR"), m_folder + QStringLiteral("/runtime"));
        environment.insert(
            QStringLiteral("PULSE_RUNTIME_PATH"), m_folder + QStringLiteral("/runtime"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // As root it warns that it is not meant to run so, and runs.
        m_process.start(QStringLiteral("pulseaudio"),
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                QStringLiteral("--log-level=error"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                    + socket(),
                QStringLiteral("--load=module-null-sink sink_name=testsink rate=44100 channels=2 "
                               "format=s16le norewinds=1") });
        if (!m_process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (pactl({ QStringLiteral("info") }))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // The server ends at once, as a crash ends it.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
        QFile::remove(socket());
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            kill();
    }

    // Runs pactl against the server; its output in output when given.
    bool pactl(const QStringList& arguments, QByteArray* output = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(clientEnvironment());
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(5000))
            return false;
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        return environment;
    }

    int streamCount() const
    {
        QByteArray listing;
        if (!pactl(
                { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") },
                &listing))
            return -1;
        return int(listing.count('\n'));
    }

private:
    QString m_folder;
    QProcess m_process;
};

// Records the null sink through its monitor with parec, and maps recorded frames to the moments
// they were taken by the earliest arrival of the data.
class Recorder {
public:
    explicit Recorder(const PrivateServer& server)
    {
        m_process.setProcessEnvironment(server.clientEnvironment());
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_data += m_process.readAllStandardOutput();
            m_offset = std::min(m_offset, nowSeconds() - double(frames()) / kRate);
        });
        m_process.start(QStringLiteral("parec"),
            { QStringLiteral("-d"), QStringLiteral("testsink.monitor"), QStringLiteral("--raw"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=5") });
    }
    ~Recorder()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool started()
    {
        QElapsedTimer clock;
        clock.start();
        while (frames() < kRate / 10 && clock.elapsed() < 5000)
            QTest::qWait(10);
        return frames() >= kRate / 10;
    }
    std::int64_t frames() const { return m_data.size() / 4; }
    std::int64_t frameAt(double moment) const
    {
        return std::max<std::int64_t>(0, std::int64_t((moment - m_offset) * kRate));
    }
    double timeOf(std::int64_t frame) const { return m_offset + double(frame) / kRate; }

    bool isSilent(std::int64_t frame) const
    {
        const char* at = m_data.constData() + frame * 4;
        return std::abs(qFromLittleEndian<qint16>(at)) <= kThreshold
            && std::abs(qFromLittleEndian<qint16>(at + 2)) <= kThreshold;
    }
    bool windowIsSilent(std::int64_t first) const
    {
        if (first < 0 || first + kRate / 100 > frames())
            return false;
        for (std::int64_t frame = first; frame < first + kRate / 100; ++frame) {
            if (!isSilent(frame))
                return false;
        }
        return true;
    }
    // Frames with sound, in 10 ms windows with any sample above the threshold (a tone passes
    // through zero).
    std::int64_t soundFrames() const
    {
        const std::int64_t window = kRate / 100;
        std::int64_t count = 0;
        for (std::int64_t first = 0; first + window <= frames(); first += window)
            count += windowIsSilent(first) ? 0 : window;
        return count;
    }
    // Seconds from a moment until sound begins, or until 10 ms of silence begin, in the
    // recording.
    std::optional<double> secondsUntil(double moment, bool silence, double timeout = 2.0)
    {
        const double deadline = nowSeconds() + timeout;
        const std::int64_t window = silence ? kRate / 100 : 1;
        std::int64_t frame = frameAt(moment);
        while (nowSeconds() < deadline) {
            for (; frame + window <= frames(); ++frame) {
                if (silence ? windowIsSilent(frame) : !isSilent(frame))
                    return timeOf(frame) - moment;
            }
            QTest::qWait(5);
        }
        return std::nullopt;
    }
    // Peak of the samples heard in a stretch of time.
    int peakBetween(double begin, double end) const
    {
        int peak = 0;
        for (std::int64_t frame = frameAt(begin); frame < std::min(frameAt(end), frames()); ++frame)
            peak = std::max<int>(
                peak, std::abs(qFromLittleEndian<qint16>(m_data.constData() + frame * 4)));
        return peak;
    }

private:
    QProcess m_process;
    QByteArray m_data;
    double m_offset = 1e300;
};

// Lowers a playing stream's volume to a tenth and tells whether the recording heard it within
// 100 ms; peaks names the levels before and after.
bool lowersAtOnce(Recorder& recorder, audio::Handle stream, QString& peaks)
{
    const double lowered = nowSeconds();
    if (!audio::setVolume(stream, 0.1f))
        return false;
    QTest::qWait(300);
    const int before = recorder.peakBetween(lowered - 0.2, lowered);
    const int after = recorder.peakBetween(lowered + 0.1, lowered + 0.3);
    peaks = QStringLiteral("peak %1 before, %2 after").arg(before).arg(after);
    return before > 10000 && after < before / 4;
}

} // namespace

// The library's output on the sound server's own client library, against a private server with a
// null sink recorded through its monitor.
class TestPulseOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void playsFlushesAndFollowsWhatIsHeard();
    void volumeAndMuteAreHeardAtOnce();
    void volumeIsHeardAtOnceAfterAJoin();
    void restsWhileNothingPlays();
    void survivesTheServerGoingAway();

private:
    audio::Handle openTone();

    QTemporaryDir m_dir;
    std::optional<PrivateServer> m_server;
    QString m_tone;
};

void TestPulseOutput::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("the pulseaudio server is not installed (scripts/setup)");
    audio::setDecoderBackend(playerBackend());
    m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeSineWav(m_tone, kRate, 440.0, 0.5, 4.0));
    // The output is chosen by what answers: no SDL driver is named.
    qunsetenv("SDL_AUDIODRIVER");
    qunsetenv("LURIMO_OUTPUT");
    qunsetenv("PULSE_LATENCY_MSEC");
}

void TestPulseOutput::init()
{
    m_server.emplace(m_dir.filePath(QStringLiteral("server")));
    QVERIFY(m_server->start());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + m_server->socket()).toLocal8Bit());
    QCOMPARE(audio::init(), std::optional(audio::OutputKind::Device));
    QCOMPARE(audio::outputName(), "pulse");
}

void TestPulseOutput::cleanup()
{
    audio::shutdown();
    m_server.reset();
}

void TestPulseOutput::cleanupTestCase() { qputenv("SDL_AUDIODRIVER", "dummy"); }

audio::Handle TestPulseOutput::openTone() { return openFixture(m_tone); }

// The server's long buffer is filled and reported as latency; pause is heard at once and halts
// where it was heard, play goes on from there, a seek is heard at once, and a stream that ends
// plays while its last sound is still queued, so that nothing is cut off.
void TestPulseOutput::playsFlushesAndFollowsWhatIsHeard()
{
    Recorder recorder(*m_server);
    QVERIFY(recorder.started());
    const audio::Handle stream = openTone();
    QVERIFY(stream != 0);
    double begin = nowSeconds();
    QVERIFY(audio::play(stream));
    const std::optional<double> firstSound = recorder.secondsUntil(begin, false);
    QVERIFY(firstSound && *firstSound < 0.1);
    QTest::qWait(700);
    // The buffer holds far more than the SDL output's 45 ms.
    QVERIFY2(audio::outputLatencyFrames() > kRate / 10,
        qPrintable(QString::number(audio::outputLatencyFrames())));
    const double position = audio::bytesToSeconds(stream, audio::positionBytes(stream));
    const double elapsed = nowSeconds() - begin;
    QVERIFY2(std::abs(position - elapsed) < 0.08,
        qPrintable(QStringLiteral("heard %1 s after %2 s").arg(position).arg(elapsed)));

    begin = nowSeconds();
    QVERIFY(audio::pause(stream));
    const std::int64_t paused = audio::positionBytes(stream);
    const std::optional<double> silent = recorder.secondsUntil(begin, true);
    QVERIFY(silent && *silent < 0.1);
    QTest::qWait(300);
    QCOMPARE(audio::positionBytes(stream), paused);
    // Sound until the pause as long as the position says (none of the queue after it).
    const double heardSeconds = double(recorder.soundFrames()) / kRate;
    QVERIFY2(std::abs(heardSeconds - audio::bytesToSeconds(stream, paused)) < 0.06,
        qPrintable(QStringLiteral("%1 s recorded").arg(heardSeconds)));

    QVERIFY(audio::play(stream));
    QVERIFY(std::abs(audio::positionBytes(stream) - paused) < kRate / 50 * 4);
    QTest::qWait(300);
    begin = nowSeconds();
    const std::int64_t beforeSeek = audio::positionBytes(stream);
    const std::int64_t target = audio::secondsToBytes(stream, 3.0);
    QVERIFY(audio::setPositionBytes(stream, target));
    QVERIFY(std::abs(audio::positionBytes(stream) - target) < kRate / 50 * 4);
    // The stream ends a second later: it plays until its last sound is heard, then is released
    // as the player releases a track that has ended.
    QTRY_COMPARE_WITH_TIMEOUT(audio::state(stream), audio::ActiveState::Stopped, 3000);
    audio::release(stream);
    QTest::qWait(300);
    const double recorded = double(recorder.soundFrames()) / kRate;
    // Everything that was heard: up to the seek, and the last second after it.
    const double total = double(beforeSeek) / (kRate * 4) + 1.0;
    // A seek waits a moment for the decoder while the queue plays on; without the flushes the
    // recording would hold a whole buffer (300 ms) more at each of them.
    QVERIFY2(std::abs(recorded - total) < 0.15,
        qPrintable(QStringLiteral("%1 s recorded, %2 s expected").arg(recorded).arg(total)));
}

// The stream's volume and the output's mute reach the ear at once, although much is queued.
void TestPulseOutput::volumeAndMuteAreHeardAtOnce()
{
    Recorder recorder(*m_server);
    QVERIFY(recorder.started());
    const audio::Handle stream = openTone();
    const double begin = nowSeconds();
    QVERIFY(audio::play(stream));
    QVERIFY(recorder.secondsUntil(begin, false));
    QTest::qWait(500);
    QString peaks;
    QVERIFY2(lowersAtOnce(recorder, stream, peaks), qPrintable(peaks));
    QCOMPARE(audio::volume(stream), std::optional(0.1f));

    QVERIFY(audio::setVolume(stream, 1.0f));
    QTest::qWait(200);
    const double muted = nowSeconds();
    audio::setOutputVolume(0.0f);
    const std::optional<double> silent = recorder.secondsUntil(muted, true);
    QVERIFY(silent && *silent < 0.1);
    const double unmuted = nowSeconds();
    audio::setOutputVolume(1.0f);
    const std::optional<double> sound = recorder.secondsUntil(unmuted, false);
    QVERIFY(sound && *sound < 0.1);
}

// After a join the next track's volume is still the server's: heard at once, not a buffer later.
void TestPulseOutput::volumeIsHeardAtOnceAfterAJoin()
{
    Recorder recorder(*m_server);
    QVERIFY(recorder.started());
    const audio::Handle first = openTone();
    const audio::Handle next = openTone();
    QVERIFY(audio::setPositionBytes(first, audio::secondsToBytes(first, 3.5)));
    QVERIFY(audio::play(first));
    QVERIFY(audio::queueNext(first, next));
    QTRY_COMPARE_WITH_TIMEOUT(audio::joinState(first), audio::JoinState::Heard, 3000);
    audio::release(first);
    QTest::qWait(500);

    QString peaks;
    QVERIFY2(lowersAtOnce(recorder, next, peaks), qPrintable(peaks));
}

// Nothing playing: after the linger the server holds no stream of the player, and play() brings
// one back with the sound at once.
void TestPulseOutput::restsWhileNothingPlays()
{
    QTRY_COMPARE(m_server->streamCount(), 0);
    QVERIFY(!audio::isOutputActive());
    const audio::Handle stream = openTone();
    QVERIFY(audio::play(stream));
    QVERIFY(audio::isOutputActive());
    QCOMPARE(m_server->streamCount(), 1);
    QTest::qWait(300);
    QVERIFY(audio::pause(stream));
    QTest::qWait(1000);
    QVERIFY(audio::isOutputActive()); // shorter than the linger
    QTRY_VERIFY_WITH_TIMEOUT(!audio::isOutputActive(), 3000);
    QCOMPARE(m_server->streamCount(), 0);

    Recorder recorder(*m_server);
    QVERIFY(recorder.started());
    const double begin = nowSeconds();
    QVERIFY(audio::play(stream));
    const std::optional<double> sound = recorder.secondsUntil(begin, false);
    QVERIFY(sound && *sound < 0.1);
}

// The server going away while a stream plays: one line on standard error, the stream keeps time
// in silence and ends, and the next play reaches a server that has come back.
void TestPulseOutput::survivesTheServerGoingAway()
{
    const audio::Handle stream = openTone();
    QVERIFY(audio::play(stream));
    QTest::qWait(300);

    // Standard error into a file for the while.
    const QString errors = m_dir.filePath(QStringLiteral("stderr.txt"));
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* file = std::fopen(errors.toLocal8Bit().constData(), "w");
    dup2(fileno(file), 2);
    m_server->kill();
    QTest::qWait(500);
    const double moved = audio::bytesToSeconds(stream, audio::positionBytes(stream));
    QTest::qWait(500);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    QFile log(errors);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray said = log.readAll();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.contains("sound server"), said.constData());
    const double later = audio::bytesToSeconds(stream, audio::positionBytes(stream));
    QVERIFY2(later - moved > 0.4, qPrintable(QStringLiteral("%1 -> %2").arg(moved).arg(later)));

    QVERIFY(m_server->start());
    Recorder recorder(*m_server);
    QVERIFY(recorder.started());
    QVERIFY(audio::setPositionBytes(stream, 0));
    const double begin = nowSeconds();
    QVERIFY(audio::play(stream));
    QCOMPARE(audio::outputName(), "pulse");
    const std::optional<double> sound = recorder.secondsUntil(begin, false);
    QVERIFY(sound && *sound < 0.2);
}

QTEST_GUILESS_MAIN(TestPulseOutput)
#include "tst_pulseoutput.moc"
