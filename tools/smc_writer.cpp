#include "tools/smc_writer.h"
#include "tools/file_out.h"

#include <algorithm>
#include <fstream>

namespace tools {

namespace {

// Flag words are 32-bit little-endian, consumed from the top bit down; the reader fetches the next
// one at the moment it needs a flag, so a new word is reserved in the stream right where its first
// flag is written.
class LzStream {
public:
    void Flag(bool set) {
        if (used_ == 32) {
            at_ = out.size();
            out.resize(out.size() + 4, 0);
            used_ = 0;
            word_ = 0;
        }
        if (set)
            word_ |= 0x80000000u >> used_;
        ++used_;
        for (int i = 0; i < 4; ++i)
            out[at_ + i] = static_cast<uint8_t>(word_ >> (8 * i));
    }
    void Byte(uint8_t v) { out.push_back(v); }
    void Word16(uint32_t v) {
        Byte(static_cast<uint8_t>(v));
        Byte(static_cast<uint8_t>(v >> 8));
    }

    std::vector<uint8_t> out;

private:
    size_t at_ = 0;
    int used_ = 32;
    uint32_t word_ = 0;
};

constexpr size_t kFarWindow = 8192;
constexpr size_t kNearWindow = 256;
constexpr size_t kMaxLength = 257;

} // namespace

std::vector<uint8_t> PackLz(const uint8_t *data, size_t size) {
    LzStream s;
    // Only a match of two bytes or more is ever used, so the earlier places worth trying are those
    // that start with the same two bytes: each is chained to the one before it with that pair.
    // `before` is read only for places inside the far window, so a ring twice its size holds every
    // link still in use; both tables are the thread's own, so that repeated calls fault no new pages.
    constexpr size_t kRing = 2 * kFarWindow;
    static_assert((kRing & (kRing - 1)) == 0);
    thread_local std::vector<int32_t> head, before;
    head.assign(65536, -1);
    before.assign(kRing, -1);
    size_t chained = 0;
    const auto pairAt = [data](size_t at) { return data[at] | data[at + 1] << 8; };
    size_t i = 0;
    while (i < size) {
        for (; chained < i; ++chained)
            if (chained + 1 < size) {
                before[chained & (kRing - 1)] = head[pairAt(chained)];
                head[pairAt(chained)] = static_cast<int32_t>(chained);
            }
        // Longest earlier match (nearest first, so equal lengths take the cheaper short form).
        size_t bestLength = 0, bestDistance = 0;
        const size_t limit = std::min(kMaxLength, size - i);
        for (int32_t at = i + 1 < size ? head[pairAt(i)] : -1; at >= 0 && i - at <= kFarWindow;
             at = before[static_cast<size_t>(at) & (kRing - 1)]) {
            const size_t distance = i - static_cast<size_t>(at);
            size_t length = 0;
            while (length < limit && data[i + length] == data[i + length - distance])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
                if (length == limit)
                    break;
            }
        }
        if (bestLength >= 2 && bestLength <= 5 && bestDistance <= kNearWindow) {
            const size_t code = bestLength - 2;
            s.Flag(false);
            s.Flag(false);
            s.Flag((code & 2) != 0);
            s.Flag((code & 1) != 0);
            s.Byte(static_cast<uint8_t>(256 - bestDistance));
            i += bestLength;
        } else if (bestLength >= 3) {
            s.Flag(false);
            s.Flag(true);
            const uint32_t high = static_cast<uint32_t>(kFarWindow - bestDistance) << 3;
            if (bestLength <= 9) {
                s.Word16(high | static_cast<uint32_t>(bestLength - 2));
            } else {
                s.Word16(high);
                s.Byte(static_cast<uint8_t>(bestLength - 2));
            }
            i += bestLength;
        } else {
            s.Flag(true);
            s.Byte(data[i]);
            ++i;
        }
    }
    // End mark: a long reference with a zero length byte.
    s.Flag(false);
    s.Flag(true);
    s.Word16(0);
    s.Byte(0);
    return std::move(s.out);
}

std::vector<uint8_t> ShadowBitmap(uint32_t width, uint32_t height,
                                  const std::vector<std::pair<uint32_t, uint32_t>> &litCells) {
    std::vector<uint8_t> bitmap(static_cast<size_t>(static_cast<uint64_t>(width) * height / 8), 0);
    for (const auto &[x, y] : litCells) {
        const uint64_t bit = static_cast<uint64_t>(width) * y + x;
        if (x < width && bit / 8 < bitmap.size())
            bitmap[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    return bitmap;
}

std::string BuildSmcFile(uint32_t width, uint32_t height, const std::vector<uint8_t> &bitmap,
                         const std::vector<uint8_t> &header) {
    std::string bytes;
    for (uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    for (size_t i = 0; i < 36; ++i)
        bytes.push_back(static_cast<char>(i < header.size() ? header[i] : 0));
    const std::vector<uint8_t> packed = PackLz(bitmap);
    bytes.append(reinterpret_cast<const char *>(packed.data()), packed.size());
    return bytes;
}

bool WriteSmcFile(const std::string &path, uint32_t width, uint32_t height,
                  const std::vector<uint8_t> &bitmap, std::string &error) {
    return WriteFileBytes(path, BuildSmcFile(width, height, bitmap), error);
}

} // namespace tools
