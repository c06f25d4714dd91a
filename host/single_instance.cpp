#include "host/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace host {

std::string InstanceLockPath(const std::string &name) {
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir)
        dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    std::string safe;
    for (char c : name)
        safe += (c == '/' || c == '\\') ? '_' : c;
    return std::string(dir) + "/" + safe + "." + std::to_string(getuid()) + ".lock";
}

int OpenInstanceLock(const std::string &name, bool &heldElsewhere) {
    heldElsewhere = false;
    int fd = open(InstanceLockPath(name).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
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
