#pragma once
// The engine's sound library: one manager over the host's sound device, with a C-style
// convention. Every operation clears the last error (code and detail) on entry and answers 1 (or
// a pointer) on success, 0 (or null) on failure, leaving a negative code and a detail word behind;
// GetErrorText turns them into text. Records that cross the interface begin with their own size,
// checked before use: a null record or a wrong size is error -1360 with the argument's position
// as detail.
//
// Sounds are loaded once through caller callbacks; each play takes a buffer from a pool (a free
// buffer of the sound, a duplicate of a busy one, the oldest free buffer of another sound once
// 2 MB of buffers exist, or a new one) and is addressed afterwards by its instance number, the
// buffer's index in the manager's table. Main thread only.
#include "geometry/vec3.h"
#include "host/sound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBfArchive;
class CSoundManager;
struct SoundBufferRecord;
namespace host {
class Thread;
}

// Sizes in the records' first word.
constexpr uint32_t kSoundRecordSize = 96;
constexpr uint32_t kSoundBufferRecordSize = 120;
constexpr uint32_t kSoundStreamRecordSize = 84;
constexpr uint32_t kSound3DParamsSize = 68;
constexpr uint32_t kSoundDeviceRecordSize = 24;
constexpr uint32_t kSoundListenerRecordSize = 88;
constexpr uint32_t kSoundCapsSize = 96;

// The library version the engine was built against.
constexpr int32_t kSoundLibraryVersion = 108017;

// Error codes.
enum : int32_t {
    kSndErrAlreadyOpen = -1010,
    kSndErrNotOpenClose = -1020,
    kSndErrCreateObject = -1030,
    kSndErrCooperative = -1040,
    kSndErrPrimaryFormat = -1050,
    kSndErrNotOpen = -1060,
    kSndErrNoPrimary = -1070,
    kSndErrEnumerate = -1080,
    kSndErrPrimaryBuffer = -1090,
    kSndErrAlloc = -1120,
    kSndErrFatal = -1130,
    kSndErrLock = -1140,
    kSndErrUnlock = -1150,
    kSndErrStatus = -1160,
    kSndErrLost = -1170,
    kSndErrCreateBuffer = -1180,
    kSndErrPlay = -1190,
    kSndErrStop = -1210,
    kSndErrVolume = -1220,
    kSndErrPan = -1230,
    kSndErrFrequency = -1240,
    kSndErrPosition = -1250,
    kSndErrCaps = -1270,
    kSndErrSpeakers = -1280,
    kSndErr3DInterface = -1290,
    kSndErrNot3D = -1320,
    kSndErrNoDirectSound = -1350,
    kSndErrNotifyInterface = -1330,
    kSndErrNotifyPositions = -1340,
    kSndErrArgument = -1360,
    kSndErrUserInfo = -1370,
    kSndErrUserRead = -1380,
    kSndErrUserWrite = -1110,
    kSndErrNoOwnerSound = -1450,
    kSndErrNoListener = -1390,
    kSndErrVersion = -1410,
    kSndErrVersionUnreadable = -1420,
    kSndErrNotInstalled = -1430,
    kSndErrVersionDetail = -1440,
    kSndErrCriticalSection = -1460,
    kSndErrResume = -1470,
    kSndErrPause = -1480,
    kSndErrInstanceGone = -1510,
    kSndErrIOProc = -1520,
};

// Open flags of a device.
enum : uint32_t {
    kSndOpen3D = 0x1,
    kSndOpen2D = 0x2,
    kSndOpenKeepInstances = 0x10, // instances survive the end of their play
    kSndOpenSoftware3D = 0x20,    // 3D sound computed as pan and volume by the library
};

// Buffer types asked of the pool.
enum : uint32_t {
    kSndBuffer3D = 0x1,
    kSndBuffer2D = 0x2,
    kSndBufferNotify = 0x8,
    kSndBufferSoftware3D = 0x20,
};

// Buffer record flags.
enum : uint32_t {
    kSndBufLooping = 0x1,
    kSndBufWithParams = 0x2,
    kSndBufStreamLoop = 0x10,
    kSndBufPaused = 0x40,
    kSndBufHeld = 0x80,
    kSndBufHeld2 = 0x80000,
    kSndBufNotify = 0x100,
    kSndBufSoftware3D = 0x100000,
};

