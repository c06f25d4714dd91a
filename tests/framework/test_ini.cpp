/*
 * Checks the ini readers and writers against real files in a temporary folder. Put lays down exact
 * bytes on disk, the ini functions are then called with a backslash path built by Engine, and Text
 * reads the bytes back, so that comments, blank lines and line endings can be compared. Two
 * parameterised suites cover how a value becomes an integer and how text is fitted into a caller's
 * buffer.
 */
#include "framework/ini_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class IniFile : public ::testing::Test {
protected:
    // Two random numbers go into the folder name, so test processes running at the same time do
    // not share files.
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tbo_ini_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The overload taking an error code does not throw, so a failed cleanup cannot turn into a
        // test failure.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writes a file on disk under its exact name; returns the engine path given as `enginePath`.
    void Put(const std::string &diskName, const std::string &text) {
        fs::path p = dir_ / diskName;
        fs::create_directories(p.parent_path());
        // Binary mode keeps \r\n and \n exactly as given. The temporary stream is closed at the
        // end of the statement, so the bytes are on disk before the test reads them.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string Text(const std::string &diskName) {
        std::ifstream in(dir_ / diskName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The backslash is put in by hand whatever the platform's separator is, so path translation is
    // exercised along with the ini code.
    std::string Engine(const std::string &tail) { return dir_.string() + "\\" + tail; }
    fs::path dir_;
};

TEST_F(IniFile, IsFoundIgnoringCaseOnACaseSensitiveDisk) {
    Put("system/tamboath.ini", "[Paths]\r\nLocale=Locale\r\n");
    std::string file = Engine("System\\TAMBOATH.INI");
    char buffer[32];
    EXPECT_TRUE(ReadIniString(file.c_str(), "Paths", "Locale", buffer, sizeof buffer, "none"));
    EXPECT_STREQ(buffer, "Locale");
}

TEST_F(IniFile, SectionsAndKeysMatchIgnoringCaseAndValuesAreTrimmed) {
    // Blanks around the section name, key and value are dropped, but quotes protect what is inside
    // them: "quoted text " keeps its last blank.
    Put("a.ini", "; comment\n[ Display ]\n  Width  =  800  \nname = \"quoted text \"\nsingle='x'\n");
    std::string file = Engine("a.ini");
    char buffer[32];
    EXPECT_EQ(ReadIniInt(file.c_str(), "display", "WIDTH", 0), 800);
    EXPECT_TRUE(ReadIniString(file.c_str(), "DISPLAY", "Name", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "quoted text ");
    EXPECT_TRUE(ReadIniString(file.c_str(), "Display", "single", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "x");
}

TEST_F(IniFile, FirstSectionAndFirstKeyWin) {
    // [S] and [s] count as the same section, and the search stops at the first one. So k is 1, not
    // 2 or 3, and "only" in the second block is not found and gives the default -1.
    Put("a.ini", "[S]\nk=1\nk=2\n[s]\nk=3\nonly=4\n");
    std::string file = Engine("a.ini");
    EXPECT_EQ(ReadIniInt(file.c_str(), "S", "k", 0), 1);
    EXPECT_EQ(ReadIniInt(file.c_str(), "S", "only", -1), -1);
}

struct IntCase {
    const char *name;
    const char *line; // null: key absent
    int32_t expected;
};

class IniInt : public IniFile, public ::testing::WithParamInterface<IntCase> {};

// The default 42 differs from every parsed result, so it shows which path was taken: an empty
// value counts as absent, while text without digits is parsed as 0.
TEST_P(IniInt, ReadsDecimalOrDefault) {
    const IntCase &c = GetParam();
    Put("a.ini", std::string("[S]\n") + (c.line ? c.line : "other=1") + "\n");
    EXPECT_EQ(ReadIniInt(Engine("a.ini").c_str(), "S", "k", 42), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniInt,
                         ::testing::Values(IntCase{"Absent", nullptr, 42}, IntCase{"Empty", "k=", 42},
                                           IntCase{"Negative", "k=-17", -17},
                                           IntCase{"TrailingText", "k=12px", 12},
                                           IntCase{"NoDigits", "k=abc", 0}, IntCase{"Plus", "k=+5", 5}),
                         [](const auto &info) { return std::string(info.param.name); });

struct StringCase {
    const char *name;
    const char *value; // null: key absent
    uint32_t bufferSize;
    const char *defaultText;
    bool result;
    const char *expected;
};

class IniString : public IniFile, public ::testing::WithParamInterface<StringCase> {};

TEST_P(IniString, FollowsTheFillRule) {
    const StringCase &c = GetParam();
    Put("a.ini", std::string("[S]\n") + (c.value ? std::string("k=") + c.value : "other=1") + "\n");
    char buffer[64];
    // The 'Z' filling makes a write past the end visible at buffer[bufferSize]. That index must
    // stay inside the array, so a case needs a bufferSize below 64.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(ReadIniString(Engine("a.ini").c_str(), "S", "k", buffer, c.bufferSize, c.defaultText),
              c.result);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.bufferSize], 'Z') << "wrote past the buffer";
}

// A value needs two bytes more than its length: 14 characters fit in 16, 15 are refused although
// the terminator would still fit. A refused value gives the default and false, a missing key the
// default and true. A default that is too long is cut to bufferSize - 1 characters, "lon" for 4,
// and gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniString,
    ::testing::Values(
        StringCase{"FifteenCharactersInSixteenGiveTheDefault", "abcdefghijklmno", 16, "dflt", false, "dflt"},
        StringCase{"LongerValueGivesTheDefault", "abcdefghijklmnopqrstu", 16, "dflt", false, "dflt"},
        StringCase{"FourteenCharactersFit", "abcdefghijklmn", 16, "dflt", true, "abcdefghijklmn"},
        StringCase{"MissingGivesDefaultAndTrue", nullptr, 16, "dflt", true, "dflt"},
        StringCase{"NullDefaultIsEmpty", nullptr, 16, nullptr, true, ""},
        StringCase{"LongDefaultIsCutNeverOverrun", nullptr, 4, "longer", false, "lon"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IniFile, WritingCreatesTheFileAndTheSection) {
    std::string file = Engine("New.ini");
    ASSERT_TRUE(WriteIniInt(file.c_str(), "Display", "Width", 800));
    ASSERT_TRUE(WriteIniString(file.c_str(), "Paths", "Locale", "Locale"));
    // A new file gets \r\n line ends and a blank line between sections.
    EXPECT_EQ(Text("New.ini"), "[Display]\r\nWidth=800\r\n\r\n[Paths]\r\nLocale=Locale\r\n");
    EXPECT_EQ(ReadIniInt(file.c_str(), "display", "width", 0), 800);
}

TEST_F(IniFile, WritingReplacesInPlaceAndAppendsAfterTheSectionsLastEntry) {
    Put("a.ini", "; top\n[A]\nx=1\n; note\ny=2\n\n[B]\nz=3\n");
    // The other case must find a.ini, not create a second file beside it.
    std::string file = Engine("A.INI");
    ASSERT_TRUE(WriteIniString(file.c_str(), "a", "X", "10"));
    ASSERT_TRUE(WriteIniString(file.c_str(), "A", "new", "v"));
    // The replaced line keeps the file's spelling x although X was passed. The new key goes before
    // the blank line that separates the sections, and lines end in \n as in the rest of this file.
    EXPECT_EQ(Text("a.ini"), "; top\n[A]\nx=10\n; note\ny=2\nnew=v\n\n[B]\nz=3\n");
}

TEST_F(IniFile, NullTextDeletesTheKeyAndNullKeyTheSection) {
    Put("a.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
    std::string file = Engine("a.ini");
    ASSERT_TRUE(WriteIniString(file.c_str(), "A", "x", nullptr));
    EXPECT_EQ(Text("a.ini"), "[A]\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(WriteIniString(file.c_str(), "A", nullptr, nullptr));
    EXPECT_EQ(Text("a.ini"), "[B]\nz=3\n");
}

TEST_F(IniFile, WritingIntoAMissingFolderFails) {
    // A missing file is created, a missing folder is not.
    EXPECT_FALSE(WriteIniInt(Engine("nowhere\\a.ini").c_str(), "S", "k", 1));
}

} // namespace
