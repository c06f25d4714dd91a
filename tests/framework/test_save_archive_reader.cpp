// The save-archive reader: opening what the writer wrote, the header and "Int" position, the rules
// for finding keys, blocks and objects, value parsing, and archives it must refuse.
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "framework/system_time.h"
#include "gfx2d/surface.h"
#include "platform/display_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

CPixelFormat Format(uint32_t code) {
    CPixelFormat format;
    return format.SetFromCode(code);
}

// Prepares a data root with a profile folder for user 0 only, so other users have no saves. Tests
// either write a full save through the writer or place archive text by hand, then open it with the
// reader.
class SaveReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("tbo_load_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(root_ / "Saves" / "USER00");
        ClearDataRoots();
        ASSERT_TRUE(AddDataRoot((root_.string() + "/").c_str()));
        SaveVersion = 4;
        SaveRevision = 54;
        picture_.Create(192, 144, Format(138));
        // Marks one pixel, row 1 and column 2, so that the thumbnail test can tell the saved
        // picture from a blank one.
        reinterpret_cast<uint16_t *>(picture_.Row(1))[2] = 0xF81F;
    }
    // The writer and the reader are closed while the data roots and files still exist; only then
    // are those taken away.
    void TearDown() override {
        CloseSaveArchiveIfOpen();
        CloseCurrentSave();
        ClearDataRoots();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A save with the "Int" position and an "Eng" section holding padded keys, a nested block
    // and two objects.
    void WriteGameSave(bool autosave, uint32_t slot = 7) {
        ASSERT_TRUE(CreateSaveArchive("Saves\\", 0, slot, 'C', picture_, autosave));
        SaveWriteSection("Int");
        SaveWriteUInt("Side ", 1);
        SaveWriteUInt("Quest", 3);
        SaveWriteUInt("Chapt", 2);
        // "Eng" comes last on purpose: its walk then ends at the end of the file, not at another
        // section.
        SaveWriteSection("Eng");
        SaveWriteString("Class    ", "DecMan");
        SaveWriteUInt("ID   ", 12);
        SaveWriteInt("Offset", -5);
        SaveBeginObject();
        SaveWriteString("Class", "GCamera");
        SaveWriteUInt("ID", 40);
        // Found only by a reader that has stepped into this object, which is how the tests tell
        // the levels apart.
        SaveWriteString("Hidden", "inside");
        SaveBeginObject();
        SaveWriteString("Class", "GLight");
        SaveEndObject();
        SaveEndObject();
        // Placed after the first object so that the tests can show which calls get past a nested
        // block. Its blanks at the ends and in the middle must survive.
        SaveWriteString("Label", " two  words ");
        SaveBeginObject();
        SaveWriteString("Class", "Entite");
        SaveWriteUInt("ID", 41);
        SaveEndObject();
        ASSERT_TRUE(CloseSaveArchive());
    }

    // Replaces any file of that name. Binary mode keeps the "\r\n" in the text as given.
    void PutText(const std::string &name, const std::string &text) {
        std::ofstream(root_ / "Saves" / "USER00" / name, std::ios::binary) << text;
    }

    fs::path root_;
    CMipSurface picture_;
};

TEST_F(SaveReaderTest, AutosaveReadsBackWithSlot8888AndTheHeaderAndIntPosition) {
    int32_t before[7];
    GetSystemDateTime(before[0], before[1], before[2], before[3], before[4], before[5], before[6]);
    WriteGameSave(true);
    // Cleared so that the slot check below can't pass on a value left over from writing.
    SaveArchiveInfo.slot = 0;
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 0, 'C', true));
    EXPECT_NE(SaveArchiveInfo.reader, nullptr);
    EXPECT_EQ(SaveArchiveInfo.slot, kAutosaveSlot);
    EXPECT_EQ(SaveArchiveInfo.version, 4u);
    EXPECT_EQ(SaveArchiveInfo.revision, 54u);
    EXPECT_EQ(SaveArchiveInfo.user, 0u);
    EXPECT_EQ(SaveArchiveInfo.side, 1u);
    EXPECT_EQ(SaveArchiveInfo.quest, 3u);
    EXPECT_EQ(SaveArchiveInfo.chapter, 2u);
    // Only the year at index 3 is compared with the clock read earlier, since the finer fields may
    // have moved on while the save was written.
    EXPECT_EQ(SaveArchiveInfo.timeStamp[3], static_cast<uint32_t>(before[3]));
    EXPECT_LE(SaveArchiveInfo.timeStamp[0], 6u);
    EXPECT_FALSE(SaveArchiveInfo.dateText.IsEmpty());
    EXPECT_FALSE(SaveArchiveInfo.timeText.IsEmpty());
    EXPECT_LE(SaveArchiveInfo.dateText.Length(), 63);
    EXPECT_STREQ(SaveArchiveInfo.savePath.Text(), "Saves\\USER00\\AUTOC.SAV");
}

