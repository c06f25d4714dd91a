#include "host/files.h"

#include "support/demo_cache.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The kept demos live in the temporary folder: each test points that at a private one.
class DemoCacheCleaning : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *old = std::getenv("TMPDIR"))
            oldTmp_ = old;
        setenv("TMPDIR", dir_.Path().c_str(), 1);
        ASSERT_EQ(fs::temp_directory_path(), Root());
    }
    void TearDown() override {
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    fs::path Root() const { return dir_.Path(); }
    // A written demo last copied from `hoursAgo` hours ago, with its lock file.
    fs::path Demo(const std::string &key, int hoursAgo) {
        const fs::path demo = Root() / ("tbo_demo_cache_" + key);
        fs::create_directories(demo / "install");
        std::ofstream(demo / "written") << "complete\n";
        fs::last_write_time(demo / "written", fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
        Lock(key);
        return demo;
    }
    fs::path Lock(const std::string &key) {
        const fs::path lock = Root() / ("tbo_demo_cache_" + key + ".lock");
        std::ofstream{lock};
        return lock;
    }
    test_support::TempDir dir_{"tbo_democlean"};
    std::optional<std::string> oldTmp_;
};

TEST_F(DemoCacheCleaning, UnusedDemosGoWithTheirLocksAndLocksWithoutADemoGo) {
    const fs::path kept = Demo("a_kept", 5);   // the caller's own, however old
    const fs::path fresh = Demo("b_fresh", 1); // used within the two hours
    const fs::path old = Demo("c_old", 3);
    const fs::path orphan = Lock("d_orphan"); // its demo went before locks went with their demos
    const fs::path busy = Lock("e_busy");     // a writer about to write its demo holds it
    const fs::path inUse = Demo("f_in_use", 3);
    const fs::path other = Root() / "tbo_other.lock";
    std::ofstream{other};
    {
        host::FileLock writer(busy.string());
        host::FileLock user(inUse.string() + ".lock");
        ASSERT_TRUE(writer.Held() && user.Held());
        test_support::demo_cache::RemoveUnusedDemos(kept);
    }
    for (const fs::path &stays : {kept, fs::path(kept.string() + ".lock"), fresh, fs::path(fresh.string() + ".lock"),
                                  busy, inUse, fs::path(inUse.string() + ".lock"), other})
        EXPECT_TRUE(fs::exists(stays)) << stays;
    for (const fs::path &goes : {old, fs::path(old.string() + ".lock"), orphan})
        EXPECT_FALSE(fs::exists(goes)) << goes;
}

} // namespace
