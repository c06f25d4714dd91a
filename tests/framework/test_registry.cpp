/*
 * Runs the registry calls against a text file in a temporary folder, through the section and name
 * wrappers as well as the host functions beneath them. The fixture points the configDir option at
 * a new path before each test and puts the old one back afterwards, so values written by one test
 * are not seen by the next. Tests mostly write through one call and read back through another; a
 * few write the file by hand or look at its raw text. That pins down the file format and the rules
 * for defaults, truncation and deletion together.
 */
#include "framework/registry.h"

#include "host/options.h"
#include "host/registry_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

const char kCompany[] = "Zarn";
const char kProduct[] = "Tamber's Oath";

// Points the registry file at a fresh config folder for each test.
class Registry : public ::testing::Test {
protected:
    // Two random numbers in the name keep test runs at the same time apart. The folder is only
    // named here, not created: a first write has to create it, and a test that places its own file
    // must do so itself.
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tbo_reg_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        saved_ = host::GetOptions().configDir;
        host::GetOptions().configDir = dir_.string();
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown. A folder
    // that was never created is no error either.
    void TearDown() override {
        host::GetOptions().configDir = saved_;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Binary mode keeps line ends as stored, so the searches for "\n" see the real bytes. A file
    // that can't be opened gives an empty string.
    std::string FileText() {
        std::ifstream in(dir_ / "registry.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Stores bytes under the "Test" section with a type of the caller's choice, which the int and
    // string wrappers give no way to do. A failed ASSERT here leaves only this helper; the calling
    // test runs on.
    void PutRaw(const std::string &name, const std::vector<uint8_t> &bytes, uint32_t type) {
        host::RegistryValue v;
        v.type = type;
        v.data = bytes;
        ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Test", name, v));
    }
    fs::path dir_;
    std::string saved_;
};

TEST_F(Registry, FileLivesInTheConfigDirectory) {
    EXPECT_EQ(host::RegistryFilePath(), dir_.string() + "/registry.ini");
}

TEST_F(Registry, IntRoundTripsAndMissingGivesDefault) {
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "warp cache", 7), 7);
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", -12345));
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "warp cache", 7), -12345);
    // Section and value names are matched without regard to case, so this finds the value written
    // above.
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "OPTIONS", "WARP CACHE", 7), -12345);
}

// A read has a side effect: although it only returns the default, it creates the section's key and
// the keys above it.
TEST_F(Registry, ReadOfMissingValueLeavesTheEmptyKeysBehind) {
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Current profile", "user", 1), 1);
    EXPECT_TRUE(host::RegistryKeyExists("software\\Zarn\\Tamber's Oath\\Current profile"));
    EXPECT_TRUE(host::RegistryKeyExists("SOFTWARE\\zarn"));
}

// The bytes are taken raw, lowest first: 0x34, 0x12 gives 0x1234, with the missing high bytes
// zero. Five bytes don't fit an int, so the default comes back. The text "1" gives its character
// code, 49, not the number 1.
TEST_F(Registry, IntReadsUpToFourBytesWhateverTheType) {
    PutRaw("two", {0x34, 0x12}, host::kRegBinary);
    PutRaw("five", {1, 2, 3, 4, 5}, host::kRegBinary);
    PutRaw("text", {'1', 0}, host::kRegString);
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Test", "two", -1), 0x1234);
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Test", "five", -1), -1);
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Test", "text", -1), '1');
}

struct StringCase {
    const char *name;
    const char *stored; // null: no value
    // Must stay below 64, the size of the test's buffer, because the byte at this index is checked
    // too.
    uint32_t bufferSize;
    bool result;
    const char *expected;
};

class RegistryString : public Registry, public ::testing::WithParamInterface<StringCase> {};

TEST_P(RegistryString, FollowsTheTruncationAndDefaultRules) {
    const StringCase &c = GetParam();
    if (c.stored) {
        ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Paths", "value", c.stored));
    }
    char buffer[64];
    // The fill makes a write beyond the stated size visible: with a size of 8, buffer[8] must
    // still be 'Z' after the read.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(ReadRegistryString(kCompany, kProduct, "Paths", "value", buffer, c.bufferSize, "dflt"),
              c.result);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.bufferSize], 'Z') << "wrote past the buffer";
}

