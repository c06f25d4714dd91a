// --frames N ends a headless run on its Nth frame wherever that frame falls: in the logo movies, in
// the fade to black between start-up and the game (which takes no messages while it runs), or in
// the game. The screenshots tell: the last frame is always written, and nothing after it.
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Limit {
    const char *where;
    int frames;
};

void PrintTo(const Limit &limit, std::ostream *out) {
    *out << limit.where << " (--frames " << limit.frames << ")";
}

// The logo movies take the first e2e::kLogoFlips frames; at 33 ms the fade after them takes the next
// 46 or so, and the game follows.
const Limit kLimits[] = {
    {"InALogoMovie", e2e::kLogoFlips / 2},
    {"InTheFadeAfterStartUp", e2e::kLogoFlips + 20},
    {"InTheGame", e2e::kLogoFlips + 75},
};

class FrameLimitE2E : public ::testing::TestWithParam<Limit> {};

TEST_P(FrameLimitE2E, TheRunEndsOnItsLastFrame) {
    const Limit limit = GetParam();
    const std::string dir = e2e::MakeTempDir(std::string("frame_limit_") + limit.where);
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    const std::string shots = dir + "/shots";
    auto r = e2e::Run(TAMBOATH_BIN,
                      {"--install", dir + "/demo", "--config-dir", dir + "/config", "--headless", "--frames",
                       std::to_string(limit.frames), "--fixed-step", "33", "--screenshot", shots});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    int last = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(shots)) {
        int frame = 0;
        if (std::sscanf(entry.path().filename().string().c_str(), "frame_%d.png", &frame) == 1)
            last = std::max(last, frame);
    }
    EXPECT_EQ(last, limit.frames) << "the last frame written";
}

INSTANTIATE_TEST_SUITE_P(Limits, FrameLimitE2E, ::testing::ValuesIn(kLimits),
                         [](const auto &info) { return std::string(info.param.where); });

} // namespace
