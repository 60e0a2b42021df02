#include "audio/decoderbackend.h"

#include "audio/lasterror.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>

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

} // namespace

void setDecoderBackend(DecoderBackend& backend)
{
    g_registered.store(&backend, std::memory_order_release);
}

DecoderBackend* decoderBackend()
{
    if (DecoderBackend* registered = g_registered.load(std::memory_order_acquire))
        return registered;
    // Loaded once, by the first thread to get here while any others wait (the language makes a
    // local static's initialisation run once, as std::call_once would): a module that failed to
    // load fails the same way at every later file.
    static const LoadedModule loaded = loadModule();
    if (!loaded.backend)
        setLastError("cannot load the decoders: " + loaded.failure);
    return loaded.backend;
}

} // namespace audio
