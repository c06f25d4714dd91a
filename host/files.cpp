#include "host/files.h"

#include "host/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace host {

namespace {

std::string FoldAscii(const std::string &text) {
    std::string out = text;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One folder's names: the exact ones, and for each folded name the lowest name in byte order that
// folds to it, so that the choice among names differing only in case does not depend on the order
// the system lists them in.
struct Listing {
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> folded;
};

std::mutex gListingMutex;
std::unordered_map<std::string, Listing> &Listings() {
    static std::unordered_map<std::string, Listing> listings;
    return listings;
}

bool ReadListing(const std::string &folder, Listing &listing) {
    listing = Listing{};
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto [it, added] = listing.folded.emplace(FoldAscii(name), name);
        if (!added && name < it->second)
            it->second = name;
        listing.exact.insert(std::move(name));
    }
    closedir(dir);
    return true;
}

// The name on disk in folder that matches component, or empty when none does. With fresh set the
// folder is read again whatever the cache holds. `listedNow` tells whether the answer comes from a
// listing read during this call (so a miss is what the disk holds now, not what it held once).
std::string Lookup(const std::string &folder, const std::string &component, bool fresh, bool &listedNow) {
    listedNow = false;
    std::lock_guard<std::mutex> lock(gListingMutex);
    auto &listings = Listings();
    auto it = listings.find(folder);
    bool justRead = false;
    if (it == listings.end() || fresh) {
        Listing listing;
        if (!ReadListing(folder, listing))
            return {};
        it = listings.insert_or_assign(folder, std::move(listing)).first;
        justRead = true;
    }
    for (;;) {
        listedNow = justRead;
        const Listing &listing = it->second;
        if (listing.exact.count(component))
            return component;
        auto f = listing.folded.find(FoldAscii(component));
        if (f != listing.folded.end())
            return f->second;
        if (justRead)
            return {};
        // The folder may have gained the name since it was listed.
        Listing again;
        if (!ReadListing(folder, again)) {
            listings.erase(it);
            return {};
        }
        it->second = std::move(again);
        justRead = true;
    }
}

// With `settledMiss` given, it is set when a component matched nothing in a listing read during
// this call and every component before it matched its name exactly: then the result does not
// exist on disk at this moment, and resolving again with fresh listings cannot find another name.
std::string Resolve(const std::string &path, bool fresh, bool *settledMiss = nullptr) {
    if (settledMiss)
        *settledMiss = false;
    bool exactSoFar = true;
    // Drive-rooted names ("D:\TBO_CD.BF") reach the folder the drive table gives that letter.
    std::string s = MapDrivePath(path);
    for (char &c : s) {
        if (c == '\\')
            c = '/';
    }
    if (s.empty())
        return s;
    const bool absolute = s[0] == '/';
    const bool trailing = s.size() > 1 && s.back() == '/';
    std::string out = absolute ? "/" : "";
    bool matching = true;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = s.find('/', i);
        if (end == std::string::npos)
            end = s.size();
        std::string component = s.substr(i, end - i);
        i = end + 1;
        if (component.empty())
            continue;
        std::string name = component;
        if (matching && component != "." && component != "..") {
            bool listedNow = false;
            std::string found = Lookup(out.empty() ? "." : out, component, fresh, listedNow);
            if (found.empty()) {
                matching = false;
                if (settledMiss)
                    *settledMiss = exactSoFar && listedNow;
            } else {
                exactSoFar = exactSoFar && found == component;
                name = found;
            }
        }
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += name;
    }
    if (trailing && out.back() != '/')
        out += '/';
    return out;
}

// The cache key of the folder that holds a resolved path.
std::string ParentKey(const std::string &resolved) {
    std::string s = resolved;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    size_t slash = s.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return s.substr(0, slash);
}

void ForgetListing(const std::string &folder) {
    std::lock_guard<std::mutex> lock(gListingMutex);
    Listings().erase(folder);
}

} // namespace

std::string ResolvePath(const std::string &path) {
    return Resolve(path, false);
}

void ForgetDirectoryListings() {
    std::lock_guard<std::mutex> lock(gListingMutex);
    Listings().clear();
}

bool IsDirectory(const std::string &path) {
    PathInfo info;
    return !path.empty() && GetPathInfo(path, info) && info.isDirectory;
}

