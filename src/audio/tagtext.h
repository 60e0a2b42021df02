#pragma once

#include <string>
#include <string_view>

// The text of a tag as both back ends hand it on, so that a file's title reads the same whichever
// of them reads it.
namespace audio {

// The text as UTF-8: itself when it is valid UTF-8, else each byte taken as a Latin-1 character.
std::string utf8OrLatin1(std::string_view text);

// A tag's stored bytes as the player shows them: up to the first NUL, as UTF-8 (utf8OrLatin1;
// ID3v1 and WAV INFO tags are stored in Latin-1 as a rule), without the blanks, tabs and line
// breaks at either end (ID3v1 pads its fields with blanks, and other tags carry them by mistake).
std::string tagText(std::string_view bytes);

} // namespace audio
