// The real player heard and driven from outside (run under xvfb-run by CTest): SDL's disk driver
// records what it plays, xdotool and later starts of the player act as the user, and the files
// beside the executable are what it keeps.

#include "playerfolder.h"
#include "recording.h"
#include "testsupport.h"
#include "xsession.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace xsession;

namespace {

const QString kTone = QStringLiteral(LURIMO_FIXTURES "/tone.wav");
const QString kChirp = QStringLiteral(LURIMO_FIXTURES "/chirp.flac");
const QString kBands = QStringLiteral(LURIMO_FIXTURES "/eq-bands.wav");
// A playlist file as another program might leave it: the list of playlists (section MLIST), and
// three entries in the first playlist.
const QStringList kTwoPlaylists { u"[MLIST]"_s, u"second=second"_s, u"first=first"_s, u"[second]"_s,
    u"chirp.flac="_s + kChirp, u"eq-bands.wav="_s + kBands, u"tone.wav="_s + kTone, u"[first]"_s,
    u"tone.wav="_s + kTone };

// The volume slider starts at 100 of its 100 steps, and one step of the mouse wheel moves it by
// three (Qt's wheel scroll lines).
constexpr double kSliderStart = 100.0 / 100.0;
constexpr int kWheelStepsPerNotch = 3;

// The parts of the main window, from its top left corner.
constexpr QPoint kMuteButton(218, 58);
constexpr QPoint kVolumeSlider(300, 58);
constexpr QPoint kHideImage(316, 9);
constexpr QPoint kCloseImage(360, 9);
constexpr QPoint kFirstPlaylistName(30, 160);

// Writes the lines as an INI file, with Windows line ends as the player writes them.
bool writeIni(const QString& path, const QStringList& lines)
{
    return testsupport::writeFile(path, (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// One sine of kJoinHz at half scale, the same in both channels: its frame i.
constexpr double kJoinHz = 441.0;
std::int16_t sineSample(qsizetype frame)
{
    return std::int16_t(
        std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * kJoinHz * double(frame) / kRate)));
}

// Writes frames first..first+count-1 of that sine as a 16-bit stereo WAV file.
bool writeSineWav(const QString& path, qsizetype first, qsizetype count)
{
    QByteArray data;
    for (qsizetype frame = first; frame < first + count; ++frame) {
        const auto sample = qToLittleEndian(sineSample(frame));
        for (int channel = 0; channel < 2; ++channel)
            data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    QByteArray header("RIFF");
    const auto u32 = [&header](quint32 value) {
        const auto little = qToLittleEndian(value);
        header.append(reinterpret_cast<const char*>(&little), 4);
    };
    const auto u16 = [&header](quint16 value) {
        const auto little = qToLittleEndian(value);
        header.append(reinterpret_cast<const char*>(&little), 2);
    };
    u32(quint32(36 + data.size()));
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    header.append("data");
    u32(quint32(data.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(header + data) == header.size() + data.size();
}

// One run of the player in its own installation, recorded by SDL's disk driver, with the trace
// on (that is how it tells what it received and started).
class PlayerRun {
public:
    explicit PlayerRun(const PlayerFolder& folder)
        : m_folder(folder)
        , m_recording(folder.path(u"recording.raw"_s))
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(u"QT_QPA_PLATFORM"_s);
        // A channel of its own, so that no other run's player, still ending, takes the start.
        m_environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        m_environment.insert(u"LURIMO_STARTUP_TRACE"_s, u"1"_s);
        m_environment.insert(u"SDL_AUDIODRIVER"_s, u"disk"_s);
        m_environment.insert(u"SDL_DISKAUDIOFILE"_s, m_recording.path());
        m_process.setProcessEnvironment(m_environment);
    }
    ~PlayerRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    // Starts the player and waits for its window.
    bool start(const QStringList& arguments = {})
    {
        m_process.start(m_folder.binary(), arguments);
        return m_process.waitForStarted(kTimeoutMs)
            && !(m_window = waitForVisibleWindow(kTimeoutMs)).isEmpty();
    }

    // What the player printed so far.
    const QString& output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    bool printed(const QString& line) { return output().split(u'\n').contains(line); }
    // What it said on standard error, for a failure's message.
    QByteArray errors() { return m_process.readAllStandardError(); }

    // A later start of the player with these arguments, which hands them over and ends.
    bool startAgain(const QStringList& arguments)
    {
        QProcess later;
        later.setProcessEnvironment(m_environment);
        later.start(m_folder.binary(), arguments);
        return later.waitForFinished(kTimeoutMs) && later.exitStatus() == QProcess::NormalExit
            && later.exitCode() == 0;
    }

    QPoint corner() const { return windowPosition(m_window); }
    void click(const QPoint& inWindow, int button = 1, int repeat = 1) const
    {
        clickAt(corner() + inWindow, button, repeat);
    }
    int rows(const QColor& line = QColor(91, 173, 255)) const
    {
        return rowLinesIn(QImage::fromData(grabScreen(filePane(corner()))), line);
    }

    QProcess& process() { return m_process; }
    const QString& window() const { return m_window; }
    void findWindow() { m_window = visibleWindow(); }
    const Recording& recording() const { return m_recording; }

private:
    const PlayerFolder& m_folder;
    QTemporaryDir m_runtime;
    Recording m_recording;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QString m_output;
    QString m_window;
};

} // namespace

class TestPlayerE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startFilePlaysAtSliderVolumeAndMuteSilences();
    void bassLevelZeroIsTenDecibelsLouder();
    void handedOverFileIsStoredLastAndPlays();
    void playlistsReloadWhenShownFromTray();
    void exitKeepsPlaylistAndStateForNextStart();
    void consecutiveTracksJoinWithoutSilence();

private:
    QProcess m_tray;
};

void TestPlayerE2E::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display: run under xvfb-run");
    for (const QString& tool : { u"xdotool"_s, u"import"_s }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + u" is not installed"_s));
    }
    // A tray, when one can be had, so that hiding really hides.
    if (!QStandardPaths::findExecutable(u"trayer"_s).isEmpty()) {
        m_tray.start(u"trayer"_s, { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s });
        QVERIFY(m_tray.waitForStarted());
    }
}

