/*
 * Runs the demo writer and checks the installation it leaves: settings, folders, landscapes,
 * entity files, warps and the packed archives. Each test starts with an unused temporary path;
 * tests that only read redirect it to one plain or one packed demo, written on first use and
 * removed when the suite ends. Loose files are read straight from disk, while archive contents
 * come back through the "bf cat" command and its captured output. Tests that look up the pseudo CD
 * swap the process-wide host options for a scope, and must let that scope end before the next test
 * relies on them.
 */
#include "framework/ini_file.h"
#include "host/drives.h"
#include "host/options.h"
#include "host/registry_file.h"
#include "tools/commands.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/entity_cfg_writer.h"
#include "tools/mkdemo.h"
#include "tools/warp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Points the host's registry (and the drive table read from it) at a folder's registry.ini for
// its lifetime.
class RegistryFolder {
public:
    // The options are copied in the initializer list, before configDir changes. The drive table is
    // reset afterwards so that nothing read under the previous folder remains in it.
    explicit RegistryFolder(const std::string &folder) : saved_(host::GetOptions()) {
        host::GetOptions().configDir = folder;
        host::ResetDriveTable();
    }
    ~RegistryFolder() {
        // The options go back first, then the table is reset; a table filled between the two steps
        // in the other order could still come from the temporary folder.
        host::GetOptions() = saved_;
        host::ResetDriveTable();
    }

private:
    // This is a copy of all the options, not just configDir, so whatever else a test sets during
    // the object's lifetime is undone too.
    host::Options saved_;
};

class MkDemo : public ::testing::Test {
protected:
    // Only paths are chosen here and nothing is created; the demo writer makes the folders. The
    // random parts keep test processes running at the same time out of each other's way.
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("tbo_demo_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        install_ = (root_ / "install").string();
    }
    // Removes root_, not the parent of install_: after UseSharedDemo, install_ lies outside root_
    // and must survive for the next test. The error_code overload does not throw, and a root_ that
    // was never created is no error.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Ini() const { return install_ + "\\System\\TAMBOATH.INI"; }
    std::string Setting(const char *section, const char *key) const {
        char buffer[256];
        // The default makes an absent key visible in a failed comparison. It also matters for
        // folder checks: an empty default would resolve to the installation folder itself, which
        // exists, and the check would pass.
        ReadIniString(Ini().c_str(), section, key, buffer, sizeof buffer, "<missing>");
        return buffer;
    }
    struct Output {
        int code;
        std::string out, err;
    };
    // Runs a command in-process and returns its exit code with what it printed. Both captures must
    // be ended on each call, since GoogleTest allows one active capture per stream.
    Output Run(const std::vector<std::string> &args) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A leading "bf" selects the archive tool and is dropped: {"bf", "cat", archive, name}
        // reaches RunBf as {"cat", archive, name}. Other lists go unchanged to RunMkDemo. The
        // empty() test comes first because args[0] does not exist for an empty list.
        int code = args.empty() || args[0] != "bf" ? tools::RunMkDemo(args)
                                                   : tools::RunBf({args.begin() + 1, args.end()});
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        return {code, out, err};
    }
    // Points install_ at a demo written once for the suite's tests that only read it, plain or
    // packed (`bigfile`): writing it is most of each such test's time.
    bool UseSharedDemo(bool bigfile, std::string &error) {
        // A reference, so the assignment at the end fills the static slot: index 0 for the plain
        // demo, 1 for the packed one.
        std::string &shared = shared_[bigfile ? 1 : 0];
        if (shared.empty()) {
            std::random_device rd;
            const fs::path root =
                fs::temp_directory_path() / ("tbo_demo_shared_" + std::to_string(rd()) + "_" + std::to_string(rd()));
            // The installation sits one level below its random folder, because TearDownTestSuite
            // deletes the parent of the stored path. Storing a path without that extra level would
            // make it delete the temporary directory itself.
            const std::string install = (root / "install").string();
            bool written = false;
            if (bigfile) {
                // The packed demo goes through the command line, so its error text is whatever the
                // command wrote to stderr; the plain one calls MakeDemo directly.
                const Output made = Run({"--bigfile", install});
                written = made.code == 0;
                error = made.err;
            } else {
                written = tools::MakeDemo(install, error);
            }
            // A failed attempt is cleaned up and the slot stays empty, so the next test that asks
            // tries again and reports its own error instead of reading half a demo.
            if (!written) {
                std::error_code ec;
                fs::remove_all(root, ec);
                return false;
            }
            shared = install;
        }
        install_ = shared;
        return true;
    }
    // GoogleTest calls this once after the suite's last test. Clearing each slot matters when the
    // tests are repeated in one process: a stale path would make UseSharedDemo hand out a deleted
    // folder.
    static void TearDownTestSuite() {
        for (std::string &shared : shared_) {
            std::error_code ec;
            if (!shared.empty())
                fs::remove_all(fs::path(shared).parent_path(), ec);
            shared.clear();
        }
    }
    fs::path root_;
    std::string install_;
    // Static because GoogleTest builds a new fixture object for each test. An empty string means
    // that demo has not been written yet. Tests sharing these folders must not change them.
    static inline std::string shared_[2];
};