// Play flags.
enum : uint32_t {
    kSndPlayLoop = 0x1,
    kSndPlayWithParams = 0x2,
    kSndPlayFixedSegments = 0x20, // streams: the manager's fixed segment layout
};

// Flags of a notification entry: the position is a percentage of the owner sound's data size, or
// a byte offset (which wins).
enum : uint32_t {
    kSndNotifyPercent = 0x1,
    kSndNotifyOffset = 0x2,
};

// Called on the buffer's notification thread, under the manager's notification lock.
using SoundNotifyCallback = void (*)(CSoundManager *manager, SoundBufferRecord *buffer, int32_t position);

struct SoundNotifyEntry {
    uint32_t flags = 0;
    int32_t position = 0; // handed back to the callback unchanged
    SoundNotifyCallback callback = nullptr;
    void *user = nullptr;
};

// Coordinate system kinds.
enum : int32_t {
    kSndCoordNone = 1,
    kSndCoordFlipY = 2,
    kSndCoordCustom = 4,
};

// Capability flags of a device.
enum : uint32_t {
    kSndCapsPrimaryStereo = 0x2,
    kSndCapsPrimary16Bit = 0x8,
    kSndCapsCertified = 0x40,
};

struct SoundDeviceCaps {
    uint32_t size = kSoundCapsSize;
    uint32_t flags = 0;
    uint32_t hardware3DBuffers = 0;
    uint32_t hardwareMixingBuffers = 0;
    uint32_t hardwareStreamingBuffers = 0;
};

struct SoundDeviceRecord {
    uint32_t size = kSoundDeviceRecordSize;
    // Which host device this is (the library's stand-in for the device's identity).
    host::SoundDeviceInfo device;
    std::string description;
    std::string module;
    // Null until the device test filled it.
    std::unique_ptr<SoundDeviceCaps> caps;
    uint32_t speakerConfig = 0;
};

// Callbacks of a load: info gives the data size in bytes, rate, bits per sample and channels;
// read fills exactly count bytes; close ends the caller's reading. Non-zero is success.
using SoundInfoCallback = int32_t (*)(const char *name, uint32_t *dataSize, uint32_t *rate, uint32_t *bits,
                                      uint32_t *channels, void *user);
using SoundReadCallback = int32_t (*)(void *destination, uint32_t count, void *user);
using SoundCloseCallback = int32_t (*)(void *user);

struct SoundRecord {
    uint32_t size = 0; // kSoundRecordSize once loaded, 0 after FreeSound
    std::string name;
    std::vector<uint8_t> data; // the PCM data, resident
    uint32_t dataSize = 0;
    host::SoundFormat format;
    int32_t useCount = 0;
    std::vector<int32_t> bufferIndex; // buffer-table indexes, -1 = empty slot
    SoundInfoCallback info = nullptr;
    SoundReadCallback read = nullptr;
    SoundCloseCallback close = nullptr;
    void *user = nullptr;
    uint32_t loadFlags = 0;
};

struct Sound3DParams {
    uint32_t size = kSound3DParamsSize;
    host::Sound3DBufferParams params;
};

struct SoundBufferRecord {
    uint32_t size = kSoundBufferRecordSize;
    host::SoundBuffer *buffer = nullptr;
    uint32_t flags = 0;
    SoundRecord *owner = nullptr;
    bool has3DInterface = false;
    // The copy of the last 3D record applied to a buffer in software 3D.
    Sound3DParams software3D;
    uint32_t startTime = 0;
    uint32_t bytes = 0;

    // Position notifications, all guarded by the manager's notification lock: the sorted entries,
    // one auto-reset event each, the entry served next.
    std::vector<SoundNotifyEntry> notifyEntries;
    std::vector<std::shared_ptr<host::Event>> notifyEvents;
    int32_t notifyNext = 0;
    int32_t notifyCount = 0;
    // The thread that serves them; it says it has ended by clearing notifyRunning.
    std::unique_ptr<host::Thread> notifyThread;
    std::atomic<bool> notifyRunning{false};
    // Set to end the thread at its next turn (by an owner, the end of a stream or a failed refill).
    std::atomic<bool> notifyStop{false};
    // Whether the buffer's last play loops, as the notification thread reads it.
    std::atomic<bool> notifyLooping{false};

