#pragma once

#include "audio/audiolibrary.h"
#include "audio/native/nativedecoder.h"
#include "audio/native/sourcefile.h"

#include <memory>
#include <optional>
#include <string>

namespace audio {

// Where a plain WAV file keeps its samples and how they are stored.
struct WavLayout {
    SourceShape shape;
    int bitsPerSample = 0; // 8 (unsigned), 16, 24, 32; 32 or 64 when floating point
    bool floatingPoint = false;
    std::int64_t dataOffset = 0;
};

// The layout of a RIFF WAVE file of integer or float PCM in one or two channels whose header is
// whole and sound: its data chunk lies within the file, its rate and block size are those of real
// files, and its samples do not turn out to be compressed audio stored as 16-bit PCM (as ripped
// from DTS music CDs). std::nullopt for anything else, which FFmpeg's back end then opens, with
// its own answers for odd and damaged headers; except that when no data chunk comes within a
// bounded number of chunks (a header followed by gigabytes of zeros), the file is no audio that
// anyone plays: std::nullopt with refusal saying so, and FFmpeg does not get to walk it either.
std::optional<WavLayout> readWavLayout(const SourceFile& file, std::string& refusal);

std::unique_ptr<Source> openWavSource(SourceFile file, const WavLayout& layout);

// INAM, IART and IPRD of the LIST INFO chunk.
FileTags readWavTags(const SourceFile& file);

} // namespace audio
