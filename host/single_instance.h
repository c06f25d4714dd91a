#pragma once
// The mark of a running instance: a lock file held with flock by the instance that owns it. The
// lock goes with the process, so a crashed instance never blocks the next one.
#include <string>

namespace host {

// The lock file of that name, with the user's id in its name: in $XDG_RUNTIME_DIR when set, else
// in the user's own folder $XDG_CACHE_HOME/tamboath (or ~/.cache/tamboath), made when missing.
// Empty when no such folder can be made.
std::string InstanceLockPath(const std::string &name);

// Opens (creating) the lock file and tries to take its lock. Returns -1 when the file cannot be
// opened; otherwise a handle, and `heldElsewhere` tells whether another process holds the lock
// (the handle is then kept open without the lock).
int OpenInstanceLock(const std::string &name, bool &heldElsewhere);
void CloseInstanceLock(int handle);

} // namespace host