void TestPlayerE2E::cleanupTestCase()
{
    if (m_tray.state() != QProcess::NotRunning) {
        m_tray.terminate();
        if (!m_tray.waitForFinished(5000))
            m_tray.kill();
    }
}

void TestPlayerE2E::startFilePlaysAtSliderVolumeAndMuteSilences()
{
    // The start file is heard as the fixture is, scaled by the volume slider; the wheel on the
    // slider turns it down; mute silences the whole output and un-muting brings the tone back.
    PlayerFolder folder;
    QVERIFY(folder.isValid());
    PlayerRun player(folder);
    QVERIFY2(player.start({ kTone }), player.errors().constData());
    QTRY_VERIFY_WITH_TIMEOUT(player.printed(u"playing: "_s + kTone), kTimeoutMs);

    const Pcm fixture = wavSamples(kTone);
    QVERIFY(fixture.frames() > kRate);
    const Recording& recording = player.recording();
    // A second of sound after its first sample: the fixture (two seconds, looping in the
    // default repeat-one mode) is heard from its start.
    Pcm heard;
    QTRY_VERIFY_WITH_TIMEOUT((heard = recording.read()).firstSound() >= 0
            && heard.frames() >= heard.firstSound() + kRate,
        kTimeoutMs);
    const qsizetype onset = heard.firstSound();
    for (int channel : { 0, 1 }) {
        const double expected = kSliderStart * fixture.rms(channel, 0, kRate);
        QVERIFY2(qAbs(heard.rms(channel, onset, kRate) / expected - 1.0) < 0.01,
            qPrintable(u"channel %1: %2 heard, %3 expected"_s.arg(channel)
                           .arg(heard.rms(channel, onset, kRate))
                           .arg(expected)));
    }

    // Ten notches of the wheel down: 30 steps, so the tone plays at 70 of 100.
    for (int notch = 0; notch < 10; ++notch)
        player.click(kVolumeSlider, 5);
    const double turnedDown = (100.0 - 10 * kWheelStepsPerNotch) / 100.0;
    Pcm after = recording.after(recording.mark(), kRate);
    QVERIFY(after.frames() > 0);
    const qsizetype settled = kRate / 2;
    for (int channel : { 0, 1 }) {
        const double expected = turnedDown * fixture.rms(channel, 0, kRate);
        const double level = after.rms(channel, settled, kRate / 2);
        QVERIFY2(qAbs(level / expected - 1.0) < 0.03,
            qPrintable(
                u"channel %1: %2 heard, %3 expected"_s.arg(channel).arg(level).arg(expected)));
    }

    player.click(kMuteButton);
    after = recording.after(recording.mark(), kRate);
    QVERIFY(after.frames() > 0);
    QCOMPARE(after.peak(settled, kRate / 2), 0);

    player.click(kMuteButton);
    after = recording.after(recording.mark(), kRate);
    QVERIFY(after.frames() > 0);
    QVERIFY(after.rms(0, settled, kRate / 2) > 0.5 * turnedDown * fixture.rms(0, 0, kRate));
}

