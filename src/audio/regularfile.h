#pragma once

#include <cstdint>
#include <string>

namespace audio {

// Opens a file for reading when it is a regular file, and gives its size; -1, with reason saying
// why in the words of FFmpeg's file reader ("cannot open: No such file or directory"), for
// anything else. A FIFO, a device or a folder with an audio file's name is never read: a FIFO
// would block the opening until something writes to it, and a device such as /dev/zero reads for
// ever. The caller closes the descriptor.
int openRegularFile(const std::string& utf8Path, std::int64_t& byteCount, std::string& reason);

// The same check for a reader that opens the file by its name itself: false, with reason saying
// why, for anything but a regular file.
bool isRegularFile(const std::string& utf8Path, std::string& reason);

} // namespace audio
