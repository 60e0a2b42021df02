#pragma once

#include "audio/audiolibrary.h"
#include "audio/native/nativedecoder.h"
#include "audio/native/sourcefile.h"

#include <memory>
#include <optional>

namespace audio {

// The shape that a native FLAC file's STREAMINFO states: one or two channels of up to 24 bits, a
// rate of real files and a stated length. std::nullopt for anything else (no length stated, tags
// before the stream marker, more channels), which FFmpeg's back end then opens.
std::optional<SourceShape> readFlacShape(const SourceFile& file);

// libFLAC's decoder over the file; nullptr when it cannot start.
std::unique_ptr<Source> openFlacSource(SourceFile file, const SourceShape& shape);

// TITLE, ARTIST and ALBUM of the Vorbis comment block.
FileTags readFlacTags(const SourceFile& file);

} // namespace audio
