/*
 * Checks how movie subtitles are loaded, timed and drawn. The loading tests put a catalog (.cat)
 * and a timing file (.tmc) under a data root and pass bare file names to LoadMovieSubtitles, so
 * the root must be in place before the load. The timing tests walk a loaded list with an index
 * that MovieSubtitleForFrame moves forward. The drawing tests render one long text into a 16-bit
 * pixel buffer and measure where the lit pixels fall.
 */
#include "framework/debug_stream.h"
#include "framework/gdi_text.h"
#include "media/video/movie_subtitles.h"
#include "support/test_support.h"
#include "tools/movie_subtitle_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using tools::MovieSubtitleLine;

// The data root is a member, so each test starts with its own and it outlives the loads made in
// the test body.
class MovieSubtitles : public testing::Test {
protected:
    test_support::DataRootFolder root{"tbo_movie_subtitles"};

    void Write(const std::string &name, const std::string &bytes) {
        std::ofstream(root.Path() + "/" + name, std::ios::binary) << bytes;
    }
    // The writer takes a path without extension and produces both m.cat and m.tmc. The check is
    // EXPECT_TRUE because the ASSERT macros return void and cannot be used in a function that
    // returns a value.
    std::unique_ptr<CObjList> Load(const std::vector<MovieSubtitleLine> &lines) {
        std::string error;
        EXPECT_TRUE(tools::WriteMovieSubtitles(root.Path() + "/m", lines, error)) << error;
        return LoadMovieSubtitles("m.cat", "m.tmc");
    }
    // The cast is unchecked: the node must come from a list built by LoadMovieSubtitles.
    static std::u16string TextOf(const CNamedObject *node) {
        const CWStr &text = static_cast<const MovieSubtitle *>(node)->text;
        return std::u16string(text.Text(), size_t(text.Length()));
    }
};

TEST_F(MovieSubtitles, TheWriterFilesLoadInOrderWithTheirTimes) {
    auto list = Load({{1000, 3000, "First"}, {3500, 4000, "Second"}});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2);
    const auto *first = static_cast<const MovieSubtitle *>(list->GetAt(0));
    const auto *second = static_cast<const MovieSubtitle *>(list->GetAt(1));
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->start, 1000u);
    EXPECT_EQ(first->end, 3000u);
    EXPECT_EQ(TextOf(first), u"First");
    EXPECT_EQ(second->id, 1);
    EXPECT_EQ(TextOf(second), u"Second");
}

TEST_F(MovieSubtitles, EitherFileMissingMeansNoSubtitles) {
    std::string error;
    ASSERT_TRUE(tools::WriteMovieSubtitles(root.Path() + "/m", {{0, 10, "x"}}, error));
    // The pair was complete a moment ago, so the missing timing file is what makes this load fail.
    std::filesystem::remove(root.Path() + "/m.tmc");
    EXPECT_FALSE(LoadMovieSubtitles("m.cat", "m.tmc")) << "a catalog without its timing file";
    Write("n.tmc", "1 0 10\r\n");
    EXPECT_FALSE(LoadMovieSubtitles("n.cat", "n.tmc")) << "a timing file without its catalog";
    Write("bad.cat", "not a catalog\r\n");
    Write("bad.tmc", "1 0 10\r\n");
    EXPECT_FALSE(LoadMovieSubtitles("bad.cat", "bad.tmc")) << "a catalog that does not load";
}

// Global because DebugOutput takes a plain function, which has no object to carry the captured
// lines.
std::vector<std::string> gDebugLines;
void CatchDebugLine(const char *text) {
    // Building a std::string from a null pointer is undefined, so null is recorded as an empty
    // line.
    gDebugLines.emplace_back(text ? text : "");
}

TEST_F(MovieSubtitles, ACatalogThatDoesNotLoadLeavesALineNamingIt) {
    Write("bad.cat", "not a catalog\r\n");
    Write("bad.tmc", "1 0 10\r\n");
    const DebugOutputFunction saved = DebugOutput;
    DebugOutput = &CatchDebugLine;
    gDebugLines.clear();
    const bool loaded = LoadMovieSubtitles("bad.cat", "bad.tmc") != nullptr;
    LoadMovieSubtitles("absent.cat", "absent.tmc");
    // Restored before the checks, since a failing ASSERT leaves the test at once and would keep
    // the hook in place for later tests.
    DebugOutput = saved;
    EXPECT_FALSE(loaded);
    ASSERT_EQ(gDebugLines.size(), 1u) << "a missing catalog is no fault worth a line";
    EXPECT_EQ(gDebugLines[0], "movie subtitles bad.cat: the catalog does not load\n");
}

