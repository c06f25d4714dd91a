/*
 * Feeds the movie player: one thread reads the source ahead into a ring of blocks, and the parsing
 * calls take packet sizes, chunk headers and payloads out of that ring in order. Blocks and queue
 * slots each carry a free and a filled event; producer and consumer hand ownership over by
 * resetting one and setting the other. Opening a movie also reads and checks its header, after
 * which counter, packetRemainder and endFlag follow the parsing position. Queue slots are filled
 * straight from the reader or through their write buffer. The pausable millisecond clock and the
 * counted log switch are process-wide.
 */
#include "media/video/vkm_reader.h"

#include "host/clock.h"
#include "host/debug_output.h"
#include "host/files.h"
#include "media/video/vkm_player.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

// The return does not tell whether the gate opened or the stop event was set, so a caller that
// passes a stop event tests it afterwards. With a null stop, just opening the gate ends the wait.
void CVkmGate::Pass(host::Event *stop) {
    if (open_.IsSet())
        return;
    if (!stop) {
        open_.Wait();
        return;
    }
    host::Event *events[2] = {&open_, stop};
    host::WaitForAnyEvent(events, 2);
}

// ---------------------------------------------------------------------------------------------
// The read-ahead ring.

int32_t CVkmReader::OpenFile(const char *path, int32_t blockCount, int32_t blockSize, int64_t startOffset) {
    Close();
    if (!path)
        return kVkmNotFound;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return kVkmNotFound;
    uint64_t size = 0;
    if (!host::OpenFileSize(f, size)) {
        std::fclose(f);
        return kVkmNotFound;
    }
    // The offset must lie inside the file, so an empty file fails here even with offset 0.
    if (startOffset < 0 || uint64_t(startOffset) >= size || std::fseek(f, long(startOffset), SEEK_SET) != 0) {
        std::fclose(f);
        return kVkmBadOffset;
    }
    file_ = f;
    streamSize_ = size;
    // Both positions are absolute file offsets, to compare with streamSize_: a start at 1000 in a
    // file of 5000 bytes leaves 4000 to read.
    nextPosition_ = uint64_t(startOffset);
    consumed_ = uint64_t(startOffset);
    return Start(blockCount, blockSize);
}

int32_t CVkmReader::OpenStream(FILE *stream, uint64_t streamSize, int32_t blockCount, int32_t blockSize) {
    Close();
    if (!stream)
        return kVkmNotFound;
    stream_ = stream;
    streamSize_ = streamSize;
    // Positions count from where the stream stands now; reading goes on from there without a seek.
    // Holding the stream in stream_ and not in file_ keeps Close from closing it.
    nextPosition_ = 0;
    consumed_ = 0;
    return Start(blockCount, blockSize);
}

// Expects the source and positions to be set already. Each failure goes through Close, which also
// closes a file that OpenFile has just opened.
int32_t CVkmReader::Start(int32_t blockCount, int32_t blockSize) {
    if (blockCount <= 0 || blockSize <= 0) {
        Close();
        return kVkmOutOfMemory;
    }
    try {
        buffer_.assign(size_t(blockCount) * size_t(blockSize), 0);
        blocks_.resize(size_t(blockCount));
        for (int32_t i = 0; i < blockCount; ++i) {
            Block &b = blocks_[size_t(i)];
            b.start = buffer_.data() + size_t(i) * size_t(blockSize);
            b.freeEvent = std::make_unique<host::Event>(true, true);
            b.filledEvent = std::make_unique<host::Event>(true, false);
        }
        stop_ = std::make_unique<host::Event>(true, false);
        ended_ = std::make_unique<host::Event>(true, false);
    } catch (const std::bad_alloc &) {
        Close();
        return kVkmOutOfMemory;
    }
    blockCount_ = blockCount;
    blockSize_ = blockSize;
    readIndex_ = fillIndex_ = 0;
    gate_.Open();
    // Cleared before the thread runs, because Close spins on this flag and a later store could
    // overwrite the thread's own true. If the thread does not start, it must go back to true or
    // Close would spin forever.
    finished_.store(false);
    if (!thread_.Start([this] { ThreadBody(); })) {
        finished_.store(true);
        Close();
        return kVkmThreadFailed;
    }
    return kVkmOk;
}

