#include "host/sdl_audio.h"

#include "host/sdl_window.h"
#include "host/sound.h"

#if TBO_HAVE_SDL2
#include <SDL.h>
#endif

namespace host {

const char kSdlAudioModule[] = "sdl";

#if TBO_HAVE_SDL2

namespace {

struct AudioState {
    SDL_AudioDeviceID id = 0;
    SoundDevice *device = nullptr;
    uint32_t channels = 2;
};
AudioState gAudio;

// The audio thread: the device takes its own lock while it mixes.
void Pull(void *user, Uint8 *stream, int bytes) {
    auto *device = static_cast<SoundDevice *>(user);
    const size_t frames = static_cast<size_t>(bytes) / (2 * gAudio.channels);
    device->MixInto(reinterpret_cast<int16_t *>(stream), frames);
}

} // namespace

bool SdlAudioOffered() {
    return HasSystemWindow();
}

bool StartSdlAudio(SoundDevice &device) {
    if (gAudio.id != 0 || !HasSystemWindow())
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    const SoundFormat format = device.PrimaryFormat();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 1024;
    want.callback = &Pull;
    want.userdata = &device;
    SDL_AudioSpec have{};
    gAudio.channels = format.channels;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0 || format.bits != 16) {
        if (id != 0)
            SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    gAudio.id = id;
    gAudio.device = &device;
    // The output opens paused, and until here plays silence of its own without pulling the mix: a
    // pull of it or more when this thread is kept waiting, which a recording of the mix never holds.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void StopSdlAudio(SoundDevice &device) {
    if (gAudio.id == 0 || gAudio.device != &device)
        return;
    SDL_CloseAudioDevice(gAudio.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gAudio = AudioState{};
}

#else

bool SdlAudioOffered() {
    return false;
}

bool StartSdlAudio(SoundDevice &) {
    return false;
}

void StopSdlAudio(SoundDevice &) {}

#endif

} // namespace host
