/*
 * Checks that a stream buffer gathers text and hands it to the DebugOutput function one line at a
 * time. The fixture swaps that global function for one that records the calls, so a test sees how
 * the text was split. A line feed sends the pending text, while a flush alone does not.
 */
#include "framework/debug_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;
// Copies the text, so a recorded line does not depend on the sender's buffer.
void Capture(const char *text) {
    gLines.push_back(text);
}

class DebugLines : public ::testing::Test {
protected:
    void SetUp() override {
        gLines.clear();
        // The hook is global, so the previous one is kept and put back in TearDown.
        saved_ = DebugOutput;
        DebugOutput = &Capture;
    }
    void TearDown() override { DebugOutput = saved_; }
    DebugOutputFunction saved_ = nullptr;
};

TEST_F(DebugLines, TwoLettersAndALineFeedMakeOneLineWithItsLineFeed) {
    CDebugStreamBuf buf;
    std::ostream out(&buf);
    out << "ab" << '\n';
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "ab\n");
}

TEST_F(DebugLines, TextWithoutLineFeedStaysPendingThroughAFlush) {
    CDebugStreamBuf buf;
    std::ostream out(&buf);
    out << "pending" << std::flush;
    EXPECT_TRUE(gLines.empty());
    out << " now" << std::endl;
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "pending now\n");
}

TEST_F(DebugLines, PendingTextIsDroppedWhenTheStreamGoesAway) {
    {
        CDebugStreamBuf buf;
        std::ostream out(&buf);
        out << "never sent";
    }
    EXPECT_TRUE(gLines.empty());
}

// 2501 characters with the line feed leave as 1023, 1023 and 455.
TEST_F(DebugLines, ALongLineIsSentInPiecesWithoutLosingACharacter) {
    CDebugStreamBuf buf;
    std::ostream out(&buf);
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += static_cast<char>('a' + i % 26);
    out << text << '\n';
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_EQ(gLines[0].size(), 1023u);
    EXPECT_EQ(gLines[1].size(), 1023u);
    EXPECT_EQ(gLines[0] + gLines[1] + gLines[2], text + "\n");
}

// One chained statement gives two calls, since the split follows line feeds and not insertions.
TEST_F(DebugLines, TheGlobalStreamSendsNumbersAndTextLineByLine) {
    DebugStream << "modes: " << 3 << "\n"
                << "z-buffer " << 16 << std::endl;
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "modes: 3\n");
    EXPECT_EQ(gLines[1], "z-buffer 16\n");
}

} // namespace
