#include "framework/data_roots.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/input.h"
#include "host/process.h"
#include "media/sound_driver.h"
#include "media/video/movie_play.h"
#include "platform/display_window.h"
#include "support/test_support.h"
#include "tools/bf_writer.h"
#include "tools/movie_subtitle_writer.h"
#include "tools/vkm_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLeft = 0x0000FF, kRight = 0x00FF00; // halves of every frame
constexpr uint16_t kLeft565 = 0x001F, kRight565 = 0x07E0;

// Frames of two flat halves (a subtitle's white shows on them), 640 x 480 unless said.
std::string TwoHalvesMovie(uint32_t frames, uint32_t width = 640, uint32_t height = 480) {
    tools::VkmMovie movie;
    movie.width = width;
    movie.height = height;
    for (uint32_t k = 0; k < frames; ++k) {
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pixels[y * width + x] = x < width / 2 ? kLeft : kRight;
        movie.frames.push_back(pixels);
    }
    return tools::BuildVkmMovie(movie);
}

// The game's display, a data root with Movies\, the virtual clock, and every flip a movie makes.
class PlayMovieTest : public testing::Test {
protected:
    void SetUp() override {
        host::SetFixedStep(0.033);
        DisplayWindow.Open(800, 600);
        SetMovieFlipObserver([this](int32_t flip) {
            numbers_.push_back(flip);
            const uint16_t *pixels = DisplayWindow.GetBackBuffer();
            flips_.emplace_back(pixels, pixels + 800 * 600);
        });
        fs::create_directories(root_.Path() + "/Movies");
    }
    void TearDown() override {
        SetMovieFlipObserver({});
        SetBigFileMode(false);
        DisplayWindow.Close();
        test_support::DrainQuitMessages();
        host::GetInput().Clear();
        host::SetFixedStep(0.0);
    }
    void Put(const std::string &name, const std::string &bytes) {
        std::ofstream(root_.Path() + "/" + name, std::ios::binary) << bytes;
    }
    void Subtitles(const std::string &base, const std::vector<tools::MovieSubtitleLine> &lines) {
        std::string error;
        ASSERT_TRUE(tools::WriteMovieSubtitles(root_.Path() + "/" + base, lines, error)) << error;
    }
    bool Play(const char *name) { return PlayMovie("Movies\\", name, 100, "Movies\\", "Movies\\", nullptr, 25, 15); }

    // White pixels (a subtitle's) inside the subtitle box of an 800-wide display.
    int WhiteInBox(size_t flip) const {
        int white = 0;
        for (int y = 300; y <= 574; ++y)
            for (int x = 8; x <= 792; ++x)
                white += flips_[flip][size_t(y) * 800 + x] == 0xFFFF;
        return white;
    }

    test_support::DataRootFolder root_{"tbo_play_movie"};
    std::vector<std::vector<uint16_t>> flips_;
    std::vector<int32_t> numbers_; // as the observer is told them
};

TEST_F(PlayMovieTest, EachFrameIsFlippedOnceScaledWithItsSubtitleForItsTime) {
    Put("Movies/Halves.vkm", TwoHalvesMovie(60));
    Subtitles("Movies/Halves", {{1000, 3000, "Subtitle"}});
    ASSERT_TRUE(Play("Halves"));
    ASSERT_EQ(flips_.size(), 60u);
    for (size_t flip = 0; flip < flips_.size(); ++flip) {
        SCOPED_TRACE(flip);
        EXPECT_EQ(numbers_[flip], int32_t(flip));
        // 640 to 800: column 399 comes from column 319, column 400 from column 320.
        EXPECT_EQ(flips_[flip][100 * 800 + 399], kLeft565);
        EXPECT_EQ(flips_[flip][100 * 800 + 400], kRight565);
        EXPECT_EQ(flips_[flip][599 * 800 + 799], kRight565);
        // t = flip x 1000 / 15: from 1000 (flip 15) to 3000 (flip 45); flip 46 moves past it.
        if (flip >= 15 && flip <= 45)
            EXPECT_GT(WhiteInBox(flip), 20);
        else
            EXPECT_EQ(WhiteInBox(flip), 0);
    }
    EXPECT_FALSE(MovieIsPlaying());
}