void TestPlayerE2E::bassLevelZeroIsTenDecibelsLouder()
{
    // The equalizer switched on in the settings file with the bass slider at 0 (the treble and
    // middle at 10, flat): the fixture's 125 Hz tone is heard 10 dB louder than with the
    // equalizer off, its 8 kHz tone as loud.
    // The levels of the bass and treble tones, with the equalizer off and on.
    std::array<std::array<double, 2>, 2> levels {};
    const std::array<double, 2> frequencies { 125.0, 8000.0 };
    for (const bool on : { false, true }) {
        PlayerFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeIni(folder.path(u"TextFile/Config.ini"_s),
            { u"[Lurimo]"_s, on ? u"B_Equalizer=1"_s : u"B_Equalizer=0"_s, u"E1=0"_s, u"E2=10"_s,
                u"E3=10"_s }));
        PlayerRun player(folder);
        QVERIFY2(player.start({ kBands }), player.errors().constData());
        Pcm heard;
        // A second from 0.3 s in, when the filters have settled; a whole second holds a whole
        // number of periods of each tone.
        const qsizetype skip = kRate * 3 / 10;
        QTRY_VERIFY_WITH_TIMEOUT((heard = player.recording().read()).firstSound() >= 0
                && heard.frames() >= heard.firstSound() + skip + kRate,
            kTimeoutMs);
        for (std::size_t band = 0; band < frequencies.size(); ++band) {
            levels[on][band]
                = heard.toneAmplitude(0, heard.firstSound() + skip, kRate, frequencies[band]);
        }
    }
    const double bass = decibels(levels[1][0] / levels[0][0]);
    const double treble = decibels(levels[1][1] / levels[0][1]);
    QVERIFY2(qAbs(bass - 10.0) < 0.5, qPrintable(u"bass %1 dB"_s.arg(bass)));
    QVERIFY2(qAbs(treble) < 0.5, qPrintable(u"treble %1 dB"_s.arg(treble)));
}

void TestPlayerE2E::handedOverFileIsStoredLastAndPlays()
{
    // A later start hands a file to the running player, which has a stored playlist on show:
    // the file is stored as the playlist's last entry, shows as its last row and is heard.
    PlayerFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeIni(folder.path(u"TextFile/MusicList.ini"_s),
        { u"[mix]"_s, u"chirp.flac="_s + kChirp, u"eq-bands.wav="_s + kBands }));
    QVERIFY(writeIni(folder.path(u"TextFile/Config.ini"_s), { u"[Lurimo]"_s, u"List_Name=mix"_s }));
    PlayerRun player(folder);
    QVERIFY2(player.start(), player.errors().constData());
    QTRY_COMPARE_WITH_TIMEOUT(player.rows(), 2, kTimeoutMs);

    QVERIFY(player.startAgain({ kTone }));
    QTRY_VERIFY_WITH_TIMEOUT(player.printed(u"playing: "_s + kTone), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(player.rows(), 3, kTimeoutMs);
    const QList<QByteArray> lines
        = testsupport::readFile(folder.path(u"TextFile/MusicList.ini"_s)).split('\n');
    QCOMPARE(lines.value(0).trimmed(), QByteArray("[mix]"));
    QCOMPARE(lines.value(3).trimmed(), (u"tone.wav="_s + kTone).toUtf8());

    // Nothing played before: the tone is the first sound, 440 Hz on the left, 660 Hz on the
    // right, each at half scale.
    Pcm heard;
    QTRY_VERIFY_WITH_TIMEOUT((heard = player.recording().read()).firstSound() >= 0
            && heard.frames() >= heard.firstSound() + kRate,
        kTimeoutMs);
    const qsizetype onset = heard.firstSound();
    QVERIFY(qAbs(heard.toneAmplitude(0, onset, kRate, 440.0) - 0.5) < 0.01);
    QVERIFY(qAbs(heard.toneAmplitude(1, onset, kRate, 660.0) - 0.5) < 0.01);
}

