#pragma once
// The movie player's read-ahead and queues: a ring of file blocks that a reader thread keeps
// filled ahead of the parser, the slots that carry compressed frames and decoded sound from one
// thread to the next, and the process-wide movie clock and debug log. Every hand-over is ordered
// by manual-reset events: a slot or block is touched by its writer only after its free event and
// by its reader only after its filled event, so no lock is taken.
#include "host/threads.h"
#include "media/video/vkm_format.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct CVkmSettings;

// A gate that threads pass at their waits: closed, they stop there until it opens again. The
// pause of a movie closes it (the platform has no suspension of another thread).
class CVkmGate {
public:
    CVkmGate() : open_(true, true) {}
    void Close() { open_.Reset(); }
    void Open() { open_.Set(); }
    bool IsOpen() const { return open_.IsSet(); }
    // Returns at once while open; otherwise when it opens or `stop` is set.
    void Pass(host::Event *stop = nullptr);

private:
    host::Event open_;
};

class CVkmReader {
public:
    CVkmReader() = default;
    ~CVkmReader() { Close(); }
    CVkmReader(const CVkmReader &) = delete;
    CVkmReader &operator=(const CVkmReader &) = delete;

    // 0, or -7 (no file), -34 (offset not inside the file, or the seek failed), -5, -18, -17.
    int32_t OpenFile(const char *path, int32_t blockCount, int32_t blockSize, int64_t startOffset = 0);
    // Reading starts at the stream's position; the stream is the caller's (never closed here).
    // -7 for a null stream, else as OpenFile.
    int32_t OpenStream(FILE *stream, uint64_t streamSize, int32_t blockCount, int32_t blockSize);
    // The ring with the settings' blocks, then the header read through it and checked: a
    // playable "VKM6" header or its code (-4 for any other kind).
    int32_t OpenMovieFile(const char *path, const CVkmSettings &settings);
    // The stream's size is its header's total length, or `limit` when that is less.
    int32_t OpenMovieStream(FILE *stream, const CVkmSettings &settings, uint64_t limit = UINT64_MAX);

    // Copies length bytes in stream order, waiting for the blocks. 0 while bytes remain, -11 once
    // the stream is used up (also by this read) or the reader thread has ended with nothing more
    // to give; a stop cuts it short with 0. `copied` (when given) gets the bytes copied.
    int32_t Read(void *destination, uint64_t length, uint64_t *copied = nullptr);
    // State thread only: the packet size into the packet remainder, and the chunk header.
    int32_t ReadPacketSize();
    int32_t ReadChunkHeader();
    uint64_t DataLength() const { return VkmDataLength(chunk); }
    uint64_t PaddedLength() const { return VkmPaddedLength(chunk); }
    // A payload of `padded` bytes was taken.
    void CountPayload(uint64_t padded);
    bool AllConsumed() const { return counter >= totalLength; }
    bool PacketUsedUp() const { return packetRemainder <= 0; }
    bool FramesDone() const;

    // -2..2 (lowest to highest); -28 outside. Accepted, with no effect on this platform's
    // scheduling.
    int32_t SetPriority(int32_t priority);
    // The pause: the reader thread stops at its next wait.
    void Suspend() { gate_.Close(); }
    void Resume() { gate_.Open(); }
    // Stops the thread, waits for it, frees everything; the caller's stream stays open. Again safe.
    void Close();
    bool ThreadFinished() const { return finished_.load(); }
    bool IsOpen() const { return blockCount_ > 0; }
    uint64_t StreamSize() const { return streamSize_; }
    uint64_t Consumed() const { return consumed_; }

    // The parsing state (state thread; presentedFrames is the presentation thread's).
    VkmHeader header;
    uint64_t counter = 0;
    uint64_t totalLength = 0;
    uint32_t frameCount = 0;
    std::atomic<int32_t> presentedFrames{0};
    std::atomic<bool> endFlag{false};
    int32_t kind = 0;
    int64_t packetRemainder = 0;
    VkmChunkHeader chunk;
    int32_t channels = 0;
    int32_t rate = 0;
    uint8_t audioFlags = 0;

private:
    struct Block {
        uint8_t *start = nullptr;
        uint32_t available = 0;
        uint32_t offset = 0;
        uint64_t lastPosition = 0;
        std::unique_ptr<host::Event> freeEvent;
        std::unique_ptr<host::Event> filledEvent;
    };
    int32_t Start(int32_t blockCount, int32_t blockSize);
    int32_t ReadHeader();
    void ThreadBody();
    size_t ReadSource(uint8_t *destination, size_t length);

