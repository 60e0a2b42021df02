#pragma once

#include "audio/audiolibrary.h"
#include "audio/decoder.h"
#include "audio/realfft.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace audio {

// What the library needs of a decoding library: decoders for files, their measures, and the FFT.
// FFmpeg sits behind it in a module of its own, so that its hundred-odd libraries load with the
// first file, not with the window. Its functions may be called from several threads at once.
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

// Makes the library use this back end (which must outlive every stream and every measure)
// instead of loading the decoder module: tests and benchmarks link the FFmpeg back end and
// register it at their start, before any file is opened or measured. Any thread.
void setDecoderBackend(DecoderBackend& backend);

// The registered back end, or else the decoder module's, loaded at the first call from whichever
// thread makes it (threads that call meanwhile wait for it); nullptr when the module cannot be
// loaded, which is said once on standard error and, at each call, in the calling thread's
// lastError() (audiolibrary.h). Any thread.
DecoderBackend* decoderBackend();

} // namespace audio
