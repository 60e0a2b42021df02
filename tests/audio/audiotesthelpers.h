#pragma once

#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "playerbackend.h"
#include "testsupport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Helpers of the audio library's tests.
namespace audiotest {

// Starts the library for the scope of a test; the caller runs the mixer with render().
using testsupport::playerBackend;

class ManualLibrary {
public:
    explicit ManualLibrary(int sampleRate = 44100);
    ~ManualLibrary();
    ManualLibrary(const ManualLibrary&) = delete;
    ManualLibrary& operator=(const ManualLibrary&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

std::string fixture(const QString& relative);

// Opens a fixture by its name, or any file by its absolute path. When it does not open, the
// reason (audio::lastError()) goes out as a warning, so that the check that fails next shows why.
audio::Handle openFixture(const QString& file);

// Runs the mixer for frameCount frames; interleaved stereo.
std::vector<float> renderFrames(std::size_t frameCount);

// Renders a playing stream until it ends (or maxFrames) and returns what it played, with the
// silence after its end cut off.
std::vector<float> renderToEnd(audio::Handle stream, std::size_t maxFrames);

// The 16-bit samples of a PCM WAV file, interleaved, scaled to -1..1 as the mixer hands them out.
std::vector<float> readWav16(const std::string& path);

// Writes a 16-bit stereo WAV file of a sine (the same in both channels), amplitude 0..1; true
// when all of it went out.
[[nodiscard]] bool writeSineWav(
    const QString& path, int sampleRate, double hz, double amplitude, double seconds);

// Index of the first frame at which `needle` (interleaved stereo) appears in `haystack`; -1 if not.
std::ptrdiff_t findFrames(const std::vector<float>& haystack, const std::vector<float>& needle,
    std::size_t needleFrames = 64);

using testsupport::readFile;
using testsupport::writeFile;

// Level in dB of a sine of frequency hz in one channel of interleaved stereo (Goertzel).
double toneLevelDb(const std::vector<float>& leftRight, int channel, double hz, int sampleRate);

} // namespace audiotest