size_t CVkmReader::ReadSource(uint8_t *destination, size_t length) {
    FILE *f = file_ ? file_ : stream_;
    return f ? std::fread(destination, 1, length, f) : 0;
}

void CVkmReader::ThreadBody() {
    for (;;) {
        Block &b = blocks_[size_t(fillIndex_)];
        host::Event *events[2] = {stop_.get(), b.freeEvent.get()};
        // The gate is passed both before and after the wait for a free block, since a pause may
        // begin while the thread is waiting. Without the second pass it would still read one
        // block.
        gate_.Pass(stop_.get());
        if (host::WaitForAnyEvent(events, 2) != 1)
            break;
        gate_.Pass(stop_.get());
        if (stop_->IsSet())
            break;
        // A movie inside an archive is followed by the next entry: the last block stops at the
        // stream's end instead of taking a whole block.
        const size_t wanted = size_t(
            std::min<uint64_t>(uint64_t(blockSize_), streamSize_ - std::min(streamSize_, nextPosition_)));
        // With blocks of 65536 bytes and a stream of 100000, the second block asks for 34464
        // bytes; its last position is 99999, which ends the loop. The inner min above keeps the
        // subtraction from wrapping below zero.
        const size_t got = wanted > 0 ? ReadSource(b.start, wanted) : 0;
        b.available = uint32_t(got);
        b.offset = 0;
        b.lastPosition = nextPosition_ + got - 1;
        nextPosition_ += uint64_t(blockSize_);
        fillIndex_ = (fillIndex_ + 1) % blockCount_;
        // Reset before the filled event is set: once that is set, Read may drain the block and
        // free it at once, and a reset coming later would wipe out that release and stall the
        // ring.
        b.freeEvent->Reset();
        b.filledEvent->Set();
        // A short read is the end of what the source holds, whatever the size said: nothing more
        // will come.
        if (got < wanted || b.lastPosition + 1 >= streamSize_)
            break;
    }
    // Set after the last block's filled event, so when Read sees the end, the filled flags are
    // final and tell whether data is still waiting.
    ended_->Set();
    finished_.store(true);
}

// Copies across as many blocks as needed, waiting for each one. Callers must look at the copied
// count as well as the code: a stop can give a short count with kVkmOk, and a read that takes the
// stream's last byte returns kVkmEndOfData with its full count.
int32_t CVkmReader::Read(void *destination, uint64_t length, uint64_t *copied) {
    uint8_t *out = static_cast<uint8_t *>(destination);
    uint64_t done = 0;
    while (length > 0 && consumed_ < streamSize_ && blockCount_ > 0) {
        Block &b = blocks_[size_t(readIndex_)];
        host::Event *events[3] = {stop_.get(), b.filledEvent.get(), ended_.get()};
        const int32_t which = host::WaitForAnyEvent(events, 3);
        if (which == 0)
            break;
        if (which == 2 && !b.filledEvent->IsSet()) {
            // The thread has ended and this block will never be filled: the data is used up.
            if (copied)
                *copied = done;
            return kVkmEndOfData;
        }
        // Strictly greater: a block that holds exactly the wanted bytes goes the other way and is
        // released at once. For 100 bytes with 60 left in this block, 60 are copied, the block is
        // freed and the next one supplies 40.
        if (b.available > length) {
            std::memcpy(out, b.start + b.offset, size_t(length));
            b.offset += uint32_t(length);
            b.available -= uint32_t(length);
            consumed_ += length;
            done += length;
            length = 0;
            break;
        }
        const uint32_t take = b.available;
        if (take > 0)
            std::memcpy(out, b.start + b.offset, take);
        out += take;
        consumed_ += take;
        done += take;
        length -= take;
        b.offset = 0;
        b.available = 0;
        // The filled event is reset before the free event is set; in the other order the thread
        // could refill the block and have its new filled signal erased.
        b.filledEvent->Reset();
        b.freeEvent->Set();
        readIndex_ = (readIndex_ + 1) % blockCount_;
        if (take == 0) {
            // An empty block: the source gave nothing more.
            if (copied)
                *copied = done;
            return kVkmEndOfData;
        }
    }
    if (copied)
        *copied = done;
    return consumed_ < streamSize_ ? kVkmOk : kVkmEndOfData;
}