TEST_F(MkDemo, WritesTheSettingsFileTheEngineReads) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    EXPECT_TRUE(fs::is_regular_file(fs::path(install_) / "System" / "TAMBOATH.INI"));
    EXPECT_EQ(Setting("Paths", "Locale"), "Locale");
    EXPECT_EQ(Setting("Install", "Type"), "flat");
    // The default of -1 differs from the expected 0, so a missing key fails here rather than
    // passing as "not packed".
    EXPECT_EQ(ReadIniInt(Ini().c_str(), "Install", "UseBIF", -1), 0);
    EXPECT_EQ(Setting("Fonts", "InterfName"), "arial");
}

TEST_F(MkDemo, CreatesEveryFolderTheSettingsName) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    for (const char *key : {"Modules Decor", "Script Decor", "Objets", "Scenario", "Warps", "Sound", "Locale",
                            "Interface", "Screens", "Movies", "Effects", "Archive", "BaseDoc", "BaseJeu"}) {
        std::string name = Setting("Paths", key);
        EXPECT_TRUE(fs::is_directory(fs::path(install_) / name)) << key << " = " << name;
    }
    fs::path english = fs::path(install_) / "Locale" / "english";
    EXPECT_TRUE(fs::is_directory(english / "Catalogs"));
    EXPECT_TRUE(fs::is_directory(english / "Voices"));
    EXPECT_TRUE(fs::is_regular_file(english / "locale.ini"));
    char type[16];
    // Asks for the file just checked, but with backslashes and different letter case, so the
    // lookup has to find it whichever way the path is spelled.
    ReadIniString((install_ + "\\LOCALE\\English\\Locale.ini").c_str(), "Language", "Type", type, sizeof type,
                  "");
    EXPECT_STREQ(type, "full");
}

// The front end plays music the demo writer made: the credits say who made it.
TEST_F(MkDemo, TheCreditsNameWhoMadeTheMusicTheFrontEndPlays) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    bool music = false;
    for (const auto &entry : fs::recursive_directory_iterator(install_))
        music = music || entry.path().filename() == "ACCUEIL1.VDQ";
    ASSERT_TRUE(music) << "the front end's music";
    // The catalog is written as UTF-16; the credits are plain ASCII.
    std::ifstream catalog(fs::path(install_) / "Locale" / "english" / "Catalogs" / "tales.cat",
                          std::ios::binary);
    std::string wide((std::istreambuf_iterator<char>(catalog)), std::istreambuf_iterator<char>()), text;
    // Takes the bytes in pairs, low byte first: 37 00 becomes '7', and a pair whose high byte is
    // not zero becomes '?'. The bound i + 1 keeps an odd last byte from being read as half a pair.
    for (size_t i = 0; i + 1 < wide.size(); i += 2)
        text += wide[i + 1] == 0 ? wide[i] : '?';
    std::istringstream lines(text);
    std::string credits;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("7140 ", 0) == 0)
            credits = line;
    ASSERT_FALSE(credits.empty()) << "no credits";
    // Headings and names alternate between the text's blank lines.
    const size_t heading = credits.find("||Music|");
    ASSERT_NE(heading, std::string::npos) << credits;
    // The marker "||Music|" is 8 characters long, so the name starts right after it and runs to
    // the next '|'. With no further '|', the subtraction still gives a count larger than the text
    // left, and substr stops at its end.
    const size_t name = heading + 8;
    const std::string maker = credits.substr(name, credits.find('|', name) - name);
    EXPECT_FALSE(maker.empty()) << credits;
    EXPECT_EQ(maker.find("none"), std::string::npos) << maker;
}

