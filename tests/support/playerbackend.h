#pragma once

namespace audio {
class DecoderBackend;
}

// The back end that the player uses (the library's own decoders for FLAC, MP3 and WAV, FFmpeg's
// for the other kinds), made once over the FFmpeg back end, so that a test plays files the way
// the player does.
namespace testsupport {

audio::DecoderBackend& playerBackend();

// Registers it; call before the first file is opened or measured.
void usePlayerBackend();

} // namespace testsupport
