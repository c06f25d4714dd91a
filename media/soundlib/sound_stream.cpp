// Position notifications with their threads, and streams played from a ring of segments refilled
// on those threads.
#include "media/soundlib/sound_manager.h"

#include "host/clock.h"
#include "host/threads.h"

#include <algorithm>
#include <cstring>
#include <new>

// Serves position notifications for sound buffers, one thread per buffer, and builds streamed
// playback on them. SetNotifications gives the device buffer one event per entry and starts
// NotifyThread, which waits for the events in position order and runs the callbacks under
// notificationLock_. OpenStream fills a ring, then registers one notification at the end of each
// segment, whose callback reads and writes the next data, and one where the data ends, which
// counts passes of the ring. A source shorter than the ring is loaded and played as an ordinary
// sound instead. The calls on an open stream first look it up in streams_, then go to its sound or
// its ring.
SoundBufferRecord::SoundBufferRecord() = default;

// The thread has ended before its record goes (the manager stops it first); joining only collects
// it.
SoundBufferRecord::~SoundBufferRecord() {
    if (notifyThread)
        notifyThread->Join();
}

// Cut to 32 bits, the value wraps after about 49.7 days. StreamSegmentCallback subtracts two
// readings as unsigned numbers, so a span across the wrap still comes out right.
uint32_t CSoundManager::NowMilliseconds() const {
    if (timer_)
        return timer_();
    return uint32_t(host::ReadPerformanceCounter() / 1000000u);
}

// ---- Notifications ---------------------------------------------------------------------------------

void CSoundManager::ClearNotificationsLocked(SoundBufferRecord &b) {
    // The caller holds notificationLock_. Playback stops before the positions are withdrawn, so
    // ending a buffer's notifications also silences it. notifyRunning is left to NotifyThread,
    // which clears it afterwards.
    if (b.buffer) {
        b.buffer->Stop();
        b.buffer->SetNotifications({});
    }
    b.notifyEvents.clear();
    b.notifyEntries.clear();
    b.notifyCount = 0;
    b.notifyNext = 0;
}

// Replaces the buffer's notifications and returns 1, or 0 with the error set. For argument errors
// the detail is the place of the bad argument, counted from 1. The entries are copied, so the
// caller's array may go after the call.
int32_t CSoundManager::SetNotifications(SoundBufferRecord *buffer, int32_t count, const SoundNotifyEntry *entries) {
    ClearError();
    if (!ValidBuffer(buffer) || !buffer->buffer)
        return Fail(kSndErrArgument, 1);
    if (!entries)
        return Fail(kSndErrArgument, 3);
    if (count <= 0)
        return Fail(kSndErrArgument, 2);
    // A buffer notifies through one thread at a time.
    StopNotifications(buffer);
    ClearError();
    // The thread waits for the events by index, so the entries must stand in the order playback
    // reaches them. The stable sort keeps entries at the same position in the caller's order.
    std::vector<SoundNotifyEntry> sorted(entries, entries + count);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SoundNotifyEntry &a, const SoundNotifyEntry &b) { return a.position < b.position; });
    std::vector<host::SoundNotification> positions;
    std::vector<std::shared_ptr<host::Event>> events;
    for (const SoundNotifyEntry &e : sorted) {
        // An entry below 1, or one with neither flag, notifies at offset 0.
        uint32_t offset = 0;
        if (e.position < 1) {
            offset = 0;
        } else if (e.flags & kSndNotifyOffset) {
            offset = uint32_t(e.position);
        } else if (e.flags & kSndNotifyPercent) {
            // A percentage needs the owning sound, whose data size it is taken from.
            if (!buffer->owner)
                return Fail(kSndErrNoOwnerSound, 0);
            // One block before the exact point: 50 percent of 1000 bytes with 4-byte blocks gives
            // 500 - 4 = 496. 1 percent of 200 bytes gives 2 - 4 = -2, which the next line raises
            // to 0. The product is 64-bit, as a position times a large size would overflow 32
            // bits.
            const int64_t at = int64_t(e.position) * buffer->owner->dataSize / 100 - buffer->owner->format.BlockAlign();
            offset = uint32_t(std::max<int64_t>(0, at));
        }
        auto event = std::make_shared<host::Event>(false);
        events.push_back(event);
        positions.push_back({offset, event});
    }
    if (!buffer->buffer->SetNotifications(positions))
        return Fail(kSndErrNotifyPositions, 0);
    {
        // All that the thread reads is in place before it starts, and the stop flag left by an
        // earlier run is taken back; otherwise the new thread would end on its first turn.
        std::lock_guard lock(*notificationLock_);
        buffer->notifyEntries = std::move(sorted);
        buffer->notifyEvents = std::move(events);
        buffer->notifyCount = count;
        buffer->notifyNext = 0;
        buffer->notifyStop.store(false);
        buffer->notifyRunning.store(true);
    }
    buffer->notifyThread = std::make_unique<host::Thread>();
    if (!buffer->notifyThread->Start([this, buffer] { NotifyThread(this, buffer); })) {
        // Without a thread nothing would wait for the events, so the state set above and the
        // device's positions are undone. Detail 1 tells this failure from the device refusing the
        // positions, which is detail 0.
        buffer->notifyThread.reset();
        std::lock_guard lock(*notificationLock_);
        buffer->notifyRunning.store(false);
        buffer->buffer->SetNotifications({});
        buffer->notifyEvents.clear();
        buffer->notifyEntries.clear();
        buffer->notifyCount = 0;
        return Fail(kSndErrNotifyPositions, 1);
    }
    return 1;
}