TEST_F(MkDemo, WritesLandscape1WithItsSmallModuleFiles) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    const fs::path root = install_;
    std::ifstream script(root / Setting("Paths", "Script Decor") / "Q001.sdc", std::ios::binary);
    std::stringstream text;
    text << script.rdbuf();
    EXPECT_EQ(text.str(), tools::DemoDecorScript());
    const fs::path modules = root / Setting("Paths", "Modules Decor");
    for (const fs::path &file : {modules / "hall.db", modules / "hall.smc", modules / "Sound" / "wind.wav",
                                 modules / "Sound" / "drip.wav"}) {
        // Has to be an ASSERT: file_size throws for a file that does not exist, which would hide
        // the plain message.
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        // The upper limits in bytes are 256 * 1024 = 262144 for the .db model and 16 * 1024 =
        // 16384 for the rest.
        EXPECT_GT(fs::file_size(file), 0u) << file;
        // The model carries the land round the hall out to the horizon.
        EXPECT_LT(fs::file_size(file), (file.extension() == ".db" ? 256u : 16u) * 1024u) << file;
    }
}

TEST_F(MkDemo, WritesQuest0sLandscapeHeaderAndCast) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    const fs::path root = install_;
    std::ifstream script(root / Setting("Paths", "Script Decor") / "Q000.sdc", std::ios::binary);
    std::stringstream text;
    text << script.rdbuf();
    // The expected text comes from the same function the demo is built on, so editing the script
    // needs no change here, while a file that is truncated or altered on writing fails.
    EXPECT_EQ(text.str(), tools::DemoQuestDecorScript());
    const fs::path modules = root / Setting("Paths", "Modules Decor");
    const fs::path scenario = root / Setting("Paths", "Scenario");
    const fs::path objects = root / Setting("Paths", "Objets");
    for (const fs::path &file : {modules / "cour.db", modules / "cour.smc", scenario / "Q00H_C.snr",
                                 scenario / "Q00H_P.snr", objects / "Hero" / "objet.aut",
                                 objects / "Hero" / "compagnon.aut", objects / "Hero" / "fight.db"}) {
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_GT(fs::file_size(file), 0u) << file;
    }
    std::ifstream header(scenario / "Q00H_C.snr", std::ios::binary);
    std::stringstream headerText;
    headerText << header.rdbuf();
    EXPECT_NE(headerText.str().find("_AREA 112"), std::string::npos);
    std::ifstream cfg(objects / "Entite.cfg", std::ios::binary);
    std::stringstream cfgText;
    cfgText << cfg.rdbuf();
    for (const int32_t id : {tools::kDemoCeltePlayerId, tools::kDemoPaladinPlayerId, tools::kDemoCompanionId,
                             tools::kDemoDruidId, tools::kDemoRelicId})
        EXPECT_NE(cfgText.str().find(std::to_string(id)), std::string::npos) << id;
}

