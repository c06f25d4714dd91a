#include "host/file_replace.h"

#include "host/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace host {

bool ReplaceFile(const std::string &source, const std::string &target, int *error) {
    const std::string from = ResolvePath(source);
    const std::string to = ResolvePath(target);
    int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return false;
    }
    // The data must be on the disk before the name points at it.
    int synced = fsync(fd);
    int syncError = errno;
    close(fd);
    if (synced != 0) {
        if (error)
            *error = syncError;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    ForgetDirectoryListings();
    return true;
}

bool WriteFileReplacing(const std::string &path, const std::string &bytes) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(ResolvePath(temp), std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << bytes;
        out.flush();
        if (!out) {
            out.close();
            RemoveFile(temp);
            return false;
        }
    }
    if (!ReplaceFile(temp, path)) {
        RemoveFile(temp);
        return false;
    }
    return true;
}

bool RemoveFile(const std::string &path) {
    const std::string resolved = ResolvePath(path);
    if (unlink(resolved.c_str()) != 0)
        return false;
    ForgetDirectoryListings();
    return true;
}

} // namespace host
