#pragma once

// Registers the back end that the player uses (the library's own decoders for FLAC, MP3 and WAV,
// FFmpeg's for the other kinds), made once over the FFmpeg back end, so that a test plays files
// the way the player does. Call it before the first file is opened or measured.
namespace testsupport {

void usePlayerBackend();

} // namespace testsupport
