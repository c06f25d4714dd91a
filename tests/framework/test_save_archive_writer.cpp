// The save-archive writer: the text format byte for byte, the picture beside it, the typed key
// writers, values the format cannot carry, and saves that fail without harming the previous one.
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "gfx2d/surface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs that the byte comparisons depend on. A file that cannot be
// opened reads as an empty string, so a missing save shows up as a mismatch and not as an
// exception.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CPixelFormat Format(uint32_t code) {
    CPixelFormat format;
    return format.SetFromCode(code);
}

class SaveWriterTest : public ::testing::Test {
protected:
    // The two random numbers keep test runs from sharing a folder. Just USER00 and USER03 are
    // made, and the missing-profile test depends on user 9 having no folder. SaveVersion and
    // SaveRevision are globals that the archive prints in its header, so they are fixed at 4 and
    // 54 for the byte comparison.
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("tbo_save_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(root_ / "Saves" / "USER00");
        fs::create_directories(root_ / "Saves" / "USER03");
        ClearDataRoots();
        ASSERT_TRUE(AddDataRoot((root_.string() + "/").c_str()));
        SaveVersion = 4;
        SaveRevision = 54;
        picture_.Create(192, 144, Format(138));
        for (int32_t y = 0; y < 144; ++y) {
            uint16_t *row = reinterpret_cast<uint16_t *>(picture_.Row(y));
            // A gradient in both directions, so a swapped row or column changes the bytes. The
            // largest value is 191 * 7 + 143 * 311 = 45810, which fits in 16 bits, so the cast
            // loses nothing.
            for (int32_t x = 0; x < 192; ++x)
                row[x] = static_cast<uint16_t>(x * 7 + y * 311);
        }
    }
    // The open archive is global state: a test that stopped at a failed ASSERT would pass it on to
    // the next one, so it is discarded before its folder goes. The error_code form of remove_all
    // keeps a failed clean-up from throwing.
    void TearDown() override {
        CloseSaveArchiveIfOpen();
        ClearDataRoots();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Any number but 0 gives USER03, so call this with 0 or 3, the two folders SetUp makes.
    fs::path User(int n) const { return root_ / "Saves" / (n == 0 ? "USER00" : "USER03"); }
    // Slot 7 of user 0 with side letter 'C', not an autosave: the files are G07C.SAV and G07C.tga.
    bool CreateSlot7() { return CreateSaveArchive("Saves\\", 0, 7, 'C', picture_, false); }
    // Everything in the profile folder, to see that no temporary file is left behind.
    std::vector<std::string> Names(int user) const {
        // Directory iteration has no fixed order, hence the sort. It compares bytes, and capitals
        // come before small letters, so "G07C.SAV" stands ahead of "G07C.tga" in the expected
        // lists.
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(User(user)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Slot 7 saved whole (quest 1), then a second save of it begun with another picture (all
    // black), its first section written: what a failure from here on must leave is the first.
    void SaveOnceAndBeginAgain() {
        // A failed ASSERT in here leaves just this helper, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with half a
        // set-up.
        ASSERT_TRUE(CreateSlot7());
        ASSERT_TRUE(SaveWriteSection("Int"));
        ASSERT_TRUE(SaveWriteUInt("Quest", 1));
        ASSERT_TRUE(CloseSaveArchive());
        firstSave_ = ReadFile(User(0) / "G07C.SAV");
        firstPicture_ = ReadFile(User(0) / "G07C.tga");
        // With the same picture again, a G07C.tga wrongly replaced by the second save would still
        // compare equal to the first.
        picture_.Create(192, 144, Format(138));
        ASSERT_TRUE(CreateSlot7());
        ASSERT_TRUE(SaveWriteSection("Int"));
        ASSERT_TRUE(SaveWriteUInt("Quest", 2));
    }
    // The comparisons show that neither file was replaced, and the listing shows that the
    // abandoned save left no temporary file beside them.
    void ExpectTheFirstSaveWhole() {
        EXPECT_EQ(ReadFile(User(0) / "G07C.SAV"), firstSave_);
        EXPECT_EQ(ReadFile(User(0) / "G07C.tga"), firstPicture_);
        EXPECT_EQ(Names(0), (std::vector<std::string>{"G07C.SAV", "G07C.tga"}));
    }

    fs::path root_;
    std::string firstSave_, firstPicture_;
    CMipSurface picture_;
};

// Each nesting level indents by four blanks, so keys inside the object stand eight in and "Done"
// returns to four once the object is ended. The blanks in "Quest  " and "ID   " belong to the key
// and must come out ahead of the two tabs.
TEST_F(SaveWriterTest, ArchiveHasMagicHeaderSectionKeysAndObjectBlocksByteForByte) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Eng"));
    ASSERT_TRUE(SaveWriteUInt("Quest  ", 3));
    ASSERT_TRUE(SaveBeginObject());
    ASSERT_TRUE(SaveWriteString("Class", "GCamera"));
    ASSERT_TRUE(SaveWriteUInt("ID   ", 12));
    ASSERT_TRUE(SaveEndObject());
    ASSERT_TRUE(SaveWriteBool("Done", true));
    ASSERT_TRUE(CloseSaveArchive());

    std::string bytes = ReadFile(User(0) / "G07C.SAV");
    std::smatch utc;
    // The UTC line changes with the clock, so its text is taken from the file and put back into
    // the expected bytes. The pattern checks just its shape: seven numbers, the first from 0 to 6
    // and the fourth of four digits.
    ASSERT_TRUE(std::regex_search(
        bytes, utc, std::regex("    UTC\t\t([0-6]) (\\d+) (\\d+) (\\d{4}) (\\d+) (\\d+) (\\d+)\r\n")));
    EXPECT_EQ(bytes, "TOC_ARC_FILE\r\n\r\n"
                     "[HEAD]\r\n\r\n"
                     "    VERSION\t4\r\n"
                     "    REVISION\t54\r\n" +
                         utc.str() +
                         "    USER\t0\r\n"
                         "    SLOT\t7\r\n"
                         "\r\n[Eng]\r\n\r\n"
                         "    Quest  \t\t3\r\n"
                         "\r\n    {\r\n"
                         "        Class\t\t\"GCamera\"\r\n"
                         "        ID   \t\t12\r\n"
                         "    }\r\n"
                         "    Done\t\ttrue\r\n");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G07C.SAV", "G07C.tga"}));
}

// With the autosave flag set, slot 5 is passed but appears in neither the file name nor the
// header; the name is made from the side letter alone.
TEST_F(SaveWriterTest, AutosaveLiesInTheProfileFolderWithoutSlotLine) {
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 3, 5, 'P', picture_, true));
    ASSERT_TRUE(CloseSaveArchive());
    std::string bytes = ReadFile(User(3) / "AUTOP.SAV");
    EXPECT_NE(bytes.find("    USER\t3\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("SLOT"), std::string::npos);
    EXPECT_EQ(Names(3), (std::vector<std::string>{"AUTOP.SAV", "AUTOP.tga"}));
}

TEST_F(SaveWriterTest, PictureIsAnUncompressedSixteenBitTopDownTga) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(CloseSaveArchive());
    std::string tga = ReadFile(User(0) / "G07C.tga");
    // 18 header bytes and two bytes a pixel: 18 + 55296 = 55314. This is an ASSERT because the
    // indexing below needs the full length.
    ASSERT_EQ(tga.size(), 18u + 192u * 144u * 2u);
    // In the TGA header, byte 2 is the image type (2, uncompressed true colour), bytes 12 to 15
    // hold width and height with the low byte first, byte 16 is the depth, and 0x20 in the last
    // byte puts the first row at the top.
    const unsigned char expected[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 192, 0, 144, 0, 16, 0x20};
    // The length is passed because the header is full of zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(tga.substr(0, 18), std::string(reinterpret_cast<const char *>(expected), 18));
    // Pixel (1, 2) of the 565 picture, as 555: the green channel loses its lowest bit.
    uint16_t source = static_cast<uint16_t>(1 * 7 + 2 * 311);
    // Here source is 7 + 622 = 629, which splits into r = 0, g = 19 and b = 21. Green shrinks to
    // 19 >> 1 = 9, so the expected pixel is 9 << 5 | 21 = 309.
    uint16_t r = source >> 11, g = (source >> 5) & 0x3F, b = source & 0x1F;
    // The pixel starts at byte 18 + 385 * 2 = 788, low byte first. Without the casts to uint8_t a
    // signed char of 0x80 or more would be sign-extended and set the upper bits.
    uint16_t written = static_cast<uint8_t>(tga[18 + (2 * 192 + 1) * 2]) |
                       static_cast<uint8_t>(tga[18 + (2 * 192 + 1) * 2 + 1]) << 8;
    EXPECT_EQ(written, static_cast<uint16_t>(r << 10 | (g >> 1) << 5 | b));
}

// One call and the line it must produce. The name becomes the end of the test's name, so it has to
// be unique and made of letters and digits. The line leaves out the indentation and the line end,
// which the test adds.
struct KeyWriterCase {
    const char *name;
    // Run inside the test, when an archive and a section are open, not while the list of cases is
    // built.
    std::function<bool()> write;
    const char *line;
};

class SaveKeyWriterTest : public SaveWriterTest, public ::testing::WithParamInterface<KeyWriterCase> {};

// Just the end of the file is compared, so the header with its changing UTC line does not matter.
TEST_P(SaveKeyWriterTest, WritesKeyTwoTabsAndValuesIndentedInTheSection) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Adv"));
    ASSERT_TRUE(GetParam().write());
    ASSERT_TRUE(CloseSaveArchive());
    std::string bytes = ReadFile(User(0) / "G07C.SAV");
    std::string tail = "\r\n[Adv]\r\n\r\n    " + std::string(GetParam().line) + "\r\n";
    // With a shorter file the subtraction below would wrap round to a huge offset and substr would
    // throw.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

// 4000000000 is above the largest signed 32-bit value, 2147483647, so a writer that went through a
// signed type would print a negative number. The blanks around "two words" and the empty text show
// that quotes keep a string's exact content.
INSTANTIATE_TEST_SUITE_P(
    EveryTypedWriter, SaveKeyWriterTest,
    ::testing::Values(
        KeyWriterCase{"UInt", [] { return SaveWriteUInt("Key", 4000000000u); }, "Key\t\t4000000000"},
        KeyWriterCase{"UInt2", [] { return SaveWriteUInt2("Key", 1, 2); }, "Key\t\t1 2"},
        KeyWriterCase{"UInt3", [] { return SaveWriteUInt3("Key", 1, 2, 3); }, "Key\t\t1 2 3"},
        KeyWriterCase{"Int", [] { return SaveWriteInt("Key", -5); }, "Key\t\t-5"},
        KeyWriterCase{"Int2", [] { return SaveWriteInt2("Key", -1, 2); }, "Key\t\t-1 2"},
        KeyWriterCase{"Int3", [] { return SaveWriteInt3("Key", -1, 2, -3); }, "Key\t\t-1 2 -3"},
        KeyWriterCase{"Int4", [] { return SaveWriteInt4("Key", 1, -2, 3, -4); }, "Key\t\t1 -2 3 -4"},
        KeyWriterCase{"BoolFalse", [] { return SaveWriteBool("Key", false); }, "Key\t\tfalse"},
        KeyWriterCase{"String", [] { return SaveWriteString("Key", " two words "); },
                      "Key\t\t\" two words \""},
        KeyWriterCase{"EmptyString", [] { return SaveWriteString("Key", ""); }, "Key\t\t\"\""},
        KeyWriterCase{"UIntBool", [] { return SaveWriteUIntBool("Key", 9, true); }, "Key\t\t9 true"},
        KeyWriterCase{"UIntString", [] { return SaveWriteUIntString("Key", 9, "a b"); }, "Key\t\t9 \"a b\""},
        KeyWriterCase{"PaddedKeyKeptAsPassed", [] { return SaveWriteInt("ID   ", 1); }, "ID   \t\t1"}),
    [](const ::testing::TestParamInfo<KeyWriterCase> &info) { return std::string(info.param.name); });

class SaveUnstorableTextTest : public SaveWriterTest, public ::testing::WithParamInterface<const char *> {};

// Text goes between quotes on a single line, so a quote, a line break or "//" in it is turned down
// by both writers that take text.
TEST_P(SaveUnstorableTextTest, IsRefusedAndTheSaveIsDiscarded) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Int"));
    EXPECT_FALSE(SaveWriteString("Name", GetParam()));
    EXPECT_FALSE(SaveWriteUIntString("Name", 1, GetParam()));
    // A later write still reports success. The refusal is remembered until the close, which then
    // returns false and leaves no file, so the result of CloseSaveArchive is the one that tells
    // whether the save exists.
    EXPECT_TRUE(SaveWriteUInt("After", 1));
    EXPECT_FALSE(CloseSaveArchive());
    EXPECT_TRUE(Names(0).empty());
}

INSTANTIATE_TEST_SUITE_P(QuoteLineBreakOrComment, SaveUnstorableTextTest,
                         ::testing::Values("say \"hi\"", "two\nlines", "carriage\rreturn", "a // b", "//"));

TEST_F(SaveWriterTest, LineOf1023CharactersIsWrittenAndOneMoreIsRefused) {
    // Four blanks, "K", two tabs, two quotes and CR LF around the text: 11 characters.
    const std::string fits(1023 - 11, 'x');
    const std::string tooLong(1024 - 11, 'x');
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Int"));
    EXPECT_TRUE(SaveWriteString("K", fits.c_str()));
    ASSERT_TRUE(CloseSaveArchive());
    EXPECT_NE(ReadFile(User(0) / "G07C.SAV").find("    K\t\t\"" + fits + "\"\r\n"), std::string::npos);

    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Int"));
    // 1013 characters and the 11 around them make a line of 1024. The limit counts the whole line
    // with its indentation and CR LF, not just the text.
    EXPECT_FALSE(SaveWriteString("K", tooLong.c_str()));
    EXPECT_FALSE(CloseSaveArchive());
}

TEST_F(SaveWriterTest, FailedSaveLeavesThePreviousSaveAndPictureWhole) {
    ASSERT_NO_FATAL_FAILURE(SaveOnceAndBeginAgain());
    EXPECT_FALSE(SaveWriteString("Broken", "\""));
    // The result is of no interest here: a write after the refused one must not bring the save
    // back to life.
    SaveWriteUInt("Chapt", 2);
    EXPECT_FALSE(CloseSaveArchive());
    ExpectTheFirstSaveWhole();
}

// What the exit finds still open was left by a writer that stopped half-way (it threw): the
// sections it did write must not replace the previous save.
TEST_F(SaveWriterTest, AnArchiveLeftOpenAtTheExitIsDiscarded) {
    ASSERT_NO_FATAL_FAILURE(SaveOnceAndBeginAgain());
    // Unlike CloseSaveArchive, which puts the finished save in place, this throws the open one
    // away even though each of its writes succeeded.
    CloseSaveArchiveIfOpen();
    ExpectTheFirstSaveWhole();
    EXPECT_FALSE(SaveWriteUInt("Chapt", 2)) << "nothing is open any more";
}

TEST_F(SaveWriterTest, NewSaveOnlyAppearsWhenClosedAndThenReplacesTheOld) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(CloseSaveArchive());
    const std::string oldSave = ReadFile(User(0) / "G07C.SAV");

    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Int"));
    // While the new archive is open its content is kept out of G07C.SAV, so a reader still gets
    // the old bytes. The old save has no sections of its own, so finding [Int] after the close
    // proves the replacement.
    EXPECT_EQ(ReadFile(User(0) / "G07C.SAV"), oldSave);
    ASSERT_TRUE(CloseSaveArchive());
    EXPECT_NE(ReadFile(User(0) / "G07C.SAV").find("[Int]"), std::string::npos);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G07C.SAV", "G07C.tga"}));
}

