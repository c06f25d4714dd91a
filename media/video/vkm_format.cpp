/*
 * Turns the raw bytes of a movie into checked headers and chunks, reading forward from a byte
 * source. The checks and length rules are stateless functions; the reader calls them and keeps a
 * byte counter, the bytes left in the current packet and two flags. Open has to succeed before
 * Next delivers anything, and once the ended flag is set Next answers end of data until Open runs
 * again.
 */
#include "media/video/vkm_format.h"

#include "extlibs/kx6/kx6_frame.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the number from its last byte down, so neither alignment nor the machine's byte order
// matters. The bytes 80 02 give 2 first, then 2 << 8 | 0x80 = 640.
uint32_t Le(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Payloads are read in steps of at most this, so that a size field that lies costs no more
// memory than the bytes really there.
constexpr size_t kReadStep = 1u << 20;

} // namespace

uint16_t VkmHeader::Width() const {
    return static_cast<uint16_t>(Le(bytes + 8, 2));
}
uint16_t VkmHeader::Height() const {
    return static_cast<uint16_t>(Le(bytes + 10, 2));
}
uint32_t VkmHeader::TotalLength() const {
    return Le(bytes + 12, 4);
}
uint32_t VkmHeader::FrameCount() const {
    return Le(bytes + 16, 4);
}
uint32_t VkmHeader::CodecField() const {
    return Le(bytes + 28, 4);
}

int32_t VkmHeaderKind(const VkmHeader &header) {
    if (std::memcmp(header.bytes, "VKM6", 4) == 0)
        return 6;
    if (std::memcmp(header.bytes, "UBB2", 4) == 0)
        return 5;
    return 0;
}

int32_t CheckVkmHeader(const VkmHeader &header) {
    const int32_t kind = VkmHeaderKind(header);
    if (kind == 0)
        return kVkmNotPlayable;
    if (header.CodecField() == 0)
        return kVkmZeroCodecField;
    if (kind == 6) {
        if (!IsOneOf(header.Width(), {512, 640, 800, 1024}))
            return kVkmBadWidth;
        if (header.BitsPerPixel() != 15 && header.BitsPerPixel() != 16)
            return kVkmBadDepth;
        // The codec takes the height as a signed 16-bit value and refuses a picture without lines
        // or taller than it decodes. Refused here, before the codec is loaded: the library is shared
        // with the warps, and a movie it refuses must leave it as the warps had it.
        const int16_t height = static_cast<int16_t>(header.Height());
        if (height <= 0 || height > kx6::kMaxHeight)
            return kVkmNotPlayable;
    } else {
        if (!IsOneOf(header.Width(), {320, 500, 640}))
            return kVkmBadWidth;
        if (header.BitsPerPixel() != 8)
            return kVkmBadDepth;
    }
    return kVkmOk;
}

int32_t VkmChannels(uint8_t audioFlags) {
    return (audioFlags >> 7) + 1;
}

int32_t VkmSampleRate(uint8_t audioFlags) {
    // The mask drops bit 4 and the channel bit after the shift. Flags 0x20 give 2 * 11025 = 22050
    // Hz, 0x40 give 4 * 11025 = 44100 Hz.
    return ((audioFlags >> 4) & 6) * 11025;
}

VkmChunkKind VkmTagKind(const char tag[2]) {
    if ((tag[0] == 'A' && tag[1] == 'A') || (tag[0] == 'B' && tag[1] == 'B'))
        return VkmChunkKind::Audio;
    if (tag[0] == 'I' && (tag[1] == 'V' || tag[1] == 'X'))
        return VkmChunkKind::Video;
    return VkmChunkKind::None;
}

uint64_t VkmPaddedLength(const VkmChunkHeader &chunk) {
    if (chunk.chunkSize < kVkmChunkHeaderSize)
        return 0;
    const uint64_t n = chunk.chunkSize - kVkmChunkHeaderSize;
    // Rounds up to the next multiple of 4: a chunkSize of 21 gives n = 13, and 16 bytes are taken
    // from the stream.
    return (n + 3) & ~uint64_t{3};
}

uint64_t VkmDataLength(const VkmChunkHeader &chunk) {
    if (chunk.chunkSize < kVkmChunkHeaderSize)
        return 0;
    const uint64_t n = chunk.chunkSize - kVkmChunkHeaderSize;
    // A length that is not a multiple of 4 is taken as the useful length and padCount is ignored.
    // Otherwise the padding lies inside n: a chunkSize of 24 with padCount 3 gives 16 - 3 = 13.
    if (n % 4 != 0)
        return n;
    return chunk.padCount > n ? 0 : n - chunk.padCount;
}

