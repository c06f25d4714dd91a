/*
 * Checks the helpers that format a message and then throw it or show it in a box, and the one that
 * hides the cursor. Boxes write their title and text to a log file, which the fixture names,
 * empties and reads back. Answers queued beforehand stand in for a user's click.
 */
#include "framework/errors.h"
#include "host/cursor.h"
#include "host/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Every box goes to the box log; each test reads what its boxes wrote there.
class Boxes : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the path, so tests do not share a log.
        path_ = (std::filesystem::temp_directory_path() /
                 ("tbo_box_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                    .string();
        // A log left by an interrupted run would otherwise be read as this test's output.
        std::filesystem::remove(path_);
        host::SetBoxLog(path_);
        host::ClearBoxAnswers();
    }
    void TearDown() override {
        host::SetBoxLog("");
        host::ClearBoxAnswers();
        std::filesystem::remove(path_);
    }
    // Returns an empty text if no box has created the file.
    std::string Log() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string path_;
};

TEST(ThrowError, ThrowsDomainErrorCarryingTheFormattedMessage) {
    try {
        ThrowError("CIntBD::LoadFiche - fiche inexistante : %d", 42);
        FAIL() << "ThrowError returned";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "CIntBD::LoadFiche - fiche inexistante : 42");
    }
}

// One place in the buffer goes to the terminating zero, so kMessageBufferSize - 1 characters
// survive.
TEST(ThrowError, AMessageLongerThanTheBufferIsCutAtItsLastCharacter) {
    std::string longText(3000, 'x');
    std::string message;
    try {
        ThrowError("%s", longText.c_str());
    } catch (const std::domain_error &e) {
        message = e.what();
    }
    EXPECT_EQ(message, std::string(kMessageBufferSize - 1, 'x'));
}

// Formatting must happen once: a second pass over the result would treat the argument's %s and %d
// as conversions.
TEST_F(Boxes, ShowWarningShowsAPercentSignOfItsArgumentsAsItIs) {
    int answer = ShowWarning("Fichier %s", "100% %s %d");
    EXPECT_EQ(answer, host::kBoxOk);
    EXPECT_EQ(Log(), "[Warning] Fichier 100% %s %d\n");
}

TEST_F(Boxes, ErrorBoxIsTitledErrorAndTextLeavesAsUtf8) {
    ErrorBox("Caf\xe9 %u", 3u); // Windows-1252 e acute
    EXPECT_EQ(Log(), "[Error] Caf\xc3\xa9 3\n");
}

TEST_F(Boxes, ErrorBoxWTakesAWideFormatWithWideStrings) {
    ErrorBoxW(u"%s: %d", u"\u00e9t\u00e9", 7);
    EXPECT_EQ(Log(), "[Error] \xc3\xa9t\xc3\xa9: 7\n");
}

// Without a queued answer the result is Cancel; a queued OK replaces it for the next box.
TEST_F(Boxes, WarningBoxWOffersOkAndCancelAndDefaultsToCancel) {
    EXPECT_EQ(WarningBoxW(u"Ins\u00e9rez le CD"), host::kBoxCancel);
    host::QueueBoxAnswer(host::kBoxOk);
    EXPECT_EQ(WarningBoxW(u"Ins\u00e9rez le CD"), host::kBoxOk);
    EXPECT_EQ(Log(), "[Warning] Ins\xc3\xa9rez le CD\n[Warning] Ins\xc3\xa9rez le CD\n");
}

TEST_F(Boxes, WarningBoxHasOnlyOkSoAQueuedAnswerIsNotTaken) {
    host::QueueBoxAnswer(host::kBoxCancel);
    EXPECT_EQ(WarningBox("x"), host::kBoxOk);
}

TEST_F(Boxes, AWideMessageLongerThanItsBufferIsCut) {
    std::u16string longText(2000, u'y');
    WarningBoxW(u"%s", longText.c_str());
    EXPECT_EQ(Log(), "[Warning] " + std::string(kMessageBufferSize - 1, 'y') + "\n");
}

TEST(HideCursor, EachCallLowersTheDisplayCountOnce) {
    // Shows the cursor until it becomes visible, so that one hide is enough to hide it. The single
    // show afterwards would not bring it back if HideCursor had lowered the count twice.
    while (!host::IsSystemCursorShown())
        host::ShowSystemCursor();
    HideCursor();
    EXPECT_FALSE(host::IsSystemCursorShown());
    host::ShowSystemCursor();
    EXPECT_TRUE(host::IsSystemCursorShown());
}

} // namespace
