// How long measuring and opening take for files that are no proper audio file yet carry an audio
// name: a FIFO, a link to /dev/zero, a folder, 4 GiB sparse files of zeros (alone, after MP3
// frames, after a RIFF/WAVE header with no data chunk). Each call runs in a child process of its
// own with a time limit, so that one that would read for ever is stopped and shown as such.
// Prints one line per file and call: the time, and whether the file opened or why not. The back
// end is the player's (the library's own decoders for FLAC, MP3 and WAV, FFmpeg's for the rest);
// --ffmpeg-backend measures every kind with FFmpeg's.
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kSparseBytes = std::int64_t { 4 } << 30;
constexpr int kLimitSeconds = 10;

std::string fixture(const char* name) { return std::string(LURIMO_FIXTURES) + "/" + name; }

std::vector<char> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Writes head and then makes the file kSparseBytes long: zeros that take no room on disk.
bool writeSparse(const std::string& path, const std::vector<char>& head)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool written = head.empty()
        || ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    const bool sized = ::ftruncate(fd, kSparseBytes) == 0;
    ::close(fd);
    return written && sized;
}

std::vector<char> wavHeaderWithoutData()
{
    const char header[] = "RIFF\xff\xff\xff\xff"
                          "WAVEfmt \x10\x00\x00\x00"
                          "\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00";
    return { header, header + sizeof header - 1 };
}

// What the calling thread has spent on a processor: on a loaded machine the time that passes is
// mostly other programs' turn.
double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Case {
    const char* label;
    std::string path;
};

// The time one call takes in a child process (the library started before it for openFile), as the
// time that passed and the processor time of the calling thread ("wall cpu"), or empty when it
// was stopped at the limit; what it said goes to result.
std::string timeInChild(bool open, const std::string& path, std::string& result)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (open)
            audio::init(audio::OutputKind::Manual);
        start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        std::string said;
        if (open) {
            const audio::Handle stream = audio::openFile(path);
            said = stream ? "opens, " + std::to_string(audio::lengthBytes(stream)) + " bytes"
                          : "does not open: " + audio::lastError();
        } else {
            const auto measure = audio::probeFile(path);
            said = measure ? "measured, " + std::to_string(measure->lengthBytes) + " bytes"
                           : "does not open: " + audio::lastError();
        }
        const auto elapsed
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        char times[64];
        std::snprintf(times, sizeof times, "%10.2f %10.2f\n", elapsed, threadCpuMs() - cpuStart);
        said = times + said;
        [[maybe_unused]] const auto ignored = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    const auto deadline = start + std::chrono::seconds(kLimitSeconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipeEnds[0]);
            result = "still reading after " + std::to_string(kLimitSeconds) + " s: stopped";
            return {};
        }
        ::usleep(1000);
    }
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    const std::size_t newline = said.find('\n');
    if (newline == std::string::npos) {
        result = "the child ended without an answer";
        return {};
    }
    result = said.substr(newline + 1);
    return said.substr(0, newline);
}

} // namespace

int main(int argc, char** argv)
{
    const auto player = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    const bool ffmpegOnly = argc > 1 && std::string_view(argv[1]) == "--ffmpeg-backend";
    audio::setDecoderBackend(ffmpegOnly ? audio::ffmpegDecoderBackend() : *player);

    char pattern[] = "/tmp/lurimo-bad-files-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    const auto made = [&](const char* folderName) {
        std::filesystem::create_directory(folder / folderName);
        return (folder / folderName / "x.mp3").string();
    };
    std::vector<Case> cases;
    if (const std::string path = made("fifo"); ::mkfifo(path.c_str(), 0600) == 0)
        cases.push_back({ "FIFO named x.mp3", path });
    if (const std::string path = made("link"); ::symlink("/dev/zero", path.c_str()) == 0)
        cases.push_back({ "link x.mp3 -> /dev/zero", path });
    if (const std::string path = made("folder"); std::filesystem::create_directory(path))
        cases.push_back({ "folder named x.mp3", path });
    if (const std::string path = made("zeros"); writeSparse(path, {}))
        cases.push_back({ "4 GiB of zeros named x.mp3", path });
    if (const std::string path = made("frames");
        writeSparse(path, bytesOf(fixture("tone-notag.mp3"))))
        cases.push_back({ "MP3 frames, then zeros to 4 GiB", path });
    const std::string wav = (folder / "x.wav").string();
    if (writeSparse(wav, wavHeaderWithoutData()))
        cases.push_back({ "RIFF/WAVE without data chunk, 4 GiB", wav });

    std::printf("%-38s %-8s %10s %10s  %s\n", "file", "call", "wall ms", "cpu ms", "result");
    for (const Case& one : cases) {
        for (const bool open : { false, true }) {
            std::string result;
            const std::string times = timeInChild(open, one.path, result);
            std::printf("%-38s %-8s %21s  %s\n", one.label, open ? "open" : "measure",
                times.empty() ? "-" : times.c_str(), result.c_str());
            std::fflush(stdout);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