TEST_F(SaveReaderTest, SlotSaveReportsItsSlotAndExists) {
    WriteGameSave(false, 7);
    EXPECT_TRUE(SaveArchiveExists("Saves\\", 0, 7, 'C', false));
    EXPECT_FALSE(SaveArchiveExists("Saves\\", 0, 8, 'C', false));
    EXPECT_FALSE(SaveArchiveExists("Saves\\", 1, 7, 'C', false));
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    EXPECT_EQ(SaveArchiveInfo.slot, 7u);
}

// Only the file's side is trimmed: the stored "ID   " is cut at its first blank and compared as
// "ID". The name asked for is used as it stands, so one with blanks never matches.
TEST_F(SaveReaderTest, PaddedKeyIsFoundByItsTrimmedNameButNotInAnotherCase) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    CStr value;
    ASSERT_TRUE(SaveFindKey("ID", value));
    EXPECT_STREQ(value.Text(), "12");
    EXPECT_FALSE(SaveFindKey("id", value));
    EXPECT_FALSE(SaveFindKey("ID   ", value));
}

// SaveFindKey searches only as far as the first nested block. Keys that are to be found by name
// must therefore be written before the child objects of their block.
TEST_F(SaveReaderTest, KeyInsideANestedBlockIsNotFound) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    CStr value;
    EXPECT_FALSE(SaveFindKey("Hidden", value));
    EXPECT_FALSE(SaveFindKey("Label", value)); // after the first block: out of reach as well
}

// A search leaves the reader where it was, so "ID" is still found after "Offset", which follows it
// in the file. The last read finds its key but fails on the value, as -5 doesn't fit the unsigned
// letter "u".
TEST_F(SaveReaderTest, KeysOfABlockCanBeReadInAnyOrder) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    SaveValue values[1];
    int32_t count = 0;
    ASSERT_TRUE(SaveReadKey("Offset", "d", values, count));
    EXPECT_EQ(values[0], -5);
    ASSERT_TRUE(SaveReadKey("ID", "u", values, count));
    EXPECT_EQ(values[0], 12);
    EXPECT_FALSE(SaveReadKey("Offset", "u", values, count));
}

// Unlike SaveFindKey this call moves the reader on and jumps over whole objects, which is why
// "Label" turns up here.
TEST_F(SaveReaderTest, NextKeyWalksTheBlockSkippingNestedBlocksUntilItsEnd) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    std::vector<std::string> keys;
    CStr key, value;
    bool end = false;
    // There are two ways to stop: a false result when nothing is left, or a true result with end
    // set at a closing brace. A loop that tests only one of them would miss the other.
    while (SaveNextKey(key, value, end) && !end)
        keys.push_back(key.Text());
    EXPECT_EQ(keys, (std::vector<std::string>{"Class", "ID", "Offset", "Label"}));
    EXPECT_FALSE(end); // the section ends at the end of the file, not at a brace
}

TEST_F(SaveReaderTest, NextObjectReadsClassAndIdAndStandsInsideTheBlock) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(SaveNextObject(true, className, id));
    EXPECT_STREQ(className.Text(), "GCamera");
    EXPECT_EQ(id, 40u);
    CStr value;
    // Now within reach, because the reader stands inside the GCamera block.
    EXPECT_TRUE(SaveFindKey("Hidden", value));

    // The nested GLight has no ID; the reader stands inside it all the same.
    ASSERT_FALSE(SaveNextObject(true, className, id));
    CStr key;
    // Set to true first, to prove that the call resets it when it finds a key.
    bool end = true;
    ASSERT_TRUE(SaveNextKey(key, value, end));
    EXPECT_FALSE(end);
    EXPECT_STREQ(key.Text(), "Class");
    ASSERT_TRUE(SaveNextKey(key, value, end));
    EXPECT_TRUE(end); // the GLight block's brace
    ASSERT_TRUE(SaveNextKey(key, value, end));
    EXPECT_TRUE(end); // the GCamera block's brace
    // Both closing braces have been consumed, so the reader is back at the level of "Eng" and the
    // next object is the second one there.
    ASSERT_TRUE(SaveNextObject(true, className, id));
    EXPECT_STREQ(className.Text(), "Entite");
    EXPECT_EQ(id, 41u);
    // Leaves the Entite block, after which the section has no further object.
    ASSERT_TRUE(SaveSkipBlock());
    EXPECT_FALSE(SaveNextObject(false, className, id));
}

