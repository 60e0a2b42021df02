// Opens any bytes as an audio file and plays it through the mixer: once to a bounded length, then
// again looping, as the player does with a damaged file that a playlist names; its measure and
// tags are read first, as the playlist does. The back end is the player's: the library's own
// decoders for what looks like FLAC, MP3 or WAV, FFmpeg's for the rest. The first byte picks the
// file's extension, which FFmpeg's probing may weigh; the rest is the file.
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "fuzzcheck.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::array<const char*, 5> kExtensions { ".mp3", ".wma", ".ape", ".flac", ".wav" };
// A few mixer blocks per pass: enough to decode past the header into the first packets, little
// enough that an input costs milliseconds, whatever length the file claims.
constexpr std::size_t kFramesPerBlock = 1024;
constexpr int kBlocksPerPass = 4;

std::string& folder()
{
    static std::string path;
    return path;
}

void renderPass()
{
    std::vector<float> block(kFramesPerBlock * 2);
    for (int i = 0; i < kBlocksPerPass; ++i)
        FUZZ_CHECK(audio::render(block) <= kFramesPerBlock);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/lurimo-fuzz-audio-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    folder() = pattern;
    std::atexit([] { rmdir(folder().c_str()); });
    static const std::unique_ptr<audio::DecoderBackend> backend
        = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    audio::setDecoderBackend(*backend);
    // Started once: the manual output has no device, and starting per input would only slow the
    // run down without reaching any code that one start does not.
    FUZZ_CHECK(audio::init(audio::OutputKind::Manual).has_value());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string path = folder() + "/input" + kExtensions[data[0] % kExtensions.size()];
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data + 1, 1, size - 1, file) == size - 1);
    FUZZ_CHECK(std::fclose(file) == 0);

    // The file goes only after the stream is released: the decoder may read it until then.
    struct Removal {
        const std::string& path;
        ~Removal() { std::remove(path.c_str()); }
    } removal { path };

    const auto measure = audio::probeFile(path);
    audio::decoderBackend()->readTags(path);
    const audio::Handle stream = audio::openFile(path);
    if (stream == 0)
        return 0;
    FUZZ_CHECK(stream > 44);
    const std::int64_t length = audio::lengthBytes(stream);
    FUZZ_CHECK(length >= 0);
    // What opens was measured, with the length that its stream states, whichever decoder took it.
    FUZZ_CHECK(measure.has_value() && measure->lengthBytes == length);

    FUZZ_CHECK(audio::play(stream));
    renderPass();
    FUZZ_CHECK(audio::positionBytes(stream) >= 0);

    // Looping from a position near the end makes the stream wrap within the next pass.
    FUZZ_CHECK(audio::setLoop(stream, true));
    FUZZ_CHECK(audio::setPositionBytes(stream, length > 4096 ? length - 4096 : 0));
    FUZZ_CHECK(audio::play(stream));
    renderPass();
    FUZZ_CHECK(audio::setLoop(stream, false));
    renderPass();

    audio::release(stream);
    return 0;
}