// Body of the notification thread. It ends when notifyStop is set or when the last entry has been
// served and the buffer does not loop.
void CSoundManager::NotifyThread(CSoundManager *manager, SoundBufferRecord *b) {
    std::mutex &lock = *manager->notificationLock_;
    for (;;) {
        // A share of its own keeps the event alive while the thread waits on it outside the lock.
        std::shared_ptr<host::Event> event;
        {
            std::lock_guard guard(lock);
            if (b->notifyStop.load() || b->notifyNext >= b->notifyCount)
                break;
            event = b->notifyEvents[size_t(b->notifyNext)];
        }
        // Waits with the lock released: StopNotifications needs it to set the stop flag and wake
        // this event.
        event->Wait();
        std::lock_guard guard(lock);
        // The wake may come from StopNotifications instead of the device, so the state is checked
        // again before anything is served.
        if (!b->notifyStop.load() && b->notifyNext < b->notifyCount) {
            // The callback runs with notificationLock_ held and must not lock it again. It gets a
            // copy of the entry's position, while notifyNext still points at the entry being
            // served; the stream callbacks find their stream through it.
            const SoundNotifyEntry entry = b->notifyEntries[size_t(b->notifyNext)];
            if (entry.callback)
                entry.callback(manager, b, entry.position);
            // With 33 entries, serving index 32 makes notifyNext 33: a looping buffer starts over
            // at 0, any other leaves the loop at the next turn.
            if (++b->notifyNext == b->notifyCount && b->notifyLooping.load())
                b->notifyNext = 0;
        }
        if (b->buffer)
            b->buffer->NotificationServed();
    }
    // The thread clears what it served under the lock, so that an owner that has not waited for
    // it never meets its events half freed.
    std::lock_guard guard(lock);
    manager->ClearNotificationsLocked(*b);
    // Cleared last, so whoever sees false finds the events already gone.
    b->notifyRunning.store(false);
}

// Ends the buffer's thread and waits for it, except when called on that thread itself. A buffer
// without a thread counts as success.
int32_t CSoundManager::StopNotifications(SoundBufferRecord *buffer) {
    ClearError();
    if (!ValidBuffer(buffer))
        return Fail(kSndErrArgument, 1);
    if (!buffer->notifyThread)
        return 1;
    // From a callback: the thread ends at its next turn; it never waits for itself.
    if (buffer->notifyThread->IsCurrent()) {
        buffer->notifyStop.store(true);
        return 1;
    }
    if (buffer->notifyRunning.load()) {
        std::lock_guard lock(*notificationLock_);
        buffer->notifyStop.store(true);
        // Wakes the thread at the event it is waiting for. It may have ended and emptied the list
        // since notifyRunning was read, hence the range check.
        if (buffer->notifyNext >= 0 && size_t(buffer->notifyNext) < buffer->notifyEvents.size())
            buffer->notifyEvents[size_t(buffer->notifyNext)]->Set();
    }
    // Joined only after the lock is released, since the thread takes it once more to clear up
    // before it ends.
    buffer->notifyThread->Join();
    buffer->notifyThread.reset();
    return 1;
}