// Skipping starts inside GCamera, passes the whole of GLight and stops behind GCamera's own brace,
// so "Label" can be reached. In "Int" there is no brace to find before the next section, and the
// call fails.
TEST_F(SaveReaderTest, SkipBlockPassesNestedBlocksAndStopsAtSections) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(SaveNextObject(false, className, id));
    ASSERT_TRUE(SaveSkipBlock());
    CStr value;
    EXPECT_TRUE(SaveFindKey("Label", value));
    // The value comes back as raw text with its quotes; removing them is the job of the parser.
    EXPECT_STREQ(value.Text(), "\" two  words \"");
    ASSERT_TRUE(SaveSeekSection("Int", false));
    EXPECT_FALSE(SaveSkipBlock());
}

TEST_F(SaveReaderTest, SectionsAreFoundByExactNameFromTheStartOrOnward) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    EXPECT_TRUE(SaveSeekSection("Eng", false));
    // With true the search runs onward from the current position. "Int" lies before "Eng", so it
    // is found only by a search from the start.
    EXPECT_FALSE(SaveSeekSection("Int", true));
    EXPECT_TRUE(SaveSeekSection("Int", false));
    EXPECT_FALSE(SaveSeekSection("int", false));
    // A name that is merely the beginning of a section's name doesn't count as a match.
    EXPECT_FALSE(SaveSeekSection("En", false));
    SaveValue values[1];
    int32_t count = 0;
    // Works although the seek before it failed, as this call looks for the section itself.
    EXPECT_TRUE(SaveReadSectionKey("Int", "Quest", "u", values, count));
    EXPECT_EQ(values[0], 3);
}

TEST_F(SaveReaderTest, ThumbnailIsTheSavedPictureInTheScreenFormatLoadedOnce) {
    WriteGameSave(false);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    CMipSurface *picture = GetSaveThumbnail();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 192);
    EXPECT_EQ(picture->height, 144);
    EXPECT_EQ(picture->format, ScreenFormat);
    // 565 magenta went through the 555 file: green's lowest bit is lost, which it did not have.
    EXPECT_EQ(reinterpret_cast<const uint16_t *>(picture->Row(1))[2], 0xF81F);
    // The second call returns the same surface, so the picture isn't loaded again while the save
    // stays open.
    EXPECT_EQ(GetSaveThumbnail(), picture);
}

// A lost picture doesn't stop the save from opening. The thumbnail pointer isn't null even then,
// so code that draws it must look at the data or the size instead.
TEST_F(SaveReaderTest, ThumbnailIsAnEmptySurfaceWhenThePictureIsMissingOrDamaged) {
    WriteGameSave(false);
    fs::remove(root_ / "Saves" / "USER00" / "G07C.tga");
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_NE(GetSaveThumbnail(), nullptr);
    EXPECT_EQ(GetSaveThumbnail()->data, nullptr);

    PutText("G07C.tga", "short");
    // Opened anew because the thumbnail is loaded once per open save; without this the empty
    // surface from above would be returned and the damaged file never read.
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_NE(GetSaveThumbnail(), nullptr);
    EXPECT_EQ(GetSaveThumbnail()->width, 0);
}

struct RefusedCase {
    const char *name;
    std::string text;
};

class RefusedArchiveTest : public SaveReaderTest, public ::testing::WithParamInterface<RefusedCase> {};

// Looks at the shared state as well as the result: after a refusal neither a reader nor a picture
// may be left behind.
TEST_P(RefusedArchiveTest, LeavesNoSaveOpen) {
    PutText("G01C.SAV", GetParam().text);
    EXPECT_FALSE(OpenSaveArchive("Saves\\", 0, 1, 'C', false));
    EXPECT_EQ(SaveArchiveInfo.reader, nullptr);
    EXPECT_EQ(SaveArchiveInfo.picture, nullptr);
}

