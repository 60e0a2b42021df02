#pragma once

#include "audio/audiolibrary.h"

#include <QString>

#include <future>
#include <optional>

class Equalizer;

// The engine procedures between the program and the audio library. Every file that is measured or
// played is opened into one stream handle variable, normally CurrentStream; opening releases
// whatever the variable held. GUI thread only.

// The program's one current stream; 0 = none.
extern audio::Handle CurrentStream;

enum class AudioOutput {
    Device, // sound goes to the default output device
    Silent, // no device could be opened: streams play and keep time, but nothing is heard
};

// Starts the audio library on the default device at 44100 Hz. When no device can be opened it falls
// back to a silent output and says so once on standard error; audioNotice() of the result is the
// text for the window.
AudioOutput InitAudio();
// Releases the library with every stream and effect.
void FreeAudio();
// What the window says about the output: empty for a device, a notice for the silent output.
QString audioNotice(AudioOutput output);
// Which output plays: "pulse" (the sound server's own client library), "sdl" or "silent".
const char* audioOutputName();

// 0 other or none, 1 ".MP3", 2 ".WMA", 3 ".APE", 4 ".FLAC", 5 ".WAV": the extension after the last
// "." that has no "/" after it, letters a-z compared without regard to case.
int FileKind(const QString& path);

// Releases the stream in the variable and opens the file into it when its kind is known; true when
// a stream was opened.
bool OpenStream(audio::Handle& stream, const QString& path);
// The length text a file shows when it plays (TimeText of its stream's length), from the audio
// library's file measure: no stream is opened, so the current one plays on, and it is safe on any
// thread, several at a time. Nothing when the file would not open or is not one of the five kinds.
std::optional<QString> ProbeLengthText(const QString& path);
// Measures the file on a thread of its own, which loads the decoders its kind needs (for some
// kinds a module whose libraries take longer to load than the window takes to show) beside what the
// GUI thread does meanwhile. The future is ready once they are loaded; destroying it waits for
// that.
std::future<void> preloadDecoders(const QString& path);
// An empty path resumes the stream where it stands; otherwise the file is opened and played from
// its start. Either way the equalizer, when switched on, is then put on the stream.
void StartStream(audio::Handle& stream, const QString& path, Equalizer& equalizer);
// Opens the file into the variable (releasing what it held) and queues it to follow the playing
// stream without a gap, with the equalizer prepared for it; true when it is queued, otherwise the
// variable is 0. The stream starts when the playing one ends (audio::joinState tells when that
// is heard).
bool QueueStream(
    audio::Handle playing, audio::Handle& queued, const QString& path, Equalizer& equalizer);
// Takes the queued stream back and releases it; the variable becomes 0.
void DropQueuedStream(audio::Handle& queued);
void PauseStream(audio::Handle stream);
// Stops and releases the stream; the variable becomes 0.
void StopStream(audio::Handle& stream);

// Which time of a stream StreamSeconds and TimeText give.
enum class StreamTime {
    Position,
    Length, // the length less one byte
};

// The position or the length in seconds; -1 on no stream.
double StreamSeconds(audio::Handle stream, StreamTime time);
// "mm:ss" of StreamSeconds, the seconds held as a 32-bit float and truncated, so the position text
// meets the length text at the latest when the stream ends; "00:-1" on no stream.
QString TimeText(audio::Handle stream, StreamTime time);
// The time text of a number of seconds: minutes ":" seconds, each at least two characters.
QString timeTextOf(float seconds);

void SeekStream(audio::Handle stream, int milliseconds);
// 0 silences the whole output, 1 restores it.
void SetOutputVolume(int level);
// Sets the volume 0..1 and returns it as the volume hint shows it: 1.0 "100", 0.5 "50", 0.07 "07".
QString SetStreamVolume(audio::Handle& stream, float volume);
// The hint text of a volume: two decimals in the locale's notation, "0." removed, ".00" made "00".
QString volumeText(float volume);
void SetStreamLoop(audio::Handle stream, bool on);
