#pragma once

#include "audio/audiolibrary.h"
#include "audio/decoder.h"
#include "audio/native/mp3file.h"
#include "audio/native/sourcefile.h"
#include "audio/native/wavfile.h"

#include <memory>
#include <optional>
#include <string>

namespace audio {

// What the library's own decoders make of a file, found from its first bytes: FLAC, MP3 and
// plain PCM WAV in one or two channels, as long as every rule that FFmpeg's back end follows for
// them has a counterpart here; anything else (other kinds, odd or damaged headers) is Other, for
// FFmpeg's back end to open. Refused is a file that does not open at all, with refusal saying
// why: one that nobody could measure in a bounded time.
struct NativeFile {
    enum class Kind { Other, Wav, Flac, Mp3, Refused };
    Kind kind = Kind::Other;
    std::string refusal; // when Refused
    SourceShape shape; // unless Other
    WavLayout wav;
    Mp3Layout mp3;
};

NativeFile sniffNativeFile(const SourceFile& file);

// The file's decoder; nullptr, with reason saying why, when its first audio does not decode.
std::unique_ptr<Decoder> openNativeFile(
    SourceFile file, const NativeFile& found, int outputRate, std::string& reason);

// The file's title, artist and album (empty where untagged).
FileTags readNativeTags(const SourceFile& file, const NativeFile& found);

} // namespace audio
