/*
 * Tries the file, drive, library, version and time helpers against real folders, a pseudo CD drive
 * and the process environment. Tests that touch the disk take a folder from MakeDir, fill it with
 * WriteFile and judge the outcome by return values, ReadFile or Names. The drive table, the
 * configuration folder, TZ and LC_ALL belong to the whole process, so the PseudoCd and LocalTexts
 * fixtures undo their changes in TearDown and the registry test restores its folder itself.
 * Wildcard and version rules are tables of cases fed to parameterised tests.
 */
#include "framework/named_object.h"
#include "framework/system_drives.h"
#include "framework/system_files.h"
#include "framework/system_process.h"
#include "framework/system_time.h"
#include "host/drives.h"
#include "host/options.h"
#include "host/registry_file.h"
#include "host/sysinfo.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A private folder: ctest runs the tests of this suite in parallel processes.
std::string MakeDir(const std::string &name) { return test_support::UniqueTempDir("tbo_sys_" + name).string(); }

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before
// the caller goes on. Binary mode and the string's own length keep zero bytes and line ends as
// given.
void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so an expected content that is not empty
// also proves that the file exists.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Walks from the head along `next`, so comparing the result checks the order of the list as well
// as its members.
std::vector<std::string> Names(const CObjList &list) {
    std::vector<std::string> names;
    for (CNamedObject *n = list.GetHead(); n; n = n->next)
        names.push_back(n->GetName());
    return names;
}

struct WildcardCase {
    const char *pattern;
    const char *name;
    bool matches;
};

class Wildcards : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, FollowTheSystemsRules) {
    const WildcardCase &c = GetParam();
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ListFiles, Wildcards,
    ::testing::Values(WildcardCase{"*", "a.txt", true}, WildcardCase{"*", ".", true},
                      WildcardCase{"*.*", "readme", true}, WildcardCase{"*.*", "a.b.c", true},
                      WildcardCase{"*.*", "..", true}, WildcardCase{"*.sav", "Game1.SAV", true},
                      WildcardCase{"*.SAV", "game1.sav", true}, WildcardCase{"*.sav", "game1.save", false},
                      WildcardCase{"*.sav", "x.sav.bak", false}, WildcardCase{"*.sav", "..", false},
                      WildcardCase{"*.", "readme", true}, WildcardCase{"*.", "a.txt", false},
                      WildcardCase{"save?.dat", "save1.dat", true},
                      WildcardCase{"save?.dat", "save.dat", true},
                      WildcardCase{"save?.dat", "save12.dat", false}, WildcardCase{"USER??", "user03", true},
                      WildcardCase{"USER??", "user3", true}, WildcardCase{"USER??", "user034", false},
                      WildcardCase{"a*z", "abcz", true}, WildcardCase{"a*z", "abc", false}));

// The return value says whether something matched, not whether something was added. "*" matches
// the two dot entries, which gives true with an empty list; "*.sav" matches neither of them and
// gives false.
TEST(ListFiles, AFolderHoldingOnlyDotAndDotDotGivesTrueAndAddsNothing) {
    std::string dir = MakeDir("empty");
    CObjList list;
    EXPECT_TRUE(ListFiles((dir + "/*").c_str(), false, list));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(ListFiles((dir + "/*.sav").c_str(), false, list));
}