    SoundBufferRecord();
    ~SoundBufferRecord();
};

// A streamed source's callbacks besides info, read and close: seek (origin 1 = from the start, 2 =
// from the current position, 4 = from the end) answers the new position.
using SoundSeekCallback = int32_t (*)(int32_t position, int32_t origin, void *user);
enum : int32_t {
    kSndSeekStart = 1,
    kSndSeekCurrent = 2,
    kSndSeekEnd = 4,
};
using SoundStreamHook = void (*)(void *user);

// A stream: a source played through a ring of segments refilled as they are played, or as one
// whole sound when it is shorter than the ring.
struct SoundStreamRecord {
    uint32_t size = kSoundStreamRecordSize;
    SoundBufferRecord *ring = nullptr;
    int32_t dataStart = 0;
    int32_t dataSize = 0;
    int32_t consumed = 0;
    int32_t remainingWraps = 0;
    int32_t segmentCount = 0;
    int32_t segmentSize = 0;
    std::vector<uint8_t> segment;
    uint32_t flags = 0;
    std::unique_ptr<SoundRecord> whole;
    SoundInfoCallback info = nullptr;
    SoundReadCallback read = nullptr;
    SoundSeekCallback seek = nullptr;
    SoundCloseCallback close = nullptr;
    void *user = nullptr;
    SoundStreamHook endHook = nullptr;
    SoundStreamHook loopHook = nullptr;
    SoundStreamHook segmentHook = nullptr;
    int32_t ringDuration = 0; // milliseconds
    uint32_t lastCallback = 0;
    // Whether the source is still open (the close callback not yet called).
    bool sourceOpen = false;
    bool is3D = false;
};

// The stream flag a looping stream adds to its play flags.
constexpr uint32_t kSndStreamLooping = 0x8;

struct SoundReverb {
    uint32_t environment = 2;
    float volume = 0.417f;
    float decayTime = 0.4f;
    float damping = 0.666f;
};

struct SoundListenerRecord {
    uint32_t size = kSoundListenerRecordSize;
    host::SoundDevice *listener = nullptr; // null in 2D
    host::SoundListenerParams params;
    SoundReverb reverb;
};

// The text of an error: "SoundManager Error %4d\t" then the code's text.
std::string GetSoundErrorText(int32_t code, int32_t detail);
// Negates y: the engine's y axis points down, the device's up.
void FlipYAxis(Vec3 &v);

// The multimedia I/O procedure for files in the library-wide archive.
struct SoundIOInfo {
    int32_t handle = -1;
    int32_t position = 0;
};
enum : uint32_t {
    kSndIORead = 0,
    kSndIOWrite = 1,
    kSndIOSeek = 2,
    kSndIOOpen = 3,
    kSndIOClose = 4,
};
constexpr int32_t kSndIOOpenFailed = 259;
// Open: param1 is the file name ("name.ZBFM+ext"); read: param1 the destination, param2 the count;
// seek: param1 the offset, param2 the origin (0, 1, 2).
intptr_t ArchiveIOProc(SoundIOInfo *info, uint32_t message, intptr_t param1, intptr_t param2);
// The archive ArchiveIOProc reads; nothing in the engine sets one.
extern CBfArchive *SoundIOArchive;

class CSoundManager {
public:
    CSoundManager();
    ~CSoundManager();
    CSoundManager(const CSoundManager &) = delete;
    CSoundManager &operator=(const CSoundManager &) = delete;

    void Reset();
    int32_t Open(int32_t version, int32_t checkDirectSound);
    int32_t Close();
    int32_t GetDeviceCount() const { return int32_t(devices_.size()); }
    SoundDeviceRecord *GetDevice(int32_t index);
    int32_t OpenDevice(const void *window, SoundDeviceRecord *device, uint32_t openFlags);
    int32_t CloseDevice();
    // The last error of the calling thread: the notification threads keep their own.
    int32_t GetLastError() const { return Errors().code; }
    int32_t GetLastErrorDetail() const { return Errors().detail; }
    const char *GetErrorText();
    static int32_t PercentToAttenuation(int32_t low, int32_t high, int32_t value);
    int32_t SetCooperativeLevel(const void *window, int32_t level);
    int32_t SetPrimaryFormat(uint32_t rate, uint32_t bits, uint32_t channels);
    int32_t GetDeviceCaps(SoundDeviceRecord *device);
    int32_t GetSpeakerConfig(uint32_t *out);
    void DebugPrint(const char *format, ...) __attribute__((format(printf, 2, 3)));
    int32_t InstallArchiveIOProc();
    int32_t RemoveArchiveIOProc();

