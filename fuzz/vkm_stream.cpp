// Movies: the header, the chunk walk and every frame's check, with the frames that pass decoded
// through the codec bridge into a pool of two frame surfaces, as the player decodes them. The
// depth comes from a header byte the player does not read; tall movies are walked without
// decoding, to keep each run small.
#include "fuzz/fuzz_support.h"
#include "media/video/vkm_codec.h"
#include "media/video/vkm_display.h"
#include "media/video/vkm_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CVkmMemorySource source(data, size);
    CVkmChunkReader reader(source);
    if (reader.Open() != 0)
        return 0;
    const int32_t width = reader.Header().Width(), height = reader.Header().Height();
    const int32_t depths[3] = {16, 15, 24};
    const int32_t depth = depths[reader.Header().bytes[4] % 3];
    CVkmDisplay display;
    CVkmSurfacePool pool;
    display.Init();
    bool decoding = height > 0 && height <= 256 && display.SetDirectDraw(nullptr) == 0 &&
                    display.SetDirectDraw2(nullptr) == 0;
    if (decoding) {
        host::DDPIXELFORMAT format;
        format.flags = host::DDPF_RGB;
        format.bitCount = depth == 24 ? 24 : 16;
        format.redMask = depth == 15 ? 0x7C00 : depth == 16 ? 0xF800 : 0xFF0000;
        format.greenMask = depth == 15 ? 0x3E0 : depth == 16 ? 0x7E0 : 0xFF00;
        format.blueMask = depth == 24 ? 0xFF : 0x1F;
        display.SetPixelFormat(&format);
        decoding = pool.Create(display, 2, width, height) == 0 && LoadVkmCodec(reader.Header(), depth, true) == 0;
    }
    VkmChunk chunk;
    for (int n = 0; n < 4096 && reader.Next(chunk) == 0; ++n) {
        if (chunk.kind != VkmChunkKind::Video || !decoding)
            continue;
        pool.DecodeFrame(chunk.data.data(), chunk.data.size(), width, height, depth);
        pool.Advance();
    }
    UnloadVkmCodec();
    pool.Release();
    display.Close();
    return 0;
}
