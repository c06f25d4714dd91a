// The demo installation with one file damaged at a time, through the real program: the run ends
// before its frame limit with a non-zero code and a message naming the file, never plays on in
// silence; the undamaged demo still ends its frames with code 0.
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path &path, const std::string &bytes) {
    // A linked file is replaced, never written through: the shared demo stays whole.
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// One demo per build of the tools, written by the first test process that needs it and shared by
// the others: each case only links to it. A process that loses the race to publish its copy
// uses the winner's.
fs::path SharedDemo() {
    const fs::path tool(TBOTOOL_BIN);
    struct stat info {};
    if (stat(tool.c_str(), &info) != 0)
        return {};
    const fs::path shared = fs::path(TAMBOATH_BIN).parent_path() /
                            ("e2e_damage_demo_" + std::to_string(info.st_mtim.tv_sec) + "_" +
                             std::to_string(info.st_mtim.tv_nsec) + "_" + std::to_string(info.st_size));
    if (fs::exists(shared / "System" / "TAMBOATH.INI"))
        return shared;
    const fs::path mine = shared.string() + ".part" + std::to_string(getpid());
    fs::remove_all(mine);
    std::string error;
    if (!test_support::CopyDemoInstallation(mine.string(), error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::error_code ec;
    fs::rename(mine, shared, ec);
    if (ec)
        fs::remove_all(mine, ec);
    return shared;
}

// The demo's folders made afresh and its files linked, but the small ones (settings and other
// text the program may write to) copied.
void LinkDemo(const fs::path &from, const fs::path &to) {
    for (const auto &entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(target);
        else if (entry.file_size() < 64 * 1024)
            fs::copy_file(entry.path(), target);
        else
            fs::create_symlink(entry.path(), target);
    }
}

uint16_t U16(const std::string &bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

struct DamageCase {
    const char *name;
    const char *file; // below the installation
    std::function<void(const fs::path &install, const fs::path &file)> damage;
    const char *named; // what the message must name
};

void Empty(const fs::path &, const fs::path &file) {
    WriteBytes(file, "");
}
void CutInHalf(const fs::path &, const fs::path &file) {
    const std::string bytes = ReadBytes(file);
    WriteBytes(file, bytes.substr(0, bytes.size() / 2));
}
void Delete(const fs::path &, const fs::path &file) {
    fs::remove(file);
}

// The first warp of the prologue packed by the tools, with its first picture frame one pixel too
// wide: the packed form is read before the face files.
void PackWithAWideFrame(const fs::path &install, const fs::path &file) {
    const auto packed = e2e::Run(TBOTOOL_BIN, {"warp", "pack", (install / "Warps").string(), "plaine04",
                                               file.string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    std::string bytes = ReadBytes(file);
    // The first group (after the 64-byte header and its size), its first chunk's 8-byte head, then
    // the frame's width at 8.
    const size_t frame = 64 + 4 + 8;
    ASSERT_EQ(bytes.substr(64 + 4 + 4, 2), "IX");
    const uint16_t width = U16(bytes, frame + 8);
    ASSERT_EQ(width, 512);
    bytes[frame + 8] = static_cast<char>((width + 1) & 0xFF);
    bytes[frame + 9] = static_cast<char>((width + 1) >> 8);
    WriteBytes(file, bytes);
}

void Version12(const fs::path &, const fs::path &file) {
    std::string bytes = ReadBytes(file);
    bytes[4] = 12;
    bytes[5] = bytes[6] = bytes[7] = 0;
    WriteBytes(file, bytes);
}

const DamageCase kDamages[] = {
    {"EntityConfigEmptied", "Objets/Entite.cfg", Empty, "Entite.cfg"},
    {"IconDatabaseEmptied", "Interface/IconsC.cfg", Empty, "IconsC.cfg"},
    {"WarpFaceCutInHalf", "Warps/plaine04ft.tga", CutInHalf, "plaine04ft.tga"},
    {"DepthMapCutInHalf", "Warps/plaine04ft.zbf", CutInHalf, "plaine04ft.zbf"},
    {"PackedWarpFrameOnePixelTooWide", "Warps/plaine04.vkm", PackWithAWideFrame, "plaine04.vkm"},
    {"HeroModelDeleted", "Objets/Hero/apprenti.db", Delete, "apprenti.db"},
    {"HeroModelOfVersion12", "Objets/Hero/apprenti.db", Version12, "apprenti.db"},
    {"SettingsFileDeleted", "System/TAMBOATH.INI", Delete, "TAMBOATH.INI"},
};

class DamagedDemo : public ::testing::TestWithParam<DamageCase> {
protected:
    // The logo movies and 200 frames of the new game, as a new user would try it.
    e2e::RunResult Play(const fs::path &install) {
        return e2e::Run(TAMBOATH_BIN, {"--install", install.string(), "--config-dir", dir_ + "/config",
                                       "--headless", "--fixed-step", "33", "--frames",
                                       std::to_string(e2e::kLogoFlips + 200), "--box-log",
                                       dir_ + "/box.log"});
    }
    fs::path Install(const char *name) {
        const fs::path shared = SharedDemo();
        if (shared.empty())
            return {};
        dir_ = e2e::MakeTempDir(name);
        LinkDemo(shared, dir_ + "/demo");
        return dir_ + "/demo";
    }
    std::string dir_;
};

TEST_P(DamagedDemo, EndsWithANonZeroCodeAndAMessageNamingTheFile) {
    const fs::path install = Install(GetParam().name);
    ASSERT_FALSE(install.empty());
    const fs::path file = install / GetParam().file;
    GetParam().damage(install, file);
    if (HasFatalFailure())
        return;
    const auto r = Play(install);
    EXPECT_NE(r.exitCode, 0) << r.output;
    const std::string said = e2e::ReadFile(dir_ + "/box.log") + r.output;
    EXPECT_NE(said.find(GetParam().named), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDemo, ::testing::ValuesIn(kDamages),
                         [](const auto &info) { return std::string(info.param.name); });

// The paladins' icon database is read only when the prologue's choice of side makes them the
// player's: the scripted new game plays the prologue to that choice, and the run ends there, naming
// the file, instead of building the same new game again and playing its prologue anew.
TEST_F(DamagedDemo, ASideDatabaseLostAtTheProloguesEndEndsTheProgramNamingIt) {
    const fs::path install = Install("paladins_icons");
    ASSERT_FALSE(install.empty());
    Empty(install, install / "Interface" / "IconsP.cfg");
    const int frames = e2e::kLogoFlips + 2100;
    const auto r = e2e::Run(TAMBOATH_BIN, {"--install", install.string(), "--config-dir", dir_ + "/config",
                                           "--headless", "--fixed-step", "33", "--frames", std::to_string(frames),
                                           "--input", std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input",
                                           "--box-log", dir_ + "/box.log"});
    EXPECT_NE(r.exitCode, 0) << r.output;
    const std::string boxes = e2e::ReadFile(dir_ + "/box.log");
    const size_t named = boxes.find("IconsP.cfg");
    EXPECT_NE(named, std::string::npos) << boxes << r.output;
    EXPECT_EQ(boxes.find("IconsP.cfg", named + 1), std::string::npos) << "told once, not at every new prologue\n"
                                                                      << boxes;
}

TEST_F(DamagedDemo, TheWholeDemoPlaysItsFramesAndEndsWithCodeZero) {
    const fs::path install = Install("whole");
    ASSERT_FALSE(install.empty());
    const auto r = Play(install);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(dir_ + "/box.log"), "");
}

} // namespace
