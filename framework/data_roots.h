#pragma once
// The data roots: the folders every data file is named relative to (at most two: root 0 the
// installation on the hard disk, root 1 the CD), and big-file mode, in which each root's files are
// read from its archive (TBO_DD.BF, TBO_CD.BF) and never from the folder.
//
// The root list and the channels are changed on the main thread (start-up, remount); lookups and
// reads may come from any thread. One reader-writer lock guards both, so a channel is never
// deleted under a read.
#include "framework/bigfile.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>

// One data root: its folder path, ending with a backslash; id = its index in the list.
class CPathNode : public CNamedObject {
public:
    CPathNode(const char *folder, int32_t index);
    CStr path;
};

constexpr int32_t kMaxDataRoots = 2;

// Adds a root at that index (or at the end for -1 or an index past the end). A third root is
// refused (false): there are archives for two.
bool AddDataRoot(const char *folder, int32_t index = -1);
void ClearDataRoots();
// Takes the roots from that index on out of the list, with their channels and the archive folders
// recorded for them: an entry open on one of those channels reads nothing from then on. The roots
// before the index keep their channels, and the entries open on them read on.
void RemoveDataRootsFrom(int32_t index);
int32_t GetDataRootCount();
// Copies of the root's folder path; empty when there is no such root.
CStr GetDataRootPath(int32_t index);
CStr GetDataRoot(int32_t index);

// Switching on copies the roots' paths and opens a channel on every root's archive (throws
// std::domain_error when one cannot be opened); switching off deletes every channel.
void SetBigFileMode(bool on);
bool GetBigFileMode();
// Opens a channel on the root's archive (the folder recorded for that root when big-file mode was
// switched on, or the root's own folder when none was) unless the root has one. Always true; an
// archive that cannot be opened throws std::domain_error.
bool OpenDataRootArchive(int32_t rootIndex);

// Name relative to the root. In big-file mode without forceDisk the root's archive answers (its
// channel is created when missing); otherwise the root folder. With folder set, a name longer
// than 3 characters loses a closing backslash.
bool FileExists(const char *name, int32_t root, bool forceDisk, bool folder);
bool GetFileSizeByName(const char *name, uint32_t *size, int32_t root, bool forceDisk);

// The channel of that root in big-file mode, or null (none is created). Valid until big-file mode
// is switched off; main thread (the model library's and texture loader's streams).
CBigFile::CChannel *FindChannel(int32_t root);
