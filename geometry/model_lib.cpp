/*
 * Loads a library's animations and its automaton, and finds model databases in the data roots.
 * LoadAnimation first looks for an animation already in the list; otherwise OpenModelDatabase
 * fills a temporary content, its tracks are converted, and CTrackWalk lists them in node order.
 * The list points into the animation's own track map, so the map has to be filled before the walk.
 * New objects are held by a unique_ptr until they are complete, so a throw on the way leaves
 * nothing half loaded behind.
 */
#include "geometry/model_lib.h"

#include "entities/automaton.h"
#include "framework/bigfile.h"
#include "framework/data_roots.h"
#include "framework/errors.h"
#include "geometry/model_db_reader.h"
#include "geometry/node_walk.h"
#include "host/files.h"

#include <cstring>
#include <memory>
#include <string>

CAnimation::CAnimation(const char *name, int32_t id, uint8_t withSkeleton_, const char *fileName_)
    : CSceneObject(name, id, 0), withSkeleton(withSkeleton_), fileName(fileName_) {}

CModelLib::CModelLib(const char *name, int32_t id, const char *folder_, int32_t skeletonFlag_)
    : CSceneObject(name, id, 0), folder(folder_), skeletonFlag(skeletonFlag_) {}

CModelLib::~CModelLib() {
    delete automaton;
    automaton = nullptr;
    animations.Clear();
}

namespace {

// Gives null for a node without a track. The walk stores that null too, so boneTracks keeps one
// entry for each listed node.
CAnimTrack *TrackOf(CAnimation &animation, const std::string &nodeName) {
    auto found = animation.tracks.find(nodeName);
    return found == animation.tracks.end() ? nullptr : &found->second;
}

// Lists the tracks of the nodes whose skeleton test equals the walk's kind; every node's children
// are walked whether or not it was listed.
class CTrackWalk {
    auto Lister(bool bones) {
        return [this, bones](const DbNode &node, bool) {
            if (IsSkeletonNode(node) == bones)
                animation_.boneTracks.push_back(TrackOf(animation_, node.name));
        };
    }

public:
    CTrackWalk(const CModelDbContent &content, CAnimation &animation)
        : walk_(content), animation_(animation) {}

    void AppendMeshTracks(const std::string &parentName) { walk_.Children(parentName, Lister(false)); }

    // A root of the skeleton walk: listed when it is a bone, its children walked either way.
    void AppendSkeletonRoot(const DbNode &node) { walk_.Root(node, Lister(true)); }

private:
    CDbNodeWalk walk_;
    CAnimation &animation_;
};

} // namespace

// Returns null, with outLength untouched, when the file is in no data root or yields no listed
// nodes or no tracks; a damaged file throws. Each successful call adds one to useCount, whether
// the animation was loaded or found.
CAnimation *CModelLib::LoadAnimation(const char *name, const char *fileName, int32_t id, uint32_t &outLength,
                                     bool withSkeleton) {
    const char *file = fileName ? fileName : "";
    CAnimation *animation = static_cast<CAnimation *>(animations.FindByName(name, nullptr, true, true));
    // The name alone is not enough: the same name with another file is loaded anew.
    if (!animation || std::strcmp(animation->fileName.Text(), file) != 0) {
        animation = nullptr;
        std::string path = std::string(folder.Text()) + file;
        // A name without a dot gets the extension, so "walk" becomes "walk.db" while "walk.db"
        // stays as it is.
        if (*file == '\0' || !std::strchr(file, '.'))
            path += ".db";
        CModelDbContent content;
        if (!OpenModelDatabase(path.c_str(), content))
            return nullptr;

        auto loaded = std::make_unique<CAnimation>(name, id, withSkeleton ? 1 : 0, file);
        for (const auto &[key, stored] : content.animTracks) {
            // Tracks are keyed by the name stored in the record, not by its map key. When two
            // records share a name, the first in key order wins.
            auto [slot, isNew] = loaded->tracks.try_emplace(stored.name);
            if (isNew)
                CAnimTrack::FromChannel(stored, slot->second);
        }
        CTrackWalk walk(content, *loaded);
        if (withSkeleton) {
            // Every node without a parent starts a walk, in key order. One that is not a bone is
            // left out of the list, but bones below it are still reached.
            for (const auto &[key, node] : content.nodes) {
                if (node.parentName.empty())
                    walk.AppendSkeletonRoot(node);
            }
        } else {
            walk.AppendMeshTracks(std::string());
        }
        if (loaded->boneTracks.empty() || loaded->tracks.empty())
            return nullptr;
        animation = loaded.release();
        animations.Insert(animation);
    }
    ++animation->useCount;
    // The map cannot be empty here, as the check above turned such animations away. The length
    // reported is that of the first track in the map.
    outLength = animation->tracks.begin()->second.length;
    return animation;
}

bool CModelLib::LoadAutomaton(const char *name, const char *folder_, CObjList *eventRegistry,
                              bool withSkeleton) {
    // The old automaton goes first, so a failed load leaves the library with none.
    delete automaton;
    automaton = nullptr;
    // Owned here until it is registered: Load throws on a damaged animation file.
    auto fresh = std::make_unique<CAutomaton>(name, folder_, id, eventRegistry);
    if (!fresh->Load(this, withSkeleton))
        return false;
    automaton = fresh.release();
    return true;
}

// Returns false only when no data root has the file; a file that was found but cannot be opened or
// read raises an error instead. The lowest-numbered root that has it wins.
bool OpenModelDatabase(const char *path, CModelDbContent &content) {
    const int32_t roots = GetDataRootCount();
    int32_t root = 0;
    while (root < roots && !FileExists(path, root, false, false))
        ++root;
    if (root >= roots)
        return false;

    if (GetBigFileMode()) {
        CBigFile::CChannel *channel = FindChannel(root);
        if (!channel)
            ThrowError("%s:\nfile not found...", path);
        std::unique_ptr<std::istream> stream(channel->CreateIStream());
        // The cast relies on the channel's streams being built on a CBigFileStreamBuf, whose Open
        // picks the entry to read.
        auto *buffer = static_cast<CBigFileStreamBuf *>(stream->rdbuf());
        if (!buffer->Open(path, std::ios::in | std::ios::binary) || !buffer->IsOpen())
            ThrowError("%s:\nfile not found...", path);
        // The buffer closes its entry when the stream goes, also when the reader throws.
        LoadModelDatabase(*stream, content, path);
        buffer->Close();
        return true;
    }

    // Messages name the file as the data names it, as for every other data file: the data root is
    // the installation's own business.
    const CStr fullName = ConcatStrText(GetDataRoot(root), path);
    host::File file;
    // A failed open and a failed size query both end up as a negative size, so one check covers
    // them. A size of 0 passes and is left for the parser to reject.
    const int64_t size = file.Open(fullName.Text(), host::File::kRead) ? file.Size() : -1;
    if (size < 0)
        ThrowError("%s:\nfile not found...", path);
    std::vector<char> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size() || file.HasError())
        ThrowError("%s:\nRead Error...", path);
    file.Close();
    LoadModelDatabase(bytes.data(), bytes.size(), content, path);
    return true;
}