int32_t CVkmReader::ReadHeader() {
    uint64_t got = 0;
    // The code is ignored because the byte count decides: a stream that ends right after its
    // header gives kVkmEndOfData with a complete header.
    Read(header.bytes, kVkmHeaderSize, &got);
    if (got < kVkmHeaderSize)
        return kVkmNotPlayable;
    counter = kVkmHeaderSize;
    if (int32_t code = CheckVkmHeader(header))
        return code;
    kind = VkmHeaderKind(header);
    if (kind != 6)
        return kVkmNotPlayable;
    totalLength = header.TotalLength();
    frameCount = header.FrameCount();
    audioFlags = header.AudioFlags();
    channels = VkmChannels(audioFlags);
    rate = VkmSampleRate(audioFlags);
    presentedFrames.store(0);
    endFlag.store(false);
    packetRemainder = 0;
    chunk = VkmChunkHeader{};
    return kVkmOk;
}

int32_t CVkmReader::OpenMovieFile(const char *path, const CVkmSettings &settings) {
    if (int32_t code = OpenFile(path, settings.readBlocks, settings.readBlockKB * 1024, 0))
        return code;
    SetPriority(settings.readerPriority);
    return ReadHeader();
}

int32_t CVkmReader::OpenMovieStream(FILE *stream, const CVkmSettings &settings, uint64_t limit) {
    if (!stream)
        return kVkmNotFound;
    // The stream's size is the header's total length: peek at it and go back.
    // An entry shorter than a header is not completed from the bytes after it.
    const long at = std::ftell(stream);
    VkmHeader peek;
    const size_t got = std::fread(peek.bytes, 1, size_t(std::min<uint64_t>(kVkmHeaderSize, limit)), stream);
    if (at < 0 || std::fseek(stream, at, SEEK_SET) != 0)
        return kVkmBadOffset;
    if (got == 0)
        return kVkmBadOffset;
    // The smaller size wins: a header claiming 5000000 bytes in an entry limited to 3000000 gives
    // a stream of 3000000.
    if (int32_t code = OpenStream(stream, std::min<uint64_t>(peek.TotalLength(), limit), settings.readBlocks,
                                  settings.readBlockKB * 1024))
        return code;
    SetPriority(settings.readerPriority);
    return ReadHeader();
}

int32_t CVkmReader::ReadPacketSize() {
    uint8_t bytes[4];
    uint64_t got = 0;
    const int32_t code = Read(bytes, 4, &got);
    // Little-endian: the bytes 10 27 00 00 (hex) give 10000. A short read counts as size 0, which
    // ends the movie.
    const uint32_t size = got == 4 ? uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24) : 0;
    if (size == 0) {
        endFlag.store(true);
        return kVkmEndOfData;
    }
    counter += 4;
    // The stored size includes its own four bytes, so a packet of 10000 leaves 9996 for its
    // chunks.
    packetRemainder = int64_t(size) - 4;
    if (code != kVkmOk || AllConsumed())
        endFlag.store(true);
    // Reaching the end while reading a complete size is still success here; endFlag carries the
    // news.
    return code == kVkmOk || code == kVkmEndOfData ? kVkmOk : code;
}

int32_t CVkmReader::ReadChunkHeader() {
    uint8_t bytes[kVkmChunkHeaderSize];
    uint64_t got = 0;
    const int32_t code = Read(bytes, kVkmChunkHeaderSize, &got);
    // Cleared first, so that a short read leaves chunkSize 0 and is taken as the end instead of
    // reusing the previous chunk's header.
    chunk = VkmChunkHeader{};
    if (got == kVkmChunkHeaderSize) {
        chunk.chunkSize = uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
        chunk.tag[0] = char(bytes[4]);
        chunk.tag[1] = char(bytes[5]);
        chunk.reserved = bytes[6];
        chunk.padCount = bytes[7];
    }
    if (chunk.chunkSize == 0) {
        endFlag.store(true);
        return kVkmEndOfData;
    }
    // A size below its own header is a damaged chunk, not a payload of 4 GiB.
    if (chunk.chunkSize < kVkmChunkHeaderSize) {
        chunk.tag[0] = chunk.tag[1] = 0;
        return kVkmBadChunkTag;
    }
    counter += kVkmChunkHeaderSize;
    // A header that uses up the stream has no payload behind it, so it is reported as the end even
    // though it was read whole.
    if (code != kVkmOk || AllConsumed()) {
        endFlag.store(true);
        return code == kVkmOk ? kVkmEndOfData : code;
    }
    if (VkmTagKind(chunk.tag) == VkmChunkKind::None) {
        chunk.tag[0] = chunk.tag[1] = 0;
        return kVkmBadChunkTag;
    }
    packetRemainder -= int64_t(kVkmChunkHeaderSize);
    return kVkmOk;
}

