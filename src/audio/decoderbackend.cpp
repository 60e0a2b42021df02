#include "audio/decoderbackend.h"

#include <cstdio>
#include <dlfcn.h>

namespace audio {

namespace {

    DecoderBackend* g_registered = nullptr;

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

    DecoderBackend* loadModule()
    {
        const std::string path = ownFolder() + kDecoderModuleName;
        // Bound at once, so that a library missing under FFmpeg shows here and not in the middle
        // of a decode; kept local, so that its symbols meet nobody else's. Never unloaded: its
        // back end lives as long as the process.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = module
            ? reinterpret_cast<DecoderModuleEntry>(::dlsym(module, kDecoderModuleEntry))
            : nullptr;
        DecoderBackend* backend = entry ? entry() : nullptr;
        if (!backend) {
            const char* error = entry ? "it has no back end" : ::dlerror();
            std::fprintf(stderr, "Lurimo: cannot load the decoders, no audio file will open: %s\n",
                error ? error : path.c_str());
        }
        return backend;
    }

} // namespace

void setDecoderBackend(DecoderBackend& backend) { g_registered = &backend; }

DecoderBackend* decoderBackend()
{
    if (g_registered)
        return g_registered;
    static DecoderBackend* const loaded = loadModule();
    return loaded;
}

} // namespace audio
