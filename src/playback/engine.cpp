/*
 * Wraps the audio library in the procedures the player calls: starting and ending the output,
 * opening, queuing, pausing and stopping streams, and turning seconds and volumes into display
 * text. Every open goes through OpenStream, which releases what the handle variable held before
 * opening a file of a known kind. StartStream and QueueStream build on it and then give the new
 * stream its equalizer: StartStream after playing, QueueStream before queueing. Lengths, positions
 * and volumes reach the window as text through timeTextOf and volumeText.
 */
#include "engine.h"

#include "equalizer.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <limits>

audio::Handle CurrentStream = 0;

namespace {

// The audio library never hands out stream handles 1..44, so anything above is a real stream.
constexpr audio::Handle kLastInvalidHandle = 44;

QString twoDigits(int number) { return QString::number(number).rightJustified(2, u'0'); }

} // namespace

AudioOutput InitAudio()
{
    // When the device init reports another output, that one is kept as it is; only when it reports
    // none is the silent output started here, so the library is started at most twice.
    const std::optional<audio::OutputKind> output = audio::init(audio::OutputKind::Device, 44100);
    if (output == audio::OutputKind::Device)
        return AudioOutput::Device;
    std::fprintf(stderr, "Lurimo: %s\n", qPrintable(audioNotice(AudioOutput::Silent)));
    if (!output)
        audio::init(audio::OutputKind::Silent, 44100);
    return AudioOutput::Silent;
}

void FreeAudio() { audio::shutdown(); }

const char* audioOutputName() { return audio::outputName(); }

QString audioNotice(AudioOutput output)
{
    return output == AudioOutput::Silent
        ? QStringLiteral("No sound device could be opened: Lurimo plays silently.")
        : QString();
}

int FileKind(const QString& path)
{
    static const QString kExtensions[] = { QStringLiteral(".MP3"), QStringLiteral(".WMA"),
        QStringLiteral(".APE"), QStringLiteral(".FLAC"), QStringLiteral(".WAV") };
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot followed by a slash belongs to a folder name: "/music.d/song" has its last dot before
    // "/song" and gives 0.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return 0;
    QString extension = path.mid(dot);
    // Only ASCII a-z are raised, so ".Flac" becomes ".FLAC" and matches the fourth entry, giving
    // kind 4 (the table index plus one).
    for (QChar& c : extension) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    for (int kind = 1; kind <= 5; ++kind) {
        if (extension == kExtensions[kind - 1])
            return kind;
    }
    return 0;
}

bool OpenStream(audio::Handle& stream, const QString& path)
{
    // Releasing first means the variable never keeps the old stream, even when the new file is of
    // no known kind and the variable is left 0.
    audio::release(stream);
    stream = FileKind(path) == 0 ? 0 : audio::openFile(path.toUtf8().toStdString());
    return stream > kLastInvalidHandle;
}

std::optional<QString> ProbeLengthText(const QString& path)
{
    if (FileKind(path) == 0)
        return std::nullopt;
    const std::optional<audio::FileMeasure> measure = audio::probeFile(path.toUtf8().toStdString());
    if (!measure)
        return std::nullopt;
    return timeTextOf(float(audio::lengthSecondsOf(*measure)));
}

std::future<void> preloadDecoders(const QString& path)
{
    // The path is captured as a UTF-8 copy, so the thread never touches the QString; the measure
    // itself is discarded, only the loading matters.
    return std::async(std::launch::async,
        [utf8Path = path.toUtf8().toStdString()] { audio::probeFile(utf8Path); });
}

void StartStream(audio::Handle& stream, const QString& path, Equalizer& equalizer)
{
    if (path.isEmpty())
        audio::play(stream);
    else if (OpenStream(stream, path))
        audio::play(stream);
    // The levels come from the equalizer's stored array, so a new or resumed stream gets the last
    // levels set.
    if (equalizer.EqualizerOn()) {
        const auto& levels = equalizer.EqLevels();
        equalizer.ApplyEqualizer(stream, levels[0], levels[1], levels[2]);
    }
}

bool QueueStream(
    audio::Handle playing, audio::Handle& queued, const QString& path, Equalizer& equalizer)
{
    if (!OpenStream(queued, path))
        return false;
    // Before the queueing, so that the mixer never reaches it without its equalizer.
    equalizer.prepareFollowOn(queued);
    // If the library will not queue it, the stream just opened is released so the variable is 0
    // again.
    if (!audio::queueNext(playing, queued)) {
        DropQueuedStream(queued);
        return false;
    }
    return true;
}

void DropQueuedStream(audio::Handle& queued)
{
    // Releasing takes it back from the stream it was to follow.
    audio::release(queued);
    queued = 0;
}

void PauseStream(audio::Handle stream) { audio::pause(stream); }

void StopStream(audio::Handle& stream)
{
    audio::stop(stream);
    audio::release(stream);
    stream = 0;
}

double StreamSeconds(audio::Handle stream, StreamTime time)
{
    const std::int64_t bytes = time == StreamTime::Length ? audio::lengthBytes(stream) - 1
                                                          : audio::positionBytes(stream);
    return audio::bytesToSeconds(stream, bytes);
}

QString TimeText(audio::Handle stream, StreamTime time)
{
    return timeTextOf(float(StreamSeconds(stream, time)));
}

QString timeTextOf(float seconds)
{
    // Out of range only for absurd lengths; clamping keeps the conversion defined.
    constexpr float kLimit = float(std::numeric_limits<int>::max() / 2);
    // NaN and infinity count as 0 seconds.
    const float bounded = std::isfinite(seconds) ? std::clamp(seconds, -kLimit, kLimit) : 0.0f;
    const int total = int(bounded);
    // Worked numbers: 125.9 s truncates to 125, giving "02:05"; -1 gives 0 and -1, and "-1" is
    // already two characters, so "00:-1".
    return twoDigits(total / 60) + u':' + twoDigits(total % 60);
}

void SeekStream(audio::Handle stream, int milliseconds)
{
    // Milliseconds become seconds, which the library turns into a byte position for that stream.
    const double seconds = milliseconds / 1000.0;
    audio::setPositionBytes(stream, audio::secondsToBytes(stream, seconds));
}

void SetOutputVolume(int level) { audio::setOutputVolume(float(level)); }

QString SetStreamVolume(audio::Handle& stream, float volume)
{
    audio::setVolume(stream, volume);
    // Without a stream nothing can be read back; the hint then shows the volume asked for.
    return volumeText(audio::volume(stream).value_or(volume));
}

QString volumeText(float volume)
{
    QString text = QLocale().toString(double(volume), 'f', 2);
    // Worked numbers: 0.07 gives "0.07", then "07"; 0.5 gives "0.50", then "50"; 1.0 gives "1.00",
    // which holds no "0.", and its ".00" becomes "00", giving "100".
    if (text.contains(QStringLiteral("0.")))
        text.remove(QStringLiteral("0."));
    if (text.contains(QStringLiteral(".00")))
        text.replace(QStringLiteral(".00"), QStringLiteral("00"));
    return text;
}

void SetStreamLoop(audio::Handle stream, bool on) { audio::setLoop(stream, on); }