// ---- Streams ---------------------------------------------------------------------------------------

void CSoundManager::SetStreamSegments(int32_t count, int32_t size) {
    // Stored unchecked; OpenStream checks the values when a stream asks for kSndPlayFixedSegments.
    // Streams already open keep their own sizes.
    segmentCount_ = count;
    segmentSize_ = size;
}

int32_t CSoundManager::StreamSoundUser(const char *name, uint32_t flags, SoundStreamRecord **stream,
                                       SoundInfoCallback info, SoundReadCallback read, SoundSeekCallback seek,
                                       SoundCloseCallback close, void *user) {
    return OpenStream(name, nullptr, flags, stream, info, read, seek, close, user);
}

int32_t CSoundManager::StreamSoundUser3D(const char *name, Sound3DParams *params, uint32_t flags,
                                         SoundStreamRecord **stream, SoundInfoCallback info, SoundReadCallback read,
                                         SoundSeekCallback seek, SoundCloseCallback close, void *user) {
    ClearError();
    if (!Valid3D(params))
        return Fail(kSndErrArgument, 2);
    return OpenStream(name, params, flags, stream, info, read, seek, close, user);
}

// Opens the source through info and starts playing it. Once info has been called, each failure
// closes the source, even when info itself failed; a failed argument check before that calls none
// of the callbacks. On failure *out stays null.
int32_t CSoundManager::OpenStream(const char *name, Sound3DParams *params, uint32_t flags, SoundStreamRecord **out,
                                  SoundInfoCallback info, SoundReadCallback read, SoundSeekCallback seek,
                                  SoundCloseCallback close, void *user) {
    ClearError();
    if (out)
        *out = nullptr;
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!name)
        return Fail(kSndErrArgument, 1);
    if (!info || !read || !seek || !close)
        return Fail(kSndErrArgument, 4);
    if (!out)
        return Fail(kSndErrArgument, 3);
    if (params && !(openFlags_ & kSndOpen3D))
        return Fail(kSndErrNot3D, 0);
    auto s = std::make_unique<SoundStreamRecord>();
    s->info = info;
    s->read = read;
    s->seek = seek;
    s->close = close;
    s->user = user;
    s->is3D = params != nullptr;
    uint32_t dataSize = 0, rate = 0, bits = 0, channels = 0;
    if (!info(name, &dataSize, &rate, &bits, &channels, user)) {
        close(user);
        return Fail(kSndErrUserInfo, 0);
    }
    // Marks that a close is still owed, which DiscardStream pays.
    s->sourceOpen = true;
    host::SoundFormat format;
    format.rate = rate;
    format.bits = uint16_t(bits);
    format.channels = uint16_t(channels);
    // A format no buffer can play, or a size the records cannot count, is the source's fault.
    if (bits > 16 || channels > 2 || !format.IsPlayable() || dataSize > 0x7FFFFFFFu) {
        close(user);
        return Fail(kSndErrUserInfo, 1);
    }
    const uint32_t bytesPerSecond = bits / 8 * rate * channels;
    // 32 segments holding about a second, each rounded up to 4 bytes. 44100 Hz, 16-bit stereo is
    // 176400 bytes a second: 5514 bytes a segment before rounding, 5516 after, a ring of 176512
    // bytes and a ringDuration of 1000 ms.
    int32_t count = 32, size = int32_t(((bytesPerSecond + 31) / 32 + 3) / 4 * 4);
    if (flags & kSndPlayFixedSegments) {
        count = segmentCount_;
        size = segmentSize_;
    }
    // Checked in 64 bits, because the ring size and the positions in it are kept as int32_t.
    if (count <= 0 || size <= 0 || int64_t(count) * size > 0x7FFFFFFF) {
        close(user);
        return Fail(kSndErrArgument, 2);
    }
    const int32_t ringSize = count * size;
    s->ringDuration = int32_t(int64_t(ringSize) * 1000 / bytesPerSecond);
    s->dataSize = int32_t(dataSize);
    s->segmentCount = count;
    s->segmentSize = size;

    if (int64_t(dataSize) < ringSize) {
        // Shorter than the ring: a whole sound, which reads the source once more itself.
        close(user);
        s->sourceOpen = false;
        s->whole = std::make_unique<SoundRecord>();
        if (!LoadSoundUser(name, s->whole.get(), info, read, close, user, 0))
            return 0;
        int32_t instance = 0;
        const int32_t played = params ? PlaySound3D(s->whole.get(), params, flags & (kSndPlayLoop | kSndPlayWithParams),
                                                    &instance)
                                      : PlaySound2D(s->whole.get(), flags & (kSndPlayLoop | kSndPlayWithParams), &instance);
        if (!played) {
            // The error of the failed play is saved across FreeSound, so that the caller sees it
            // and not the outcome of the clean-up.
            const ErrorSlot error = Errors();
            FreeSound(s->whole.get());
            Errors() = error;
            return 0;
        }
        s->flags = flags;
        *out = s.get();
        streams_.push_back(std::move(s));
        return 1;
    }

    uint32_t type = kSndBuffer2D | kSndBufferNotify;
    if (params)
        type = (openFlags_ & kSndOpenSoftware3D) ? kSndBuffer2D | kSndBufferNotify | kSndBufferSoftware3D
                                                 : kSndBuffer3D | kSndBufferNotify;
    // Undoes a half-built stream. Code 0 means that the call which failed has set the error
    // already. It is saved first, because DiscardStream goes through StopNotifications, which
    // clears it.
    auto failed = [&](int32_t code, int32_t detail) {
        const ErrorSlot error = code ? ErrorSlot{code, detail} : Errors();
        DiscardStream(*s);
        Errors() = error;
        return 0;
    };
    if (!CreateStreamBuffer(uint32_t(ringSize), rate, bits, channels, type, &s->ring))
        return failed(0, 0);
    s->ring->flags |= kSndBufStreamLoop | kSndBufHeld;
    // The source's position now, after info, is taken as the start of the data; a looping stream
    // seeks back to it. So info must leave the source at the first byte of sound.
    s->dataStart = seek(0, kSndSeekCurrent, user);
    std::vector<uint8_t> first;
    try {
        // The ring's first filling needs a buffer only here, while the one for a single segment
        // stays with the stream and is used again at each refill.
        first.assign(size_t(ringSize), 0);
        s->segment.assign(size_t(size), 0);
    } catch (const std::bad_alloc &) {
        return failed(kSndErrAlloc, 0);
    }
    // The source holds at least a whole ring at this point, as shorter ones were dealt with above.
    if (!read(first.data(), uint32_t(ringSize), user))
        return failed(kSndErrUserWrite, 0);
    s->consumed = ringSize;
    s->flags = flags;

    std::vector<SoundNotifyEntry> entries(size_t(count) + 1);
    // Each segment notifies at its last byte: with 5516-byte segments at 5515, 11031 and so on.
    // The callbacks get the record's bare address, which stays the same when the unique_ptr moves
    // into streams_.
    for (int32_t i = 0; i < count; ++i)
        entries[size_t(i)] = {kSndNotifyOffset, (i + 1) * size - 1, &StreamSegmentCallback, s.get()};
    // Where the data ends in the ring, and how many times that point is passed before the real
    // end. 400000 bytes in a ring of 176512 give 2 wraps and an end at 46976, so the third pass
    // there is the true end.
    int32_t end = int32_t(dataSize % uint32_t(ringSize));
    s->remainingWraps = int32_t(dataSize / uint32_t(ringSize));
    // The end must not share a notification with a segment: it moves just before it.
    const int32_t frameBytes = int32_t(channels * bits / 8);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = (i + 1) * size - 1;
        // In 2D a shared frame is already too close: with 4-byte frames, an end at 5512 and a
        // segment's notification at 5515 both lie in frame 1378, so the end moves to 5508. In 3D
        // only the same byte counts, and 5515 becomes 5514.
        if (!params && end / frameBytes == at / frameBytes)
            end = std::max(0, (end / frameBytes - 1) * frameBytes);
        else if (params && end == at)
            end = std::max(0, end - 1);
    }
    entries[size_t(count)] = {kSndNotifyOffset, end, &StreamEndCallback, s.get()};

    if (!WriteBuffer(s->ring, 0, uint32_t(ringSize), first.data()))
        return failed(0, 0);
    // Everything the callbacks read is set before their thread starts.
    if (flags & kSndPlayLoop) {
        s->flags |= kSndStreamLooping;
        s->ring->flags |= kSndStreamLooping;
    }
    // The first segment's lateness is measured from here.
    s->lastCallback = NowMilliseconds();
    if (!SetNotifications(s->ring, count + 1, entries.data()))
        return failed(0, 0);
    if (params) {
        Commit3D();
        Apply3DTo(*s->ring, *params);
    }
    // The device buffer loops whatever the caller asked for, since the data passes through the
    // ring many times. A stream that does not loop is ended by StreamEndCallback.
    PlayBuffer(*s->ring, (flags & (kSndPlayLoop | kSndPlayWithParams)) | kSndPlayLoop, 0);
    if (!params)
        DebugPrint("Streaming file %s : %x", name, unsigned(GetBufferIndex(s->ring)));
    *out = s.get();
    streams_.push_back(std::move(s));
    return 1;
}