void TestPlayerE2E::playlistsReloadWhenShownFromTray()
{
    // While the window is in the tray, another program rewrites the playlist file; shown again,
    // the window lists the playlists the file now holds, and the first of them loads its rows.
    if (m_tray.state() != QProcess::Running)
        QSKIP("no tray: trayer is not installed");
    PlayerFolder folder;
    QVERIFY(folder.isValid());
    const QString playlists = folder.path(u"TextFile/MusicList.ini"_s);
    QVERIFY(writeIni(
        playlists, { u"[MLIST]"_s, u"first=first"_s, u"[first]"_s, u"tone.wav="_s + kTone }));
    QVERIFY(
        writeIni(folder.path(u"TextFile/Config.ini"_s), { u"[Lurimo]"_s, u"List_Name=first"_s }));
    PlayerRun player(folder);
    QVERIFY2(player.start(), player.errors().constData());
    QTRY_COMPARE_WITH_TIMEOUT(player.rows(), 1, kTimeoutMs);

    player.click(kHideImage);
    QVERIFY(waitForHiddenWindow(kTimeoutMs));
    QVERIFY(writeIni(playlists, kTwoPlaylists));
    QVERIFY(player.startAgain({}));
    QVERIFY(!waitForVisibleWindow(kTimeoutMs).isEmpty());
    player.findWindow();
    player.click(kFirstPlaylistName, 1, 2);
    QTRY_COMPARE_WITH_TIMEOUT(player.rows(), 3, kTimeoutMs);
}

void TestPlayerE2E::exitKeepsPlaylistAndStateForNextStart()
{
    // A user's earlier choices (visualization, colours, equalizer, English) are in the settings
    // file. The user loads another playlist and closes the player: asked whether it is the next
    // start's, answers Yes. The next start shows that playlist in the chosen interface colour,
    // and the other choices are still stored as they were.
    PlayerFolder folder;
    QVERIFY(folder.isValid());
    const QString settingsPath = folder.path(u"TextFile/Config.ini"_s);
    QVERIFY(writeIni(folder.path(u"TextFile/MusicList.ini"_s), kTwoPlaylists));
    // Colours are 0x00BBGGRR: the interface in green (0, 192, 0).
    const QList<std::pair<QString, QString>> choices { { u"Visualyzation"_s, u"2"_s },
        { u"Draw_mode"_s, u"1"_s }, { u"Color"_s, u"49152"_s }, { u"Pen_color"_s, u"255"_s },
        { u"B_Equalizer"_s, u"1"_s }, { u"E1"_s, u"4"_s }, { u"E2"_s, u"12"_s },
        { u"E3"_s, u"17"_s }, { u"Language"_s, u"1"_s } };
    QStringList settings { u"[Lurimo]"_s, u"List_Name=first"_s };
    for (const auto& [key, value] : choices)
        settings.append(key + u'=' + value);
    QVERIFY(writeIni(settingsPath, settings));
    const QColor green(0, 192, 0);

    {
        PlayerRun player(folder);
        QVERIFY2(player.start(), player.errors().constData());
        QTRY_COMPARE_WITH_TIMEOUT(player.rows(green), 1, kTimeoutMs);
        player.click(kFirstPlaylistName, 1, 2);
        QTRY_COMPARE_WITH_TIMEOUT(player.rows(green), 3, kTimeoutMs);

        player.click(kCloseImage);
        QString balloon;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(balloon = xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Lurimo $"_s })
                            .split(u'\n')
                            .value(0))
                 .isEmpty(),
            kTimeoutMs);
        const QPoint inside = windowPosition(balloon) + QPoint(10, 10);
        xdotool({ u"mousemove"_s, QString::number(inside.x()), QString::number(inside.y()) });
        xdotool({ u"key"_s, u"Return"_s });
        QVERIFY(player.process().waitForFinished(kTimeoutMs));
        QCOMPARE(player.process().exitCode(), 0);
    }
    QSettings stored(settingsPath, QSettings::IniFormat);
    QCOMPARE(stored.value(u"Lurimo/List_Name"_s).toString(), u"second"_s);
    for (const auto& [key, value] : choices)
        QCOMPARE(stored.value(u"Lurimo/"_s + key).toString(), value);

    PlayerRun next(folder);
    QVERIFY2(next.start(), next.errors().constData());
    QTRY_COMPARE_WITH_TIMEOUT(next.rows(green), 3, kTimeoutMs);
}

