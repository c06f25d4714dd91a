#include "tools/kx6_encoder.h"

#include "extlibs/kx6/kx6_frame.h"

namespace tools {

namespace {

void Put(std::string &out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutRgb(std::string &out, uint32_t c) {
    out.push_back(static_cast<char>(c >> 16));
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c));
}

} // namespace

std::string EncodeKx6Frame(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels) {
    std::string out(kx6::kFrameTag, 4);
    Put(out, 0, 4); // length, filled in at the end
    Put(out, width, 2);
    Put(out, height, 2);
    Put(out, kx6::kIntraFrame, 4);
    auto at = [&](uint32_t x, uint32_t y) -> uint32_t {
        const size_t i = static_cast<size_t>(y) * width + x;
        return i < pixels.size() ? pixels[i] & 0xFFFFFFu : 0u;
    };
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t x = 0;
        while (x < width) {
            uint32_t run = 1;
            while (x + run < width && run < kx6::kRunMax && at(x + run, y) == at(x, y))
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<char>(kx6::kRepeat | (run - 1)));
                PutRgb(out, at(x, y));
                x += run;
                continue;
            }
            // A literal runs until two equal neighbours start a repeat.
            uint32_t count = 1;
            while (x + count < width && count < kx6::kLiteralMax &&
                   !(x + count + 1 < width && at(x + count, y) == at(x + count + 1, y)))
                ++count;
            out.push_back(static_cast<char>(kx6::kLiteral | (count - 1)));
            for (uint32_t i = 0; i < count; ++i)
                PutRgb(out, at(x + i, y));
            x += count;
        }
    }
    const uint32_t length = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>(length >> (8 * i));
    return out;
}

} // namespace tools