TEST_F(MovieSubtitles, AnAbsentNumberGivesAnEmptyTextAndACutGroupIsDropped) {
    Write("m.cat", tools::MovieCatalogBytes({{0, 1, "Only"}}));
    // Each group is text number, start, end. The catalog holds just text 1, so number 7 finds
    // nothing but still makes a node; the last group lacks its end time and makes none, which
    // leaves two.
    Write("m.tmc", "7 0 100\r\n1 200 300\r\n1 400");
    auto list = LoadMovieSubtitles("m.cat", "m.tmc");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(TextOf(list->GetAt(0)), u"");
    EXPECT_EQ(TextOf(list->GetAt(1)), u"Only");
}

struct Step {
    uint32_t counter;
    int shown;     // id of the subtitle drawn, -1 none
    int32_t after; // the index examined afterwards
};

// Both limits are inclusive: counter 15 is 1000 ms and shows A, and counter 45 is 3000 ms and
// still does. At 46 (3066 ms) the index moves to 1 and that frame draws nothing, although B's span
// has begun; B appears at 47.
TEST_F(MovieSubtitles, EachFrameShowsTheSubtitleExaminedOrMovesPastIt) {
    auto list = Load({{1000, 3000, "A"}, {2000, 4000, "B"}});
    ASSERT_TRUE(list);
    // t = counter x 1000 / 15. The second, overlapping, shows only once the first's end has passed.
    const Step steps[] = {{0, -1, 0}, {14, -1, 0}, {15, 0, 0},  {45, 0, 0},  {46, -1, 1},
                          {47, 1, 1}, {60, 1, 1},  {61, -1, 2}, {62, -1, 2}, {500, -1, 2}};
    // Carried from step to step, so the steps must stay in rising counter order.
    int32_t index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.counter);
        const MovieSubtitle *shown = MovieSubtitleForFrame(list.get(), index, step.counter);
        EXPECT_EQ(shown ? shown->id : -1, step.shown);
        EXPECT_EQ(index, step.after);
    }
    // A negative index shows nothing and is left as it is, even at counter 20 (1333 ms), when A
    // would be due.
    int32_t none = -1;
    EXPECT_EQ(MovieSubtitleForFrame(list.get(), none, 20), nullptr);
    EXPECT_EQ(none, -1);
}

TEST(MovieSubtitleTime, CountsFifteenFramesASecondInWholeMilliseconds) {
    EXPECT_EQ(MovieSubtitleTime(0), 0u);
    EXPECT_EQ(MovieSubtitleTime(15), 1000u);
    // 46000 / 15 is 3066.67, and the fraction is dropped.
    EXPECT_EQ(MovieSubtitleTime(46), 3066u);
    // The result is 286331153000, too large for 32 bits, so both the product and the returned
    // value need a wider type.
    EXPECT_EQ(MovieSubtitleTime(0xFFFFFFFFu), 0xFFFFFFFFull * 1000 / 15) << "no wrap";
}

struct Layout {
    int32_t width, height;
    int32_t left, right, bottom; // the box
};

class MovieSubtitleDrawing : public testing::TestWithParam<Layout> {};

TEST_P(MovieSubtitleDrawing, TheTextLiesInTheBoxAboveItsBottom) {
    const Layout l = GetParam();
    // Starts at zero, so a non-zero pixel afterwards is one the drawing touched.
    std::vector<uint16_t> pixels(size_t(l.width) * l.height, 0);
    GdiDC *dc = GdiCreateSurfaceDC(pixels.data(), l.width, l.height, l.width * 2, 0xF800, 0x07E0, 0x001F);
    ASSERT_TRUE(dc);
    CWStr text(u"A subtitle long enough to need two lines when it is drawn in a box of this width, surely");
    DrawMovieSubtitle(dc, text, l.width, "Times", 25);
    GdiDeleteDC(dc);
    // The limits start inside out, so the first lit pixel sets all four. If nothing is drawn,
    // bottom stays -1 and the first check below stops the test.
    int32_t top = l.height, bottom = -1, left = l.width, right = -1, white = 0;
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            if (uint16_t p = pixels[size_t(y) * l.width + x]) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
                white += p == 0xFFFF;
            }
    ASSERT_GE(bottom, 0) << "something is drawn";
    EXPECT_GT(white, 100) << "white text";
    EXPECT_GE(left, l.left - 1);
    EXPECT_LE(right, l.right + 1);
    EXPECT_LE(bottom, l.bottom + 1);
    // For the 480-line display this and the check before it put the lowest lit row between 441 and
    // 461.
    EXPECT_GT(bottom, l.bottom - 20) << "placed upward from the bottom";
    EXPECT_LT(top, l.bottom - 40) << "two lines";
    // Centred: as much room on either side, within a few pixels.
    EXPECT_NEAR(left - l.left, l.right - right, 8);
}

INSTANTIATE_TEST_SUITE_P(Displays, MovieSubtitleDrawing,
                         testing::Values(Layout{640, 480, 8, 632, 460}, Layout{800, 600, 8, 792, 574}));

} // namespace