TEST_F(PlayMovieTest, ReturnEscapeOrSpaceStopsItAtOnce) {
    Put("Movies/Halves.vkm", TwoHalvesMovie(60));
    for (uint8_t key : {uint8_t{0x01}, uint8_t{0x1C}, uint8_t{0x39}}) {
        SCOPED_TRACE(int(key));
        flips_.clear();
        host::GetInput().Clear();
        host::GetInput().QueueKey(int64_t(host::GetDisplay().FramesFlipped()) + 5, key, true);
        EXPECT_TRUE(Play("Halves"));
        EXPECT_EQ(flips_.size(), 5u) << "stopped after the fifth flip";
    }
}

TEST_F(PlayMovieTest, AMissingMovieOrOneThePlayerRefusesIsFalseAndShowsNothing) {
    EXPECT_FALSE(Play("Absent"));
    Put("Movies/Empty.vkm", "");
    EXPECT_FALSE(Play("Empty"));
    Put("Movies/Other.vkm", std::string("UBB2") + std::string(60, '\0'));
    EXPECT_FALSE(Play("Other"));
    EXPECT_TRUE(flips_.empty());
    EXPECT_FALSE(MovieIsPlaying());
}

TEST_F(PlayMovieTest, ACatalogWithoutItsTimingFileShowsNoSubtitles) {
    Put("Movies/Halves.vkm", TwoHalvesMovie(20));
    Subtitles("Movies/Halves", {{0, 3000, "Subtitle"}});
    fs::remove(root_.Path() + "/Movies/Halves.tmc");
    ASSERT_TRUE(Play("Halves"));
    ASSERT_EQ(flips_.size(), 20u);
    for (size_t flip = 0; flip < flips_.size(); ++flip)
        EXPECT_EQ(WhiteInBox(flip), 0) << flip;
}

TEST_F(PlayMovieTest, ACutCatalogOrTimingFilePlaysTheMovieWithoutSubtitles) {
    Put("Movies/Halves.vkm", TwoHalvesMovie(20));
    for (const char *cut : {".cat", ".tmc"}) {
        SCOPED_TRACE(cut);
        Subtitles("Movies/Halves", {{0, 3000, "Subtitle"}});
        const std::string file = root_.Path() + "/Movies/Halves" + cut;
        // The catalog loses the end of its only entry (a syntax error), the timing file its end time.
        fs::resize_file(file, std::string(cut) == ".cat" ? fs::file_size(file) - 8 : 3);
        flips_.clear();
        ASSERT_TRUE(Play("Halves"));
        ASSERT_EQ(flips_.size(), 20u);
        for (size_t flip = 0; flip < flips_.size(); ++flip)
            EXPECT_EQ(WhiteInBox(flip), 0) << flip;
    }
}

