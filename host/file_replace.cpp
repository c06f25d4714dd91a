#include "host/file_replace.h"

#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace host {

namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

bool WriteAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// A new file beside `path`, this process's own: opened only when it did not exist, so that
// nothing of that name (a user's file, a link, a pipe) is written into or waited on.
int CreateTemporary(const std::string &path, std::string &temp) {
    const std::string stem = path + ".tmp" + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = attempt == 0 ? stem : stem + "." + std::to_string(attempt);
        const int fd =
            open(ResolvePath(temp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool ReplaceFile(const std::string &source, const std::string &target, int *error) {
    const std::string from = ResolvePath(source);
    const std::string to = ResolvePath(target);
    // Not blocking: a pipe put at the source's name is refused by fsync, not waited on.
    int fd = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    struct stat there {};
    if (stat(ResolvePath(path).c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        errno = S_ISDIR(there.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string temp;
    const int fd = CreateTemporary(path, temp);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    int failure = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ReplaceFile(temp, path, &failure))
        return true;
    RemoveFile(temp);
    errno = failure;
    return false;
}

bool RemoveFile(const std::string &path) {
    const std::string resolved = ResolvePath(path);
    if (unlink(resolved.c_str()) != 0)
        return false;
    ForgetDirectoryListings();
    return true;
}

const char *FileKindText(FileKind kind) {
    switch (kind) {
    case FileKind::None:
    case FileKind::Regular:
        return "";
    case FileKind::Folder:
        return "a folder";
    case FileKind::Pipe:
        return "a named pipe";
    case FileKind::Device:
        return "a device";
    case FileKind::Socket:
        return "a socket";
    case FileKind::Other:
        break;
    }
    return "not a file";
}

int OpenRegularFileForReading(const std::string &systemPath, FileKind &kind, int &error) {
    kind = FileKind::None;
    error = 0;
    // Looked at before it is opened: opening a device may act on it, and a pipe would wait for a
    // writer.
    struct stat info {};
    if (stat(systemPath.c_str(), &info) != 0) {
        error = errno;
        return -1;
    }
    kind = KindOf(info.st_mode);
    if (kind != FileKind::Regular)
        return -1;
    const int fd = open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (fstat(fd, &info) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        kind = KindOf(info.st_mode);
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadRegularFile(const std::string &systemPath, std::string &bytes, FileKind &kind, int &error) {
    bytes.clear();
    const int fd = OpenRegularFileForReading(systemPath, kind, error);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok) {
        try {
            bytes.resize(size_t(info.st_size));
        } catch (const std::bad_alloc &) {
            close(fd);
            error = ENOMEM;
            return false;
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    if (!ok) {
        error = errno;
        bytes.clear();
    }
    close(fd);
    return ok;
}

} // namespace host
