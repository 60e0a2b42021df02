/*
 * Test helpers that run the audio library through its Manual output and inspect what it renders,
 * as interleaved stereo floats, two per frame. Fixture streams are opened, rendered in blocks
 * until they stop, then searched for known sample runs or measured for a tone's level;
 * writeSineWav and readWav16 write and read back 16-bit stereo WAV sources. A ManualLibrary must
 * outlive the rendering calls, because its destructor shuts the library down.
 */
#include "audiotesthelpers.h"

#include "playerbackend.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace audiotest {

ManualLibrary::ManualLibrary(int sampleRate)
{
    testsupport::usePlayerBackend();
    // Succeeds only when init hands back the Manual kind that was asked for; any other result
    // leaves m_ok false.
    m_ok = audio::init(audio::OutputKind::Manual, sampleRate) == audio::OutputKind::Manual;
}

ManualLibrary::~ManualLibrary() { audio::shutdown(); }

std::string fixture(const QString& relative)
{
    return testsupport::fixturePath(relative).toStdString();
}

audio::Handle openFixture(const QString& file)
{
    // Absolute paths are used as given and relative ones resolve under the fixture folder; a
    // returned handle of 0 means the open failed.
    const std::string path = QDir::isAbsolutePath(file) ? file.toStdString() : fixture(file);
    const audio::Handle stream = audio::openFile(path);
    if (stream == 0)
        qWarning("%s does not open: %s", path.c_str(), audio::lastError().c_str());
    return stream;
}

std::vector<float> renderFrames(std::size_t frameCount)
{
    std::vector<float> out(frameCount * 2);
    audio::render(out);
    return out;
}

std::vector<float> renderToEnd(audio::Handle stream, std::size_t maxFrames)
{
    std::vector<float> played;
    constexpr std::size_t kBlock = 4096;
    // Can overshoot maxFrames by up to one block: with maxFrames 5000 the loop renders two
    // 4096-frame blocks, 8192 frames, before the trimming below.
    while (played.size() / 2 < maxFrames && audio::state(stream) == audio::ActiveState::Playing) {
        const std::vector<float> block = renderFrames(kBlock);
        played.insert(played.end(), block.begin(), block.end());
    }
    // The block in which the stream ended is padded with silence: everything after the last
    // sound goes, which is exact for the tone files (they never hold two zero samples in a row).
    while (played.size() >= 2 && played[played.size() - 1] == 0.0f
        && played[played.size() - 2] == 0.0f)
        played.resize(played.size() - 2);
    return played;
}

std::vector<float> readWav16(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Walk the RIFF chunks to "data".
    qsizetype at = 12;
    // Begins after the 12-byte RIFF header; each chunk is a 4-byte id and a little-endian 4-byte
    // size, and a data chunk claiming more than the file holds is cut at the file's end.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size
            = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        if (id == "data") {
            std::vector<float> samples;
            const qsizetype end = std::min(bytes.size(), at + 8 + size);
            for (qsizetype i = at + 8; i + 1 < end; i += 2)
                samples.push_back(qFromLittleEndian<qint16>(bytes.constData() + i) / 32768.0f);
            return samples;
        }
        // Chunks of odd size carry a pad byte, so a 17-byte chunk moves the walk on by 8 + 17 + 1
        // = 26.
        at += 8 + size + (size & 1);
    }
    return {};
}

bool writeSineWav(const QString& path, int sampleRate, double hz, double amplitude, double seconds)
{
    const auto frames = static_cast<quint32>(seconds * sampleRate);
    QByteArray bytes;
    auto put32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto put16 = [&](quint16 v) {
        v = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&v), 2);
    };
    bytes.append("RIFF");
    // The RIFF size counts the 36 header bytes after this field plus the data: one second at 48000
    // Hz is 48000 frames, 192000 data bytes and 192036 here.
    put32(36 + frames * 4);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(static_cast<quint32>(sampleRate));
    put32(static_cast<quint32>(sampleRate) * 4);
    put16(4);
    put16(16);
    bytes.append("data");
    put32(frames * 4);
    for (quint32 i = 0; i < frames; ++i) {
        const double x = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / sampleRate);
        const auto sample
            = static_cast<qint16>(std::lround(std::clamp(x * 32767.0, -32768.0, 32767.0)));
        put16(static_cast<quint16>(sample));
        put16(static_cast<quint16>(sample));
    }
    return writeFile(path, bytes);
}

std::ptrdiff_t findFrames(
    const std::vector<float>& haystack, const std::vector<float>& needle, std::size_t needleFrames)
{
    // Only the first needleFrames frames of needle are sought, capped at its length; an empty
    // prefix or a shorter haystack gives -1, and since starts step one frame the result is a frame
    // index.
    const std::size_t n = std::min(needleFrames * 2, needle.size());
    if (n == 0 || haystack.size() < n)
        return -1;
    for (std::size_t start = 0; start + n <= haystack.size(); start += 2) {
        if (std::equal(needle.begin(), needle.begin() + static_cast<std::ptrdiff_t>(n),
                haystack.begin() + static_cast<std::ptrdiff_t>(start)))
            return static_cast<std::ptrdiff_t>(start / 2);
    }
    return -1;
}

double toneLevelDb(const std::vector<float>& leftRight, int channel, double hz, int sampleRate)
{
    const std::size_t frames = leftRight.size() / 2;
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = leftRight[i * 2 + static_cast<std::size_t>(channel)];
        re += x * std::cos(w * static_cast<double>(i));
        im -= x * std::sin(w * static_cast<double>(i));
    }
    // A single-bin DFT at hz: a sine of amplitude 0.5 in that channel gives about 0.5, so roughly
    // -6.02 dB; silence falls to the 1e-12 floor, -240 dB.
    const double amplitude = 2.0 * std::hypot(re, im) / static_cast<double>(frames);
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

} // namespace audiotest