// The warps hold the 512-wide codec library for as long as they exist; a movie of that width and
// another height shares it.
TEST_F(PlayMovieTest, AMovieOfAPackedWarpsWidthAndAnotherHeightShowsEveryFrameAndTheWarpStillDecodes) {
    tools::WarpImage image;
    for (int face = 0; face < 6; ++face) {
        image.faces[face].colours.assign(512 * 512, 0x204080u + uint32_t(face) * 0x100010u);
        image.faces[face].depths.assign(512 * 512, 1.0f / 400.0f);
    }
    fs::create_directories(root_.Path() + "/Warps");
    Put("Warps/Pk.vkm", tools::BuildVkmFile(image));
    const CPixelFormat faceFormat = CPixelFormat::FromCode(138), depthFormat = CPixelFormat::FromCode(168);
    CWarpSurfaces surfaces(faceFormat, depthFormat);
    auto faces = [&] {
        std::string bytes;
        for (const CMipSurface &face : surfaces.faces)
            bytes.append(reinterpret_cast<const char *>(face.data), size_t(face.width) * face.height * 2);
        return bytes;
    };
    CWarp warp("Pk", surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids, "Warps\\", faceFormat,
               depthFormat, 512, 512);
    ASSERT_TRUE(warp.Load());
    const std::string before = faces();

    Put("Movies/Short.vkm", TwoHalvesMovie(12, 512, 384));
    ASSERT_TRUE(Play("Short"));
    ASSERT_EQ(flips_.size(), 12u);
    for (size_t flip = 0; flip < flips_.size(); ++flip) {
        // 512 to 800: column 399 comes from column 255, column 400 from column 256.
        EXPECT_EQ(flips_[flip][300 * 800 + 399], kLeft565) << flip;
        EXPECT_EQ(flips_[flip][300 * 800 + 400], kRight565) << flip;
    }

    // The next warp shown, while the first is still held, decodes through the same library.
    for (CMipSurface &face : surfaces.faces)
        std::memset(face.data, 0, size_t(face.width) * face.height * 2);
    CWarp next("Pk", surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids, "Warps\\", faceFormat,
               depthFormat, 512, 512);
    ASSERT_TRUE(next.Load());
    EXPECT_TRUE(faces() == before) << "the warp's picture after the movie";
}

TEST_F(PlayMovieTest, WhileArchivesAreInUseTheMovieComesFromThemAndNeverFromTheFolder) {
    const std::string movie = TwoHalvesMovie(10);
    // Something before the movie in the archive: its data does not start at the archive's.
    Put("TBO_DD.BF", tools::BuildBfArchive(tools::BfTreeFromFiles(
                         {{"Movies\\Aaa.bin", std::string(1000, 'x')}, {"Movies\\Packed.vkm", movie}})));
    Put("Movies/Loose.vkm", movie);
    SetBigFileMode(true);
    EXPECT_TRUE(Play("Packed"));
    EXPECT_EQ(flips_.size(), 10u);
    EXPECT_FALSE(Play("Loose")) << "only in the folder";
    SetBigFileMode(false);
    EXPECT_TRUE(Play("Loose"));
    EXPECT_EQ(flips_.size(), 20u);
}

// A movie cut short inside an archive ends where its entry ends, as the same cut file on disk
// does: the player never reads on into the archive's next entry, here another whole movie.
TEST_F(PlayMovieTest, AMovieCutInsideAnArchiveEndsWithItsEntry) {
    const std::string movie = TwoHalvesMovie(30);
    const std::string cut = movie.substr(0, movie.size() / 2);
    Put("Movies/Cut.vkm", cut);
    Play("Cut");
    const size_t loose = flips_.size();
    ASSERT_LT(loose, 30u);
    Put("TBO_DD.BF", tools::BuildBfArchive(tools::BfTreeFromFiles(
                         {{"Movies\\Cut.vkm", cut}, {"Movies\\Next.vkm", TwoHalvesMovie(30)}})));
    SetBigFileMode(true);
    flips_.clear();
    Play("Cut");
    EXPECT_FALSE(MovieIsPlaying());
    EXPECT_EQ(flips_.size(), loose);
}

TEST_F(PlayMovieTest, ATruncatedMovieReturns) {
    const std::string movie = TwoHalvesMovie(30);
    // Cut in the header, in the first frame, halfway and in the last bytes.
    for (size_t cut : {size_t(40), size_t(100), movie.size() / 2, movie.size() - 3}) {
        SCOPED_TRACE(cut);
        Put("Movies/Cut.vkm", movie.substr(0, cut));
        flips_.clear();
        const bool played = Play("Cut"); // whatever it says, it comes back
        EXPECT_FALSE(MovieIsPlaying());
        if (cut < 64) {
            EXPECT_FALSE(played) << "no whole header";
            EXPECT_TRUE(flips_.empty());
        } else {
            EXPECT_LE(flips_.size(), 30u);
        }
    }
}

} // namespace