TEST_F(SaveWriterTest, SaveThatCannotBeCreatedWritesNothingAndReportsFailure) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(CloseSaveArchive());
    const std::string oldSave = ReadFile(User(0) / "G07C.SAV");
    fs::create_directory(User(0) / "G07C.SAV.tmp"); // the temporary file cannot be made

    // A failed create leaves no archive open, so each write after it and the close return false
    // too, and a caller that ignores this first result still learns of the failure.
    EXPECT_FALSE(CreateSlot7());
    EXPECT_FALSE(SaveWriteSection("Int"));
    EXPECT_FALSE(SaveWriteUInt("Quest", 2));
    EXPECT_FALSE(CloseSaveArchive());
    EXPECT_EQ(ReadFile(User(0) / "G07C.SAV"), oldSave);
}

// User 9 has no folder, and the writer does not make one. 'X' is not an accepted side letter.
// Neither attempt may leave an archive open or a file in USER00.
TEST_F(SaveWriterTest, MissingProfileFolderOrBadSideLetterCreatesNothing) {
    EXPECT_FALSE(CreateSaveArchive("Saves\\", 9, 1, 'C', picture_, false));
    EXPECT_FALSE(CreateSaveArchive("Saves\\", 0, 1, 'X', picture_, false));
    EXPECT_FALSE(SaveWriteBool("Key", true));
    EXPECT_FALSE(CloseSaveArchive());
    EXPECT_TRUE(Names(0).empty());
}

// The letter goes into the file name as passed: 'p' gives G01p, not G01P.
TEST_F(SaveWriterTest, LowerCaseSideLetterIsAcceptedAndKeptInTheName) {
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 0, 1, 'p', picture_, false));
    ASSERT_TRUE(CloseSaveArchive());
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G01p.SAV", "G01p.tga"}));
}

// Here the open archive is completed and kept, as by CloseSaveArchive, and not discarded as by
// CloseSaveArchiveIfOpen. Slot 7 must hold its section although nobody closed it by name.
TEST_F(SaveWriterTest, CreatingAnotherSaveClosesTheOpenOne) {
    ASSERT_TRUE(CreateSlot7());
    ASSERT_TRUE(SaveWriteSection("Int"));
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 0, 8, 'C', picture_, false));
    ASSERT_TRUE(CloseSaveArchive());
    EXPECT_NE(ReadFile(User(0) / "G07C.SAV").find("[Int]"), std::string::npos);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"G07C.SAV", "G07C.tga", "G08C.SAV", "G08C.tga"}));
}

} // namespace