bool OpenFileSize(std::FILE *stream, uint64_t &size) {
    struct stat info {};
    if (!stream || fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = uint64_t(info.st_size);
    return true;
}

bool GetPathInfo(const std::string &path, PathInfo &info) {
    if (path.empty())
        return false;
    struct stat st {};
    bool settledMiss = false;
    if (stat(Resolve(path, false, &settledMiss).c_str(), &st) != 0) {
        // A cached name may have gone; look again with fresh listings, unless the name was just
        // looked for in a listing read now (probing for optional files must not list every
        // folder of the path again).
        if ((errno != ENOENT && errno != ENOTDIR) || settledMiss)
            return false;
        if (stat(Resolve(path, true).c_str(), &st) != 0)
            return false;
    }
    info.isDirectory = S_ISDIR(st.st_mode);
    info.size = static_cast<uint64_t>(st.st_size);
    info.modifiedNanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool CreateFolder(const std::string &path) {
    int32_t error = 0;
    return CreateFolder(path, error);
}

bool CreateFolder(const std::string &path, int32_t &error) {
    std::string resolved = Resolve(path, false);
    if (resolved.empty()) {
        error = ENOENT;
        return false;
    }
    if (mkdir(resolved.c_str(), 0777) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    ForgetListing(ParentKey(resolved));
    if (IsDirectory(path))
        return true;
    error = EEXIST;
    return false;
}

FileLock::FileLock(const std::string &path, bool wait) {
    for (;;) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        int result;
        do
            result = flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0)
            return;
        // A holder may remove the file before letting go: whoever waited on it then holds a file
        // nobody else can reach, while a newcomer locks the new file of that name. Only the file
        // the path still names counts.
        struct stat held {}, named {};
        if (fstat(fd_, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            held_ = true;
            return;
        }
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (held_)
        flock(fd_, LOCK_UN);
    if (fd_ >= 0)
        close(fd_);
}

File::~File() {
    if (IsOpen())
        Close();
}

bool File::Fail(int err) {
    lastError_ = err;
    error_ = true;
    return false;
}

bool File::Open(const std::string &path, int access, Disposition disposition, bool inheritable) {
    if (IsOpen())
        Close();
    int flags = 0;
    switch (access & kReadWrite) {
    case kWrite:
        flags = O_WRONLY;
        break;
    case kReadWrite:
        flags = O_RDWR;
        break;
    default:
        flags = O_RDONLY;
        break;
    }
    if (disposition == Disposition::CreateAlways)
        flags |= O_CREAT | O_TRUNC;
    else if (disposition == Disposition::OpenAlways)
        flags |= O_CREAT;
    if (!inheritable)
        flags |= O_CLOEXEC;

    bool settledMiss = false;
    std::string resolved = Resolve(path, false, &settledMiss);
    int fd = resolved.empty() ? -1 : open(resolved.c_str(), flags, 0666);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && !resolved.empty() && !settledMiss) {
        resolved = Resolve(path, true);
        fd = open(resolved.c_str(), flags, 0666);
    }
    if (fd < 0) {
        lastError_ = resolved.empty() ? ENOENT : errno;
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        lastError_ = EISDIR;
        return false;
    }
    if (flags & O_CREAT)
        ForgetListing(ParentKey(resolved));
    fd_ = fd;
    position_ = 0;
    DropBuffer();
    error_ = false;
    lastError_ = 0;
    return true;
}

bool File::Close() {
    if (!IsOpen())
        return true;
    int result = close(fd_);
    int err = errno;
    fd_ = -1;
    DropBuffer();
    buffer_.reset();
    bufferCapacity_ = 0;
    if (result != 0)
        return Fail(err);
    return true;
}

void File::DropBuffer() {
    bufferStart_ = 0;
    bufferLength_ = 0;
}

void File::SetBufferSize(size_t size) {
    DropBuffer();
    bufferSize_ = size;
    buffer_.reset();
    bufferCapacity_ = 0;
}

size_t File::Read(void *buffer, size_t count) {
    if (!IsOpen()) {
        Fail(EBADF);
        return 0;
    }
    auto *out = static_cast<unsigned char *>(buffer);
    size_t done = 0;
    while (done < count) {
        // Take what the buffer holds at the position.
        if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<int64_t>(bufferLength_)) {
            size_t at = static_cast<size_t>(position_ - bufferStart_);
            size_t n = std::min(count - done, bufferLength_ - at);
            std::memcpy(out + done, buffer_.get() + at, n);
            done += n;
            position_ += static_cast<int64_t>(n);
            continue;
        }
        size_t want = count - done;
        if (want >= bufferSize_) {
            ssize_t n = pread(fd_, out + done, want, position_);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno);
                break;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
            position_ += n;
            continue;
        }
        if (bufferCapacity_ < bufferSize_) {
            // Left uninitialised: zero-filling 64 KB on every open was a third of a small
            // file's read time.
            buffer_.reset(new unsigned char[bufferSize_]);
            bufferCapacity_ = bufferSize_;
        }
        ssize_t n = pread(fd_, buffer_.get(), bufferSize_, position_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            DropBuffer();
            Fail(errno);
            break;
        }
        bufferStart_ = position_;
        bufferLength_ = static_cast<size_t>(n);
        if (n == 0)
            break;
    }
    return done;
}

size_t File::Write(const void *buffer, size_t count) {
    if (!IsOpen()) {
        Fail(EBADF);
        return 0;
    }
    DropBuffer();
    auto *in = static_cast<const unsigned char *>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(fd_, in + done, count - done, position_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            break;
        }
        if (n == 0) {
            Fail(EIO);
            break;
        }
        done += static_cast<size_t>(n);
        position_ += n;
    }
    return done;
}

int64_t File::Seek(int64_t offset, int origin) {
    if (!IsOpen()) {
        lastError_ = EBADF;
        return -1;
    }
    int64_t base = 0;
    switch (origin) {
    case kBegin:
        base = 0;
        break;
    case kCurrent:
        base = position_;
        break;
    case kEnd:
        base = Size();
        if (base < 0)
            return -1;
        break;
    default:
        lastError_ = EINVAL;
        return -1;
    }
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
        lastError_ = EINVAL;
        return -1;
    }
    position_ = base + offset;
    return position_;
}

int64_t File::Size() {
    if (!IsOpen()) {
        Fail(EBADF);
        return -1;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        Fail(errno);
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

} // namespace host
