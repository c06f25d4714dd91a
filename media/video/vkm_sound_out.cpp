/*
 * Plays a movie's sound through a ring of segments in one device buffer. The output class owns the
 * buffer, the segment events and the staging bytes; the writer class decides which segment is
 * filled next and which has been heard. A device and a window must be set before Init, and Init
 * must come before the buffer is made, because the buffer takes its format from there. Sound goes
 * from the caller into staging and on to the device at the unlock; the news that it was played
 * comes back through the segment events, which Serve turns into cleared pending flags. The
 * writer's indices and flags are plain fields, so its calls must not overlap between threads.
 */
#include "media/video/vkm_sound_out.h"

#include "media/video/vkm_reader.h"

#include <algorithm>
#include <cstring>

namespace {
// The normal cooperative level.
constexpr int kNormalLevel = 1;
} // namespace

void CVkmSoundOut::Clear() {
    // Must come first: Release still needs the device and the window that are cleared below.
    Release();
    window_ = nullptr;
    device_ = nullptr;
    ownDevice_.reset();
    initialised_ = false;
    format_ = host::SoundFormat{};
}

int32_t CVkmSoundOut::SetDirectSound(host::SoundDevice *device) {
    if (device) {
        // A given device is only borrowed: Release frees the buffer on it but leaves the device
        // itself alone.
        device_ = device;
        return kVkmOk;
    }
    const std::vector<host::SoundDeviceInfo> devices = host::ListSoundDevices();
    if (devices.empty())
        return kVkmSoundFailed;
    ownDevice_ = host::OpenSoundDevice(devices.front());
    if (!ownDevice_)
        return kVkmSoundFailed;
    device_ = ownDevice_.get();
    return kVkmOk;
}

int32_t CVkmSoundOut::Init(const CVkmReader &reader) {
    if (!device_)
        return kVkmNoDirectSound;
    if (!window_)
        return kVkmNoWindow;
    format_.rate = uint32_t(reader.rate);
    format_.bits = 16;
    format_.channels = uint16_t(reader.channels);
    if (!device_->SetCooperativeLevel(window_, kNormalLevel))
        return kVkmSoundFailed;
    initialised_ = true;
    return kVkmOk;
}

int32_t CVkmSoundOut::CreateBuffer(int32_t n, uint32_t size) {
    // The product is taken in 64 bits and kept below 2 GiB, so the 32-bit sizes and offsets below
    // cannot wrap.
    if (!device_ || n <= 0 || size == 0 || uint64_t(n) * size > 0x7FFFFFFFull)
        return kVkmSoundFailed;
    if (buffer_) {
        device_->ReleaseBuffer(buffer_);
        buffer_ = nullptr;
    }
    buffer_ = device_->CreateBuffer(format_, uint32_t(n) * size, false);
    if (!buffer_)
        return kVkmSoundFailed;
    segments_.assign(size_t(n), Segment{});
    std::vector<host::SoundNotification> positions;
    for (int32_t i = 0; i < n; ++i) {
        Segment &s = segments_[size_t(i)];
        s.offset = uint32_t(i) * size;
        // With segments of 4096 bytes, segment 2 starts at 8192 and notifies at 12287.
        s.notifyAt = s.offset + size - 1;
        // Created set, so that a segment never written counts as free and the writer's first round
        // does not wait.
        s.event = std::make_shared<host::Event>(true, true);
        positions.push_back({s.notifyAt, s.event});
    }
    staging_.assign(size_t(n) * size, 0);
    if (!buffer_->SetNotifications(positions))
        return kVkmSoundFailed;
    return kVkmOk;
}

int32_t CVkmSoundOut::Play() {
    if (!buffer_)
        return kVkmNoSoundBuffer;
    buffer_->Play(true);
    return kVkmOk;
}

int32_t CVkmSoundOut::Stop() {
    if (!buffer_)
        return kVkmNoSoundBuffer;
    buffer_->Stop();
    return kVkmOk;
}

int32_t CVkmSoundOut::Lock(uint32_t offset, uint32_t length, VkmSoundLock &lock) {
    lock = VkmSoundLock{};
    // The sum is made in 64 bits so that a large offset cannot wrap past the check. A range
    // running over the buffer's end is refused, not split, which is why the second piece stays
    // empty.
    if (!buffer_ || uint64_t(offset) + length > staging_.size())
        return kVkmSoundFailed;
    lock.first = staging_.data() + offset;
    lock.firstLength = length;
    lock.offset = offset;
    return kVkmOk;
}

