// The engine's fatal messages are Windows-1252 text up to the error hook's box, which turns them
// into UTF-8 once, as every other box does: accented letters come out whole on the terminal and in
// the box log.
#include "fatal_box.h"
#include "app/startup.h"
#include "entities/auto_events.h"
#include "host/display.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Well-formed UTF-8 in its shortest forms, without surrogates.
bool IsUtf8(const std::string &text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

TEST(MessageEncoding, TheCheckRefusesWindows1252AndDoubleEncodedText) {
    EXPECT_TRUE(IsUtf8("\xC3\xA9v\xC3\xA9nements"));
    EXPECT_FALSE(IsUtf8("\xE9v\xE9nements"));
    EXPECT_FALSE(IsUtf8("\xC3"));
}

// The text of the error a path throws.
std::string ThrownBy(const std::function<void()> &path) {
    try {
        path();
    } catch (const std::exception &error) {
        return error.what();
    }
    return std::string();
}

struct FatalCase {
    const char *name;
    std::function<std::string()> message;
    const char *expected; // UTF-8
};

using test_support::BoxesShownFor;

class FatalMessagesDeathTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalMessagesDeathTest, ReachTheBoxAsUtf8) {
    const std::string text = GetParam().message();
    ASSERT_FALSE(text.empty());
    test_support::TempDir dir("tbo_fatal_text");
    const std::string boxes = BoxesShownFor(text, dir.Path() + "/box.log");
    EXPECT_TRUE(IsUtf8(boxes)) << boxes;
    EXPECT_NE(boxes.find(std::string("[Error] Run-Time Exception:\n\n") + GetParam().expected), std::string::npos)
        << boxes;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FatalMessagesDeathTest,
    ::testing::Values(
        FatalCase{"MissingAutomatonScript",
                  [] {
                      test_support::DataRootFolder root("tbo_fatal_auto");
                      return ThrownBy([] { CAutoEventList events("Objets\\events.txt"); });
                  },
                  "Script \xC3\xA9v\xC3\xA9nements automate (Objets\\events.txt):\nfichier introuvable..."},
        FatalCase{"TruncatedPackedWarp",
                  [] {
                      test_support::DataRootFolder root("tbo_fatal_warp");
                      root.Put("Warps/Pk.vkm", "too short");
                      CWarpSurfaces surfaces(CPixelFormat::FromCode(138), CPixelFormat::FromCode(168));
                      CWarp warp("Pk", surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids,
                                 "Warps\\", CPixelFormat::FromCode(138), CPixelFormat::FromCode(168), 512, 512);
                      return ThrownBy([&] { warp.Load(); });
                  },
                  "CWarp::LoadPacked (Warps\\Pk.vkm):\nfichier tronqu\xC3\xA9 (en-t\xC3\xAAte)..."}),
    [](const auto &info) { return std::string(info.param.name); });

// A host message that names a path of the system (UTF-8) reaches the box once converted: the
// accented folder comes out as it is on disk.
TEST(HostMessagesDeathTest, AScreenshotPathWithAnAccentReachesTheBoxWhole) {
    test_support::TempDir dir("tbo_fatal_host");
    // A file where the screenshot folder should be: no picture can be written under it.
    std::ofstream(dir.Path() + "/\xC3\xA9t\xC3\xA9", std::ios::binary) << "not a folder";
    host::Display &display = host::GetDisplay();
    display.SetWindowed(false);
    display.Open(64, 48);
    display.SetScreenshotDir(dir.Path() + "/\xC3\xA9t\xC3\xA9/shots");
    const std::string text = ThrownBy([&] { display.Flip(); });
    display.SetScreenshotDir("");
    display.Close();
    ASSERT_FALSE(text.empty());
    const std::string boxes = BoxesShownFor(text, dir.Path() + "/box.log");
    EXPECT_TRUE(IsUtf8(boxes)) << boxes;
    EXPECT_NE(boxes.find("cannot write the screenshot " + dir.Path() + "/\xC3\xA9t\xC3\xA9/shots/frame_000001.png"),
              std::string::npos)
        << boxes;
}

} // namespace
