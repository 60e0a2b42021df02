#pragma once

#include "audio/audiolibrary.h"
#include "audio/decoder.h"
#include "audio/realfft.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace audio {

// What the library needs of a decoding library: decoders for files, their measures, their tags,
// and the FFT. FFmpeg sits behind it in a module of its own, so that its hundred-odd libraries
// load with the first file that needs them, not with the window. Its functions may be called from
// several threads at once.
class DecoderBackend {
public:
    virtual ~DecoderBackend() = default;

    // The file is recognised by its content, and its path is taken whole, as UTF-8; the first
    // audio is decoded here, so a file that opens also plays. nullptr when it cannot be decoded,
    // and then reason says why in a short sentence ("cannot open: No such file or directory").
    // The reason travels back through here because the back end lives in a module that does not
    // link the library's core, where lastError() keeps it.
    virtual std::unique_ptr<Decoder> open(
        const std::string& utf8Path, int outputRate, std::string& reason)
        = 0;
    // The same, for callers that have no use for the reason (benchmarks).
    std::unique_ptr<Decoder> open(const std::string& utf8Path, int outputRate)
    {
        std::string reason;
        return open(utf8Path, outputRate, reason);
    }
    // What open() would make of the file, found without decoding: its rate, channels and the
    // length that its decoder states (audiolibrary.h, probeFile). std::nullopt when open() would
    // fail for a reason that shows before decoding, with reason saying why in open()'s words.
    virtual std::optional<FileMeasure> measure(const std::string& utf8Path, std::string& reason)
        = 0;
    // nullptr when a transform of that size cannot be made.
    virtual std::unique_ptr<RealFft> createRealFft(std::size_t size) = 0;
    // The title, artist and album that the file's tags name (UTF-8, empty where untagged);
    // std::nullopt when the file cannot be read or the back end reads no tags. Never decodes.
    // Any thread.
    virtual std::optional<FileTags> readTags(const std::string& /*utf8Path*/)
    {
        return std::nullopt;
    }
};

// The decoder module: a file beside the code of this library (in the program, beside the player
// module), loaded at the first need, whose entry point hands out its back end.
inline constexpr char kDecoderModuleName[] = "lurimo_ffmpeg.so";
inline constexpr char kDecoderModuleEntry[] = "lurimoDecoderBackend";
using DecoderModuleEntry = DecoderBackend* (*)();

// The back end that the player uses: FLAC, MP3 and plain WAV decoded by the library's own small
// decoders, and every other kind (and whatever of those kinds they leave alone: odd or damaged
// headers, more than two channels) handed to others, as the file's content decides. Its FFT is
// the library's own. Tests and benchmarks make it over the FFmpeg back end and register it.
std::unique_ptr<DecoderBackend> makePlayerBackend(DecoderBackend& others);

// Makes the library use this back end (which must outlive every stream and every measure)
// instead of its own over the decoder module: tests and benchmarks register theirs at their
// start, before any file is opened or measured. Any thread.
void setDecoderBackend(DecoderBackend& backend);

// The registered back end, or else the player's over the decoder module, which it loads at the
// first file that needs it, from whichever thread gets there first (threads that need it
// meanwhile wait for it). A module that cannot be loaded is said once on standard error, and the
// files that need it fail with "cannot load the decoders: " and why. Any thread.
DecoderBackend* decoderBackend();

} // namespace audio