    // Sounds.
    int32_t LoadSoundUser(const char *name, SoundRecord *sound, SoundInfoCallback info, SoundReadCallback read,
                          SoundCloseCallback close, void *user, uint32_t loadFlags);
    int32_t FreeSound(SoundRecord *sound);
    int32_t PlaySound2D(SoundRecord *sound, uint32_t flags, int32_t *instance);
    int32_t PlaySound3D(SoundRecord *sound, Sound3DParams *params, uint32_t flags, int32_t *instance);
    void SetPlayParams(int32_t pan, int32_t volume, int32_t frequency, int32_t position);
    void ResetPlayParams();
    int32_t StopSound(SoundRecord *sound);
    int32_t PauseSound(SoundRecord *sound);
    int32_t ResumeSound(SoundRecord *sound);
    int32_t SetSoundVolume(SoundRecord *sound, int32_t volume);
    int32_t IsSoundPlaying(SoundRecord *sound);

    // Instances.
    int32_t IsInstancePlaying(int32_t instance);
    int32_t StopInstance(int32_t instance);
    int32_t PauseInstance(int32_t instance);
    int32_t ResumeInstance(int32_t instance);
    int32_t SetInstanceVolume(int32_t instance, int32_t volume);
    int32_t ApplyInstance3D(int32_t instance, Sound3DParams *params);
    // The sound whose buffer the instance's slot holds now; null for an empty slot or a number
    // outside the table.
    const SoundRecord *GetInstanceSound(int32_t instance) const;
    SoundBufferRecord *GetInstanceBuffer(int32_t instance);

    // Buffers.
    int32_t StopBuffer(SoundBufferRecord *buffer);
    int32_t PauseBuffer(SoundBufferRecord *buffer);
    int32_t ResumeBuffer(SoundBufferRecord *buffer);
    int32_t SetBufferVolume(SoundBufferRecord *buffer, int32_t volume);
    int32_t SetBufferPan(SoundBufferRecord *buffer, int32_t pan);
    int32_t SetBufferFrequency(SoundBufferRecord *buffer, int32_t frequency);
    int32_t SetBufferPosition(SoundBufferRecord *buffer, int32_t position);
    int32_t IsBufferPlaying(SoundBufferRecord *buffer);
    int32_t IsBufferFree(SoundBufferRecord *buffer);

    // The pool.
    SoundBufferRecord *AcquireBuffer(SoundRecord *sound, uint32_t type);
    SoundBufferRecord *FindOldestFreeBuffer();
    int32_t CreateStreamBuffer(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t type,
                               SoundBufferRecord **out);
    int32_t WriteBuffer(SoundBufferRecord *buffer, uint32_t offset, uint32_t count, const void *data);
    int32_t ReleaseBuffer(SoundBufferRecord *buffer);
    int32_t GetBufferIndex(const SoundBufferRecord *buffer) const;
    int32_t GetBufferCount() const { return int32_t(buffers_.size()); }
    int32_t GetBufferBytes() const { return bufferBytes_; }

