// .wav loading: the sound buffer loads the file as the sound bank does (quietly), and a voice
// plays it on the null device.
#include "fuzz/fuzz_support.h"
#include "media/sound_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Sound/fuzz.wav", data, size);
    fuzz::Guarded([&] {
        CSndBuffer buffer("fuzz", -1);
        if (!buffer.Load("Sound\\", true))
            return;
        int32_t instance = -1;
        buffer.Play(0, &instance);
    });
    return 0;
}