// Reads in binary so that line endings reach the comparison unchanged. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison instead of throwing.
std::string FileText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(MkDemo, WritesTheEntityConfigurationTheEventNamesAndTheWalkerAutomaton) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    // The settings must name the event file that is written below; the two are checked against one
    // constant so they cannot drift apart.
    EXPECT_EQ(Setting("Files", "Script Automate"), tools::kDemoEventScript);
    const fs::path objects = fs::path(install_) / Setting("Paths", "Objets");
    EXPECT_EQ(FileText(objects / "Entite.cfg"), tools::EntityCfgText(tools::DemoEntityCfg()));
    EXPECT_EQ(FileText(objects / tools::kDemoEventScript), tools::AutoEventText(tools::DemoAutoEventNames()));
    EXPECT_EQ(FileText(objects / "Hero" / "walker.aut"), tools::DemoWalkerAutomaton());
}

TEST_F(MkDemo, WritesEachHallCameraWarpAsFacesOrPacked) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(false, error)) << error;
    const fs::path warps = fs::path(install_) / Setting("Paths", "Warps");
    // hall01: six 24-bit faces and six 512 x 512 depth maps centred on camera C01.
    for (const std::string &file : tools::WarpDepthFileNames("hall01")) {
        const std::string bytes = FileText(warps / file);
        // 36 bytes of header and four bytes for each of 512 x 512 = 262144 pixels make 1048612
        // bytes. It is an ASSERT so the header comparison only runs on a file of full length.
        ASSERT_EQ(bytes.size(), 36u + 4u * 512u * 512u) << file;
        // The reference is built with the expected centre and zeros for the last two arguments.
        // Only its first 12 bytes are compared, because the rest of the header need not agree with
        // such a reference.
        EXPECT_EQ(bytes.substr(0, 12), tools::BuildZbfFile(0.0f, -250.0f, -480.0f, 0, 0).substr(0, 12))
            << file;
    }
    // A TGA header takes 18 bytes and each pixel three, so a face is 18 + 3 * 262144 = 786450
    // bytes.
    for (const std::string &file : tools::WarpFaceFileNames("hall01", ".tga"))
        EXPECT_EQ(fs::file_size(warps / file), 18u + 3u * 512u * 512u) << file;
    // hall02: one packed file.
    EXPECT_EQ(FileText(warps / "hall02.vkm").substr(0, 4), "VKM6");
    // A packed camera must not leave loose faces beside its .vkm file.
    EXPECT_FALSE(fs::exists(warps / "hall02ft.tga"));
}

TEST_F(MkDemo, TheBigFileHoldsTheEntityFilesAndTheWarps) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(true, error)) << error;
    const std::string archive = (fs::path(install_) / "TBO_DD.BF").string();
    // Names inside the archive are relative to the installation and use backslashes on every
    // platform, unlike the paths built with fs::path.
    Output cfg = Run({"bf", "cat", archive, "Objets\\Entite.cfg"});
    EXPECT_EQ(cfg.code, 0) << cfg.err;
    EXPECT_EQ(cfg.out, tools::EntityCfgText(tools::DemoEntityCfg()));
    Output events = Run({"bf", "cat", archive, "Objets\\events.txt"});
    EXPECT_EQ(events.out, tools::AutoEventText(tools::DemoAutoEventNames()));
    Output walker = Run({"bf", "cat", archive, "Objets\\Hero\\walker.aut"});
    EXPECT_EQ(walker.out, tools::DemoWalkerAutomaton());
    for (const char *warp : {"Warps\\hall01ft.zbf", "Warps\\hall01rt.zbf"}) {
        Output depth = Run({"bf", "cat", archive, warp});
        EXPECT_EQ(depth.code, 0) << warp << depth.err;
        // The exact size also shows that binary data, zero bytes included, passes through the
        // command's output with nothing added or dropped.
        EXPECT_EQ(depth.out.size(), 36u + 4u * 512u * 512u) << warp;
    }
    Output packed = Run({"bf", "cat", archive, "Warps\\hall02.vkm"});
    EXPECT_EQ(packed.code, 0) << packed.err;
    EXPECT_EQ(packed.out.substr(0, 4), "VKM6");
}

