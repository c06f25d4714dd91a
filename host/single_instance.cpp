#include "host/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// A folder of this user's own: made (with its parent) when missing, private to the user.
bool MakeUserFolder(const std::string &path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

std::string HomeFolder() {
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/')
        return entry->pw_dir;
    return std::string();
}

// Where the mark goes without a runtime folder: the user's cache folder, never a name in a folder
// that every user shares.
std::string UserLockFolder() {
    std::string base;
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        base = cache;
    else if (std::string home = HomeFolder(); !home.empty())
        base = home + "/.cache";
    if (!base.empty() && MakeUserFolder(base + "/tamboath"))
        return base + "/tamboath";
    // No home either: a private folder of this user's in the temporary folder, which is used
    // only when the user owns it.
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tamboath-" + std::to_string(getuid());
    return MakeUserFolder(folder) ? folder : std::string();
}

} // namespace

std::string InstanceLockPath(const std::string &name) {
    std::string dir;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        dir = runtime;
    else
        dir = UserLockFolder();
    if (dir.empty())
        return std::string();
    std::string safe;
    for (char c : name)
        safe += (c == '/' || c == '\\') ? '_' : c;
    return dir + "/" + safe + "." + std::to_string(getuid()) + ".lock";
}

int OpenInstanceLock(const std::string &name, bool &heldElsewhere) {
    heldElsewhere = false;
    const std::string path = InstanceLockPath(name);
    if (path.empty())
        return -1;
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    int result;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        heldElsewhere = errno == EWOULDBLOCK;
    return fd;
}

void CloseInstanceLock(int handle) {
    if (handle >= 0)
        close(handle);
}

} // namespace host
