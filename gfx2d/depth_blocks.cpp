/*
 * Rebuilds a 32-bit depth map from a byte stream in two passes over the same destination.
 * UnpackDepthBlocks first reads one 16-bit code per block corner, expands it, and has
 * InterpolateDepthGrid fill every 8 x 8 block from its four corners. The commands that follow then
 * overwrite single blocks, so the interpolation has to be finished before the first command is
 * applied. DepthReader carries the read position through both passes and throws when the data runs
 * out.
 */
#include "gfx2d/depth_blocks.h"

#include "framework/exceptions.h"

#include <new>
#include <string>
#include <vector>

namespace {

class DepthReader {
public:
    DepthReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() {
        if (position_ >= size_)
            throw Zarnex::CException("depth map: block data is truncated");
        return data_[position_++];
    }
    // Low byte first: the bytes 34 12 (hex) give 0x1234. Reading the low byte in its own statement
    // fixes the order of the two reads.
    uint16_t Word() {
        uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

// Arithmetic shift by 3 of a wrapped 32-bit difference (division by 8 toward minus infinity).
uint32_t Step(uint32_t to, uint32_t from) {
    // A falling slope stays usable as unsigned: from 103 to 100 the difference is -3, the step is
    // -1 (0xFFFFFFFF), and adding it wraps round to a subtraction.
    return static_cast<uint32_t>(static_cast<int32_t>(to - from) >> 3);
}

} // namespace

uint32_t ExpandDepthCode(uint16_t code) {
    uint32_t e = code >> 11;
    uint32_t m = code & 0x7FF;
    if (e == 0)
        return 1;
    // The 11 mantissa bits are scaled to lie just below bit e. Code 0x6400 has e = 12 and m =
    // 1024, so the fraction is 2048 and the depth 6144. With e below 11 the low mantissa bits are
    // lost. The largest code gives 0xFFF00000, so the sum never overflows.
    uint32_t fraction = e >= 11 ? m << (e - 11) : m >> (11 - e);
    return (1u << e) + fraction;
}

void InterpolateDepthGrid(int32_t width, int32_t height, int32_t blockSize, const uint32_t *grid,
                          uint32_t *destination) {
    if (blockSize != 8 || width < 8 || height < 8)
        return;
    int32_t blocksWide = width / 8;
    int32_t blocksHigh = height / 8;
    // A row of blocks has one more corner than blocks, and neighbouring blocks share the corners
    // between them.
    int32_t gridRow = blocksWide + 1;
    for (int32_t by = 0; by < blocksHigh; ++by) {
        for (int32_t bx = 0; bx < blocksWide; ++bx) {
            uint32_t tl = grid[by * gridRow + bx];
            uint32_t tr = grid[by * gridRow + bx + 1];
            uint32_t bl = grid[(by + 1) * gridRow + bx];
            uint32_t br = grid[(by + 1) * gridRow + bx + 1];
            uint32_t *block =
                destination + (static_cast<size_t>(by) * 8 * width + static_cast<size_t>(bx) * 8);
            // With corners tl 0, tr 80, bl 160 and br 240 the steps are diagonal 30, across 10,
            // down 20 and acrossBottom 10. Row 2 then starts its upper part at x = 2 with 60 and
            // its lower part at x = 0 with 40, 50.
            uint32_t diagonal = Step(br, tl);
            uint32_t across = Step(tr, tl);
            uint32_t down = Step(bl, tl);
            uint32_t acrossBottom = Step(br, bl);
            uint32_t upperStart = tl;
            uint32_t lowerStart = tl;
            for (int32_t r = 0; r < 8; ++r) {
                uint32_t *row = block + static_cast<size_t>(r) * width;
                uint32_t value = upperStart;
                for (int32_t x = r; x < 8; ++x, value += across)
                    row[x] = value;
                value = lowerStart;
                for (int32_t x = 0; x < r; ++x, value += acrossBottom)
                    row[x] = value;
                upperStart += diagonal;
                lowerStart += down;
            }
        }
    }
}

bool UnpackDepthBlocks(const uint8_t *stream, size_t streamSize, uint32_t *destination, size_t capacity,
                       int32_t width, int32_t height) {
    // The signs are tested before the casts, and the product is formed in 64 bits so that it
    // cannot wrap past the capacity test.
    if (width < 0 || height < 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > static_cast<uint64_t>(capacity))
        throw Zarnex::CException("depth map: " + std::to_string(width) + " x " + std::to_string(height) +
                                 " does not fit its buffer");
    int32_t blocksWide = width / 8;
    int32_t blocksHigh = height / 8;
    size_t gridCount = static_cast<size_t>(blocksWide + 1) * static_cast<size_t>(blocksHigh + 1);
    std::vector<uint32_t> grid;
    try {
        grid.resize(gridCount);
    } catch (const std::bad_alloc &) {
        return false;
    }
    DepthReader in(stream, streamSize);
    for (uint32_t &value : grid)
        value = ExpandDepthCode(in.Word());
    InterpolateDepthGrid(width, height, 8, grid.data(), destination);

    uint32_t blockCount = static_cast<uint32_t>(blocksWide) * static_cast<uint32_t>(blocksHigh);
    auto blockStart = [&](uint32_t k) -> uint32_t * {
        // This test also covers a map without blocks: any number then throws before the division
        // by blocksWide.
        if (k >= blockCount)
            throw Zarnex::CException("depth map: block " + std::to_string(k) + " is outside the map of " +
                                     std::to_string(blockCount) + " blocks");
        size_t bx = k % static_cast<uint32_t>(blocksWide);
        size_t by = k / static_cast<uint32_t>(blocksWide);
        return destination + by * 8 * static_cast<size_t>(width) + bx * 8;
    };
    for (;;) {
        // The loop ends only at command 2 or by an exception, so a stream without its end mark
        // runs into the reader's truncation error.
        uint8_t command = in.Byte();
        if (command == 2)
            return true;
        if (command == 5) {
            uint32_t *block = blockStart(in.Word());
            for (int r = 0; r < 8; ++r) {
                for (int x = 0; x < 8; ++x)
                    block[static_cast<size_t>(r) * width + x] = ExpandDepthCode(in.Word());
            }
        } else if (command == 7) {
            // One code per row, repeated across its 8 pixels: 8 codes where command 5 takes 64.
            uint32_t *block = blockStart(in.Word());
            for (int r = 0; r < 8; ++r) {
                uint32_t value = ExpandDepthCode(in.Word());
                for (int x = 0; x < 8; ++x)
                    block[static_cast<size_t>(r) * width + x] = value;
            }
        }
        // Any other command carries no data and is ignored.
    }
}
