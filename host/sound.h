#pragma once
// The sound device: secondary buffers of PCM data that play once or looping, with volume, pan,
// frequency and, for 3D buffers, a position and distances heard by one listener. Levels are in
// hundredths of a decibel (0 = full, -10000 = silent); pan -10000 is full left, 10000 full right.
// 3D coordinates are the device's own: left-handed, x to the right, y up, z ahead.
//
// Headless, the device is a null device that plays into memory: MixInto advances every playing
// buffer by a number of output frames and returns what was heard, so tests read the samples. A
// real backend pulls the same MixInto from its audio callback, which is why every operation takes
// the device's lock.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

constexpr int32_t kSoundSilence = -10000;
constexpr int32_t kSoundFull = 0;
constexpr int32_t kSoundPanLeft = -10000;
constexpr int32_t kSoundPanRight = 10000;
constexpr uint32_t kSoundMinFrequency = 100;
constexpr uint32_t kSoundMaxFrequency = 100000;

// PCM: 8-bit samples are unsigned, 16-bit signed little-endian; channels interleaved.
struct SoundFormat {
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t channels = 2;

    uint32_t BlockAlign() const { return uint32_t(channels) * (bits / 8u); }
    // What the device can play: 8 or 16 bits, one or two channels, a rate of at least 1 Hz.
    bool IsPlayable() const;
};

struct SoundVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// How a 3D buffer's position is read.
enum Sound3DMode : uint32_t {
    kSound3DNormal = 0,       // world position
    kSound3DHeadRelative = 1, // relative to the listener's position and orientation
    kSound3DDisabled = 2,     // no 3D processing: heard like a 2D buffer
};

// The 3D parameters of a buffer. Cone angles, cone orientation and the outside volume are kept
// for the caller; the null device's mixer does not shape sound by cones.
struct Sound3DBufferParams {
    SoundVector position;
    SoundVector velocity;
    uint32_t insideConeAngle = 360;
    uint32_t outsideConeAngle = 360;
    SoundVector coneOrientation{0.0f, 0.0f, 1.0f};
    int32_t coneOutsideVolume = 0;
    float minDistance = 1.0f;
    float maxDistance = 1e9f;
    uint32_t mode = kSound3DNormal;
};

struct SoundListenerParams {
    SoundVector position;
    SoundVector velocity;
    SoundVector front{0.0f, 0.0f, 1.0f};
    SoundVector top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;
};

// Capability bits of a device.
enum : uint32_t {
    kSoundCapsPrimaryStereo = 0x2,
    kSoundCapsPrimary16Bit = 0x8,
    kSoundCapsCertified = 0x40,
};

struct SoundDeviceInfo {
    std::string description;
    std::string module;
    // Buffers the device positions itself; 0 means the engine must compute 3D sound itself.
    uint32_t hardware3DBuffers = 0;
    // Buffers the device mixes itself, in all and of those that stream.
    uint32_t hardwareMixingBuffers = 0;
    uint32_t hardwareStreamingBuffers = 0;
    uint32_t caps = 0;
    uint32_t speakerConfig = 0;
    // False: making the device fails (a device listed by a system that cannot open it).
    bool creatable = true;
};

// The devices a machine offers: the null device twice, once positioning 3D buffers itself and once
// without hardware 3D ("software 3D"), after the speakers ("sdl") while a window runs, which play
// what the same mixer mixes.
std::vector<SoundDeviceInfo> ListSoundDevices();
// Tests list devices of their own; null gives the machine's back.
void SetSoundDevicesForTests(const std::vector<SoundDeviceInfo> *devices);
// Whether the device described can be made; the device is not kept.
bool CanCreateSoundDevice(const SoundDeviceInfo &info);

// The sound system's version text, "major.minor.build.revision" ("4.07.00.0700"); empty when none
// is installed. Tests give another text; null gives the machine's back.
std::string SoundSystemVersion();
void SetSoundSystemVersionForTests(const char *text);

// The window handle that stands for the program headless, where sound has no window to follow.
const void *HeadlessSoundWindow();

