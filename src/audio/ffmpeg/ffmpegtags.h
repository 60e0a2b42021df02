#pragma once

#include "audio/audiolibrary.h"

#include <optional>
#include <string>

namespace audio {

// The title, artist and album that a file's container names, read from its header without
// decoding: the container's tags first, then the audio stream's (Ogg keeps them there), keys
// matched without regard to case. Text that is not valid UTF-8 (ID3v1 and WAV INFO tags, which
// FFmpeg hands on as stored) is read as Latin-1, their usual encoding. std::nullopt when FFmpeg
// cannot open the file. Any thread.
std::optional<FileTags> readFileTags(const std::string& utf8Path);

// The text as UTF-8: itself when it is valid UTF-8, else each byte taken as a Latin-1 character.
std::string utf8OrLatin1(const std::string& text);

} // namespace audio