// A header with all that is required, but without the magic line, so that a case can leave that
// out or misplace it. It has no REVISION, which is optional.
const std::string kHead =
    "[HEAD]\r\n    VERSION\t4\r\n    UTC\t\t1 2 3 2024 5 6 7\r\n    USER\t0\r\n    SLOT\t1\r\n";
const std::string kInt = "[Int]\r\n    Side\t\t0\r\n    Quest\t\t1\r\n    Chapt\t\t1\r\n";

// Every case lacks or misplaces one required thing, except for the empty file. A time stamp of
// three numbers instead of seven is refused just like a missing item, and the magic must be the
// very first line.
INSTANTIATE_TEST_SUITE_P(
    MissingMagicOrRequiredItems, RefusedArchiveTest,
    ::testing::Values(
        RefusedCase{"NoMagic", kHead + kInt},
        RefusedCase{"MagicNotFirst", "[X]\r\nTOC_ARC_FILE\r\n" + kHead + kInt},
        RefusedCase{"NoIntSection", "TOC_ARC_FILE\r\n" + kHead},
        RefusedCase{"NoVersion",
                    "TOC_ARC_FILE\r\n[HEAD]\r\nUTC\t\t1 2 3 4 5 6 7\r\nUSER\t0\r\nSLOT\t1\r\n" + kInt},
        RefusedCase{"NoSlot",
                    "TOC_ARC_FILE\r\n[HEAD]\r\nVERSION\t4\r\nUTC\t\t1 2 3 4 5 6 7\r\nUSER\t0\r\n" + kInt},
        RefusedCase{"ShortTimeStamp",
                    "TOC_ARC_FILE\r\n[HEAD]\r\nVERSION\t4\r\nUTC\t\t1 2 3\r\nUSER\t0\r\nSLOT\t1\r\n" + kInt},
        RefusedCase{"NoChapter", "TOC_ARC_FILE\r\n" + kHead + "[Int]\r\nSide\t\t0\r\nQuest\t\t1\r\n"},
        RefusedCase{"Empty", ""}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// The counterpart to the refused cases: the same building blocks with nothing left out do open, so
// those cases fail because of what they lack.
TEST_F(SaveReaderTest, HandWrittenMinimalArchiveIsAccepted) {
    PutText("G01C.SAV", "TOC_ARC_FILE\r\n" + kHead + kInt);
    SaveArchiveInfo.revision = 77;
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 1, 'C', false));
    EXPECT_EQ(SaveArchiveInfo.revision, 77u); // absent: left as it was
}

// The first call has no file for its slot and the second no profile folder. For the third, slot 1
// does exist for side 'C', but the side 'Z' is turned down.
TEST_F(SaveReaderTest, MissingFileProfileOrBadSideIsRefused) {
    EXPECT_FALSE(OpenSaveArchive("Saves\\", 0, 2, 'C', false));
    EXPECT_FALSE(OpenSaveArchive("Saves\\", 5, 2, 'C', false));
    PutText("G01C.SAV", "TOC_ARC_FILE\r\n" + kHead + kInt);
    EXPECT_FALSE(OpenSaveArchive("Saves\\", 0, 1, 'Z', false));
    EXPECT_EQ(SaveArchiveInfo.reader, nullptr);
}

// The fixture's teardown closes the save after each test, so none is open here. The calls must
// report failure and not use the missing reader.
TEST_F(SaveReaderTest, ReadingWithoutAnOpenSaveFails) {
    CStr text;
    SaveValue values[1];
    int32_t count = 0;
    bool end = false;
    EXPECT_FALSE(SaveCheckMagic());
    EXPECT_FALSE(SaveSeekSection("Int", false));
    EXPECT_FALSE(SaveFindKey("Side", text));
    EXPECT_FALSE(SaveReadKey("Side", "u", values, count));
    EXPECT_FALSE(SaveNextKey(text, text, end));
    EXPECT_FALSE(SaveSkipBlock());
}

struct ParseCase {
    const char *name;
    const char *text;
    const char *format;
    bool ok;
    int32_t count;
    // Compared from slot 0 onward, so the list has to stop before the first string slot, which
    // holds a pointer. "MixedLine" therefore lists only its 7.
    std::vector<SaveValue> numbers; // expected slots of the numeric and flag letters
};

class SaveParseValuesTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SaveParseValuesTest, FollowsTheFormatLetters) {
    const ParseCase &c = GetParam();
    // Eight slots limit the formats in the table to eight letters. The count starts at -1 so that
    // a call that forgets to set it is noticed.
    SaveValue values[8];
    int32_t count = -1;
    ASSERT_EQ(SaveParseValues(c.text, c.format, values, count), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(count, c.count);
    for (size_t i = 0; i < c.numbers.size(); ++i)
        EXPECT_EQ(values[i], c.numbers[i]) << "slot " << i;
    // Takes the same format as the parse, since the slots themselves don't show which of them hold
    // strings. It is reached only after a successful parse.
    SaveFreeValues(values, c.format);
}

// Limits are those of 32 bits: 4294967295 passes as "u" and 4294967296 doesn't. Read as "d",
// 4294967295 keeps its bits and becomes -1. A number ends at the first character that is no digit,
// and the rest of that word is dropped: "12ab 3" gives 12 and 3. A minus without digits fails
// instead of giving 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveParseValuesTest,
    ::testing::Values(ParseCase{"ExtraValuesAreIgnored", "1 2 3", "uu", true, 2, {1, 2}},
                      ParseCase{"TooFewValuesFail", "1 2 3", "uuuu", false, 0, {}},
                      ParseCase{"MinusFailsUnsigned", "-5", "u", false, 0, {}},
                      ParseCase{"MinusReadsSigned", "-5", "d", true, 1, {-5}},
                      ParseCase{"Flags", "true false", "bb", true, 2, {1, 0}},
                      ParseCase{"FlagsAreLowerCase", "True", "b", false, 0, {}},
                      ParseCase{"EmptyTextEmptyFormat", "", "", true, 0, {}},
                      ParseCase{"EmptyTextFails", "", "u", false, 0, {}},
                      ParseCase{"UnsignedLimit", "4294967295", "u", true, 1, {4294967295}},
                      ParseCase{"BeyondUnsignedFails", "4294967296", "u", false, 0, {}},
                      ParseCase{"SignedLimit", "-2147483648", "d", true, 1, {-2147483648LL}},
                      ParseCase{"BeyondSignedFails", "-2147483649", "d", false, 0, {}},
                      ParseCase{"UnsignedReadSignedKeepsItsBits", "4294967295", "d", true, 1, {-1}},
                      ParseCase{"DigitsUpToTheFirstOther", "12ab 3", "uu", true, 2, {12, 3}},
                      ParseCase{"LoneMinusFails", "- 3", "du", false, 0, {}},
                      ParseCase{"UnclosedQuoteFails", "\"abc", "s", false, 0, {}},
                      ParseCase{"StringWithoutQuotesFails", "abc", "s", false, 0, {}},
                      ParseCase{"MixedLine", "7 \"x y\" false", "usb", true, 3, {7}}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

// A string slot carries a pointer to text that the caller must release through SaveFreeValues,
// which also sets the slot to 0. An empty pair of quotes still yields a real, empty string. The 4
// in the middle shows that the blanks inside the quotes didn't split the value.
TEST(SaveParseStringsTest, QuotedValueKeepsItsBlanksAndIsFreed) {
    SaveValue values[3];
    int32_t count = 0;
    ASSERT_TRUE(SaveParseValues("\" a  b \" 4 \"\"", "sus", values, count));
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(reinterpret_cast<const char *>(values[0]), " a  b ");
    EXPECT_EQ(values[1], 4);
    EXPECT_STREQ(reinterpret_cast<const char *>(values[2]), "");
    SaveFreeValues(values, "sus");
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[2], 0);
}

// Blanks and tabs both separate: "ID   \t\t12 3" gives "ID" and "12 3", with the blank inside the
// value kept. A key without a value is accepted and gives an empty text; only a line with no key
// at all fails.
TEST(SaveSplitKeyLineTest, KeyUpToTheFirstBlankAndTheRestWithoutLeadingBlanks) {
    CStr key, value;
    ASSERT_TRUE(SaveSplitKeyLine("ID   \t\t12 3", key, value));
    EXPECT_STREQ(key.Text(), "ID");
    EXPECT_STREQ(value.Text(), "12 3");
    ASSERT_TRUE(SaveSplitKeyLine("Alone", key, value));
    EXPECT_STREQ(key.Text(), "Alone");
    EXPECT_STREQ(value.Text(), "");
    EXPECT_FALSE(SaveSplitKeyLine("", key, value));
}

} // namespace
