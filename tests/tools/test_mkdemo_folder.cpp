// Where mkdemo may write: a folder whose path holds a backslash is refused before anything is
// written, since the game would read the backslash as a separator and find no installation there.
#include "support/test_support.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct BackslashFolder {
    const char *name;
    const char *folder; // below the test's own folder
};

class MkDemoBackslash : public ::testing::TestWithParam<BackslashFolder> {
protected:
    test_support::TempDir dir_{"tbo_mkdemo_folder"};
};

TEST_P(MkDemoBackslash, IsRefusedBeforeAnythingIsWritten) {
    const std::string folder = dir_.Path() + "/" + GetParam().folder;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{folder}, std::vector<std::string>{"--bigfile", "--front-end", folder}}) {
        testing::internal::CaptureStderr();
        const int code = tools::RunMkDemo(args);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << err;
        EXPECT_EQ(err, "tbotool mkdemo: cannot write the demo into " + folder +
                           ": its path holds a backslash, which the game reads as a folder separator\n");
        EXPECT_TRUE(fs::is_empty(dir_.Path())) << "something was written";
    }
}

const BackslashFolder kBackslashFolders[] = {
    {"InTheFoldersName", "demo\\one"},
    {"InAParentsName", "games\\old/demo"},
};

INSTANTIATE_TEST_SUITE_P(Folders, MkDemoBackslash, ::testing::ValuesIn(kBackslashFolders),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
