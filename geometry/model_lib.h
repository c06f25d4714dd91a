#pragma once
// The model library of one model type (a kind of character or object, or an effect model): the
// folder of its files, the animations loaded for it and shared by name between all instances of
// the type, and its automaton. Also the model opener, which finds a .db file among the data roots
// and reads it. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/anim_track.h"
#include "geometry/model_db.h"
#include "geometry/scene_object.h"

#include <cstdint>
#include <vector>

class CAutomaton;

// An animation loaded from a .db file: one track per animated node, and the tracks listed in the
// order of a model's bone frames (or mesh frames).
class CAnimation : public CSceneObject {
public:
    CAnimation(const char *name, int32_t id, uint8_t withSkeleton, const char *fileName);
    CAnimation &operator=(const CAnimation &) = delete;
    ~CAnimation() override = default;

    // Entry i belongs to the i-th bone frame (with a skeleton) or mesh frame (without) of a model
    // whose file has the same hierarchy; null where that node has no track.
    std::vector<CAnimTrack *> boneTracks;
    // By node name, owned.
    DbMap<CAnimTrack> tracks;
    uint8_t withSkeleton = 0;
    // The file name exactly as the caller gave it.
    CStr fileName;
};

class CModelLib : public CSceneObject {
public:
    // The folder ends with a path separator; file names are appended to it.
    CModelLib(const char *name, int32_t id, const char *folder, int32_t skeletonFlag);
    CModelLib(const CModelLib &) = delete;
    CModelLib &operator=(const CModelLib &) = delete;
    // Deletes the automaton first (it gives back its states' holds on the animations), then the
    // animations.
    ~CModelLib() override;

    // The animation of that name (letter case ignored) when it was loaded from the same file name
    // (letter case kept); otherwise loads the file (".db" appended when the name has no dot) and
    // keeps the new animation. Null when no data root holds the file or the file gives no track
    // for the walk. On success the use count has been raised and outLength holds the length of
    // the track with the smallest node name. A file the reader refuses throws.
    CAnimation *LoadAnimation(const char *name, const char *fileName, int32_t id, uint32_t &outLength,
                              bool withSkeleton);
    // Replaces the automaton with one read from folder + name + ".aut"; false (and no automaton)
    // when it cannot be loaded. The event registry is not owned.
    bool LoadAutomaton(const char *name, const char *folder, CObjList *eventRegistry, bool withSkeleton);

    CStr folder;
    CObjList animations; // of CAnimation, owned, in load order
    CAutomaton *automaton = nullptr;
    // Kept for the library's creators; the low byte carries the flag.
    int32_t skeletonFlag = 0;
};

// Reads the .db file at path (relative to the data roots) from the first root that holds it, in
// its archive in big-file mode, else from its folder. False when no root holds it. Throws
// "%s:\nfile not found..." when a root holds it but it cannot be opened, and lets the reader's
// errors pass.
bool OpenModelDatabase(const char *path, CModelDbContent &content);
