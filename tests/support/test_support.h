#pragma once
// Helpers shared by the test suites: private temporary folders and tbotool commands run in-process.
#include "framework/data_roots.h"
#include "host/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// A file's whole content; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of what a folder holds; none when it cannot be listed.
inline std::set<std::string> Names(const std::filesystem::path &folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// A new, empty folder under the system's temporary folder that no other test process shares
// (ctest runs tests of one suite in parallel processes).
inline std::filesystem::path UniqueTempDir(const std::string &prefix) {
    std::random_device rd;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (prefix + "_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A fresh private folder, removed again when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string &prefix = "tbo") : path_(UniqueTempDir(prefix)) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string Path() const { return path_.string(); }
    // Writes a file at a '/'-separated name inside the folder, its folders created; its path.
    std::string Put(const std::string &name, const std::string &bytes) const {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

private:
    std::filesystem::path path_;
};

// A private folder that is the only data root (big-file mode off) while the object lives.
class DataRootFolder : public TempDir {
public:
    explicit DataRootFolder(const std::string &prefix) : TempDir(prefix) {
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((Path() + "/").c_str());
    }
    ~DataRootFolder() { ClearDataRoots(); }
};

struct CommandOutput {
    int code;
    std::string out, err;
};

// Runs one tbotool command in this process, capturing what it prints.
inline CommandOutput CaptureCommand(int (*run)(const std::vector<std::string> &), const std::vector<std::string> &args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = run(args);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {code, out, err};
}

// Destroying the window posts the quit message; a test that closed it drains the queue, or the
// next test's pump in the same process would end the process with code 0 mid-run.
inline void DrainQuitMessages() {
    int code = 0;
    while (host::TakeQuitMessage(code)) {
    }
}

} // namespace test_support