    // 3D.
    int32_t SetCoordinateSystem(int32_t kind, void (*convert)(Vec3 &));
    int32_t SetDistanceFactor(float factor);
    int32_t SetRolloffFactor(float factor);
    int32_t SetListenerPosition(const Vec3 &position);
    int32_t SetListenerOrientation(const Vec3 &front, const Vec3 &top);
    int32_t Commit3D();
    int32_t Init3DParams(Sound3DParams *params);
    int32_t Set3DPosition(Sound3DParams *params, float x, float y, float z);
    int32_t Set3DConeAngles(Sound3DParams *params, uint32_t inside, uint32_t outside);
    int32_t Set3DConeOrientation(Sound3DParams *params, float x, float y, float z);
    int32_t Set3DConeOutsideVolume(Sound3DParams *params, int32_t percent);
    int32_t Set3DMinDistance(Sound3DParams *params, float distance);
    int32_t Set3DMaxDistance(Sound3DParams *params, float distance);
    int32_t ApplyBuffer3D(SoundBufferRecord *buffer, Sound3DParams *params);
    void ComputeSoftware3D(SoundBufferRecord *buffer);
    void ResetListener();
    const SoundListenerRecord &Listener() const { return listener_; }

    // Position notifications and streams. Main thread, except where a callback runs on a
    // buffer's notification thread.
    int32_t SetNotifications(SoundBufferRecord *buffer, int32_t count, const SoundNotifyEntry *entries);
    // Ends the buffer's notification thread, waiting for it while it still runs.
    int32_t StopNotifications(SoundBufferRecord *buffer);
    int32_t StreamSoundUser(const char *name, uint32_t flags, SoundStreamRecord **stream, SoundInfoCallback info,
                            SoundReadCallback read, SoundSeekCallback seek, SoundCloseCallback close, void *user);
    int32_t StreamSoundUser3D(const char *name, Sound3DParams *params, uint32_t flags, SoundStreamRecord **stream,
                              SoundInfoCallback info, SoundReadCallback read, SoundSeekCallback seek,
                              SoundCloseCallback close, void *user);
    int32_t StopStream(SoundStreamRecord *stream);
    int32_t PauseStream(SoundStreamRecord *stream);
    int32_t ResumeStream(SoundStreamRecord *stream);
    int32_t IsStreamPlaying(SoundStreamRecord *stream);
    int32_t SetStreamVolume(SoundStreamRecord *stream, int32_t volume);
    int32_t ApplyStream3D(SoundStreamRecord *stream, Sound3DParams *params);
    int32_t ReleaseStream(SoundStreamRecord *stream);
    void SetStreamSegments(int32_t count, int32_t size);
    int32_t GetStreamSegmentCount() const { return segmentCount_; }
    int32_t GetStreamSegmentSize() const { return segmentSize_; }
    // The streams opened and not yet released.
    size_t GetStreamCount() const { return streams_.size(); }

