#pragma once

#include "audio/audiolibrary.h"
#include "audio/native/nativedecoder.h"
#include "audio/native/sourcefile.h"

#include <memory>
#include <optional>

namespace audio {

// Where an MP3 file's audio lies and what of it plays, by the rules of mp3header.h: the frames
// from the first one that FFmpeg decodes, with what it drops at the start and the length that it
// plays.
struct Mp3Layout {
    SourceShape shape;
    std::int64_t firstFrameOffset = 0;
    std::int64_t skippedAtStart = 0; // encoder and decoder delay that a LAME tag states
};

// The layout of a file that holds layer III frames one after another from its start (after its
// ID3v2 tags and any zero bytes after them); std::nullopt for anything else, which FFmpeg's back
// end then opens.
std::optional<Mp3Layout> readMp3Layout(const SourceFile& file);

// libmpg123's decoder over the frames; nullptr when it cannot start.
std::unique_ptr<Source> openMp3Source(SourceFile file, const Mp3Layout& layout);

// The title, artist and album of the ID3v2 tag, or of the ID3v1 tag where that has none.
FileTags readMp3Tags(const SourceFile& file);

} // namespace audio
