// The project's video codec library: one source, built once per decompression width (KX6_WIDTH).
// Test variants: KX6_WITHOUT_CLEANUP lacks the cleanup export, KX6_REFUSE_INIT refuses every
// initialisation, KX6_VARIANT names the build in an extra export (KX6_Variant). Init and Cleanup
// are counted, so that one user's cleanup cannot undo another's initialisation.
//
// One loaded library serves every user of its width in the process: the warps' decoder and the
// movie player load it through bridges of their own and the loader shares it. Each user asks for
// its own frame height, so the library keeps every height asked for while a user remains, and
// decodes each frame at its own size when that size is one of them (the callers check that a
// frame is of their picture's size before they decode it).
#include "kx6_frame.h"

#include <cstdint>
#include <cstring>

#ifndef KX6_WIDTH
#error "KX6_WIDTH must name the library's decompression width"
#endif

namespace {

constexpr int32_t kMaxHeights = 16;

int32_t gInits = 0;
int32_t gDepth = 16;
int32_t gHeights[kMaxHeights] = {};
int32_t gHeightCount = 0;

bool HeightKnown(uint32_t height) {
    for (int32_t i = 0; i < gHeightCount; ++i)
        if (static_cast<uint32_t>(gHeights[i]) == height)
            return true;
    return false;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t VKMPI_Init(int32_t pixelDepth, int32_t height, int32_t width,
                                                          const void *header) {
#ifdef KX6_REFUSE_INIT
    const bool refused = true;
#else
    const bool refused = false;
#endif
    if (refused || width != KX6_WIDTH || height <= 0 || height > kx6::kMaxHeight ||
        (pixelDepth != 15 && pixelDepth != 16 && pixelDepth != 24) || !header ||
        std::memcmp(header, "VKM6", 4) != 0 ||
        (gInits > 0 && kx6::BytesPerPixel(pixelDepth) != kx6::BytesPerPixel(gDepth)) ||
        (!HeightKnown(static_cast<uint32_t>(height)) && gHeightCount == kMaxHeights))
        return 0;
    // The first user's depth stands; later users share it. A depth of another pixel size is
    // refused: the first user's pictures would not fit its buffers.
    if (gInits == 0)
        gDepth = pixelDepth;
    if (!HeightKnown(static_cast<uint32_t>(height)))
        gHeights[gHeightCount++] = height;
    ++gInits;
    return 1;
}

__attribute__((visibility("default"))) int32_t VKMPI_DecodeFrame(const void *frame, void *previous,
                                                                 void *current) {
    kx6::FrameHeader header;
    if (gInits == 0 || !kx6::ReadFrameHeader(static_cast<const uint8_t *>(frame), SIZE_MAX, header) ||
        !HeightKnown(header.height))
        return 0;
    return kx6::DecodeFrame(static_cast<const uint8_t *>(frame), static_cast<const uint8_t *>(previous),
                            static_cast<uint8_t *>(current), KX6_WIDTH, header.height, gDepth)
               ? 1
               : 0;
}

#ifndef KX6_WITHOUT_CLEANUP
__attribute__((visibility("default"))) void VKMPI_Cleanup(void) {
    // The call does not say whose height goes: the heights are forgotten with the last user.
    if (gInits > 0 && --gInits == 0)
        gHeightCount = 0;
}
#endif

#ifdef KX6_VARIANT
__attribute__((visibility("default"))) const char *KX6_Variant(void) {
    return KX6_VARIANT;
}
#endif

} // extern "C"
