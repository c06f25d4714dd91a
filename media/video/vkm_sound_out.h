#pragma once
// A movie's sound output: one looping buffer of the sound device divided into segments, each with
// a manual-reset event that the device sets when its play cursor passes the segment's last byte.
// The writer fills segments in order, each only after it has been played. The device is given by
// the host program or opened here for the default device.
//
// On this platform a segment is written through a copy: a lock hands out the segment's bytes held
// aside, and the unlock writes them into the buffer. Headless, the device waits at each
// notification until the writer has served it (host/sound.h): the writer serves the end of a
// segment once the segment after it holds sound, or at the drain, so that what a run hears does
// not depend on how its threads are scheduled.
#include "host/sound.h"
#include "host/threads.h"
#include "media/video/vkm_format.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVkmReader;

// What a lock gives: the first (and on this platform only) piece of the locked range.
struct VkmSoundLock {
    uint8_t *first = nullptr;
    uint32_t firstLength = 0;
    uint8_t *second = nullptr;
    uint32_t secondLength = 0;
    uint32_t offset = 0;
};

class CVkmSoundOut {
public:
    CVkmSoundOut() = default;
    ~CVkmSoundOut() { Release(); }
    CVkmSoundOut(const CVkmSoundOut &) = delete;
    CVkmSoundOut &operator=(const CVkmSoundOut &) = delete;

    void Clear();
    // Adopts the device, or opens the default one (-25 when none opens).
    int32_t SetDirectSound(host::SoundDevice *device);
    void SetWindow(const void *window) { window_ = window; }
    // -38 without a device, -24 without a window, -25 when the device refuses the level.
    int32_t Init(const CVkmReader &reader);
    // n segments of `size` bytes, each with its event (created set) and a notification at its
    // last byte. -25 on failure.
    int32_t CreateBuffer(int32_t n, uint32_t size);
    int32_t Play();
    int32_t Stop();
    int32_t Lock(uint32_t offset, uint32_t length, VkmSoundLock &lock);
    int32_t Unlock(VkmSoundLock &lock);
    host::Event *SegmentEvent(int32_t i) const;
    uint32_t SegmentOffset(int32_t i) const;
    int32_t SegmentCount() const { return int32_t(segments_.size()); }
    // The device has played past a notification and waits until it is served (headless).
    void ServeNotification();
    int32_t Release();

    host::SoundDevice *Device() const { return device_; }
    host::SoundBuffer *Buffer() const { return buffer_; }
    const host::SoundFormat &Format() const { return format_; }

private:
    struct Segment {
        uint32_t offset = 0;
        uint32_t notifyAt = 0;
        std::shared_ptr<host::Event> event;
    };
    const void *window_ = nullptr;
    host::SoundDevice *device_ = nullptr;
    std::unique_ptr<host::SoundDevice> ownDevice_;
    bool initialised_ = false;
    host::SoundFormat format_;
    host::SoundBuffer *buffer_ = nullptr;
    std::vector<Segment> segments_;
    std::vector<uint8_t> staging_;
};

class CVkmSoundWriter {
public:
    void SetOutput(CVkmSoundOut *output) { output_ = output; }
    // n segments of `size` bytes; the output's buffer is made with them.
    int32_t CreateSegments(int32_t n, uint32_t size);
    void Destroy();
    // 0 when the current segment has been played and may be written, 1 when `stop` came. `extra`
    // is waited for too (2).
    int32_t WaitFree(host::Event *stop, host::Event *extra = nullptr);
    // WaitFree for a track whose end is known: 3 (the buffer stopped) after idleLimitMs without
    // a segment played.
    int32_t WaitFreeFor(host::Event *stop, int32_t idleLimitMs);
    uint32_t SegmentSize() const;
    // Locks length bytes at offset within the current segment (once); the lock's first pointer.
    uint8_t *LockAt(uint32_t offset, uint32_t length);
    void Unlock();
    // Unlocks, marks the segment pending (its event cleared), moves to the next.
    void FinishSegment();
    // The drain: zero from `offset` to the current segment's end and finish it when anything was
    // written in it, then silence in every segment already played, so that a cursor that runs on
    // past the end before the buffer stops hears nothing.
    void FinishTrack(uint32_t offset);
    // Waits until every segment has been played, serving the device as it goes; 1 when `stop`
    // came first, else 0. Stops the buffer before serving the last notification. With a limit,
    // gives up (stopping the buffer) after that many milliseconds without a segment played.
    int32_t WaitAllPlayed(host::Event *stop, int32_t idleLimitMs = -1);
    // Serves what the device waits for: the end of each played segment whose successor holds
    // sound (or all of them when draining).
    void Serve(bool draining);
    // The event of the oldest segment written and not yet played (null when none): a thread that
    // waits for something else waits for it too, to serve the device in time.
    host::Event *PlayedWatch() const;
    int32_t SegmentCount() const { return int32_t(segments_.size()); }
    int32_t Current() const { return current_; }
    uint64_t TotalBytes() const { return total_; }

private:
    struct Segment {
        VkmSoundLock lock;
        host::Event *event = nullptr;
        bool pending = false;
        uint32_t size = 0;
        uint32_t offset = 0;
        bool locked = false;
    };
    CVkmSoundOut *output_ = nullptr;
    std::vector<Segment> segments_;
    int32_t current_ = 0;
    uint64_t total_ = 0;
    // The oldest segment written and not yet seen played, and the played ends not yet served.
    int32_t playHead_ = 0;
    std::vector<int32_t> owed_;
};
