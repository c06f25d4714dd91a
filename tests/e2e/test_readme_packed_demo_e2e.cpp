// The README's commands for the packed demo, read from the README and run as written (the programs
// of this build for build/release's, a fresh folder for DIR, headless with the box log): the game
// opens on the front end's "Who is playing?", as scripts/play's demo does.
#include "e2e_util.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::ReadPng;

// The indented command lines of the README's paragraph on the demo on archives, split in words.
std::vector<std::vector<std::string>> PackedDemoCommands() {
    std::istringstream readme(e2e::ReadFile(std::string(TBO_SOURCE_DIR) + "/README.md"));
    std::vector<std::vector<std::string>> commands;
    bool inParagraph = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("The demo on archives", 0) == 0)
            inParagraph = true;
        else if (inParagraph && line.rfind("## ", 0) == 0)
            break;
        if (!inParagraph || line.rfind("    build/release/", 0) != 0)
            continue;
        std::istringstream words(line);
        std::vector<std::string> command;
        for (std::string word; words >> word;)
            command.push_back(word);
        commands.push_back(command);
    }
    return commands;
}

TEST(ReadmePackedDemo, ItsCommandsAsWrittenOpenOnWhoIsPlaying) {
    const std::vector<std::vector<std::string>> commands = PackedDemoCommands();
    ASSERT_EQ(commands.size(), 2u) << "the README gives the writer's command and the engine's";
    const std::string dir = e2e::MakeTempDir("readme_packed_demo");
    const std::string install = dir + "/packed";
    e2e::RunResult last;
    for (std::vector<std::string> command : commands) {
        std::string program = command.front();
        if (program == "build/release/tbotool")
            program = TBOTOOL_BIN;
        else if (program == "build/release/tamboath")
            program = TAMBOATH_BIN;
        else
            FAIL() << "unknown program " << program;
        command.erase(command.begin());
        for (std::string &word : command) {
            const size_t at = word.find("DIR");
            if (at != std::string::npos)
                word.replace(at, 3, install);
        }
        if (program == TAMBOATH_BIN)
            command.insert(command.end(),
                           {"--headless", "--frames", std::to_string(e2e::kLogoFlips + 60), "--fixed-step",
                            "20", "--screenshot", dir + "/shots", "--box-log", dir + "/box.log"});
        last = e2e::Run(program, command);
        ASSERT_EQ(last.exitCode, 0) << program << ": " << last.output;
    }
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "") << "no box: the disc is there";
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + 60);
    const Picture drawn = ReadPng(dir + "/shots" + name);
    const Picture login = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/front_end_Logi8.png");
    ASSERT_EQ(drawn.width, login.width);
    ASSERT_EQ(drawn.height, login.height);
    EXPECT_LE(PixelsBeyond(drawn, login, 8), 800 * 600 / 100) << "not the login screen";
}

} // namespace
