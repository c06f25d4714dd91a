// Frames of the project's codec library: the bytes as one frame, decoded at the size its header
// names (up to 1024 x 1024) at each pixel depth, intra and against a previous picture; the frame is
// handed over in a buffer of exactly its stated length.
#include "extlibs/kx6/kx6_frame.h"
#include "fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kx6::FrameHeader header;
    if (!kx6::ReadFrameHeader(data, size, header) || header.width == 0 || header.height == 0 ||
        header.width > 1024 || header.height > 1024)
        return 0;
    const std::vector<uint8_t> frame(data, data + header.length);
    for (int depth : {15, 16, 24}) {
        const size_t bytes = static_cast<size_t>(header.width) * header.height * kx6::BytesPerPixel(depth);
        std::vector<uint8_t> previous(bytes, 0x5A), current(bytes);
        kx6::DecodeFrame(frame.data(), nullptr, current.data(), header.width, header.height, depth);
        kx6::DecodeFrame(frame.data(), previous.data(), current.data(), header.width, header.height, depth);
    }
    return 0;
}
