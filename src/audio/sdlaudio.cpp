/*
 * Binds the SDL audio calls by name from the shared library through lateCalls, which loads it on
 * first use. The table is handed out as a read-only pointer.
 */
#include "audio/sdlaudio.h"

#include "audio/latelibrary.h"

namespace audio {

const SdlAudio* sdlAudio()
{
    return lateCalls<SdlAudio>("libSDL2-2.0.so.0", [](void* library, SdlAudio& calls) {
        // The && chain stops at the first symbol that fails to bind, so the remaining entries are
        // left unbound.
        return bindCall(library, "SDL_SetHint", calls.setHint)
            && bindCall(library, "SDL_InitSubSystem", calls.initSubSystem)
            && bindCall(library, "SDL_QuitSubSystem", calls.quitSubSystem)
            && bindCall(library, "SDL_OpenAudioDevice", calls.openAudioDevice)
            && bindCall(library, "SDL_CloseAudioDevice", calls.closeAudioDevice)
            && bindCall(library, "SDL_PauseAudioDevice", calls.pauseAudioDevice)
            && bindCall(library, "SDL_GetCurrentAudioDriver", calls.getCurrentAudioDriver);
    });
}

} // namespace audio
