#pragma once
// The movie file: a 64-byte header, then packets of tagged chunks ("IV"/"IX" one compressed frame
// each, "AA"/"BB" ADPCM sound). Every offset and length counts from the header's first byte, and
// every number is little-endian. The player's answers are negative codes, never exceptions.
#include <cstddef>
#include <cstdint>
#include <vector>

// The player's codes (shared by the reader, the codec bridge and the display).
enum : int32_t {
    kVkmOk = 0,
    kVkmZeroCodecField = -2,
    kVkmBadChunkTag = -3,
    kVkmNotPlayable = -4,
    kVkmOutOfMemory = -5,
    kVkmNullSurface = -6,
    kVkmNotFound = -7,
    kVkmEndOfData = -11,
    kVkmBadDepth = -13,
    kVkmBadWidth = -14,
    kVkmNoQueue = -15,
    kVkmStopped = -16,
    kVkmThreadFailed = -17,
    kVkmEventFailed = -18,
    kVkmNoCodecLibrary = -19,
    kVkmCodecAlreadyLoaded = -20,
    kVkmCodecEntryMissing = -21,
    kVkmCodecNotLoaded = -22,
    kVkmDirectDrawFailed = -23,
    kVkmNoWindow = -24,
    kVkmSoundFailed = -25,
    kVkmNoSoundBuffer = -27,
    kVkmBadPriority = -28,
    kVkmAdpcmError = -29,
    kVkmNoFrameSize = -30,
    kVkmNoInstance = -31,
    kVkmNoWindowClass = -32,
    kVkmNoDirectDraw = -33,
    kVkmBadOffset = -34,
    kVkmNullParams = -35,
    kVkmBadWindowLongIndex = -36,
    kVkmWindowLongFailed = -37,
    kVkmNoDirectSound = -38,
    kVkmCodecInitFailed = -46,
};

constexpr size_t kVkmHeaderSize = 64;
constexpr size_t kVkmChunkHeaderSize = 8;

struct VkmHeader {
    uint8_t bytes[kVkmHeaderSize] = {}; // as read: the codec receives all of them

    uint8_t AudioFlags() const { return bytes[6]; }
    uint8_t BitsPerPixel() const { return bytes[7]; }
    uint16_t Width() const;
    uint16_t Height() const;
    uint32_t TotalLength() const;
    uint32_t FrameCount() const;
    uint32_t CodecField() const;
};

// 6 for "VKM6", 5 for the older "UBB2", 0 otherwise.
int32_t VkmHeaderKind(const VkmHeader &header);
// 0, or the first failure in the order: magic (-4), codec field (-2), width (-14), depth (-13),
// and for a "VKM6" header a height the codec cannot take (-4): 0, negative as the codec reads it
// (signed 16-bit), or above kx6::kMaxHeight. An older "UBB2" header passes with its own widths and
// depth, though no movie of it is played.
int32_t CheckVkmHeader(const VkmHeader &header);
// Channels 1 or 2 (bit 7); rate ((flags >> 4) & 6) x 11025 Hz; 0 flags: no sound.
int32_t VkmChannels(uint8_t audioFlags);
int32_t VkmSampleRate(uint8_t audioFlags);

struct VkmChunkHeader {
    uint32_t chunkSize = 0; // the 8 header bytes included, the padding not
    char tag[2] = {0, 0};
    uint8_t reserved = 0;
    uint8_t padCount = 0;
};

enum class VkmChunkKind { None, Audio, Video };

// Audio for "AA"/"BB", video for "IV"/"IX"; None otherwise.
VkmChunkKind VkmTagKind(const char tag[2]);
// The bytes the payload takes in the file: (n + 3) & ~3 with n = chunkSize - 8.
uint64_t VkmPaddedLength(const VkmChunkHeader &chunk);
// The useful bytes: n - padCount when n is a multiple of 4 (0 when the padding claims more than
// the payload), else n.
uint64_t VkmDataLength(const VkmChunkHeader &chunk);

// Where the reader takes its bytes: the next `length` bytes in order; answers how many came
// (fewer only at the end of the data).
class CVkmSource {
public:
    virtual ~CVkmSource() = default;
    virtual size_t Read(void *destination, size_t length) = 0;
};

// A source over bytes held elsewhere (they must outlive it).
class CVkmMemorySource : public CVkmSource {
public:
    CVkmMemorySource(const void *data, size_t size)
        : data_(static_cast<const uint8_t *>(data)), size_(size) {}
    size_t Read(void *destination, size_t length) override;

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

// One delivered chunk: its header and its useful bytes (fewer than the header says when the
// data ended inside it).
struct VkmChunk {
    VkmChunkHeader header;
    VkmChunkKind kind = VkmChunkKind::None;
    std::vector<uint8_t> data;
};

// Walks a movie's chunks in order on one thread. Open reads and checks the header; Next gives
// chunk after chunk. The byte counter counts everything taken from the stream, header included,
// and the walk ends once it reaches the header's total length.
class CVkmChunkReader {
public:
    explicit CVkmChunkReader(CVkmSource &source) : source_(source) {}

    // 0, a header code, or -4 for a header that passes the check but is not a "VKM6" one; -11 when
    // the data ends inside the header.
    int32_t Open();
    // 0 with the next chunk; -11 at the end of the data (a zero packet or chunk size, the total
    // length reached before this chunk, or the bytes ran out before its header); -3 for a tag
    // that is not a movie's (the chunk's tag is then cleared to zero) or a chunk size below its own
    // header. The chunk whose payload reaches the total length is still delivered.
    int32_t Next(VkmChunk &chunk);

    const VkmHeader &Header() const { return header_; }
    uint64_t Counter() const { return counter_; }
    int64_t PacketRemainder() const { return packetRemainder_; }
    int32_t Channels() const { return channels_; }
    int32_t SampleRate() const { return rate_; }
    bool HasSound() const { return header_.AudioFlags() != 0; }
    // Bytes consumed reach the total length.
    bool AllConsumed() const { return counter_ >= header_.TotalLength(); }

private:
    bool ReadExactly(void *destination, size_t length);

    CVkmSource &source_;
    VkmHeader header_;
    uint64_t counter_ = 0;
    int64_t packetRemainder_ = 0;
    int32_t channels_ = 0;
    int32_t rate_ = 0;
    bool open_ = false;
    bool ended_ = false;
};

// The check made before every frame is decoded: the frame's own header must lie within the
// chunk's useful bytes and name the movie's size and a known kind. A frame that fails is not
// decoded (the previous picture stays).
bool VkmFrameFits(const uint8_t *frame, size_t length, uint32_t width, uint32_t height);