TEST_F(MkDemo, BigFileModePacksTheDataAndKeepsSettingsAndSavesOnDisk) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(true, error)) << error;
    fs::path archive = fs::path(install_) / "TBO_DD.BF";
    ASSERT_TRUE(fs::is_regular_file(archive));
    EXPECT_EQ(ReadIniInt(Ini().c_str(), "Install", "UseBIF", 0), 1);
    EXPECT_TRUE(fs::is_directory(fs::path(install_) / "Archive"));
    // Of the languages' folders only their locale.ini stay on disk, where start-up reads them.
    for (const auto &e : fs::recursive_directory_iterator(fs::path(install_) / "Locale"))
        if (e.is_regular_file()) {
            // This loop would pass on a folder with no files at all, so the check after it asks
            // for the English locale.ini by name.
            EXPECT_EQ(e.path().filename(), "locale.ini") << e.path();
        }
    EXPECT_TRUE(fs::is_regular_file(fs::path(install_) / "Locale" / "english" / "locale.ini"));
    // The same locale.ini is expected in the archive as well, so it exists both packed and on
    // disk.
    Output cat = Run({"bf", "cat", archive.string(), "Locale\\english\\locale.ini"});
    EXPECT_EQ(cat.code, 0) << cat.err;
    EXPECT_NE(cat.out.find("[Language]"), std::string::npos);
    Output decor = Run({"bf", "cat", archive.string(), "Decor\\Q001.sdc"});
    EXPECT_EQ(decor.code, 0) << decor.err;
    EXPECT_NE(decor.out.find("FILE \"hall\""), std::string::npos);
    // Only the archive and the on-disk folders remain at the root: the settings, the saves, the
    // screen pictures that are read from disk (.tga; the packed ones, .tgp, are in the archive), the
    // languages' locale.ini, the disc's folder and the registry file that names it.
    int entries = 0;
    // The iterator is not recursive, so each folder counts as one whatever it holds: the archive,
    // System, Archive, Screens, Locale, the disc's folder and config make 7. Anything new written
    // at the root changes this number.
    for (const auto &e : fs::directory_iterator(install_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 7);
    EXPECT_TRUE(fs::is_regular_file(fs::path(install_) / "Screens" / "640x480" / "Couv.tga"));
    EXPECT_FALSE(fs::exists(fs::path(install_) / "Screens" / "800x600" / "Couv.tgp"));
    // Found in the archive after being absent from disk, which shows the picture was moved rather
    // than lost.
    EXPECT_EQ(Run({"bf", "cat", archive.string(), "Screens\\800x600\\Couv.tgp"}).code, 0);
}