size_t CVkmMemorySource::Read(void *destination, size_t length) {
    // The position cannot pass the size, so the subtraction does not wrap, and a read at the end
    // answers 0.
    const size_t n = std::min(length, size_ - position_);
    if (n > 0)
        std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return n;
}

bool CVkmChunkReader::ReadExactly(void *destination, size_t length) {
    return source_.Read(destination, length) == length;
}

int32_t CVkmChunkReader::Open() {
    // Resets the walk but does not rewind the source: the header is read from wherever the source
    // stands.
    counter_ = 0;
    packetRemainder_ = 0;
    open_ = false;
    ended_ = false;
    if (!ReadExactly(header_.bytes, kVkmHeaderSize)) {
        ended_ = true;
        return kVkmEndOfData;
    }
    counter_ = kVkmHeaderSize;
    if (int32_t code = CheckVkmHeader(header_))
        return code;
    if (VkmHeaderKind(header_) != 6)
        return kVkmNotPlayable;
    channels_ = VkmChannels(header_.AudioFlags());
    rate_ = VkmSampleRate(header_.AudioFlags());
    open_ = true;
    return kVkmOk;
}

int32_t CVkmChunkReader::Next(VkmChunk &chunk) {
    chunk.kind = VkmChunkKind::None;
    chunk.data.clear();
    if (!open_ || ended_ || AllConsumed()) {
        ended_ = true;
        return kVkmEndOfData;
    }
    // The remainder can fall below zero when a chunk runs past its packet. That also counts as the
    // packet's end, and the excess is not carried into the next one.
    if (packetRemainder_ <= 0) {
        uint8_t size[4];
        if (!ReadExactly(size, 4) || Le(size, 4) == 0) {
            ended_ = true;
            return kVkmEndOfData;
        }
        counter_ += 4;
        // The packet's size includes its own four bytes: 28 leaves 24, which a chunk of 8 header
        // and 16 payload bytes uses up.
        packetRemainder_ = static_cast<int64_t>(Le(size, 4)) - 4;
        if (AllConsumed()) {
            ended_ = true;
            return kVkmEndOfData;
        }
    }
    uint8_t head[kVkmChunkHeaderSize];
    if (!ReadExactly(head, sizeof head) || Le(head, 4) == 0) {
        ended_ = true;
        return kVkmEndOfData;
    }
    counter_ += kVkmChunkHeaderSize;
    chunk.header.chunkSize = Le(head, 4);
    chunk.header.tag[0] = static_cast<char>(head[4]);
    chunk.header.tag[1] = static_cast<char>(head[5]);
    chunk.header.reserved = head[6];
    chunk.header.padCount = head[7];
    chunk.kind = VkmTagKind(chunk.header.tag);
    // A size below the chunk's own header would make the payload's length negative: refused as a
    // damaged chunk rather than read as a huge one.
    if (chunk.kind == VkmChunkKind::None || chunk.header.chunkSize < kVkmChunkHeaderSize) {
        chunk.header.tag[0] = chunk.header.tag[1] = 0;
        chunk.kind = VkmChunkKind::None;
        ended_ = true;
        return kVkmBadChunkTag;
    }
    packetRemainder_ -= static_cast<int64_t>(kVkmChunkHeaderSize);

    const uint64_t padded = VkmPaddedLength(chunk.header);
    uint64_t got = 0;
    while (got < padded) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(padded - got, kReadStep));
        chunk.data.resize(static_cast<size_t>(got) + step);
        const size_t n = source_.Read(chunk.data.data() + got, step);
        got += n;
        if (n < step)
            break;
    }
    // The full padded length is counted even after a short read, so the counter may lie beyond the
    // bytes that came; the ended flag stops the walk in that case.
    counter_ += padded;
    packetRemainder_ -= static_cast<int64_t>(padded);
    // Cuts off the padding, or keeps what came if that is less: with 13 useful bytes of 16, a read
    // that stopped at 10 leaves 10, one that stopped at 14 leaves 13.
    chunk.data.resize(static_cast<size_t>(std::min(got, VkmDataLength(chunk.header))));
    // The data ended inside the chunk: what came is delivered and the walk ends after it.
    if (got < padded)
        ended_ = true;
    return kVkmOk;
}

bool VkmFrameFits(const uint8_t *frame, size_t length, uint32_t width, uint32_t height) {
    kx6::FrameHeader header;
    if (!kx6::ReadFrameHeader(frame, length, header))
        return false;
    // The size must match exactly, since the player makes its frame surfaces from the movie
    // header's width and height.
    return header.width == width && header.height == height &&
           (header.kind == kx6::kIntraFrame || header.kind == kx6::kInterFrame);
}