int32_t CVkmSoundOut::Unlock(VkmSoundLock &lock) {
    if (!buffer_ || !lock.first)
        return kVkmSoundFailed;
    const bool written = buffer_->Write(lock.offset, lock.first, lock.firstLength);
    // Emptied whether or not the write succeeded, so a second unlock of the same lock fails
    // instead of writing again.
    lock = VkmSoundLock{};
    return written ? kVkmOk : kVkmSoundFailed;
}

host::Event *CVkmSoundOut::SegmentEvent(int32_t i) const {
    return i >= 0 && size_t(i) < segments_.size() ? segments_[size_t(i)].event.get() : nullptr;
}

uint32_t CVkmSoundOut::SegmentOffset(int32_t i) const {
    return i >= 0 && size_t(i) < segments_.size() ? segments_[size_t(i)].offset : 0;
}

void CVkmSoundOut::ServeNotification() {
    if (buffer_)
        buffer_->NotificationServed();
}

int32_t CVkmSoundOut::Release() {
    if (buffer_ && device_) {
        buffer_->Stop();
        // The notifications share ownership of the events, so they are withdrawn before the buffer
        // goes back to the device.
        buffer_->SetNotifications({});
        device_->ReleaseBuffer(buffer_);
    }
    buffer_ = nullptr;
    segments_.clear();
    staging_.clear();
    staging_.shrink_to_fit();
    if (ownDevice_) {
        // If the device refuses the level it is kept and the failure returned; with the flag now
        // cleared, the next call skips this step and frees the device.
        if (initialised_ && !ownDevice_->SetCooperativeLevel(window_ ? window_ : host::HeadlessSoundWindow(),
                                                              kNormalLevel)) {
            initialised_ = false;
            return kVkmSoundFailed;
        }
        ownDevice_.reset();
        device_ = nullptr;
    }
    initialised_ = false;
    return kVkmOk;
}

// ---------------------------------------------------------------------------------------------

int32_t CVkmSoundWriter::CreateSegments(int32_t n, uint32_t size) {
    Destroy();
    if (!output_ || n <= 0)
        return kVkmSoundFailed;
    total_ = uint64_t(n) * size;
    // Without its buffer the writer would have no events to wait for: the failure is returned.
    if (int32_t code = output_->CreateBuffer(n, size))
        return code;
    segments_.assign(size_t(n), Segment{});
    for (int32_t i = 0; i < n; ++i) {
        Segment &s = segments_[size_t(i)];
        // Borrowed from the output: the pointer lasts only until the output makes another buffer
        // or is released.
        s.event = output_->SegmentEvent(i);
        s.offset = output_->SegmentOffset(i);
        s.size = size;
    }
    current_ = 0;
    playHead_ = 0;
    owed_.clear();
    return kVkmOk;
}

// Forgets the writer's bookkeeping only; the output keeps its buffer and events.
void CVkmSoundWriter::Destroy() {
    segments_.clear();
    owed_.clear();
    current_ = 0;
    playHead_ = 0;
}

// Works in two steps: segments whose event is set move from pending to owed, then owed ends are
// served from the oldest on. Of 4 segments, the end of segment 3 is served once segment 0 is
// pending again, or at once when draining.
void CVkmSoundWriter::Serve(bool draining) {
    const int32_t n = int32_t(segments_.size());
    if (n == 0)
        return;
    // The segments are played in order from the oldest one written.
    for (int32_t k = 0; k < n; ++k) {
        Segment &s = segments_[size_t(playHead_)];
        // Stops at the first segment not yet played, so the play head never skips one; the loop's
        // bound ends it after one full round.
        if (!s.pending || !s.event->IsSet())
            break;
        s.pending = false;
        owed_.push_back(playHead_);
        playHead_ = (playHead_ + 1) % n;
    }
    while (!owed_.empty()) {
        const int32_t next = (owed_.front() + 1) % n;
        if (!draining && !segments_[size_t(next)].pending)
            break;
        output_->ServeNotification();
        owed_.erase(owed_.begin());
    }
}

// Once this event is set the caller must call Serve, which moves the play head on; otherwise the
// same set event ends its next wait at once.
host::Event *CVkmSoundWriter::PlayedWatch() const {
    if (segments_.empty() || !segments_[size_t(playHead_)].pending)
        return nullptr;
    return segments_[size_t(playHead_)].event;
}