// A .wav file of 16-bit PCM written while it grows. What is appended waits in a block of bounded
// size and is written when the block fills or on Flush; after every write the header counts all the
// file holds, so a run that ends at any moment (killed, or a lost display that cannot close the
// device) leaves a valid file. A file that cannot be written is given up without a word: the run's
// sound is a by-product, never a reason to fail it. Not locked: its owner serialises the calls.
class WavFileWriter {
public:
    // What waits in memory at most before it is written.
    static constexpr size_t kBlockBytes = 64 * 1024;

    WavFileWriter() = default;
    ~WavFileWriter() { Close(); }
    WavFileWriter(const WavFileWriter &) = delete;
    WavFileWriter &operator=(const WavFileWriter &) = delete;

    // Closes any file being written and records into `path` (nothing when it is empty). The file is
    // made, or emptied, by the first write or by Close, so that a recording dropped before either
    // (Cancel) leaves whatever is at that place alone.
    void Start(const std::string &path, const SoundFormat &format);
    // The format the header states; taken only while nothing has been written.
    void SetFormat(const SoundFormat &format);
    bool IsRecording() const { return !path_.empty(); }
    // Interleaved samples of the format. What would take the data past the 4 GiB a .wav header can
    // count is dropped.
    void Append(const int16_t *samples, size_t count);
    // Writes what waits, then the header's sizes.
    void Flush();
    // The file then holds everything appended (a file with no samples when none were).
    void Close();
    // Stops recording; a file not yet made is never made.
    void Cancel();

private:
    bool OpenFile();
    bool WriteAll(const void *bytes, size_t size);
    void WriteSizes();
    void GiveUp();

    std::string path_;
    SoundFormat format_;
    int fd_ = -1;
    uint64_t fileBytes_ = 0; // written, the header's included
    uint64_t accepted_ = 0;  // appended bytes, written or waiting
    std::vector<uint8_t> pending_;
};

class SoundDevice;
class Event;

// A position notification: the event is signalled when the play cursor passes the byte at offset
// (the frame holding it has been played).
struct SoundNotification {
    uint32_t offset = 0;
    std::shared_ptr<Event> event;
};

// One secondary buffer. Made, duplicated and released by its device, which outlives it.
class SoundBuffer {
public:
    SoundBuffer(const SoundBuffer &) = delete;
    SoundBuffer &operator=(const SoundBuffer &) = delete;

    const SoundFormat &Format() const { return format_; }
    uint32_t Size() const { return uint32_t(data_->size()); }
    bool Is3D() const { return is3D_; }

    // Copies into the buffer's data (shared with its duplicates); false when the range does not
    // lie inside the buffer.
    bool Write(uint32_t offset, const void *data, uint32_t count);

    // Starts from the current position. Played again from where it stopped, it takes over from
    // its own fade when none of it was heard yet, and otherwise rises beneath it from silence as
    // the fade falls; from anywhere else, the fade of what it stopped goes on under the new start.
    // On a device that follows the engine's clock it is heard from the clock's time, whichever
    // thread starts it (only the clock's thread mixes, so another's start waits for the mix to
    // reach that time); one started while a notification is served starts where the mix stands.
    void Play(bool loop);
    // Stops where it is; a later Play continues from there. The buffer reports stopped at once;
    // the last frame it was heard in fades out in the mix over a few milliseconds, so that a sound
    // cut mid-wave ends without a click.
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;

    // Each refuses (false) a value outside its range and keeps the previous one.
    bool SetVolume(int32_t level);     // kSoundSilence..kSoundFull
    bool SetPan(int32_t pan);          // kSoundPanLeft..kSoundPanRight
    bool SetFrequency(uint32_t hertz); // 0 = the format's rate, else kSoundMinFrequency..kSoundMaxFrequency
    bool SetPosition(uint32_t byte);   // below Size()
    int32_t Volume() const;
    int32_t Pan() const;
    uint32_t Frequency() const;
    uint32_t Position() const; // the play cursor in bytes

    // False for a 2D buffer. Takes effect at once.
    bool Set3D(const Sound3DBufferParams &params);
    Sound3DBufferParams Get3D() const;