// The packed demo is a CD installation whose disc, a folder of its own, holds the movies and the
// voices in TBO_CD.BF, and whose registry file makes that folder the pseudo CD.
TEST_F(MkDemo, TheBigFileDemoIsACdInstallationWithItsDiscBeside) {
    std::string error;
    ASSERT_TRUE(UseSharedDemo(true, error)) << error;
    EXPECT_EQ(Setting("Install", "Type"), "CD");
    const fs::path disc = fs::path(install_) / tools::kDemoDiscFolder;
    const std::string cd = (disc / "TBO_CD.BF").string();
    const std::string dd = (fs::path(install_) / "TBO_DD.BF").string();
    ASSERT_TRUE(fs::is_regular_file(cd));
    int entries = 0;
    for (const auto &e : fs::directory_iterator(disc)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "the disc holds its archive alone";
    for (const char *name : {"Movies\\LogoC.vkm", "Locale\\english\\Voices\\copie1.vdq"}) {
        // Each name is looked up in both archives and must be in exactly one. Checking only for
        // presence would miss a file packed twice, on the disc and in the installation.
        EXPECT_EQ(Run({"bf", "cat", cd, name}).code, 0) << name;
        EXPECT_NE(Run({"bf", "cat", dd, name}).code, 0) << name;
    }
    for (const char *name : {"Locale\\english\\Catalogs\\Install.cat", "LogoC.tmc"}) {
        EXPECT_EQ(Run({"bf", "cat", dd, name}).code, 0) << name;
        EXPECT_NE(Run({"bf", "cat", cd, name}).code, 0) << name;
    }
    // The registry file, read as the game reads it, makes that folder the pseudo CD drive with the
    // disc's label.
    RegistryFolder registry((fs::path(install_) / "config").string());
    // Set only after the RegistryFolder exists: it has already saved the options, so its
    // destructor restores install together with configDir.
    host::GetOptions().install = install_;
    host::Drive drive;
    ASSERT_TRUE(host::FindDrive('D', drive));
    EXPECT_EQ(drive.type, host::DriveType::CdRom);
    // The registry must hold an absolute path, so that the drive is found whatever the working
    // directory is.
    EXPECT_EQ(fs::path(drive.folder), fs::absolute(disc));
    EXPECT_EQ(drive.label, tools::kDemoDiscLabel);
}

// Folders with the bytes the registry file escapes: each is read back whole by the game's reader.
class MkDemoRegistry : public ::testing::TestWithParam<std::string> {};

TEST_P(MkDemoRegistry, TheDiscsFolderIsReadBackAsWritten) {
    std::random_device rd;
    const fs::path config = fs::temp_directory_path() / ("tbo_registry_" + std::to_string(rd()));
    fs::create_directories(config);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the registry reads it.
    std::ofstream(config / "registry.ini", std::ios::binary) << tools::DemoPseudoCdRegistryText(GetParam());
    {
        // The inner block ends the object's life before the folder is removed, so the host options
        // never point at a deleted folder.
        RegistryFolder registry(config.string());
        const std::string key = "software\\Zarn\\Tamber's Oath\\Pseudo CD";
        std::string folder, label;
        EXPECT_TRUE(host::RegistryGetString(key, "Folder", folder));
        EXPECT_EQ(folder, GetParam());
        EXPECT_TRUE(host::RegistryGetString(key, "Label", label));
        EXPECT_EQ(label, tools::kDemoDiscLabel);
    }
    std::error_code ec;
    fs::remove_all(config, ec);
}

// The cases cover quotes, a trailing backslash, control bytes, and accented letters both as a lone
// byte (E9) and as UTF-8 pairs (C3 A9). The explicit lengths count bytes after C++ escaping: '/',
// 'x', 01, tab, 'y', newline, 'z' make 7. The folders need not exist, as only the text is read
// back.
INSTANTIATE_TEST_SUITE_P(Folders, MkDemoRegistry,
                         ::testing::Values("/a \"b\" c", "C:\\games\\disc\\", std::string("/x\x01\ty\nz", 7),
                                           "/caf\xe9/\xc3\xa9t\xc3\xa9", "CD",
                                           std::string("/all \"\\\x1f\x80", 9)));

TEST_F(MkDemo, PlainRunAfterABigFileRunDropsTheArchive) {
    // Uses the test's own folder, not a shared demo, because the second run rewrites the first
    // one's installation in place.
    ASSERT_EQ(Run({"--bigfile", install_}).code, 0);
    ASSERT_EQ(Run({install_}).code, 0);
    EXPECT_FALSE(fs::exists(fs::path(install_) / "TBO_DD.BF"));
    EXPECT_FALSE(fs::exists(fs::path(install_) / tools::kDemoDiscFolder / "TBO_CD.BF"));
    EXPECT_EQ(Setting("Install", "Type"), "flat");
    EXPECT_EQ(ReadIniInt(Ini().c_str(), "Install", "UseBIF", -1), 0);
}

// An option is not a folder, so "--bigfile" alone counts as a missing argument. The refusal has to
// come before anything is written: "a" and "b" are relative, and TearDown removes only root_.
TEST_F(MkDemo, RefusesAMissingOrExtraFolderArgument) {
    EXPECT_EQ(Run({}).code, 64);
    EXPECT_EQ(Run({"a", "b"}).code, 64);
    EXPECT_EQ(Run({"--bigfile"}).code, 64);
}

} // namespace
