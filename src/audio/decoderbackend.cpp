#include "audio/decoderbackend.h"

#include "audio/native/nativefiles.h"
#include "audio/radixfft.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <functional>

namespace audio {

namespace {

    std::atomic<DecoderBackend*> g_registered { nullptr };

    // The folder of the file that holds this code, with its slash: the player module's in the
    // program, where the decoder module lies beside it.
    std::string ownFolder()
    {
        Dl_info info {};
        if (::dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
            return "./";
        const std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    }

    struct LoadedModule {
        DecoderBackend* backend = nullptr;
        std::string failure; // why there is no back end
    };

    LoadedModule loadModule()
    {
        const std::string path = ownFolder() + kDecoderModuleName;
        // A library missing under FFmpeg fails the load here either way; functions are bound at
        // their first call, since binding the hundred-odd libraries' every function up front
        // would hold up the first file by tens of milliseconds. Kept local, so that its symbols
        // meet nobody else's. Never unloaded: its back end lives as long as the process.
        void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        const auto entry = module
            ? reinterpret_cast<DecoderModuleEntry>(::dlsym(module, kDecoderModuleEntry))
            : nullptr;
        LoadedModule loaded;
        loaded.backend = entry ? entry() : nullptr;
        if (!loaded.backend) {
            // dlerror() names the file and what is wrong with it: not there, a library under
            // FFmpeg missing, or no entry point.
            const char* error = entry ? "it has no back end" : ::dlerror();
            loaded.failure = error ? error : path + ": cannot be loaded";
            std::fprintf(stderr, "Lurimo: cannot load the decoders, no audio file will open: %s\n",
                loaded.failure.c_str());
        }
        return loaded;
    }

    // Finds out from each file's content whether the library's own decoders take it, and hands
    // it to the other back end otherwise.
    class PlayerBackend final : public DecoderBackend {
    public:
        // Gives the other back end, or nullptr with failure saying why there is none.
        using Others = std::function<DecoderBackend*(std::string& failure)>;

        explicit PlayerBackend(Others others)
            : m_others(std::move(others))
        {
        }

        std::unique_ptr<Decoder> open(
            const std::string& utf8Path, int outputRate, std::string& reason) override
        {
            if (utf8Path.empty()) {
                reason = "no file name given";
                return nullptr;
            }
            if (outputRate <= 0) {
                reason = "unusable output rate " + std::to_string(outputRate) + " Hz";
                return nullptr;
            }
            auto file = SourceFile::open(utf8Path, reason);
            if (!file)
                return nullptr;
            const NativeFile found = sniffNativeFile(*file);
            if (found.kind == NativeFile::Kind::Refused) {
                reason = found.refusal;
                return nullptr;
            }
            if (found.kind != NativeFile::Kind::Other)
                return openNativeFile(std::move(*file), found, outputRate, reason);
            DecoderBackend* backend = others(reason);
            return backend ? backend->open(utf8Path, outputRate, reason) : nullptr;
        }

        std::optional<FileMeasure> measure(
            const std::string& utf8Path, std::string& reason) override
        {
            if (utf8Path.empty()) {
                reason = "no file name given";
                return std::nullopt;
            }
            const auto file = SourceFile::open(utf8Path, reason);
            if (!file)
                return std::nullopt;
            const NativeFile found = sniffNativeFile(*file);
            if (found.kind == NativeFile::Kind::Refused) {
                reason = found.refusal;
                return std::nullopt;
            }
            if (found.kind != NativeFile::Kind::Other) {
                // Bytes of 16-bit samples, counted as the library counts a stream's.
                const SourceShape& shape = found.shape;
                return FileMeasure { shape.lengthFrames * shape.channelCount * 2, shape.sampleRate,
                    shape.channelCount };
            }
            DecoderBackend* backend = others(reason);
            return backend ? backend->measure(utf8Path, reason) : std::nullopt;
        }

        std::unique_ptr<RealFft> createRealFft(std::size_t size) override
        {
            return createRadixFft(size);
        }

        std::optional<FileTags> readTags(const std::string& utf8Path) override
        {
            std::string reason;
            const auto file = utf8Path.empty() ? std::nullopt : SourceFile::open(utf8Path, reason);
            if (!file)
                return std::nullopt;
            const NativeFile found = sniffNativeFile(*file);
            if (found.kind == NativeFile::Kind::Refused)
                return std::nullopt;
            if (found.kind != NativeFile::Kind::Other)
                return readNativeTags(*file, found);
            DecoderBackend* backend = others(reason);
            return backend ? backend->readTags(utf8Path) : std::nullopt;
        }

    private:
        DecoderBackend* others(std::string& reason)
        {
            std::string failure;
            DecoderBackend* backend = m_others(failure);
            if (!backend)
                reason = "cannot load the decoders: " + failure;
            return backend;
        }

        Others m_others;
    };

} // namespace

std::unique_ptr<DecoderBackend> makePlayerBackend(DecoderBackend& others)
{
    return std::make_unique<PlayerBackend>([&others](std::string&) { return &others; });
}

void setDecoderBackend(DecoderBackend& backend)
{
    g_registered.store(&backend, std::memory_order_release);
}

DecoderBackend* decoderBackend()
{
    if (DecoderBackend* registered = g_registered.load(std::memory_order_acquire))
        return registered;
    static PlayerBackend player([](std::string& failure) {
        // Loaded once, by the first thread to get here while any others wait (the language makes
        // a local static's initialisation run once, as std::call_once would): a module that
        // failed to load fails the same way at every later file.
        static const LoadedModule loaded = loadModule();
        failure = loaded.failure;
        return loaded.backend;
    });
    return &player;
}

} // namespace audio
