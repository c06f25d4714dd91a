#pragma once
// Short sounds: a bank loads each .wav file once as a buffer and hands out voices, playable
// handles bound to a buffer, 2D or positioned in 3D. Nothing plays while no sound driver is open:
// the plays answer false. Main thread only.
#include "framework/datafile.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/scene_object.h"
#include "geometry/vec3.h"
#include "media/soundlib/sound_manager.h"

#include <cstdint>
#include <memory>

// What a voice carries for its owner; the voice deletes it.
class CSoundCue {
public:
    virtual ~CSoundCue() = default;
};

// One .wav file's sound. The flag byte is the loaded flag; the use count counts the voices bound
// to it.
class CSndBuffer : public CSceneObject {
public:
    CSndBuffer(const char *name, int32_t id);
    ~CSndBuffer() override;

    // Loads folder + name + ".wav" (PCM in a RIFF file). Unless quiet, a failure shows a warning.
    bool Load(const char *folder, bool quiet);
    // False when not loaded or when the play fails. Looping only when loop is exactly 1.
    bool Play(int32_t loop, int32_t *instance);
    bool Play3D(int32_t loop, Sound3DParams &record, int32_t *instance);

    bool IsLoaded() const { return flags != 0; }

    // The library's record of the sound (96 bytes in the library's terms).
    std::unique_ptr<SoundRecord> record;
    // Open only while a load reads the file.
    CDataFile file;

private:
    static int32_t ReadInfo(const char *path, uint32_t *dataSize, uint32_t *rate, uint32_t *bits,
                            uint32_t *channels, void *user);
    static int32_t ReadData(void *destination, uint32_t count, void *user);
    static int32_t CloseFile(void *user);
};

// A playable handle on a buffer. The instance is that of its last play (-1 before the first, and
// after a play that failed). A voice acts on its instance only while that slot still holds its own
// sound: once the library has given the slot to another sound, the voice's operations answer false.
class CSndVoice : public CNamedObject {
public:
    // Raises the buffer's use count.
    CSndVoice(CSndBuffer *buffer, const char *name, int32_t id);
    // Lowers the buffer's use count and deletes the cue.
    ~CSndVoice() override;

    // Plays with the voice's pan and volume, looping when loop is exactly 1.
    virtual bool Play(int32_t loop);
    // Applies the 3D parameters to the playing instance; a 2D voice has none.
    virtual bool Apply3D();

    // 0..100: kept for the next plays and applied to the playing instance.
    void SetVolume(int32_t newVolume);
    // False without instance.
    bool Stop();
    // Pausing keeps the play's place; resuming continues from there.
    bool Pause();
    bool Resume();
    bool IsPlaying();
    // The instance is still this voice's sound's play.
    bool OwnsInstance() const;

    CSndBuffer *buffer; // not owned
    int32_t instance = -1;
    int32_t volume = 100;
    int32_t pan = 0;
    std::unique_ptr<CSoundCue> cue;
};

class CSndVoice3D : public CSndVoice {
public:
    // With the driver open in 3D, a 3D record whose minimum distance is maxDistance / 32 (-1 stands
    // for the default maximum distance); minDistance is not used, and the maximum distance stays
    // the device's default. Without 3D there is no record and the voice plays in 2D.
    CSndVoice3D(CSndBuffer *buffer, const char *name, int32_t id, float minDistance, float maxDistance);

    bool Play(int32_t loop) override;
    bool Apply3D() override;

    // Each is false without record; with commit and an instance, the result of applying it.
    bool SetPosition(const Vec3 &position, bool commit);
    // Sets the minimum distance to maxDistance / 32 (minDistance is not used; the maximum distance
    // does not change).
    bool SetDistances(float minDistance, float maxDistance, bool commit);

    std::unique_ptr<Sound3DParams> record;
};

// A named list of voices that are stopped or deleted together; it owns them.
class CSndGroup : public CNamedObject {
public:
    CSndGroup(const char *name, int32_t id);

    CObjList voices;
};

// Invariant: every voice, in the voice list or in a group, is bound to a buffer of the buffer list.
class CSndBank {
public:
    // An empty or null fallback folder means none.
    CSndBank(const char *primaryFolder, const char *fallbackFolder);
    // Deletes the groups (with their voices), then the voices, then the buffers.
    ~CSndBank();
    CSndBank(const CSndBank &) = delete;
    CSndBank &operator=(const CSndBank &) = delete;

    // The bank's buffer of that name (ignoring case), else a new one loaded from the primary folder
    // (quietly) or from the fallback folder; null when it cannot be loaded.
    CSndBuffer *GetBuffer(const char *name, int32_t id, bool quiet);
    // A new voice appended to the voice list; null when the sound cannot be loaded.
    CSndVoice *CreateVoice(const char *name, int32_t id, bool quiet);
    CSndVoice3D *CreateVoice3D(const char *name, int32_t id, bool quiet);
    // Deletes the first voice of the voice list with that id (groups are not searched), and its
    // buffer when no voice uses it any more; false when there is no such voice.
    bool DeleteVoice(int32_t id);
    // Stops every voice of the voice list; the result of the last stop (false for an empty list).
    bool StopAllVoices();

    // Appends an empty group; always true (ids are the caller's to keep apart).
    bool AddGroup(const char *name, int32_t id);
    // The first group with that id, or null.
    CSndGroup *FindGroup(int32_t id) const;
    // A new voice appended to the group; null when there is no such group or the sound cannot be
    // loaded (quiet: without a warning).
    CSndVoice *CreateGroupVoice(int32_t groupId, const char *name, int32_t id, bool quiet);
    CSndVoice3D *CreateGroupVoice3D(int32_t groupId, const char *name, int32_t id, bool quiet);
    // Stops and deletes the group's voices, deletes the buffers no voice uses any more, then the
    // group; false when there is no such group.
    bool DeleteGroup(int32_t id);
    // Stops every voice of the group; false when there is no such group.
    bool StopGroup(int32_t id);

    CStr primaryFolder;
    CStr fallbackFolder;
    CObjList buffers;
    CObjList voices;
    CObjList groups;
};