TEST(ListFiles, NamesMatchIgnoringCaseAndComeInNameOrderWithIdAndKeyZero) {
    std::string dir = MakeDir("list");
    WriteFile(dir + "/b.SAV", "1");
    WriteFile(dir + "/A.sav", "2");
    WriteFile(dir + "/c.txt", "3");
    // A folder whose name fits the pattern: it is listed while the second argument is false and
    // left out when it is true.
    fs::create_directories(dir + "/d.sav");
    CObjList list;
    // The pattern comes after a backslash and in a letter case that none of the files has, so both
    // must be handled for the call to find anything.
    ASSERT_TRUE(ListFiles((dir + "\\*.Sav").c_str(), false, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A.sav", "b.SAV", "d.sav"}));
    EXPECT_EQ(list.GetHead()->id, 0);
    EXPECT_EQ(list.GetHead()->key, 0);
    CObjList files;
    ASSERT_TRUE(ListFiles((dir + "\\*.Sav").c_str(), true, files));
    EXPECT_EQ(Names(files), (std::vector<std::string>{"A.sav", "b.SAV"}));
}

TEST(ListFiles, AMissingFolderMatchesNothing) {
    CObjList list;
    // MakeDir creates the parent, while "none" below it does not exist.
    EXPECT_FALSE(ListFiles((MakeDir("gone") + "/none/*").c_str(), false, list));
}

TEST(CreateDir, CreatesOnceAndRefusesWhatExists) {
    // The parent exists and USER03 does not, so the first CreateDir has real work to do and the
    // second meets an existing folder.
    std::string dir = MakeDir("create") + "/USER03";
    EXPECT_TRUE(CreateDir(dir.c_str()));
    EXPECT_TRUE(IsDirectory(dir.c_str()));
    EXPECT_FALSE(CreateDir(dir.c_str()));
    WriteFile(dir + "/f", "x");
    EXPECT_FALSE(IsDirectory((dir + "/f").c_str()));
}

TEST(CopyFileNormal, ReplacesTheTargetAndLeavesTheCopyWritable) {
    std::string dir = MakeDir("copy");
    // The length is passed because a string built from the literal alone would stop at the zero
    // byte and hold just "a".
    WriteFile(dir + "/src.bin", std::string("a\0b", 3));
    // The source is made read-only, so the permission check below fails if the copy takes over the
    // source's permissions.
    fs::permissions(dir + "/src.bin", fs::perms::owner_read);
    WriteFile(dir + "/dst.bin", "old content");
    ASSERT_TRUE(CopyFileNormal((dir + "/src.bin").c_str(), (dir + "/dst.bin").c_str()));
    EXPECT_EQ(ReadFile(dir + "/dst.bin"), std::string("a\0b", 3));
    EXPECT_NE(fs::status(dir + "/dst.bin").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(CopyFileNormal((dir + "/missing").c_str(), (dir + "/x").c_str()));
}

// The same file by its own name, in another letter case, through a dotted path, a symbolic link and
// a hard link: the copy answers true and the bytes stay.
TEST(CopyFileNormal, AFileCopiedOntoItselfKeepsItsBytes) {
    std::string dir = MakeDir("copy_self");
    // Ten bytes: five letters, a zero byte and four letters. The zero shows that the content is
    // compared in full, not as C text.
    const std::string bytes("voice\0data", 10);
    WriteFile(dir + "/Voice.vdq", bytes);
    fs::create_symlink(dir + "/Voice.vdq", dir + "/link.vdq");
    fs::create_hard_link(dir + "/Voice.vdq", dir + "/hard.vdq");
    // A copy that emptied its target before reading would destroy the source here, since both
    // names lead to the same file. The bytes are compared after each target, so a failure names
    // the path that caused it.
    for (const std::string &target : {dir + "/Voice.vdq", dir + "\\VOICE.VDQ", dir + "/./Voice.vdq",
                                     dir + "/link.vdq", dir + "/hard.vdq"}) {
        EXPECT_TRUE(CopyFileNormal((dir + "/Voice.vdq").c_str(), target.c_str())) << target;
        EXPECT_EQ(ReadFile(dir + "/Voice.vdq"), bytes) << target;
    }
}

TEST(GetFullDirectory, GivesTheAbsoluteFolderWithItsSeparatorOrRefusesASmallBuffer) {
    char buffer[512];
    // ".." is folded away, the file name is dropped and the closing slash stays.
    ASSERT_TRUE(GetFullDirectory("/a/b/../c/game.exe", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/a/c/");
    // A relative path is resolved against the current folder, and the backslash counts as a
    // separator.
    ASSERT_TRUE(GetFullDirectory("sub\\file.txt", buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), fs::current_path().string() + "/sub/");
    char small[4];
    // "/abc/" and its terminator need six bytes, and the buffer has four.
    EXPECT_FALSE(GetFullDirectory("/abc/def", small, sizeof small));
}

// Gives the tests a CD drive, found at letter D, that holds one file and carries a known label.
class PseudoCd : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeDir("cd");
        WriteFile(folder_ + "/TBO_CD.BF", "data");
        host::SetPseudoCdDrive(folder_, "TAMBER_CD1");
    }
    // Runs after a failed ASSERT too, so a volume or device left open by one test does not reach
    // the next. Both are closed before the drive is removed.
    void TearDown() override {
        CloseVolume();
        CloseVwin32();
        host::RemovePseudoCdDrive();
    }
    std::string folder_;
};

TEST_F(PseudoCd, IsTheCdDriveFoundByItsLabelInAnyCase) {
    char root[8];
    ASSERT_TRUE(FindCdDrive(root, sizeof root));
    EXPECT_STREQ(root, "D:\\");
    ASSERT_TRUE(FindDriveByVolumeLabel("tamber_cd1", root, sizeof root, true));
    EXPECT_STREQ(root, "D:\\");
    EXPECT_FALSE(FindDriveByVolumeLabel("OTHER", root, sizeof root, false));
    // A full path is accepted as well as a bare root; the drive letter decides.
    EXPECT_TRUE(IsCdDrive("D:\\TBO_CD.BF"));
    EXPECT_FALSE(IsCdDrive("C:\\"));
    EXPECT_FALSE(IsRemovableDrive("D:\\"));
    char label[32];
    ASSERT_TRUE(GetVolumeLabel("D:\\", label, sizeof label));
    EXPECT_STREQ(label, "TAMBER_CD1");
    // The label has ten characters and needs eleven bytes, so four are refused rather than filled
    // with a cut label.
    char tiny[4];
    EXPECT_FALSE(GetVolumeLabel("D:\\", tiny, sizeof tiny));
}

TEST_F(PseudoCd, ItsFilesAreListedThroughItsRoot) {
    CObjList list;
    // Drive letter and pattern are in lower case, yet the list gives the name in the spelling it
    // has on disk.
    ASSERT_TRUE(ListFiles("d:\\*.bf", true, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"TBO_CD.BF"}));
}

TEST_F(PseudoCd, EjectingThroughTheVolumeMarksItEmpty) {
    // The order matters: dismount and eject work on the volume opened here, and the eject also
    // closes it, so the second dismount has nothing to act on.
    ASSERT_TRUE(OpenVolume('D'));
    EXPECT_TRUE(DismountVolume());
    EXPECT_TRUE(EjectVolume());
    EXPECT_FALSE(DismountVolume()) << "the eject closes the volume";
    char label[32];
    // Without a medium the drive has no label to read, and the search by label no longer finds it.
    EXPECT_FALSE(GetVolumeLabel("D:\\", label, sizeof label));
    EXPECT_FALSE(FindDriveByVolumeLabel("TAMBER_CD1", label, sizeof label, true));
    // Putting the medium back makes the label readable again, so the eject emptied the drive
    // without removing it from the table.
    ASSERT_TRUE(host::SetDriveMedium('D', true));
    EXPECT_TRUE(GetVolumeLabel("D:\\", label, sizeof label));
}

TEST_F(PseudoCd, TheFixedDiskCannotBeEjected) {
    // Opening the fixed disk succeeds, so the refusal below comes from the eject itself.
    ASSERT_TRUE(OpenVolume('C'));
    EXPECT_FALSE(EjectVolume());
}

TEST_F(PseudoCd, TheOlderFamilysEjectWorksOnADriveWithoutMediumLocks) {
    EXPECT_FALSE(EjectMedia9x('D')) << "the device is not open yet";
    ASSERT_TRUE(OpenVwin32());
    EXPECT_TRUE(EjectMedia9x('D'));
    // Read after the eject: the drive is still found, and what changed is its medium flag.
    host::Drive drive;
    ASSERT_TRUE(host::FindDrive('D', drive));
    EXPECT_FALSE(drive.hasMedium);
}

TEST_F(PseudoCd, TheOlderFamilysEjectRemovesEveryMediumLockFirst) {
    // Two rounds, so that an eject which took off a single lock would still leave one and fail the
    // count at the end.
    for (int i = 0; i < 2; ++i) {
        host::DosRegisters r;
        r.eax = 0x440D;
        r.ebx = 4; // D:
        r.ecx = 0x0848;
        uint8_t block[2] = {0, 0};
        ASSERT_TRUE(host::DosDeviceControl(r, block));
    }
    ASSERT_TRUE(OpenVwin32());
    // The drive letter is accepted in lower case too.
    EXPECT_TRUE(EjectMedia9x('d'));
    host::Drive drive;
    ASSERT_TRUE(host::FindDrive('D', drive));
    EXPECT_FALSE(drive.hasMedium);
    EXPECT_EQ(drive.mediumLocks, 0);
}

TEST(Drives, ThePseudoCdIsReadFromTheRegistryFile) {
    std::string config = MakeDir("config");
    std::string saved = host::GetOptions().configDir;
    // The values below go into a registry file in a private folder, away from the configured one.
    host::GetOptions().configDir = config;
    // ASSERT_TRUE inside the lambda leaves just the lambda, so after a failed write the test still
    // goes on to restore the options.
    auto put = [](const char *name, const std::string &text) {
        host::RegistryValue value;
        value.type = host::kRegString;
        value.data.assign(text.begin(), text.end());
        // The closing zero byte is part of the stored data of a string value.
        value.data.push_back(0);
        ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Pseudo CD", name, value));
    };
    std::string folder = MakeDir("regcd");
    put("Folder", folder);
    put("Label", "TAMBOATH1");
    put("Letter", "e");
    // The reset must come after the three values are written, so that the lookups below work with
    // a table that knows them.
    host::ResetDriveTable();
    char root[8];
    // The label was stored in upper case and is looked up in lower case. The checks are EXPECT,
    // not ASSERT, so a failure cannot skip the restoring lines at the end.
    EXPECT_TRUE(FindDriveByVolumeLabel("tamboath1", root, sizeof root, true));
    EXPECT_STREQ(root, "E:\\");
    // The drive root is replaced by the folder and the remaining backslashes become slashes.
    EXPECT_EQ(host::MapDrivePath("E:\\Data\\x.bf"), folder + "/Data/x.bf");
    // The old folder goes back before the second reset; in the other order a table read in between
    // could still hold this test's drive.
    host::GetOptions().configDir = saved;
    host::ResetDriveTable();
}

TEST(Drives, WithoutAPseudoCdThereIsNoCdDrive) {
    host::RemovePseudoCdDrive();
    // Starts with text in it, so the empty string below proves that a failed search clears the
    // buffer.
    char root[8] = "x";
    EXPECT_FALSE(FindCdDrive(root, sizeof root));
    EXPECT_STREQ(root, "");
}

struct VersionCase {
    uint32_t platform, major, minor, build;
    int32_t code;
};

class VersionCodes : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCodes, FollowTheFamilyAndVersion) {
    const VersionCase &c = GetParam();
    EXPECT_EQ(OSVersionCodeOf(c.platform, c.major, c.minor, c.build), c.code);
}

// The codes do not rise with the version: NT 5.0 gives 5 and NT 4.0 gives 6. The two 4.0 rows of
// the 9x family share platform and version, so the build number alone decides between 3 and 2. An
// unknown platform gives 0, whatever its version.
INSTANTIATE_TEST_SUITE_P(System, VersionCodes,
                         ::testing::Values(VersionCase{host::kPlatformNT, 5, 0, 2195, 5},
                                           VersionCase{host::kPlatformNT, 4, 0, 1381, 6},
                                           VersionCase{host::kPlatformWin32s, 3, 10, 0, 1},
                                           VersionCase{host::kPlatformWindows9x, 4, 10, 1998, 4},
                                           VersionCase{host::kPlatformWindows9x, 4, 0, 0x04000457, 3},
                                           VersionCase{host::kPlatformWindows9x, 4, 0, 950, 2},
                                           VersionCase{7, 5, 0, 0, 0}));

TEST(System, ThisSystemAnswersTheNtCode) {
    EXPECT_EQ(GetOSVersionCode(), 5);
}

TEST(System, ADllIsLoadedByItsNameIgnoringCase) {
    // A copy, under a name in other letter case, of a library this process has loaded.
    std::ifstream maps("/proc/self/maps");
    std::string line, library;
    // The names are tried in turn until one is found among the mapped files, because which
    // libraries are loaded depends on the build.
    for (const char *wanted : {"libpng", "libz.so", "libm.so"}) {
        // A search that reached the end leaves the stream in a failed state, and seekg does
        // nothing on a failed stream, so the state is cleared first.
        maps.clear();
        maps.seekg(0);
        while (library.empty() && std::getline(maps, line)) {
            // In a line of the maps file the path is the last field, so the text from the first
            // slash on is the full path. Lines without a slash name no file.
            size_t at = line.find('/');
            if (at != std::string::npos && line.find(wanted) != std::string::npos)
                library = line.substr(at);
        }
        if (!library.empty())
            break;
    }
    ASSERT_FALSE(library.empty());
    std::string dir = MakeDir("dll");
    // The copy is stored as "Codec_Test.DLL" and loaded as "codec_test.dll", which works on a
    // case-sensitive file system just when the loader searches the folder without regard to case.
    fs::copy_file(library, dir + "/Codec_Test.DLL");
    void *module = LoadDll((dir + "/codec_test.dll").c_str());
    ASSERT_NE(module, nullptr);
    // An unknown function gives null and leaves the module loaded, so it can still be freed below.
    EXPECT_EQ(GetDllProc(module, "no_such_function_here"), nullptr);
    EXPECT_TRUE(FreeDll(module));
    EXPECT_EQ(LoadDll((dir + "/missing.dll").c_str()), nullptr);
}

// Date and time texts depend on two environment variables. They are saved before a test changes
// them and put back afterwards, so later tests in the process see the old values.
class LocalTexts : public ::testing::Test {
protected:
    void SetUp() override {
        Save("TZ", tz_);
        Save("LC_ALL", lcAll_);
        // Fixes the format to month/day/year and a 24-hour clock, whatever the machine's own
        // locale is.
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        Restore("TZ", tz_);
        Restore("LC_ALL", lcAll_);
    }
    // The flag keeps "not set" apart from "set to an empty text", which getenv tells apart by
    // null; Restore then removes the variable or sets it again.
    static void Save(const char *name, std::pair<bool, std::string> &slot) {
        const char *v = std::getenv(name);
        slot = {v != nullptr, v ? v : ""};
    }
    static void Restore(const char *name, const std::pair<bool, std::string> &slot) {
        if (slot.first)
            setenv(name, slot.second.c_str(), 1);
        else
            unsetenv(name);
    }
    std::pair<bool, std::string> tz_, lcAll_;
};

TEST_F(LocalTexts, UniversalTimeIsShownInLocalTime) {
    setenv("TZ", "UTC", 1);
    char text[64];
    // The arguments run weekday, day, month, year, hour, minute, second: Thursday, 2 January 2003.
    // The text puts the month first.
    ASSERT_TRUE(GetDateText(4, 2, 1, 2003, 4, 5, 6, text, sizeof text));
    EXPECT_STREQ(text, "01/02/03");
    ASSERT_TRUE(GetTimeText(4, 2, 1, 2003, 4, 5, 6, text, sizeof text));
    EXPECT_STREQ(text, "04:05:06");
    setenv("TZ", "XYZ-2", 1); // two hours east of universal time
    // The offset in TZ counts westwards, so "-2" adds two hours: 23:05:06 becomes 01:05:06 of the
    // next day, and the date below moves on from the 2nd to the 3rd.
    ASSERT_TRUE(GetTimeText(4, 2, 1, 2003, 23, 5, 6, text, sizeof text));
    EXPECT_STREQ(text, "01:05:06");
    ASSERT_TRUE(GetDateText(4, 2, 1, 2003, 23, 5, 6, text, sizeof text));
    EXPECT_STREQ(text, "01/03/03");
}

TEST_F(LocalTexts, AnImpossibleDateOrASmallBufferGivesFalse) {
    char text[64];
    // 30 February; the line below asks for month 13. Both are refused, not carried over into the
    // next month or year.
    EXPECT_FALSE(GetDateText(0, 30, 2, 2003, 0, 0, 0, text, sizeof text));
    EXPECT_FALSE(GetTimeText(0, 1, 13, 2003, 0, 0, 0, text, sizeof text));
    char small[4];
    // A text such as "01/01/03" needs nine bytes with its terminator.
    EXPECT_FALSE(GetDateText(0, 1, 1, 2003, 0, 0, 0, small, sizeof small));
}

TEST(System, TheSystemTimeIsAValidUniversalTime) {
    int32_t dow, day, month, year, hour, minute, second;
    GetSystemDateTime(dow, day, month, year, hour, minute, second);
    EXPECT_GE(year, 2000);
    EXPECT_TRUE(dow >= 0 && dow <= 6);
    char text[64];
    // GetDateText refuses impossible dates, so its true answer confirms that the seven values fit
    // together.
    EXPECT_TRUE(GetDateText(dow, day, month, year, hour, minute, second, text, sizeof text));
}

} // namespace
