/*
 * Packs a picture into a header followed by runs of pixels, row by row. Both public functions call
 * Encode and differ only in passing a previous picture or none. At each position it tries a copy,
 * then a repeat, then a literal, and no run crosses the end of a row.
 */
#include "tools/kx6_encoder.h"

#include "extlibs/kx6/kx6_frame.h"

namespace tools {

namespace {

// Lowest byte first: 0x1234 in two bytes is 34 12. Higher bits are dropped, so width and height
// must stay below 65536.
void Put(std::string &out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// Red goes first, the reverse of the byte order Put would give.
void PutRgb(std::string &out, uint32_t c) {
    out.push_back(static_cast<char>(c >> 16));
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c));
}

std::string Encode(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels,
                   const std::vector<uint32_t> *previous) {
    std::string out(kx6::kFrameTag, 4);
    Put(out, 0, 4); // length, filled in at the end
    Put(out, width, 2);
    Put(out, height, 2);
    Put(out, previous ? kx6::kInterFrame : kx6::kIntraFrame, 4);
    // Used for both pictures, so a pixel missing from a short previous picture compares as black.
    auto pick = [&](const std::vector<uint32_t> &from, uint32_t x, uint32_t y) -> uint32_t {
        const size_t i = static_cast<size_t>(y) * width + x;
        return i < from.size() ? from[i] & 0xFFFFFFu : 0u;
    };
    auto at = [&](uint32_t x, uint32_t y) { return pick(pixels, x, y); };
    // Where the previous picture already holds the pixel (compared at the 8-bit source values).
    auto same = [&](uint32_t x, uint32_t y) { return previous && pick(*previous, x, y) == at(x, y); };
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t x = 0;
        while (x < width) {
            // Copies come first because they are cheapest: one byte for the whole run, even for a
            // single pixel.
            uint32_t copy = 0;
            while (x + copy < width && copy < kx6::kRunMax && same(x + copy, y))
                ++copy;
            if (copy >= 1) {
                // Lengths are stored less one, so a run of 5 is stored as 4.
                out.push_back(static_cast<char>(kx6::kCopy | (copy - 1)));
                x += copy;
                continue;
            }
            uint32_t run = 1;
            while (x + run < width && run < kx6::kRunMax && at(x + run, y) == at(x, y))
                ++run;
            // Two equal pixels take 4 bytes as a repeat, against 7 as a literal.
            if (run >= 2) {
                out.push_back(static_cast<char>(kx6::kRepeat | (run - 1)));
                PutRgb(out, at(x, y));
                x += run;
                continue;
            }
            // A literal runs until two equal neighbours start a repeat or the previous picture agrees.
            uint32_t count = 1;
            // The first pixel needs no test, as it has already failed both checks above. In an
            // intra row A B B C, the literal stops after A, B B becomes a repeat, and C starts a
            // new literal.
            while (x + count < width && count < kx6::kLiteralMax && !same(x + count, y) &&
                   !(x + count + 1 < width && at(x + count, y) == at(x + count + 1, y)))
                ++count;
            out.push_back(static_cast<char>(kx6::kLiteral | (count - 1)));
            for (uint32_t i = 0; i < count; ++i)
                PutRgb(out, at(x + i, y));
            x += count;
        }
    }
    // The length counts the whole frame, tag and length field included, and replaces the four zero
    // bytes reserved after the tag.
    const uint32_t length = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>(length >> (8 * i));
    return out;
}

} // namespace

std::string EncodeKx6Frame(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels) {
    return Encode(width, height, pixels, nullptr);
}

std::string EncodeKx6InterFrame(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels,
                                const std::vector<uint32_t> &previous) {
    return Encode(width, height, pixels, &previous);
}

} // namespace tools