// Runs on the notification thread with its lock held, when the segment ending at position has been
// played. It puts the next data into that segment, to be heard when the ring comes round again.
void CSoundManager::StreamSegmentCallback(CSoundManager *manager, SoundBufferRecord *b, int32_t position) {
    auto *s = static_cast<SoundStreamRecord *>(b->notifyEntries[size_t(b->notifyNext)].user);
    if (s->segmentHook)
        s->segmentHook(s->user);
    const uint32_t now = manager->NowMilliseconds();
    // Served more than a whole ring late: the segments signalled meanwhile are stale, and the
    // cursor goes back to the end of this segment instead of replaying old data.
    if (now - s->lastCallback > uint32_t(s->ringDuration)) {
        for (int32_t i = 0; i < s->segmentCount && size_t(i) < b->notifyEvents.size(); ++i)
            b->notifyEvents[size_t(i)]->Reset();
        manager->SetBufferPosition(b, (position + 1) % (s->segmentCount * s->segmentSize));
    }
    s->lastCallback = now;
    const int32_t size = s->segmentSize;
    // What the source still has for this segment, from 0 to size. Of 400000 bytes with 397152
    // consumed, 2848 are left for a segment of 5516.
    const int32_t count = std::min(size, std::max(0, s->dataSize - s->consumed));
    bool ok = count == 0 || s->read(s->segment.data(), uint32_t(count), s->user);
    if (ok) {
        if (count == size) {
            s->consumed += count;
        } else if (s->flags & kSndStreamLooping) {
            if (s->loopHook)
                s->loopHook(s->user);
            // The segment is filled up from the start of the data: after the last 2848 bytes come
            // the first 2668, and consumed restarts at 2668.
            s->seek(s->dataStart, kSndSeekStart, s->user);
            const int32_t rest = size - count;
            ok = s->read(s->segment.data() + count, uint32_t(rest), s->user) != 0;
            s->consumed = rest;
        } else {
            s->consumed += count;
            // Past the end of the data the segments are filled with zeros, so that old sound is
            // not heard again before the end notification stops the buffer.
            std::memset(s->segment.data() + count, 0, size_t(size - count));
        }
    }
    if (ok)
        ok = manager->WriteBuffer(b, uint32_t(position - size + 1), uint32_t(size), s->segment.data()) != 0;
    // The thread ends at its next turn and stops the buffer then.
    if (!ok)
        b->notifyStop.store(true);
}

