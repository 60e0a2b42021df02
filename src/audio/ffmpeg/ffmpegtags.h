#pragma once

#include "audio/audiolibrary.h"

#include <optional>
#include <string>

namespace audio {

// The title, artist and album that a file's container names, read from its header without
// decoding: the container's tags first, then the audio stream's (Ogg keeps them there), keys
// matched without regard to case. The text as tagText() makes it (tagtext.h): ID3v1 and WAV INFO
// tags, which FFmpeg hands on as stored, read as Latin-1 unless they are valid UTF-8. std::nullopt
// when FFmpeg cannot open the file. Any thread.
std::optional<FileTags> readFileTags(const std::string& utf8Path);

} // namespace audio
