/*
 * Turns 32-bit pictures into a sprite set, and a sprite set into the bytes of its file.
 * BuildSprSet passes over the pictures twice: first to check them and collect the colours of their
 * opaque pixels, then to write the frames once the key or the palette has been settled from that
 * collection. SprBytes works out sizes and offsets before it appends the pixels, so its sums and
 * its writing loops must change together.
 */
#include "tools/spr_writer.h"

#include <map>
#include <set>

namespace tools {

namespace {

void Put32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string &out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Keeps the top five bits of each channel and drops alpha: 0xFFFF0000 gives 31 << 10 = 0x7C00.
// Colours that differ only in the lowest three bits of a channel become one.
uint16_t To555(uint32_t argb) {
    return static_cast<uint16_t>(((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31));
}

} // namespace

std::string SprBytes(const SprSet &set) {
    // Sizes and offsets leave out the 8-byte magic. A 16-bit set with one frame of 2 x 2 has 16 +
    // 12 + 8 = 36 bytes of data, its pixels start at 28, and the file is 44 bytes long.
    const uint32_t header = 16 + (set.eightBit ? 512 : 0);
    const uint32_t table = static_cast<uint32_t>(set.frames.size()) * 12;
    uint32_t size = header + table;
    for (const SprFrame &frame : set.frames)
        size += static_cast<uint32_t>(frame.width) * frame.height * (set.eightBit ? 1 : 2);
    std::string out(set.secondMagic ? "SPRZARN1" : "SPRZARN ");
    Put32(out, set.eightBit ? 0x8 : 0x80);
    Put32(out, size);
    Put32(out, static_cast<uint32_t>(set.frames.size()));
    Put32(out, set.key);
    // The header has counted 512 bytes for the palette, so a shorter one is filled up with zeros
    // to 256 entries.
    if (set.eightBit)
        for (size_t i = 0; i < 256; ++i)
            Put16(out, i < set.palette.size() ? set.palette[i] : 0);
    // Runs ahead of the pixels, which are appended only after the whole table. Both loops must
    // visit the frames in the same order for the offsets to hold.
    uint32_t offset = header + table;
    for (const SprFrame &frame : set.frames) {
        Put32(out, offset);
        Put16(out, frame.width);
        Put16(out, frame.height);
        Put16(out, static_cast<uint16_t>(frame.xOffset));
        Put16(out, static_cast<uint16_t>(frame.yOffset));
        offset += static_cast<uint32_t>(frame.width) * frame.height * (set.eightBit ? 1 : 2);
    }
    for (const SprFrame &frame : set.frames) {
        const size_t count = static_cast<size_t>(frame.width) * frame.height;
        for (size_t i = 0; i < count; ++i) {
            // A frame with too few pixels is filled up with zeros and surplus ones are ignored, so
            // that the bytes written always match the size in the table.
            const uint16_t v = i < frame.pixels.size() ? frame.pixels[i] : 0;
            if (set.eightBit)
                out.push_back(static_cast<char>(v & 0xFF));
            else
                Put16(out, v);
        }
    }
    return out;
}

bool BuildSprSet(const std::vector<SprPicture> &pictures, bool eightBit, SprSet &set, std::string &error) {
    set = SprSet();
    set.eightBit = eightBit;
    // An ordered set, so the palette comes out in ascending colour order whatever the order of the
    // pictures.
    std::set<uint16_t> used;
    for (const SprPicture &picture : pictures) {
        if (picture.width <= 0 || picture.height <= 0 || picture.width > 0xFFFF || picture.height > 0xFFFF ||
            picture.argb.size() != static_cast<size_t>(picture.width) * picture.height) {
            error = "a frame has no pixels or a size beyond 65535";
            return false;
        }
        for (uint32_t argb : picture.argb)
            if ((argb >> 24) >= 128)
                used.insert(To555(argb));
    }
    std::map<uint16_t, uint16_t> indices;
    if (eightBit) {
        // 255 and not 256, because index 0 is kept for transparent pixels.
        if (used.size() > 255) {
            error = "the frames hold " + std::to_string(used.size()) + " colours, more than 255";
            return false;
        }
        set.palette.assign(256, 0);
        uint16_t next = 1;
        for (uint16_t colour : used) {
            indices[colour] = next;
            set.palette[next++] = colour;
        }
        set.key = 0;
    } else {
        uint32_t key = 0x7C1F;
        // If 0x7C1F is taken, 0x7C20 is tried next; the mask makes 0x7FFF continue at 0.
        while (used.count(static_cast<uint16_t>(key)))
            key = (key + 1) & 0x7FFF;
        set.key = key;
    }
    for (const SprPicture &picture : pictures) {
        SprFrame frame;
        frame.width = static_cast<uint16_t>(picture.width);
        frame.height = static_cast<uint16_t>(picture.height);
        for (uint32_t argb : picture.argb) {
            const bool opaque = (argb >> 24) >= 128;
            const uint16_t colour = To555(argb);
            // The lookup finds an entry for each opaque pixel, because the first pass collected
            // colours with the same alpha limit and the same conversion.
            frame.pixels.push_back(eightBit ? (opaque ? indices[colour] : 0)
                                            : (opaque ? colour : static_cast<uint16_t>(set.key)));
        }
        set.frames.push_back(std::move(frame));
    }
    return true;
}

} // namespace tools
