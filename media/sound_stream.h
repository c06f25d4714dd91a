#pragma once
// The two stream channels and their tracks: a .vdq file decoded on the fly for the sound library's
// segment streaming, with volume fades driven by the per-frame update, pause, stop and a return
// to ready when its data ends. Channel 0 carries dialog voices, channel 1 script streams; the
// music task takes a free one. Main thread, except the source callbacks, which run on the
// library's notification thread while the track's stream is open.
#include "framework/datafile.h"
#include "framework/str.h"
#include "geometry/vec3.h"
#include "media/codec/vdq_adpcm.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct SoundStreamRecord;
struct Sound3DParams;

// Track states.
enum : int32_t {
    kStreamCreated = 0,
    kStreamReady = 1,
    kStreamPlaying = 2,
    kStreamPaused = 3,
};
// Pending actions, carried out when the fade ends.
enum : int32_t {
    kStreamPendingNone = 0,
    kStreamPendingPause = 1,
    kStreamPendingStop = 2,
    kStreamPendingFade = 4,
};
// Track flags: bit 0 = positioned track.
constexpr uint32_t kStreamPositioned = 0x1;
// Volume units a fade moves by in a second.
constexpr float kStreamFadePerSecond = 50.0f;

class CSndStream {
public:
    CSndStream(const char *path, int32_t playCount, uint32_t volume, uint32_t flags);
    virtual ~CSndStream();
    CSndStream(const CSndStream &) = delete;
    CSndStream &operator=(const CSndStream &) = delete;

    // The track becomes ready; true.
    virtual bool Open();
    virtual bool Update(double elapsedSeconds);
    // False when already playing or when the stream cannot open (the track then stays as it was).
    virtual bool Play(bool fadeIn);
    virtual bool SetPosition(const Vec3 &position, bool commit) { return false; }
    virtual bool SetDistances(float minDistance, float maxDistance, bool commit) { return false; }
    virtual bool Apply3D() { return false; }

    // Without fade, false for a playing track whose sound has run out: it is ready again.
    bool Pause(bool fade);
    // False for a track that is not playing (a paused track is not stopped by it).
    bool Stop(bool fade);
    bool SetVolume(uint32_t volume, bool fade);

    int32_t State() const { return state; }
    int32_t PlayCount() const { return playCount.load(); }
    float CurrentVolume() const { return current; }
    SoundStreamRecord *LibraryStream() const { return stream; }

    uint32_t volume;
    // 1 plays once, anything else loops; counted down (when not 0) each time the data has been
    // decoded to its end, on the notification thread.
    std::atomic<int32_t> playCount;
    uint32_t flags;
    CStr path;
    float fadeStart = 0.0f;
    float fadeTarget = 0.0f;
    float current = 0.0f;
    int32_t state = kStreamCreated;
    int32_t pending = kStreamPendingNone;
    SoundStreamRecord *stream = nullptr;

protected:
    // Opens the library's stream with the play flags; the positioned track adds its 3D record.
    virtual bool OpenLibraryStream(uint32_t playFlags);
    // Stops and releases the library stream now; the track is ready.
    void StopNow();

    // The source, read on the notification thread while the stream is open.
    static int32_t ReadSourceInfo(const char *name, uint32_t *dataSize, uint32_t *rate, uint32_t *bits,
                                  uint32_t *channels, void *user);
    static int32_t ReadSourceData(void *destination, uint32_t count, void *user);
    static int32_t SeekSource(int32_t position, int32_t origin, void *user);
    static int32_t CloseSource(void *user);

    CDataFile file;
    int32_t channels = 1;
    int32_t frameBytes = 2;
    std::vector<uint8_t> readBuffer;
    bool decoderNeedsOpen = true;
    uint8_t header[kVdqHeaderSize] = {};
    AdpcmStreamData decoder;
};

class CSndStream3D : public CSndStream {
public:
    // A min or max of -1 takes the default distance. Without a 3D driver the track has no 3D
    // record and plays as a plain track.
    CSndStream3D(const char *path, int32_t playCount, uint32_t volume, uint32_t flags, const Vec3 &position,
                 float minDistance, float maxDistance);
    ~CSndStream3D() override;

    bool Update(double elapsedSeconds) override;
    bool SetPosition(const Vec3 &position, bool commit) override;
    bool SetDistances(float minDistance, float maxDistance, bool commit) override;
    bool Apply3D() override;

    const Sound3DParams *Record() const { return record.get(); }

protected:
    bool OpenLibraryStream(uint32_t playFlags) override;

    std::unique_ptr<Sound3DParams> record;
};

// The stream channels: null when empty.
extern CSndStream *SoundStreams[2];

// False while streaming is off (or for a channel other than 0 and 1). Otherwise the channel gets a
// new ready track (positioned when flags bit 0 is set); a track left in it is deleted first.
bool OpenSoundStream(int32_t channel, const char *path, int32_t playCount, uint32_t volume, uint32_t flags,
                     const Vec3 &position);