    FILE *file_ = nullptr; // own file
    FILE *stream_ = nullptr; // the caller's
    int32_t blockCount_ = 0;
    int32_t blockSize_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<Block> blocks_;
    std::unique_ptr<host::Event> stop_;
    // Set by the thread as it ends, so that a reader waiting for a block that will never be
    // filled learns it.
    std::unique_ptr<host::Event> ended_;
    host::Thread thread_;
    std::atomic<bool> finished_{true};
    uint64_t streamSize_ = 0;
    uint64_t consumed_ = 0;
    uint64_t nextPosition_ = 0;
    int32_t readIndex_ = 0;
    int32_t fillIndex_ = 0;
    int32_t priority_ = 0;
    CVkmGate gate_;
};

// One slot: a buffer that only grows (to multiples of 4), its data length and read position, and
// its two events.
class CVkmBuffer {
public:
    CVkmBuffer() = default;
    ~CVkmBuffer() { Free(); }
    CVkmBuffer(const CVkmBuffer &) = delete;
    CVkmBuffer &operator=(const CVkmBuffer &) = delete;

    void Clear();
    // Frees the buffer, allocates size bytes (when above 0), creates the events if missing.
    int32_t Allocate(uint32_t size);
    // Rounds up to 4 and grows, keeping the contents.
    int32_t Grow(uint64_t size);
    // The current chunk's padded payload from the reader; 0, -11 at the end of the data, or the
    // reader's other code.
    int32_t FillFromReader(CVkmReader &reader);
    void Free();

    uint8_t *Data() { return data_.data(); }
    uint32_t Capacity() const { return uint32_t(data_.size()); }

    std::atomic<uint32_t> length{0};
    uint32_t remaining = 0;
    uint8_t *readPointer = nullptr;
    std::unique_ptr<host::Event> freeEvent;
    std::unique_ptr<host::Event> filledEvent;

private:
    std::vector<uint8_t> data_;
};

// A ring of slots with one writer thread and one reader thread.
class CVkmFrameQueue {
public:
    CVkmFrameQueue() = default;
    ~CVkmFrameQueue() { Destroy(); }
    CVkmFrameQueue(const CVkmFrameQueue &) = delete;
    CVkmFrameQueue &operator=(const CVkmFrameQueue &) = delete;

    int32_t Create(int32_t n);
    // -15 when the queue has no slots.
    int32_t AllocateBuffers(uint32_t size);
    void Destroy();
    bool Exists() const { return !slots_.empty(); }
    int32_t SlotCount() const { return int32_t(slots_.size()); }
    // A slot holds data or is published.
    bool HasData() const;
    int32_t ReserveAll(uint64_t size);
    int32_t ReserveWrite(uint64_t size);
    // 1 when `stop` came first, 0 when the write slot is free. The gate is passed on waking.
    int32_t WaitFree(host::Event *stop, CVkmGate *gate = nullptr);
    // The current chunk's payload into the write slot (published, the write index not moved).
    int32_t FillFromReader(CVkmReader &reader);
    void AdvanceWrite();
    uint8_t *WriteBuffer();
    // Fills the write slot's bookkeeping and hands it to the reader; the write index moves on.
    void Publish(uint32_t length);
    // 0 when the read slot is filled, 1 for `stop` (which wins when both are set), 2 for `extra`
    // (waited for too when given).
    int32_t WaitFilled(host::Event *stop, host::Event *extra = nullptr, CVkmGate *gate = nullptr);
    host::Event *ReadFilledEvent();
    uint8_t *ReadBuffer();
    uint32_t ReadLength() const;
    uint32_t ReadRemaining() const;
    // A null destination skips the bytes.
    void Take(uint32_t count, void *destination);
    void ReleaseRead();
    bool ReadFilled() const;

private:
    std::vector<std::unique_ptr<CVkmBuffer>> slots_;
    int32_t readIndex_ = 0;
    int32_t writeIndex_ = 0;
};

// The movie clock: milliseconds of the engine's clock less the time spent paused.
double VkmClockNow();
void VkmClockPause();
void VkmClockResume();

// The player's debug log: on while the enable count is positive; each line goes to the debug
// output, cut to 4096 bytes.
void VkmLogEnable(int32_t delta);
bool VkmLogEnabled();
void VkmLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
