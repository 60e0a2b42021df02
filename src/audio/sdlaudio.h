#pragma once

#include <SDL.h>

namespace audio {

// The few SDL calls the fallback output makes, bound when that output is first wanted. SDL and the
// libraries it pulls in (ALSA, Wayland, several X extensions) are then loaded; a player that plays
// on the sound server's own client library never maps them, which keeps a couple of megabytes out
// of its resident memory.
struct SdlAudio {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_GetCurrentAudioDriver) getCurrentAudioDriver;
};

// The calls, or nullptr when SDL cannot be loaded (the output then falls back to the silent clock).
// Loaded once and kept to the end: SDL's threads may outlive any one output. Any thread.
const SdlAudio* sdlAudio();

} // namespace audio