void CSoundManager::StreamEndCallback(CSoundManager *, SoundBufferRecord *b, int32_t) {
    auto *s = static_cast<SoundStreamRecord *>(b->notifyEntries[size_t(b->notifyNext)].user);
    if (s->flags & kSndStreamLooping)
        return;
    // With remainingWraps at 2, the first pass leaves 1, the second 0, and the third gives -1 and
    // ends the stream.
    if (--s->remainingWraps < 0) {
        // The device buffer stops here and now; the thread then ends by itself.
        b->notifyStop.store(true);
        if (b->buffer)
            b->buffer->Stop();
        // The hook runs on the notification thread, with its lock held.
        if (s->endHook)
            s->endHook(s->user);
    }
}

// Releases what the stream holds but leaves the record itself to its owner. It also serves streams
// that failed half-way through OpenStream, so each part is checked before it is released.
void CSoundManager::DiscardStream(SoundStreamRecord &s) {
    if (s.whole) {
        if (ValidSound(s.whole.get()))
            FreeSound(s.whole.get());
        s.whole.reset();
    }
    if (s.ring) {
        // The thread goes first: its callbacks read from the source, write to the ring and use the
        // segment buffer, all of which are released below.
        StopNotifications(s.ring);
        const int32_t slot = GetBufferIndex(s.ring);
        ReleaseBuffer(s.ring);
        if (slot >= 0)
            buffers_[size_t(slot)].reset();
        s.ring = nullptr;
    }
    if (s.sourceOpen) {
        // Clearing the flag afterwards keeps the source from being closed twice.
        s.close(s.user);
        s.sourceOpen = false;
    }
    s.segment.clear();
    s.segment.shrink_to_fit();
}

