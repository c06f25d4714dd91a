// Block-coded depth: a grid of samples every 4 pixels, bilinear cells, then per-pixel residuals
// where the interpolation was not close enough, converted to 32-bit reciprocal depth.
#include "warp/warp.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A stream of the data, read only within its bounds; running out marks the data damaged.
class Stream {
public:
    Stream() = default;
    Stream(const uint8_t *begin, size_t size) : at_(begin), end_(begin + size) {}
    // Assembles the value from its bytes lowest first, so the result depends on neither the host's
    // byte order nor alignment: bytes FE FF read as int16_t give -2. A failed read moves nothing
    // and leaves value as it was.
    template <class T> bool Next(T &value) {
        if (static_cast<size_t>(end_ - at_) < sizeof(T))
            return false;
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<uint64_t>(at_[i]) << (8 * i);
        at_ += sizeof(T);
        value = static_cast<T>(v);
        return true;
    }
    bool Skip(size_t count, const uint8_t *&start) {
        if (static_cast<size_t>(end_ - at_) < count)
            return false;
        start = at_;
        at_ += count;
        return true;
    }

private:
    const uint8_t *at_ = nullptr;
    const uint8_t *end_ = nullptr;
};

constexpr int32_t kDamaged = 3;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The range tests must come before
// lround, whose result is unspecified when it does not fit a long.
int32_t ToInt32Nearest(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

// Returns 0 on success, 1 or 2 for null data or a null header, 3 for damaged data or unusable
// dimensions, and 12 when memory runs out. Samples are built in a local buffer and copied out only
// at the end, so a failure leaves destination untouched.
int32_t UnpackBlockDepth(const uint8_t *data, size_t size, uint32_t *destination, size_t capacity,
                         const CWarpBlockHeader *header) {
    if (!data)
        return 1;
    if (!header)
        return 2;
    const int32_t w = header->width;
    const int32_t h = header->height;
    // Capacity counts samples, not bytes. The signs are tested first because the casts to unsigned
    // would turn a negative size into a huge one.
    if (w <= 0 || h <= 0 || w % 4 != 0 || h % 4 != 0 ||
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > capacity || !destination)
        return kDamaged;

    // The seven streams, one after another; the last runs to the end of the data.
    Stream streams[7];
    {
        // Each length is checked against what the earlier streams left, so after the loop the sum
        // of the six cannot exceed size and size - used cannot wrap.
        Stream whole(data, size);
        for (int i = 0; i < 6; ++i) {
            const uint8_t *start = nullptr;
            if (!whole.Skip(header->streamLengths[i], start))
                return kDamaged;
            streams[i] = Stream(start, header->streamLengths[i]);
        }
        const size_t used = [&] {
            size_t total = 0;
            for (int i = 0; i < 6; ++i)
                total += header->streamLengths[i];
            return total;
        }();
        streams[6] = Stream(data + used, size - used);
    }
    Stream &control = streams[0], &literals = streams[1], &flags = streams[2], &bytes = streams[3],
           &words = streams[4], &wordMasks = streams[5], &dwordMasks = streams[6];

    const size_t cellsWide = static_cast<size_t>(w) / 4;
    const size_t cellsHigh = static_cast<size_t>(h) / 4;
    // Neighbouring cells share corners, so the grid has one more sample than cells each way: 8 by
    // 4 pixels make 2 by 1 cells and 3 by 2 samples.
    const size_t gridWide = cellsWide + 1;
    std::vector<int32_t> buffer;
    std::vector<uint16_t> grid;
    try {
        buffer.resize(static_cast<size_t>(w) * h);
        grid.resize(gridWide * (cellsHigh + 1));
    } catch (const std::bad_alloc &) {
        return 12;
    }

    // The grid: runs of zero samples and runs of literal samples until a control byte of 0.
    size_t filled = 0;
    for (;;) {
        uint8_t c;
        if (!control.Next(c))
            return kDamaged;
        if (c == 0)
            break;
        // Bytes 1 to 127 give that many zeros, 129 to 255 give c - 128 literals: 3 is three zeros,
        // 130 two literals, 128 an empty run. Samples not reached before the final 0 keep the zero
        // from resize.
        const size_t count = c < 128 ? c : c - 128u;
        if (count > grid.size() - filled)
            return kDamaged;
        for (size_t i = 0; i < count; ++i, ++filled) {
            uint16_t sample = 0;
            if (c >= 128 && !literals.Next(sample))
                return kDamaged;
            grid[filled] = sample;
        }
    }

    // Bilinear cells, at pixel centres with 6 fractional bits.
    for (size_t cy = 0; cy < cellsHigh; ++cy) {
        for (size_t cx = 0; cx < cellsWide; ++cx) {
            const int32_t tl = grid[cy * gridWide + cx];
            const int32_t tr = grid[cy * gridWide + cx + 1];
            const int32_t bl = grid[(cy + 1) * gridWide + cx];
            const int32_t br = grid[(cy + 1) * gridWide + cx + 1];
            for (int32_t y = 0; y < 4; ++y) {
                int32_t *row = &buffer[(cy * 4 + y) * static_cast<size_t>(w) + cx * 4];
                // The centre of pixel x lies (2x + 1) / 8 across the cell, which times 64 is the
                // weight 8 * (2x + 1). With tl = bl = 0 and tr = br = 8, x = 0 gives 64, that is
                // 1.0, and x = 3 gives 448, that is 7.0.
                for (int32_t x = 0; x < 4; ++x)
                    row[x] = 64 * tl + 8 * (2 * x + 1) * (tr - tl) + 8 * (2 * y + 1) * (bl - tl) +
                             (2 * x + 1) * (2 * y + 1) * (br - bl - tr + tl);
            }
        }
    }

    // Corrections, two flag bits per cell, sixteen cells per flag word.
    const int32_t tolerance = header->tolerance;
    // Byte residuals skip the values within the tolerance on either side of zero, which widens
    // their reach: with a tolerance of 2, byte 0 means 3, -1 means -3 and 127 means 130.
    auto byteResidual = [&](int32_t &r) {
        int8_t b;
        if (!bytes.Next(b))
            return false;
        r = b >= 0 ? b + tolerance + 1 : b - tolerance;
        return true;
    };
    uint32_t flagWord = 0;
    int flagBits = 0;
    for (size_t cy = 0; cy < cellsHigh; ++cy) {
        for (size_t cx = 0; cx < cellsWide; ++cx) {
            // The flag bits run on across rows of cells without realignment, so a new word is read
            // after exactly sixteen cells wherever a row ends.
            if (flagBits == 0) {
                if (!flags.Next(flagWord))
                    return kDamaged;
                flagBits = 32;
            }
            const uint32_t pair = flagWord >> 30;
            flagWord <<= 2;
            flagBits -= 2;
            // Pairs 0 and 1 both keep the interpolated cell; 2 reads a one-bit-per-pixel mask and
            // 3 a two-bit one.
            if ((pair & 2) == 0)
                continue;
            int32_t *cell = &buffer[cy * 4 * static_cast<size_t>(w) + cx * 4];
            if (pair == 2) {
                uint16_t mask;
                if (!wordMasks.Next(mask))
                    return kDamaged;
                // The top bit is pixel 0, going row by row: mask 0x0400 selects p = 5, the second
                // pixel of the cell's second row.
                for (int p = 0; p < 16; ++p) {
                    if (!(mask & (0x8000u >> p)))
                        continue;
                    int32_t r;
                    if (!byteResidual(r))
                        return kDamaged;
                    cell[(p / 4) * static_cast<size_t>(w) + p % 4] += 64 * r;
                }
            } else {
                uint32_t mask;
                if (!dwordMasks.Next(mask))
                    return kDamaged;
                for (int p = 0; p < 16; ++p) {
                    // Per pixel, 0 and 1 mean no correction, 2 a byte residual, and 3 a 16-bit
                    // residual used as it stands, without the tolerance offset.
                    const uint32_t bits = (mask >> (30 - 2 * p)) & 3u;
                    if (!(bits & 2))
                        continue;
                    int32_t r;
                    if (bits & 1) {
                        int16_t word;
                        if (!words.Next(word))
                            return kDamaged;
                        r = word;
                    } else if (!byteResidual(r)) {
                        return kDamaged;
                    }
                    cell[(p / 4) * static_cast<size_t>(w) + p % 4] += 64 * r;
                }
            }
        }
    }

    // 2^31 times the reciprocal depth between 1/far (v = 0) and 1/near (v = 2^22), less 512.
    const double inverseFar = 1.0 / static_cast<double>(header->farDistance);
    const double inverseNear = 1.0 / static_cast<double>(header->nearDistance);
    const double base = 4194304.0 * inverseFar - 1.0;
    const double slope = inverseFar - inverseNear;
    for (size_t i = 0; i < buffer.size(); ++i)
        destination[i] = static_cast<uint32_t>(ToInt32Nearest(512.0 * (base - buffer[i] * slope)));
    return 0;
}
