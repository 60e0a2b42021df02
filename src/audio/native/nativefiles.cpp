/*
 * Chooses one of the library's own decoders from a file's first four bytes: "RIFF" goes to the WAV
 * layout reader, "fLaC" to the FLAC shape reader, and anything else is tried as MP3 frames. The
 * NativeFile it fills carries the kind, shape and layout that openNativeFile and readNativeTags
 * later switch on, so sniffing comes first. Other and Refused get no decoder and empty tags.
 */
#include "audio/native/nativefiles.h"

#include "audio/native/flacfile.h"
#include "audio/native/nativedecoder.h"

#include <array>
#include <cstring>

namespace audio {

NativeFile sniffNativeFile(const SourceFile& file)
{
    NativeFile found;
    std::array<std::uint8_t, 4> magic {};
    // The count read is not checked: a file under four bytes leaves zeros, which match neither
    // signature and fall to the MP3 check.
    file.readAt(0, magic);
    if (std::memcmp(magic.data(), "RIFF", 4) == 0) {
        if (const auto wav = readWavLayout(file, found.refusal)) {
            found.kind = NativeFile::Kind::Wav;
            found.wav = *wav;
            found.shape = wav->shape;
        } else if (!found.refusal.empty()) {
            found.kind = NativeFile::Kind::Refused;
        }
    } else if (std::memcmp(magic.data(), "fLaC", 4) == 0) {
        // A fLaC file without a usable shape stays Other and is not tried as MP3.
        if (const auto shape = readFlacShape(file)) {
            found.kind = NativeFile::Kind::Flac;
            found.shape = *shape;
        }
    } else if (const auto mp3 = readMp3Layout(file)) {
        found.kind = NativeFile::Kind::Mp3;
        found.mp3 = *mp3;
        found.shape = mp3->shape;
    }
    return found;
}

std::unique_ptr<Decoder> openNativeFile(
    SourceFile file, const NativeFile& found, int outputRate, std::string& reason)
{
    std::unique_ptr<Source> source;
    switch (found.kind) {
    case NativeFile::Kind::Wav:
        source = openWavSource(std::move(file), found.wav);
        break;
    case NativeFile::Kind::Flac:
        source = openFlacSource(std::move(file), found.shape);
        break;
    case NativeFile::Kind::Mp3:
        source = openMp3Source(std::move(file), found.mp3);
        break;
    case NativeFile::Kind::Other:
    case NativeFile::Kind::Refused:
        break;
    }
    // Other and Refused leave source null and so end here too.
    if (!source) {
        reason = "cannot start the decoder of the file";
        return nullptr;
    }
    // On failure NativeDecoder::open fills reason itself.
    return NativeDecoder::open(std::move(source), found.shape, outputRate, reason);
}

FileTags readNativeTags(const SourceFile& file, const NativeFile& found)
{
    switch (found.kind) {
    case NativeFile::Kind::Wav:
        return readWavTags(file);
    case NativeFile::Kind::Flac:
        return readFlacTags(file);
    case NativeFile::Kind::Mp3:
        return readMp3Tags(file);
    case NativeFile::Kind::Other:
    case NativeFile::Kind::Refused:
        break;
    }
    return {};
}

} // namespace audio