// Charges the padded length, not the useful one, because the padding also takes up room in the
// packet.
void CVkmReader::CountPayload(uint64_t padded) {
    counter += padded;
    packetRemainder -= int64_t(padded);
}

// The last frame is not waited for: with 100 frames this turns true at 99 presented. The signed
// 64-bit arithmetic makes a count of 0 give a bound of -1, so such a movie is done at once.
bool CVkmReader::FramesDone() const {
    return endFlag.load() || int64_t(presentedFrames.load()) >= int64_t(frameCount) - 1;
}

int32_t CVkmReader::SetPriority(int32_t p) {
    if (p < -2 || p > 2)
        return kVkmBadPriority;
    priority_ = p;
    return kVkmOk;
}

// Stops the thread, then frees what it used. No other thread may still be inside Read, which uses
// the same blocks and events. Repeated calls do no harm, and both open methods begin with one.
void CVkmReader::Close() {
    if (stop_) {
        stop_->Set();
        // A paused thread would otherwise stay at the gate.
        gate_.Open();
        while (!finished_.load()) {
            stop_->Set();
            host::YieldThread();
        }
    }
    // The join must come before the blocks and events go, since the thread works on them until it
    // returns.
    thread_.Join();
    blocks_.clear();
    buffer_.clear();
    buffer_.shrink_to_fit();
    stop_.reset();
    ended_.reset();
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    stream_ = nullptr;
    blockCount_ = blockSize_ = 0;
    streamSize_ = consumed_ = nextPosition_ = 0;
    readIndex_ = fillIndex_ = 0;
    finished_.store(true);
}

// ---------------------------------------------------------------------------------------------
// Slots and queues.

void CVkmBuffer::Clear() {
    length.store(0);
    remaining = 0;
    readPointer = nullptr;
}

// Drops the old contents but keeps existing events and their state. Size 0 frees the storage and
// still makes the events, which FillFromReader relies on.
int32_t CVkmBuffer::Allocate(uint32_t size) {
    try {
        data_.clear();
        data_.shrink_to_fit();
        if (size > 0)
            data_.resize(size);
        if (!freeEvent)
            freeEvent = std::make_unique<host::Event>(true, true);
        if (!filledEvent)
            filledEvent = std::make_unique<host::Event>(true, false);
    } catch (const std::bad_alloc &) {
        return kVkmOutOfMemory;
    }
    length.store(0);
    remaining = 0;
    readPointer = nullptr;
    return kVkmOk;
}

// Rounds up to a multiple of 4 (10 becomes 12) and never shrinks. Resizing may move the storage,
// so a readPointer taken earlier is no longer valid.
int32_t CVkmBuffer::Grow(uint64_t size) {
    const uint64_t rounded = (size + 3) & ~uint64_t(3);
    if (rounded <= data_.size())
        return kVkmOk;
    if (rounded > 0xFFFFFFFCull)
        return kVkmOutOfMemory;
    try {
        data_.resize(size_t(rounded));
    } catch (const std::bad_alloc &) {
        return kVkmOutOfMemory;
    }
    return kVkmOk;
}

