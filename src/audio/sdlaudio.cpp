#include "audio/sdlaudio.h"

#include <cstdio>
#include <dlfcn.h>

namespace audio {

namespace {

    template <typename Function> bool bind(void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(::dlsym(library, name));
        return function != nullptr;
    }

    SdlAudio loadSdlAudio(bool& loaded)
    {
        SdlAudio calls {};
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        loaded = library && bind(library, "SDL_SetHint", calls.setHint)
            && bind(library, "SDL_InitSubSystem", calls.initSubSystem)
            && bind(library, "SDL_QuitSubSystem", calls.quitSubSystem)
            && bind(library, "SDL_OpenAudioDevice", calls.openAudioDevice)
            && bind(library, "SDL_CloseAudioDevice", calls.closeAudioDevice)
            && bind(library, "SDL_PauseAudioDevice", calls.pauseAudioDevice)
            && bind(library, "SDL_GetCurrentAudioDriver", calls.getCurrentAudioDriver);
        if (!loaded) {
            const char* why = ::dlerror();
            std::fprintf(stderr, "Lurimo: cannot load SDL: %s\n", why ? why : "a call is missing");
        }
        return calls;
    }

} // namespace

const SdlAudio* sdlAudio()
{
    static bool loaded = false;
    static const SdlAudio calls = loadSdlAudio(loaded);
    return loaded ? &calls : nullptr;
}

} // namespace audio
