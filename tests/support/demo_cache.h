#pragma once
// The demo installation written once and copied for each test: writing it is most of a game or
// world test's set-up, copying it a small part of that. CTest runs every test in a process of its own, so
// the written demo is kept in the temporary folder between processes, under a name made from what
// writes it (the test program, the library holding the demo writer and the demo's source files):
// a rebuilt writer or an edited source file gets a demo of its own. A lock lets one process write
// it while the others wait; a demo whose writing did not finish is never used.
#include "host/files.h"
#include "host/modules.h"
#include "tools/mkdemo.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

namespace demo_cache {

namespace fs = std::filesystem;

inline void Mix(uint64_t &hash, const std::string &text) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    hash ^= 0xFF;
    hash *= 1099511628211ull;
}

inline void MixFile(uint64_t &hash, const fs::path &file) {
    host::PathInfo info;
    const bool found = host::GetPathInfo(file.string(), info);
    Mix(hash, file.string() + ":" + std::to_string(found ? info.size : 0) + ":" +
                  std::to_string(found ? info.modifiedNanoseconds : 0));
}

// What the demo depends on, as one number.
inline uint64_t WriterKey() {
    uint64_t hash = 1469598103934665603ull;
    std::error_code ec;
    MixFile(hash, fs::read_symlink("/proc/self/exe", ec));
    const std::string writer = host::ModuleFileOf(reinterpret_cast<const void *>(
        static_cast<bool (*)(const std::string &, std::string &)>(&tools::MakeDemo)));
    if (!writer.empty())
        MixFile(hash, fs::absolute(writer, ec));
    for (fs::recursive_directory_iterator it(tools::DemoSourceFolder(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            MixFile(hash, it->path());
    return hash;
}

// Demos of writers that no test has copied from for two hours go, with their locks: every rebuild
// of the writer leaves one behind. A lock whose demo is gone goes too.
inline void RemoveUnusedDemos(const fs::path &keep) {
    std::error_code ec;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(2);
    const std::string lockEnd = ".lock";
    std::vector<fs::path> found;
    for (fs::directory_iterator it(fs::temp_directory_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("tbo_demo_cache_", 0) == 0)
            found.push_back(it->path());
    for (const fs::path &path : found) {
        std::string demo = path.string();
        const bool isLock = demo.size() > lockEnd.size() && demo.ends_with(lockEnd);
        if (isLock)
            demo.resize(demo.size() - lockEnd.size());
        std::error_code none;
        if (demo == keep.string() || (isLock && fs::exists(demo, none)) ||
            (!isLock && !fs::is_directory(path, none)))
            continue;
        if (!isLock) {
            // One being written has no mark yet: its folder's own time counts then.
            auto used = fs::last_write_time(path / "written", none);
            if (none)
                used = fs::last_write_time(path, none);
            if (none || used >= limit)
                continue;
        }
        // A process using it, or about to write it, holds its lock: it stays then (and two cleaners
        // never wait on each other). A waiter on a removed lock takes the next file of its name.
        host::FileLock lock(demo + lockEnd, false);
        if (!lock.Held() || (isLock && fs::exists(demo, none)))
            continue;
        fs::remove_all(demo, none);
        fs::remove(demo + lockEnd, none);
    }
}

} // namespace demo_cache

// Copies the demo installation written with `options` into `target` (over what it holds, as the
// writer would), writing it first when no process has; false with a message when it cannot.
inline bool CopyDemoInstallation(const std::string &target, const tools::DemoOptions &options,
                                 std::string &error) {
    namespace fs = std::filesystem;
    char name[80];
    std::snprintf(name, sizeof name, "tbo_demo_cache_%016llx%s%s",
                  static_cast<unsigned long long>(demo_cache::WriterKey()), options.bigfile ? "_bigfile" : "",
                  options.frontEnd ? "_front_end" : "");
    const fs::path cache = fs::temp_directory_path() / name;
    const fs::path done = cache / "written";
    const fs::path install = cache / "install";
    {
        host::FileLock lock((fs::temp_directory_path() / (std::string(name) + ".lock")).string());
        std::error_code ec;
        if (!fs::exists(done, ec)) {
            fs::remove_all(cache, ec);
            fs::create_directories(cache, ec);
            if (!tools::MakeDemo(install.string(), options, error))
                return false;
            std::ofstream(done) << "complete\n";
            demo_cache::RemoveUnusedDemos(cache);
        }
        // Marks the demo as in use.
        fs::last_write_time(done, fs::file_time_type::clock::now(), ec);
    }
    std::error_code ec;
    fs::copy(install, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec)
        error = "cannot copy the demo to " + target + ": " + ec.message();
    return !ec;
}

inline bool CopyDemoInstallation(const std::string &target, std::string &error) {
    return CopyDemoInstallation(target, tools::DemoOptions{}, error);
}

} // namespace test_support