int32_t CVkmBuffer::FillFromReader(CVkmReader &reader) {
    const uint64_t padded = reader.PaddedLength();
    if (!freeEvent || !filledEvent) {
        if (int32_t code = Allocate(0))
            return code;
    }
    // A size no buffer may have is refused before anything is read, as it always was.
    if (((padded + 3) & ~uint64_t(3)) > 0xFFFFFFFCull)
        return kVkmOutOfMemory;
    // The buffer grows only as bytes arrive: a damaged chunk size must not claim gigabytes up
    // front, and the stream's size cannot bound it since an archive stream's size is the
    // header's own (as damageable) total length. Steps double so a real payload costs few reads.
    constexpr uint64_t kFirstStep = uint64_t(1) << 20;
    uint64_t got = 0;
    int32_t code = kVkmOk;
    do {
        // A payload of 5 MiB arrives in steps of 1, 1, 2 and 1 MiB. The destination is worked out
        // anew each round because Grow may have moved the data.
        const uint64_t step = std::min(padded - got, std::max(got, kFirstStep));
        if (int32_t grown = Grow(got + step))
            return grown;
        uint64_t arrived = 0;
        code = reader.Read(data_.data() + got, step, &arrived);
        got += arrived;
        if (code != kVkmOk || arrived < step)
            break;
    } while (got < padded);
    // Bytes a stream cut short never brought are not delivered.
    const uint64_t useful = std::min<uint64_t>(reader.DataLength(), got);
    // The whole padded length is counted even if the stream was cut short.
    reader.CountPayload(padded);
    if (code != kVkmOk && code != kVkmEndOfData)
        return code;
    // The pointer and lengths are written before the filled event is set, because the consumer
    // reads them as soon as it wakes.
    freeEvent->Reset();
    readPointer = data_.data();
    remaining = uint32_t(useful);
    length.store(uint32_t(useful));
    filledEvent->Set();
    // kVkmEndOfData here still means a filled slot: the payload has been delivered and is the last
    // one.
    return code == kVkmEndOfData || reader.AllConsumed() ? kVkmEndOfData : kVkmOk;
}

void CVkmBuffer::Free() {
    data_.clear();
    data_.shrink_to_fit();
    freeEvent.reset();
    filledEvent.reset();
    Clear();
}

int32_t CVkmFrameQueue::Create(int32_t n) {
    Destroy();
    try {
        for (int32_t i = 0; i < n; ++i) {
            auto slot = std::make_unique<CVkmBuffer>();
            slot->freeEvent = std::make_unique<host::Event>(true, true);
            slot->filledEvent = std::make_unique<host::Event>(true, false);
            slots_.push_back(std::move(slot));
        }
    } catch (const std::bad_alloc &) {
        Destroy();
        return kVkmOutOfMemory;
    }
    readIndex_ = writeIndex_ = 0;
    return kVkmOk;
}

int32_t CVkmFrameQueue::AllocateBuffers(uint32_t size) {
    if (slots_.empty())
        return kVkmNoQueue;
    for (auto &slot : slots_)
        if (int32_t code = slot->Allocate(size))
            return code;
    return kVkmOk;
}

void CVkmFrameQueue::Destroy() {
    slots_.clear();
    readIndex_ = writeIndex_ = 0;
}

// Looks at every slot, not just the current one. A slot that Take has emptied still counts until
// ReleaseRead resets its filled event.
bool CVkmFrameQueue::HasData() const {
    for (const auto &slot : slots_)
        if (slot->length.load() != 0 || slot->filledEvent->IsSet())
            return true;
    return false;
}

// Call this while no slot holds unread data, since growing can move the storage under a
// readPointer.
int32_t CVkmFrameQueue::ReserveAll(uint64_t size) {
    for (auto &slot : slots_)
        if (int32_t code = slot->Grow(size))
            return code;
    return kVkmOk;
}

int32_t CVkmFrameQueue::ReserveWrite(uint64_t size) {
    return slots_.empty() ? kVkmNoQueue : slots_[size_t(writeIndex_)]->Grow(size);
}

// Returns 0 when the write slot is free and 1 on stop. It comes before either way of filling the
// slot, and the queue must have slots.
int32_t CVkmFrameQueue::WaitFree(host::Event *stop, CVkmGate *gate) {
    host::Event *events[2] = {stop, slots_[size_t(writeIndex_)]->freeEvent.get()};
    const int32_t which = host::WaitForAnyEvent(events, 2);
    if (which != 1)
        return 1;
    if (gate) {
        gate->Pass(stop);
        if (stop->IsSet())
            return 1;
    }
    return 0;
}

int32_t CVkmFrameQueue::FillFromReader(CVkmReader &reader) {
    return slots_[size_t(writeIndex_)]->FillFromReader(reader);
}

// Needed after FillFromReader, which leaves the index alone; Publish advances by itself.
void CVkmFrameQueue::AdvanceWrite() {
    writeIndex_ = (writeIndex_ + 1) % int32_t(slots_.size());
}

uint8_t *CVkmFrameQueue::WriteBuffer() {
    return slots_[size_t(writeIndex_)]->Data();
}

