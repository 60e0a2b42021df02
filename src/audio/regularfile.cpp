/*
 * Opens a path read-only and accepts it only when fstat reports a regular file, handing back the
 * descriptor and its size. Any other outcome closes what was opened and sets reason to a "cannot
 * open:" message. isRegularFile runs the same check and closes the descriptor at once.
 */
#include "audio/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

int openRegularFile(const std::string& utf8Path, std::int64_t& byteCount, std::string& reason)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the flag changes nothing for the
    // regular files that are read afterwards.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::string("cannot open: ") + std::strerror(errno);
        return -1;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(fd);
        // info starts zeroed, so a zero st_mode means fstat failed and its saved errno is
        // reported. Other non-regular kinds get a fixed message.
        reason = S_ISDIR(info.st_mode) ? std::string("cannot open: ") + std::strerror(EISDIR)
            : info.st_mode == 0        ? std::string("cannot open: ") + std::strerror(error)
                                       : std::string("cannot open: not a regular file");
        return -1;
    }
    byteCount = static_cast<std::int64_t>(info.st_size);
    return fd;
}

bool isRegularFile(const std::string& utf8Path, std::string& reason)
{
    std::int64_t byteCount = 0;
    const int fd = openRegularFile(utf8Path, byteCount, reason);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace audio