void TestPlayerE2E::consecutiveTracksJoinWithoutSilence()
{
    // Two halves of one sine, played one after the other in repeat-all mode, are heard as the
    // whole sine: not one frame of silence, not one sample out of place at the join.
    constexpr qsizetype kHalf = kRate * 3 / 2;
    PlayerFolder folder;
    QVERIFY(folder.isValid());
    const QString first = folder.path(u"first-half.wav"_s);
    const QString second = folder.path(u"second-half.wav"_s);
    QVERIFY(writeSineWav(first, 0, kHalf));
    QVERIFY(writeSineWav(second, kHalf, kHalf));
    // The second half is the stored row; the first, handed over, comes after it and plays, so
    // that repeat-all goes on from it to the first row.
    QVERIFY(writeIni(folder.path(u"TextFile/MusicList.ini"_s),
        { u"[halves]"_s, u"second-half.wav="_s + second }));
    QVERIFY(
        writeIni(folder.path(u"TextFile/Config.ini"_s), { u"[Lurimo]"_s, u"List_Name=halves"_s }));
    PlayerRun player(folder);
    QVERIFY2(player.start(), player.errors().constData());
    QTRY_COMPARE_WITH_TIMEOUT(player.rows(), 1, kTimeoutMs);

    // The file pane's menu, then its seventh item (separators are passed over): repeat all.
    player.click(filePane(QPoint()).center(), 3);
    QTest::qWait(500);
    xdotool({ u"key"_s, u"--delay"_s, u"50"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s,
        u"Down"_s, u"Down"_s, u"Down"_s, u"Return"_s });
    QTest::qWait(300);

    QVERIFY(player.startAgain({ first }));
    QTRY_VERIFY_WITH_TIMEOUT(player.printed(u"playing: "_s + first), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(player.printed(u"playing: "_s + second), kTimeoutMs);

    Pcm heard;
    QTRY_VERIFY_WITH_TIMEOUT((heard = player.recording().read()).firstSound() >= 0
            && heard.frames() >= heard.firstSound() + 2 * kHalf,
        kTimeoutMs);
    // The sine's first frame is 0 in both channels, so its first sound is frame 1.
    const qsizetype onset = heard.firstSound() - 1;
    int worst = 0;
    qsizetype worstFrame = 0;
    for (qsizetype frame = 0; frame < 2 * kHalf; ++frame) {
        for (int channel = 0; channel < 2; ++channel) {
            const int error = std::abs(heard.sample(onset + frame, channel) - sineSample(frame));
            if (error > worst) {
                worst = error;
                worstFrame = frame;
            }
        }
    }
    QVERIFY2(worst <= 1,
        qPrintable(
            u"%1 off at frame %2 (the join is at %3)"_s.arg(worst).arg(worstFrame).arg(kHalf)));
}

QTEST_GUILESS_MAIN(TestPlayerE2E)
#include "tst_playere2e.moc"