// Hands over a slot written through WriteBuffer. A length of 0 keeps the length already stored in
// the slot.
void CVkmFrameQueue::Publish(uint32_t length) {
    CVkmBuffer &slot = *slots_[size_t(writeIndex_)];
    AdvanceWrite();
    slot.freeEvent->Reset();
    slot.readPointer = slot.Data();
    if (length != 0)
        slot.length.store(length);
    slot.remaining = slot.length.load();
    slot.filledEvent->Set();
}

int32_t CVkmFrameQueue::WaitFilled(host::Event *stop, host::Event *extra, CVkmGate *gate) {
    host::Event *events[3] = {stop, slots_[size_t(readIndex_)]->filledEvent.get(), extra};
    const int32_t which = host::WaitForAnyEvent(events, extra ? 3 : 2);
    if (which == 1 && gate) {
        gate->Pass(stop);
        if (stop->IsSet())
            return 1;
    }
    // 0 means filled, 2 means the extra event fired, and any other outcome counts as stop.
    return which == 1 ? 0 : which == 2 ? 2 : 1;
}

host::Event *CVkmFrameQueue::ReadFilledEvent() {
    return slots_.empty() ? nullptr : slots_[size_t(readIndex_)]->filledEvent.get();
}

uint8_t *CVkmFrameQueue::ReadBuffer() {
    return slots_[size_t(readIndex_)]->readPointer;
}

uint32_t CVkmFrameQueue::ReadLength() const {
    return slots_[size_t(readIndex_)]->length.load();
}

uint32_t CVkmFrameQueue::ReadRemaining() const {
    return slots_[size_t(readIndex_)]->remaining;
}

bool CVkmFrameQueue::ReadFilled() const {
    return !slots_.empty() && slots_[size_t(readIndex_)]->filledEvent->IsSet();
}

// Consumes from the front of the slot; a null destination skips the bytes. Asking for 500 with 300
// remaining takes 300 without telling the caller. The slot stays occupied until ReleaseRead, even
// at zero remaining.
void CVkmFrameQueue::Take(uint32_t count, void *destination) {
    CVkmBuffer &slot = *slots_[size_t(readIndex_)];
    count = std::min(count, slot.remaining);
    if (destination)
        std::memcpy(destination, slot.readPointer, count);
    slot.readPointer += count;
    slot.remaining -= count;
    slot.length.store(slot.length.load() - std::min(count, slot.length.load()));
}

void CVkmFrameQueue::ReleaseRead() {
    CVkmBuffer &slot = *slots_[size_t(readIndex_)];
    readIndex_ = (readIndex_ + 1) % int32_t(slots_.size());
    slot.filledEvent->Reset();
    slot.readPointer = nullptr;
    slot.length.store(0);
    slot.remaining = 0;
    // Set last: from here the writer may refill the slot, so the fields must already be cleared.
    slot.freeEvent->Set();
}

// ---------------------------------------------------------------------------------------------
// The clock and the log.

namespace {
std::atomic<double> gPauseStart{0.0};
std::atomic<double> gPausedTotal{0.0};
std::atomic<int32_t> gLogCount{0};
} // namespace

// Milliseconds with finished pauses taken out. During a pause the value keeps running, as the
// pause is subtracted on resume.
double VkmClockNow() {
    return host::PeekClockSeconds() * 1000.0 - gPausedTotal.load();
}

void VkmClockPause() {
    gPauseStart.store(host::PeekClockSeconds() * 1000.0);
}

void VkmClockResume() {
    // Paused at 5000 and resumed at 8000, the total grows by 3000, so a raw time of 9000 reads as
    // 6000. Each resume needs its own pause, or the old start is counted again.
    gPausedTotal.store(gPausedTotal.load() + host::PeekClockSeconds() * 1000.0 - gPauseStart.load());
}

// A count, not a switch: the log stays on while the sum of the deltas is above zero, so several
// holders can overlap.
void VkmLogEnable(int32_t delta) {
    gLogCount.fetch_add(delta);
}

bool VkmLogEnabled() {
    return gLogCount.load() > 0;
}

void VkmLog(const char *format, ...) {
    if (!VkmLogEnabled())
        return;
    // The formatted text is cut at 4095 characters; the two extra bytes leave room for the newline
    // and the new terminator.
    char text[4096 + 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, 4096, format, args);
    va_end(args);
    const size_t n = std::strlen(text);
    text[n] = '\n';
    text[n + 1] = 0;
    host::OutputDebugText(text);
}