    int32_t IsDeviceOpen() const { return deviceOpen_; }
    uint32_t GetOpenFlags() const { return openFlags_; }
    uint32_t GetEaxState() const { return eaxState_; }
    int32_t GetSoftwareBuffers() const { return softwareBuffers_; }
    const std::string &GetVersionText() const { return versionText_; }
    const int32_t *GetVersionNumbers() const { return versionNumbers_ ? versionNumbers_->data() : nullptr; }
    const char *GetBanner() const { return banner_; }
    // The host device while one is open (tests and the tools mix its output).
    host::SoundDevice *GetHostDevice() { return device_.get(); }
    void SetStereoInvert(bool invert) { stereoInvert_ = invert ? 1 : 0; }
    int32_t GetStereoInvert() const { return stereoInvert_; }
    // The millisecond timer that dates plays (the engine clock unless a test gives its own).
    void SetTimer(uint32_t (*timer)()) { timer_ = timer; }

private:
    friend struct SoundManagerAccess;
    struct ErrorSlot {
        int32_t code = 0;
        int32_t detail = 0;
    };
    ErrorSlot &Errors() const;
    void ClearError() { Errors() = ErrorSlot{}; }
    int32_t Fail(int32_t code, int32_t detail) {
        Errors() = ErrorSlot{code, detail};
        return 0;
    }
    int32_t OpenStream(const char *name, Sound3DParams *params, uint32_t flags, SoundStreamRecord **out,
                       SoundInfoCallback info, SoundReadCallback read, SoundSeekCallback seek,
                       SoundCloseCallback close, void *user);
    // Frees what a stream holds (thread ended first, source closed); the record stays.
    void DiscardStream(SoundStreamRecord &stream);
    uint32_t NowMilliseconds() const;
    static void NotifyThread(CSoundManager *manager, SoundBufferRecord *buffer);
    static void StreamSegmentCallback(CSoundManager *manager, SoundBufferRecord *buffer, int32_t position);
    static void StreamEndCallback(CSoundManager *manager, SoundBufferRecord *buffer, int32_t position);
    // Under the notification lock: frees the entries and events and clears the device's positions.
    void ClearNotificationsLocked(SoundBufferRecord &buffer);
    bool ValidSound(const SoundRecord *sound) const { return sound && sound->size == kSoundRecordSize; }
    bool ValidBuffer(const SoundBufferRecord *b) const { return b && b->size == kSoundBufferRecordSize; }
    bool Valid3D(const Sound3DParams *p) const { return p && p->size == kSound3DParamsSize; }
    int32_t EnumerateDevices();
    int32_t ReadDirectSoundVersion();
    // Pool internals.
    bool Matches(const SoundBufferRecord &b, uint32_t type) const;
    int32_t FreeSlot();
    void RemoveFromOwner(SoundBufferRecord &b);
    void ReleaseInPlace(SoundBufferRecord &b);
    int32_t CreateBuffer(SoundRecord *sound, SoundBufferRecord &record, uint32_t type);
    int32_t DuplicateBuffer(SoundBufferRecord &original, SoundBufferRecord &copy);
    int32_t FillBuffer(SoundRecord *sound, SoundBufferRecord &record);
    int32_t PlayBuffer(SoundBufferRecord &b, uint32_t flags, uint32_t keep);
    int32_t StartSound(SoundRecord *sound, Sound3DParams *params, uint32_t flags, int32_t *instance);
    int32_t DoStop(SoundBufferRecord &b);
    int32_t DoPause(SoundBufferRecord &b);
    int32_t DoResume(SoundBufferRecord &b);
    int32_t DoVolume(SoundBufferRecord &b, int32_t volume);
    int32_t DoPan(SoundBufferRecord &b, int32_t pan);
    int32_t DoFrequency(SoundBufferRecord &b, int32_t frequency);
    int32_t DoPosition(SoundBufferRecord &b, int32_t position);
    bool Playing(const SoundBufferRecord &b) const;
    // The instance test; -1 for a number outside the table (error set), 0 for an empty slot or an
    // ended play (released, error -1510), 1 to go on.
    int32_t InstanceTest(int32_t instance, SoundBufferRecord **out);
    void ReleaseInstance(SoundBufferRecord &b);
    int32_t Apply3DTo(SoundBufferRecord &b, const Sound3DParams &params);
    void ProbeEax(SoundBufferRecord &b);
    Vec3 Convert(const Vec3 &v) const;
    int32_t ListenerReady();

    const char *banner_ = nullptr;
    std::string versionText_;
    std::unique_ptr<std::vector<int32_t>> versionNumbers_;
    std::unique_ptr<std::mutex> notificationLock_;
    const void *window_ = nullptr;
    int32_t deviceOpen_ = 0;
    int32_t debug_ = 0;
    // The main thread's last error; the others keep theirs per thread.
    mutable ErrorSlot errors_;
    std::thread::id ownerThread_;
    std::vector<std::unique_ptr<SoundStreamRecord>> streams_;
    int32_t bufferBytes_ = 0;
    int32_t coordinateKind_ = kSndCoordNone;
    void (*convert_)(Vec3 &) = nullptr;
    uint32_t eaxState_ = 7;
    uint32_t openFlags_ = kSndOpen2D;
    int32_t reverbChanged_ = 0;
    int32_t listenerChanged_ = 0;
    int32_t stereoInvert_ = 0;
    std::unique_ptr<host::SoundDevice> device_;
    bool primary_ = false;
    SoundListenerRecord listener_;
    std::vector<SoundDeviceRecord> devices_;
    std::vector<std::unique_ptr<SoundBufferRecord>> buffers_;
    int32_t lastInstance_ = -1;
    int32_t nextPan_ = 0;
    int32_t nextVolume_ = 100;
    int32_t nextFrequency_ = 0;
    int32_t nextPosition_ = 0;
    int32_t segmentSize_ = 8192;
    int32_t segmentCount_ = 32;
    int32_t reclaimThreshold_ = 0x200000;
    int32_t softwareBuffers_ = 0;
    uint32_t (*timer_)() = nullptr;
};