// Sizes count the closing null: "abcdefghijk" needs 12 bytes, so a buffer of 8 gets seven
// characters and the null, while "abcdefg" needs exactly 8. The result is false both for a cut
// value and for a missing one, so a caller can't tell them apart by it. A stored empty string
// counts as present.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryString,
    ::testing::Values(StringCase{"TwelveBytesInEightGiveSevenCharactersAndFalse", "abcdefghijk", 8, false,
                                 "abcdefg"},
                      StringCase{"ExactlyEightBytesFitWhole", "abcdefg", 8, true, "abcdefg"},
                      StringCase{"MissingValueGivesDefaultAndFalse", nullptr, 8, false, "dflt"},
                      StringCase{"MissingValueDefaultIsCutToTheBuffer", nullptr, 3, false, "df"},
                      StringCase{"EmptyValueGivesEmptyAndTrue", "", 8, true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Registry, NullDefaultCountsAsEmpty) {
    // Filled beforehand, so the empty result proves that the terminator was written.
    char buffer[8] = "xxxxxxx";
    EXPECT_FALSE(ReadRegistryString(kCompany, kProduct, "Paths", "none", buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(buffer, "");
}

// Null text with a name removes just that value; its neighbour in the same section stays.
TEST_F(Registry, NullTextDeletesTheValue) {
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Options", "sound drv", "_none_"));
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Options", "other", "kept"));
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Options", "sound drv", nullptr));
    char buffer[16];
    EXPECT_FALSE(
        ReadRegistryString(kCompany, kProduct, "Options", "sound drv", buffer, sizeof buffer, "gone"));
    EXPECT_STREQ(buffer, "gone");
    EXPECT_TRUE(ReadRegistryString(kCompany, kProduct, "Options", "other", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(Registry, NullNameDeletesTheWholeSectionKey) {
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Profile03", "Side", 2));
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "keep", 1));
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Profile03", nullptr, nullptr));
    // Checked before the reads below, since reading "Side" from the missing section would create
    // its key again.
    EXPECT_FALSE(host::RegistryKeyExists("software\\Zarn\\Tamber's Oath\\Profile03"));
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "keep", 0), 1);
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Profile03", "Side", 9), 9);
}

// Starts at 1 because a zero would end the C string. The 255 characters include quotes,
// backslashes and line ends, which would break the line format if stored as they are. With the
// null they take 256 of the 300 bytes.
TEST_F(Registry, TextWithEveryByteSurvivesTheFile) {
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += static_cast<char>(c);
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Bytes", "all", text.c_str()));
    char buffer[300];
    ASSERT_TRUE(ReadRegistryString(kCompany, kProduct, "Bytes", "all", buffer, sizeof buffer, ""));
    EXPECT_EQ(std::string(buffer), text);
}

TEST_F(Registry, FileIsReadableText) {
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "display size", 1));
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Options", "sound drv", "_none_"));
    std::string text = FileText();
    EXPECT_NE(text.find("[software\\Zarn\\Tamber's Oath\\Options]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"display size\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"sound drv\"=sz:\"_none_\"\n"), std::string::npos) << text;
}

// Comments, "\r\n" line ends and a garbage line must not stop the values around them from loading.
// The file holds the four characters \xe9, which the reader turns into one byte.
TEST_F(Registry, HandWrittenFileIsRead) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "registry.ini") << "; edited by hand\r\n"
                                            "[SOFTWARE\\Zarn\\Tamber's Oath\\Current profile]\r\n"
                                            "\"user\"=dword:00000003\r\n"
                                            "garbage line\r\n"
                                            "\"name\"=sz:\"caf\\xe9\"\r\n";
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Current profile", "user", 1), 3);
    char buffer[16];
    EXPECT_TRUE(ReadRegistryString(kCompany, kProduct, "Current profile", "name", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "caf\xe9");
    uint32_t n = 0;
    EXPECT_TRUE(host::RegistryGetDword("software\\zarn\\tamber's oath\\current profile", "USER", n));
    EXPECT_EQ(n, 3u);
}

// The damage is a binary line and a dword cut off after "dw". Reading takes what it can; the next
// write replaces the file with only the understood values, so the full bytes survive in the ".bad"
// copy alone.
TEST_F(Registry, AFileWithLinesNotUnderstoodIsKeptAsBadBeforeTheNextWrite) {
    fs::create_directories(dir_);
    const std::string original = "[SOFTWARE\\Zarn\\Tamber's Oath\\Options]\n"
                                 "\"display size\"=dword:00000001\n"
                                 "\x89PNG\r\n\x1a\n\"display shadow\"=dw\n";
    std::ofstream(dir_ / "registry.ini", std::ios::binary) << original;
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 0), 1);
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 0));
    std::ifstream in(dir_ / "registry.ini.bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), original);
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 0), 1) << "what was understood";
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "warp cache", 1), 0);
    EXPECT_EQ(FileText().find("PNG"), std::string::npos);
}

// The quote and the byte above 127 need special care in the file, yet must read back as
// understood. If they didn't, the last write would leave a ".bad" copy.
TEST_F(Registry, AWholeFileIsNeverKeptAsBad) {
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "display size", 1));
    ASSERT_TRUE(WriteRegistryString(kCompany, kProduct, "Options", "sound drv", "caf\xe9 \"x\""));
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "display size", 0));
    EXPECT_FALSE(fs::exists(dir_ / "registry.ini.bad"));
}

// Deletion is not recursive: the key goes only once its subkey has gone, so callers must work from
// the bottom up.
TEST_F(Registry, KeyWithSubkeysIsNotDeleted) {
    ASSERT_TRUE(host::RegistryCreateKey("software\\Zarn\\Tamber's Oath\\A\\B"));
    EXPECT_FALSE(host::RegistryDeleteKey("software\\Zarn\\Tamber's Oath\\A"));
    EXPECT_TRUE(host::RegistryDeleteKey("software\\Zarn\\Tamber's Oath\\A\\B"));
    EXPECT_TRUE(host::RegistryDeleteKey("software\\Zarn\\Tamber's Oath\\A"));
}

// On failure the buffer keeps its old content, so a caller must look at the result before using
// it.
TEST_F(Registry, AppPathIsNeverFound) {
    char buffer[8] = "keep";
    EXPECT_FALSE(GetAppPath("tamboath.exe", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
}

} // namespace