int32_t CVkmSoundWriter::WaitFree(host::Event *stop, host::Event *extra) {
    // Without segments there is nothing to wait for, and the stop code makes the caller leave its
    // loop.
    if (segments_.empty())
        return 1;
    for (;;) {
        Serve(false);
        Segment &s = segments_[size_t(current_)];
        host::Event *events[3] = {s.event, stop, extra};
        const int32_t which = host::WaitForAnyEvent(events, extra ? 3 : 2);
        if (which == 0) {
            // The set event alone does not free the segment: Serve must first clear its pending
            // flag, which it does in play order.
            Serve(false);
            if (!s.pending)
                return 0;
            continue;
        }
        // A failed wait, below 0, is reported as a stop.
        return which < 0 ? 1 : which;
    }
}

int32_t CVkmSoundWriter::WaitFreeFor(host::Event *stop, int32_t idleLimitMs) {
    if (segments_.empty())
        return 1;
    int32_t idle = 0;
    for (;;) {
        Serve(false);
        Segment &s = segments_[size_t(current_)];
        if (!s.pending && s.event->IsSet())
            return 0;
        host::Event *events[2] = {s.event, stop};
        const int32_t which = host::WaitForAnyEvent(events, 2, 2);
        if (which == 1)
            return 1;
        if (which == 0) {
            idle = 0;
            continue;
        }
        // Counts waits of 2 ms that ended without an event: with a limit of 5 the third one gives
        // up (2, 4, 6). A set event starts the count again.
        idle += 2;
        if (idle >= idleLimitMs) {
            // Stopped before the serving, which would otherwise let a waiting device play on into
            // old sound.
            output_->Stop();
            Serve(true);
            return 3;
        }
    }
}

uint32_t CVkmSoundWriter::SegmentSize() const {
    return segments_.empty() ? 0 : segments_[size_t(current_)].size;
}

uint8_t *CVkmSoundWriter::LockAt(uint32_t offset, uint32_t length) {
    if (segments_.empty())
        return nullptr;
    Segment &s = segments_[size_t(current_)];
    // While a lock is held, offset and length are ignored and the first pointer is returned again.
    // A segment filled in pieces therefore needs an Unlock after each piece.
    if (!s.locked) {
        if (output_->Lock(s.offset + offset, length, s.lock) != kVkmOk)
            return nullptr;
        s.locked = true;
    }
    return s.lock.first;
}

void CVkmSoundWriter::Unlock() {
    if (segments_.empty())
        return;
    Segment &s = segments_[size_t(current_)];
    if (s.locked) {
        output_->Unlock(s.lock);
        s.locked = false;
    }
}

void CVkmSoundWriter::FinishSegment() {
    if (segments_.empty())
        return;
    Unlock();
    Segment &s = segments_[size_t(current_)];
    s.pending = true;
    // Still set from the last round; left so, Serve would take the new sound as already played.
    s.event->Reset();
    current_ = (current_ + 1) % int32_t(segments_.size());
    // The end of the segment before may now be passed.
    Serve(false);
}

void CVkmSoundWriter::FinishTrack(uint32_t offset) {
    if (segments_.empty())
        return;
    if (offset > 0) {
        const uint32_t size = SegmentSize();
        // With 4096-byte segments and an offset of 1000, the last 3096 bytes become zero. An
        // offset of 0 means nothing was written, and the segment is not made pending.
        if (offset < size)
            if (uint8_t *p = LockAt(offset, size - offset))
                std::memset(p, 0, size - offset);
        FinishSegment();
    }
    for (Segment &s : segments_) {
        // Pending segments still hold sound to be heard. The others are silenced without becoming
        // pending, so WaitAllPlayed does not wait for them.
        if (s.pending)
            continue;
        VkmSoundLock lock;
        if (output_->Lock(s.offset, s.size, lock) == kVkmOk) {
            std::memset(lock.first, 0, s.size);
            output_->Unlock(lock);
        }
    }
}

int32_t CVkmSoundWriter::WaitAllPlayed(host::Event *stop, int32_t idleLimitMs) {
    int32_t idle = 0;
    for (;;) {
        Serve(false);
        host::Event *watch = PlayedWatch();
        if (!watch) {
            // Everything written has been heard: the buffer stops before the device goes on.
            output_->Stop();
            Serve(true);
            return 0;
        }
        host::Event *events[2] = {watch, stop};
        const int32_t which = host::WaitForAnyEvent(events, 2, 2);
        if (which == 1) {
            // Even on a stop the owed ends are served, so that the device is not left waiting at
            // them.
            Serve(true);
            return 1;
        }
        if (which == 0) {
            idle = 0;
            continue;
        }
        idle += 2;
        // A negative limit, the default, waits until the sound is played or the stop comes.
        if (idleLimitMs >= 0 && idle >= idleLimitMs) {
            // Nobody plays the buffer (a device that is never mixed): the end is not waited for
            // for ever.
            output_->Stop();
            Serve(true);
            return 0;
        }
    }
}
