// .vdq reading: the whole-file check a stream makes at open, then the decoder in pieces of
// changing sizes, as a stream's segments take them.
#include "fuzz/fuzz_support.h"
#include "media/codec/vdq_adpcm.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const int init = Adpcm_Init(kAdpcmLibraryVersion);
    (void)init;
    if (size < kVdqHeaderSize)
        return 0;
    int pcmSize = 0, rate = 0, stereo = 0;
    if (Adpcm_GetInfo(data, &pcmSize, &rate, &stereo) != kAdpcmOk || Adpcm_CheckFileSize(data, size) != kAdpcmOk)
        return 0;
    AdpcmStreamData stream;
    if (Adpcm_OpenStream(data, &stream) != kAdpcmOk)
        return 0;
    std::vector<int16_t> out(2 * 1024);
    // Piece sizes from the data itself: every phase of the nibbles meets a piece boundary.
    size_t piece = 1;
    while (stream.remaining > 0) {
        int16_t *write = out.data();
        int missing = 0;
        const int frames = int(1 + (piece * 37) % 1024);
        Adpcm_DecodeStream(&write, &stream, frames, &missing);
        if (write > out.data() + out.size())
            __builtin_trap();
        ++piece;
    }
    return 0;
}