namespace {
bool Known(const std::vector<std::unique_ptr<SoundStreamRecord>> &streams, const SoundStreamRecord *s) {
    // Membership first: a released record is not read.
    return s && std::any_of(streams.begin(), streams.end(), [&](const auto &p) { return p.get() == s; }) &&
           s->size == kSoundStreamRecordSize;
}
} // namespace

// Like the calls below, it passes the request to the whole sound or to the ring, whichever the
// stream was opened with. The record stays valid until ReleaseStream.
int32_t CSoundManager::StopStream(SoundStreamRecord *s) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    if (s->whole)
        return StopSound(s->whole.get());
    if (s->ring)
        return StopBuffer(s->ring);
    return 0;
}

int32_t CSoundManager::PauseStream(SoundStreamRecord *s) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    if (s->whole)
        return PauseSound(s->whole.get());
    if (s->ring)
        return PauseBuffer(s->ring);
    return 0;
}

int32_t CSoundManager::ResumeStream(SoundStreamRecord *s) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    if (s->whole)
        return ResumeSound(s->whole.get());
    if (!s->ring)
        return 0;
    // A ring whose data ended as it was paused has no one left to refill it: played again, it
    // would repeat its last second for good.
    if (s->ring->notifyStop.load() || !s->ring->notifyRunning.load())
        return Fail(kSndErrResume, 0);
    return ResumeBuffer(s->ring);
}

int32_t CSoundManager::IsStreamPlaying(SoundStreamRecord *s) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    if (s->whole)
        return IsSoundPlaying(s->whole.get());
    if (s->ring)
        return IsBufferPlaying(s->ring);
    return 0;
}

int32_t CSoundManager::SetStreamVolume(SoundStreamRecord *s, int32_t volume) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    if (s->whole)
        return SetSoundVolume(s->whole.get(), volume);
    if (s->ring)
        return SetBufferVolume(s->ring, volume);
    return 0;
}

int32_t CSoundManager::ApplyStream3D(SoundStreamRecord *s, Sound3DParams *params) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    // Only a ring takes 3D parameters here; a stream played as a whole sound returns 0 with no
    // error set.
    if (!s->ring)
        return 0;
    return ApplyBuffer3D(s->ring, params);
}

int32_t CSoundManager::ReleaseStream(SoundStreamRecord *s) {
    ClearError();
    if (!Known(streams_, s))
        return Fail(kSndErrArgument, 1);
    // The result is not looked at, as the stream is released either way, and the error that
    // stopping or discarding may leave is cleared below.
    StopStream(s);
    DiscardStream(*s);
    ClearError();
    // Destroys the record, so the caller's pointer is dead from here on. The search cannot miss,
    // since Known has just found the record in the list.
    streams_.erase(std::find_if(streams_.begin(), streams_.end(), [&](const auto &p) { return p.get() == s; }));
    return 1;
}