    // Replaces the buffer's position notifications (an empty list clears them, and forgets any not
    // yet served). False when an offset lies outside the buffer.
    bool SetNotifications(const std::vector<SoundNotification> &positions);
    // The thread that serves the notifications says it has served one. Headless, the device mixes
    // up to each notification and then waits (a bounded time) for this, so that what it plays
    // never depends on how threads are scheduled; a buffer whose service is late plays nothing
    // and stays where it is until it is served.
    void NotificationServed();

private:
    friend class SoundDevice;
    SoundBuffer(SoundDevice &device, const SoundFormat &format, std::shared_ptr<std::vector<uint8_t>> data,
                bool is3D);

    SoundDevice &device_;
    SoundFormat format_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    bool is3D_;
    bool playing_ = false;
    bool looping_ = false;
    int32_t volume_ = kSoundFull;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;
    // In frames, 16 fractional bits.
    uint64_t cursor_ = 0;
    // What the buffer added to the last output frame it was heard in: where its fade starts when it
    // stops. Its data ahead of the cursor is no guide (a streamed buffer holds stale sound there).
    float lastLeft_ = 0.0f;
    float lastRight_ = 0.0f;
    // Output frames of the rise from silence still to come, out of its length.
    uint32_t riseRemaining_ = 0;
    uint32_t riseLength_ = 0;
    // Output frames still to pass before a buffer started ahead of the mix is heard (see Play).
    uint64_t holdFrames_ = 0;
    Sound3DBufferParams params3D_;
    std::vector<SoundNotification> notifications_;
    // Notifications signalled and not yet served.
    uint32_t unserved_ = 0;
};

class SoundDevice {
public:
    explicit SoundDevice(const SoundDeviceInfo &info);
    ~SoundDevice();
    SoundDevice(const SoundDevice &) = delete;
    SoundDevice &operator=(const SoundDevice &) = delete;

    const SoundDeviceInfo &Info() const { return info_; }

    // Who the device plays for and how exclusively (1..4). False for no window or another level.
    bool SetCooperativeLevel(const void *window, int level);
    int CooperativeLevel() const;

    // From now on the device plays on the engine's clock: before any query or change it mixes up
    // to the clock's time, so what a run hears follows its clock (reproducible on a virtual one).
    // With a path, everything it mixes from now on is written there as a .wav file (the primary
    // format) as it goes, a block at a time, and completed when the device closes.
    void FollowEngineClock(const std::string &recordPath);
    // Keeps what the device mixes for its output from now on (what the speakers pull) in `path` as
    // a .wav file (the primary format), each pull written as it is mixed, so the file holds what
    // was played even when the device is never closed. An empty path stops recording; a file not
    // yet made is then never made. A device that follows the engine's clock records through
    // FollowEngineClock instead.
    void RecordOutput(const std::string &path);

    // The output format MixInto produces (22050 Hz, 16 bits, stereo at first). False for a format
    // the device cannot play.
    bool SetPrimaryFormat(const SoundFormat &format);
    SoundFormat PrimaryFormat() const;

    // A silent buffer of that many bytes; null for a format the device cannot play or a size of 0.
    SoundBuffer *CreateBuffer(const SoundFormat &format, uint32_t bytes, bool with3D);
    // A new buffer over the same data, stopped at position 0 with default settings.
    SoundBuffer *DuplicateBuffer(SoundBuffer *original);
    // Stops and deletes the buffer (a playing one fades out in the mix as a stopped one does); a
    // buffer of another device is left alone.
    void ReleaseBuffer(SoundBuffer *buffer);
    size_t BufferCount() const;

    // Listener settings are deferred: the mixer hears them from the next commit on.
    void SetListener(const SoundListenerParams &params);
    SoundListenerParams PendingListener() const;
    SoundListenerParams Listener() const;
    void CommitDeferredSettings();
    uint32_t CommitCount() const;

    // Swaps the left and right channels of a stereo output (the player's speakers are the wrong way
    // round).
    void SetSwapChannels(bool swap);
    bool SwapChannels() const;

    // Fills frames × channels samples (interleaved, the primary format's rate and channels) with
    // what the playing buffers sound like next, and advances them; a buffer that reaches its end
    // without looping stops and returns to position 0.
    void MixInto(int16_t *samples, size_t frames);

    // How long the mix waits for a notification to be served, in milliseconds (the real output
    // never waits).
    void SetNotificationWait(int32_t milliseconds);

private:
    friend class SoundBuffer;
    struct Gains {
        float left = 0.0f;
        float right = 0.0f;
    };
    // What a buffer was playing when it stopped: its last output frame, held and ramped down to
    // nothing. It keeps the position the buffer stopped at, so that a buffer played again from there
    // before any of the fade was mixed takes over from it.
    struct Tail {
        const SoundBuffer *owner = nullptr; // null once the buffer is released
        uint64_t stoppedAt = 0;
        float left = 0.0f;
        float right = 0.0f;
        uint32_t remaining = 0;
        uint32_t length = 0;
    };
    Gains GainsOf(const SoundBuffer &buffer) const;
    // The buffer's source frames per output frame, 16 fractional bits.
    uint64_t StepOf(const SoundBuffer &buffer) const;
    void MixBuffer(SoundBuffer &buffer, int32_t *accumulator, size_t frames, uint32_t outChannels);
    // Mixes the buffer's next frames; returns the last source frame heard, or UINT64_MAX for none.
    uint64_t MixFrames(SoundBuffer &buffer, const Gains &gains, int32_t *accumulator, size_t frames,
                       uint32_t outChannels);
    void KeepLastFrame(SoundBuffer &buffer, uint64_t frame, const Gains &gains);
    // A playing buffer stops: its sound goes on as a fading tail.
    void StartTailLocked(const SoundBuffer &buffer, const SoundBuffer *owner);
    void MixTail(Tail &tail, int32_t *accumulator, size_t frames, uint32_t outChannels);
    void MixLocked(int16_t *samples, size_t frames);
    // The output frames until the buffer's cursor passes its next notification; 0 when none comes.
    size_t FramesToNotification(const SoundBuffer &buffer, uint32_t &target) const;
    // Waits with the lock released until every buffer's notifications are served or the bound
    // passes; those still unserved join the late ones.
    void WaitForServiceLocked(std::vector<const SoundBuffer *> &late);
    // Mixes up to the engine clock when the device follows it; the lock is held.
    void CatchUpLocked();
    // The output frame the engine's clock stands at.
    uint64_t ClockFrameLocked() const;
    // How far a buffer played now waits before it is heard: the frames the mix stands behind the
    // clock when a thread that cannot catch up starts it outside a mix, else nothing.
    uint64_t StartDelayLocked() const;

    mutable std::mutex mutex_;
    SoundDeviceInfo info_;
    SoundFormat primary_;
    std::vector<std::unique_ptr<SoundBuffer>> buffers_;
    std::vector<Tail> tails_;
    SoundListenerParams pendingListener_;
    SoundListenerParams listener_;
    uint32_t commits_ = 0;
    bool swapChannels_ = false;
    std::vector<int32_t> accumulator_;
    const void *window_ = nullptr;
    int cooperativeLevel_ = 0;
    bool followsClock_ = false;
    double clockOrigin_ = 0.0;
    uint64_t framesMixed_ = 0;
    WavFileWriter recording_;
    std::vector<int16_t> scratch_;
    // While a mix runs (it may wait with the lock released), nothing else mixes.
    bool mixing_ = false;
    bool waitsForService_ = true;
    int32_t serviceWaitMs_ = 2000;
    std::condition_variable_any served_;
    // Only the thread that follows the clock catches up with it: a notification thread's writes
    // must not start a mix that would wait for that same thread.
    std::thread::id clockThread_;
};

// Opens the device described: a device with that description and those caps that mixes into
// memory, and for the speakers also plays its mix. Null when the speakers cannot be opened or the
// device cannot be made.
std::unique_ptr<SoundDevice> OpenSoundDevice(const SoundDeviceInfo &info);

} // namespace host
