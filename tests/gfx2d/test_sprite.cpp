// Sprites through the sprite library: the loader and its codes, processor levels, the library's
// lifetime, sets shared by name, frame animation and drawing.
#include "framework/data_roots.h"
#include "gfx2d/sprite.h"
#include "host/modules.h"
#include "tools/spr_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tools::SprBytes;
using tools::SprFrame;
using tools::SprSet;

CPixelFormat Format(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

// `count` frames of 2 x 1 pixels, frame i coloured i + 1 with its right pixel transparent.
SprSet Frames(int count, bool eightBit = false) {
    SprSet set;
    set.eightBit = eightBit;
    // The transparent value is palette index 0 in 8-bit sets and the colour 0x7C1F in 16-bit ones.
    set.key = eightBit ? 0 : 0x7C1F;
    if (eightBit)
        set.palette = {0, 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210};
    // 16-bit frames count upwards from 0x7C00, so a frame 31 would be 0x7C1F, the key itself;
    // 16-bit sets have to stay at 31 frames or fewer. 8-bit frames cycle through palette entries 1
    // to 5 and so never hit key 0.
    for (int i = 0; i < count; ++i) {
        SprFrame frame;
        frame.width = 2;
        frame.height = 1;
        frame.xOffset = 3;
        frame.yOffset = 1;
        frame.pixels = {static_cast<uint16_t>(eightBit ? i % 5 + 1 : 0x7C00 + i),
                        static_cast<uint16_t>(set.key)};
        set.frames.push_back(frame);
    }
    return set;
}

// Gives a test its own data root on disk and a manager for a 5-6-5 screen. The sprite library, its
// override, the processor answers and the data roots outlive the test object, so TearDown has to
// put them back for the next test.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Random numbers in the name keep test processes that run at the same time out of each
        // other's files.
        base_ = fs::temp_directory_path() / ("tbo_spr_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(base_ / "hd" / "Spr");
        SetBigFileMode(false);
        ClearDataRoots();
        // The root is passed with its closing slash. A failure of this ASSERT skips the test body,
        // but TearDown still runs.
        ASSERT_TRUE(AddDataRoot((base_ / "hd").string().append("/").c_str()));
        manager_.folder = "Spr\\";
        manager_.pixelFormat = Format(138);
    }
    void TearDown() override {
        // Sprites still listed are released first, while the library is there. The loop ends
        // because releasing a sprite takes it off the list.
        while (auto *s = static_cast<CSprite *>(manager_.sprites.GetHead()))
            manager_.ReleaseSprite(s);
        UnloadSpriteDll();
        SetSpriteDllOverride("");
        SetSpriteCpuAnswers(nullptr);
        ClearDataRoots();
        // With an error code a failed delete is not thrown out of TearDown.
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    void Put(const std::string &name, const std::string &bytes) {
        std::ofstream(base_ / "hd" / "Spr" / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path base_;
    CSpriteManager manager_;
};

TEST_F(SpriteTest, LibraryLoadsOnceAndUnloadsAfterTheLastRelease) {
    Put("a.spr", SprBytes(Frames(2)));
    Put("b.spr", SprBytes(Frames(3)));
    // The counter belongs to the whole process, so only the difference from here on means
    // something.
    const int32_t loadsBefore = SpriteDllLoadCount();
    CSprite *a = manager_.GetSprite("a", 1);
    ASSERT_NE(a, nullptr);
    CSpriteManager other;
    other.folder = "Spr\\";
    other.pixelFormat = Format(138);
    CSprite *b = other.GetSprite("b", 2);
    CSprite *a2 = other.GetSprite("a", 3);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a2, nullptr);
    EXPECT_NE(a->set, a2->set); // two managers share nothing
    EXPECT_EQ(SpriteDllLoadCount(), loadsBefore + 1);
    // The second manager still has two sprites, which keeps the library loaded; it goes only when
    // the last of them is released below.
    manager_.ReleaseSprite(a);
    EXPECT_TRUE(SpriteDllLoaded());
    EXPECT_TRUE(other.RemoveSprite(2));
    // Id 2 went with the first call, so a second removal finds nothing and says so.
    EXPECT_FALSE(other.RemoveSprite(2));
    EXPECT_TRUE(SpriteDllLoaded());
    other.ReleaseSprite(a2);
    EXPECT_FALSE(SpriteDllLoaded());
    EXPECT_EQ(SprLib::LivingCount(), 0);
}

TEST_F(SpriteTest, CapitalsFindASetLoadedInLowerCase) {
    Put("icon.spr", SprBytes(Frames(2)));
    CSprite *lower = manager_.GetSprite("icon", 1);
    CSprite *upper = manager_.GetSprite("ICON", 2);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    // The name is compared without regard to case, so one set serves both sprites and counts two
    // uses.
    EXPECT_EQ(lower->set, upper->set);
    EXPECT_EQ(lower->set->useCount, 2);
    EXPECT_EQ(manager_.sets.GetCount(), 1);
}

struct BadSetCase {
    const char *name;
    std::string bytes;
    int32_t code;
};

// Overwrites four bytes of a good two-frame file, lowest byte first. The position counts from the
// start of the file, including the eight bytes of magic. The cases below use 12 for the size word,
// 16 for the frame count, 24 and 28 for the first frame's offset and size, and 36 for the second
// frame's offset.
std::string Corrupt(size_t at, uint32_t value) {
    std::string bytes = SprBytes(Frames(2));
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An 8-bit set whose flags also ask for the 32-bit palette: its palette conversion is made 0x200
// bytes further on, where the size word at 4 claims far more than the file holds.
std::string SecondBlockPastTheData() {
    std::string bytes = SprBytes(Frames(1, true));
    bytes[8] = static_cast<char>(bytes[8] | 0x4);
    const size_t word = 8 + 0x200 + 4;
    bytes[word] = bytes[word + 1] = static_cast<char>(0xFF);
    return bytes;
}

// The wrong magic has eight characters like the right one, so the rest of the file keeps its
// place. A file shorter than the magic counts as having a wrong one, while a file that ends right
// after it cannot be read.
const BadSetCase kBadSets[] = {
    {"WrongMagic", "SPRZORN " + SprBytes(Frames(1)).substr(8), kSprBadMagic},
    {"NoMagicAtAll", "SPR", kSprBadMagic},
    {"OnlyTheMagic", "SPRZARN1", kSprCannotRead},
    {"SizeWordLies", Corrupt(12, 5000), kSprCorrupt},
    {"FrameCountPastTheData", Corrupt(16, 0x10000000), kSprCorrupt},
    {"FrameOffsetPastTheData", Corrupt(24, 0xFFFFFFF0u), kSprCorrupt},
    {"FrameSizePastTheData", Corrupt(28, 0x7FFF7FFF), kSprCorrupt},
    {"CutShort", SprBytes(Frames(2)).substr(0, 30), kSprCorrupt},
    // Pixels over the header would be rewritten by the 5-6-5 conversion, header included.
    {"FramePixelsOverTheHeader", Corrupt(24, 0), kSprCorrupt},
    {"PaletteBlockPastTheData", SecondBlockPastTheData(), kSprCorrupt},
};

class BadSpriteSets : public SpriteTest, public ::testing::WithParamInterface<BadSetCase> {};

TEST_P(BadSpriteSets, AreRefusedWithACodeAndTheRequestGivesNone) {
    Put("bad.spr", GetParam().bytes);
    SprSet good = Frames(1);
    Put("good.spr", SprBytes(good));
    CSprite *keep = manager_.GetSprite("good", 1); // loads the library
    ASSERT_NE(keep, nullptr);
    const std::string path = (base_ / "hd" / "Spr" / "bad.spr").string();
    // Sized for what follows the eight-byte magic; a file with nothing after it gets an empty
    // buffer.
    std::vector<uint8_t> buffer(GetParam().bytes.size() > 8 ? GetParam().bytes.size() - 8 : 0);
    // The callbacks are handed the good sprite's set as their object, so that sprite has to stay
    // alive during the load.
    SetSpriteFileCallbacks(SprLib::OpenFileCallback, SprLib::ReadFileCallback, SprLib::CloseFileCallback,
                           keep->set);
    EXPECT_EQ(LoadSpriteFile("Spr\\bad.spr", buffer.data(), static_cast<uint32_t>(buffer.size())),
              GetParam().code);
    // The manager turns the same refusal into a null sprite, and only the good set remains in its
    // list.
    EXPECT_EQ(manager_.GetSprite("bad", 2), nullptr);
    EXPECT_EQ(manager_.sets.GetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BadSpriteSets, ::testing::ValuesIn(kBadSets),
                         [](const auto &info) { return std::string(info.param.name); });

// The library's 5-6-5 conversion called straight through its export: it rewrites the pixels of a
// set that holds together, and not a byte of one whose frames lie outside its data.
struct ConversionCase {
    const char *name;
    std::string bytes; // with the magic
    int32_t result;
};

class SpriteLibraryConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(SpriteLibraryConversion, RewritesOnlyASetThatHoldsTogether) {
    // Opens the library by its file name, without the loader, so the results below are the
    // library's own.
    void *module = host::LoadModule("spr_p5.so");
    ASSERT_NE(module, nullptr);
    const auto init = reinterpret_cast<decltype(&SprDll_Init)>(host::GetModuleSymbol(module, "SprDll_Init"));
    const auto convert =
        reinterpret_cast<decltype(&CONV_SPR32_64)>(host::GetModuleSymbol(module, "CONV_SPR32_64"));
    ASSERT_TRUE(init && convert);
    const uint8_t screen565[8] = {0, 0, 5, 0, 6, 0, 5, 0};
    // The library learns the screen's channel widths here, before it is asked to convert to them.
    ASSERT_EQ(init("Pentium", screen565, 0), 0);
    // The set is passed without its magic, so position 36 given to Corrupt is byte 28 of this
    // data.
    std::vector<uint8_t> data(GetParam().bytes.begin() + 8, GetParam().bytes.end());
    const std::vector<uint8_t> before = data;
    EXPECT_EQ(convert(data.data()), GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(data, before);
    } else {
        const size_t pixels = data.size() - 4; // frame 1's two pixels: red, then the key
        // The two bytes are joined lowest first. Red 31 moves up one bit, from 0x7C00 to 0xF800,
        // and blue 1 stays, which gives 0xF801.
        EXPECT_EQ(data[pixels] | data[pixels + 1] << 8, 0xF801) << "0x7C01 as 5-6-5";
        EXPECT_EQ(data[0] & 0x80, 0) << "the set is marked converted";
    }
    host::FreeModule(module);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, SpriteLibraryConversion,
    ::testing::Values(ConversionCase{"Whole", SprBytes(Frames(2)), 1},
                      ConversionCase{"SecondFramePastTheData", Corrupt(36, 0xFFFFFFF0u), 0},
                      ConversionCase{"SecondFramePixelsOverTheHeader", Corrupt(36, 0), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpriteTest, MissingSetGivesNone) {
    EXPECT_EQ(manager_.GetSprite("none", 1), nullptr);
    // A failed request leaves neither an empty set in the list nor a living library object.
    EXPECT_EQ(manager_.sets.GetCount(), 0);
    EXPECT_EQ(SprLib::LivingCount(), 0);
}

struct ScreenCase {
    uint32_t format;
    uint8_t description[7];
};

class ScreenDescription : public SpriteTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenDescription, GivesTheModeAndTheMaskWidths) {
    Put("a.spr", SprBytes(Frames(1)));
    manager_.pixelFormat = Format(GetParam().format);
    ASSERT_NE(manager_.GetSprite("a", 1), nullptr);
    // The first byte is 1 for 5-5-5 and 0 for 5-6-5; bytes 2, 4 and 6 hold the widths of red,
    // green and blue.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(SpriteScreenDescription()[i], GetParam().description[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenDescription,
                         ::testing::Values(ScreenCase{136, {1, 0, 5, 0, 5, 0, 5}},
                                           ScreenCase{138, {0, 0, 5, 0, 6, 0, 5}}));

struct FatalCase {
    const char *name;
    uint32_t format;
    const char *library; // empty: the processor's
    const char *text;
};

const FatalCase kFatal[] = {
    {"NoLibrary", 138, "spr_none.dll", "SprLib: DLL not found..."},
    {"MissingExport", 138, "spr_missing.dll", "SprLib: function not found..."},
    {"ThirtyTwoBitScreenRefusedByTheLibrary", 154, "", "SprLib: bad library version..."},
    {"TwentyFourBitScreen", 148, "", "SprLib: invalid screen pixel size..."},
};

class SpriteFatalErrors : public SpriteTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(SpriteFatalErrors, ComeFromTheFirstSetWithTheirTexts) {
    Put("a.spr", SprBytes(Frames(1)));
    // An empty name sets no override, and the library then follows from the processor level.
    SetSpriteDllOverride(GetParam().library);
    manager_.pixelFormat = Format(GetParam().format);
    try {
        manager_.GetSprite("a", 1);
        FAIL() << "no error";
    } catch (const std::domain_error &error) {
        EXPECT_STREQ(error.what(), GetParam().text);
    }
    // An error after the library was opened, such as a missing export, must not leave it loaded.
    EXPECT_FALSE(SpriteDllLoaded());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteFatalErrors, ::testing::ValuesIn(kFatal),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SpriteLoader, AVersionOtherThanTheLibrarysIsRefusedBeforeLoading) {
    const uint8_t screen[7] = {0, 0, 5, 0, 6, 0, 5};
    // This test has no fixture, so the check below counts on earlier tests having unloaded the
    // library, as SpriteTest's TearDown does.
    EXPECT_EQ(InitSpriteDll(11899, screen, 0), kSprBadVersion);
    EXPECT_FALSE(SpriteDllLoaded());
    // The missing open callback is reported even though no library is loaded at this point.
    EXPECT_EQ(SetSpriteFileCallbacks(nullptr, SprLib::ReadFileCallback, SprLib::CloseFileCallback, nullptr),
              kSprNoCallback);
}

struct CpuCase {
    bool alignmentToggles;
    bool cpuid;
    uint32_t family;
    bool mmx;
    int32_t level;
    const char *library;
};

class CpuLevels : public ::testing::TestWithParam<CpuCase> {};

TEST_P(CpuLevels, FollowFamilyAndMmx) {
    const CpuCase &c = GetParam();
    CpuidAnswers answers;
    answers.cpuidPresent = c.cpuid;
    // CPUID leaf 1 gives the family from bit 8 of EAX and MMX in bit 23 of EDX. The low 3 is a
    // stepping, which must not change the level.
    answers.leaf1Eax = c.family << 8 | 0x3;
    answers.leaf1Edx = c.mmx ? 1u << 23 : 0;
    const int32_t level = GetCpuLevel(c.alignmentToggles, answers);
    EXPECT_EQ(level, c.level);
    EXPECT_STREQ(SpriteDllNameForLevel(level), c.library);
}

// The answers are taken in order: without the alignment toggle the level is 0 whatever CPUID says,
// and without CPUID it is 1. After that, families 4, 5 and 6 give levels 1, 2 and 4, and MMX adds
// one to the last two. Family 15 gives -1, which still names the spr_p5 library.
INSTANTIATE_TEST_SUITE_P(Answers, CpuLevels,
                         ::testing::Values(CpuCase{false, true, 6, true, 0, "spr_p5.dll"},
                                           CpuCase{true, false, 0, false, 1, "spr_p5.dll"},
                                           CpuCase{true, true, 4, false, 1, "spr_p5.dll"},
                                           CpuCase{true, true, 5, false, 2, "spr_p5.dll"},
                                           CpuCase{true, true, 5, true, 3, "spr_p5.dll"},
                                           CpuCase{true, true, 6, false, 4, "spr_p6.dll"},
                                           CpuCase{true, true, 6, true, 5, "spr_p6.dll"},
                                           CpuCase{true, true, 15, true, -1, "spr_p5.dll"}));

TEST_F(SpriteTest, AnOtherFamilyLoadsAsTheFirstLevel) {
    Put("a.spr", SprBytes(Frames(1)));
    CpuidAnswers answers;
    answers.leaf1Eax = 15 << 8;
    answers.leaf1Edx = 1u << 23;
    SetSpriteCpuAnswers(&answers);
    ASSERT_NE(manager_.GetSprite("a", 1), nullptr);
    // GetCpuLevel answers -1 for family 15, as the table above shows; loading puts level 0 in its
    // place.
    EXPECT_EQ(SpriteDllLevel(), 0);
    EXPECT_STREQ(CpuLevelName(SpriteDllLevel()), "i386");
}

class SpriteAnimation : public SpriteTest {
protected:
    CSprite *Load(int frames) {
        Put("anim.spr", SprBytes(Frames(frames)));
        CSprite *sprite = manager_.GetSprite("anim", 1);
        // An ASSERT cannot be used in a function that returns a value, so each test checks the
        // pointer again before using it.
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
};

TEST_F(SpriteAnimation, PingPongRunsBackAndForth) {
    CSprite *s = Load(4);
    ASSERT_NE(s, nullptr);
    s->step = 1;
    s->pingPong = true;
    std::vector<int32_t> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(s->frame);
        s->AdvanceFrame();
    }
    // The end frames 0 and 3 appear once at each turn and are not shown twice.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 0, 1}));
}

TEST_F(SpriteAnimation, SteppedWithoutPingPongWrapsEvenWithALargeStep) {
    CSprite *s = Load(4);
    ASSERT_NE(s, nullptr);
    // 0 + 9 is 9, and 9 modulo 4 is 1, so taking off the frame count once would not be enough.
    s->step = 9;
    s->AdvanceFrame();
    EXPECT_EQ(s->frame, 1);
    // 1 - 3 is -2. The remainder in C++ keeps the minus sign, so the count has to be added to
    // reach frame 2.
    s->step = -3;
    s->AdvanceFrame();
    EXPECT_EQ(s->frame, 2);
}

TEST_F(SpriteAnimation, OneFrameWithPingPongStaysOnFrameZero) {
    CSprite *s = Load(1);
    ASSERT_NE(s, nullptr);
    // With a single frame both turning points are the same, so a step either way would leave the
    // set.
    s->step = 1;
    s->pingPong = true;
    for (int i = 0; i < 5; ++i) {
        s->AdvanceFrame();
        EXPECT_EQ(s->frame, 0);
    }
}

TEST_F(SpriteAnimation, NoFramesStaysOnFrameZero) {
    // A set without frames loads like any other, and advancing must then not divide by the frame
    // count, either by step or by clock.
    CSprite *s = Load(0);
    ASSERT_NE(s, nullptr);
    s->step = 1;
    s->AdvanceFrame();
    EXPECT_EQ(s->frame, 0);
    s->speed = 10.0f;
    s->AdvanceFrameAt(5.0);
    EXPECT_EQ(s->frame, 0);
}

TEST_F(SpriteAnimation, TimedAnimationFollowsTheClock) {
    CSprite *s = Load(4);
    ASSERT_NE(s, nullptr);
    // Ten frames a second: 0.25 s is 2.5 frames, which shows frame 2, and 0.4 s is a full turn of
    // four frames, back at frame 0.
    s->speed = 10.0f;
    s->AdvanceFrameAt(100.0);
    EXPECT_EQ(s->frame, 0);
    s->AdvanceFrameAt(100.25);
    EXPECT_EQ(s->frame, 2);
    s->AdvanceFrameAt(100.4);
    EXPECT_EQ(s->frame, 0);
}

struct DrawCase {
    const char *name;
    bool eightBit;
    uint32_t screen;
    uint16_t expected; // the first frame's left pixel on that screen
};

class SpriteDrawing : public SpriteTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(SpriteDrawing, DrawsAtTheFramesOffsetWithTheKeyTransparentThenAdvances) {
    Put("d.spr", SprBytes(Frames(2, GetParam().eightBit)));
    manager_.pixelFormat = Format(GetParam().screen);
    CSprite *s = manager_.GetSprite("d", 1);
    ASSERT_NE(s, nullptr);
    s->step = 1;
    CMipSurface target;
    target.Create(8, 4, Format(GetParam().screen));
    const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint16_t *>(target.Row(y))[x]; };
    manager_.DrawAll(target);
    // The file stores 5-5-5 red, 0x7C00, directly or as palette entry 1; a 5-6-5 screen has to
    // show it as 0xF800.
    EXPECT_EQ(pixel(3, 1), GetParam().expected);
    EXPECT_EQ(pixel(4, 1), 0); // the key
    // DrawAll draws first and advances afterwards, so frame 0 is on the target while the sprite
    // already stands at frame 1.
    EXPECT_EQ(s->frame, 1);
    // The sprite is at frame 1 by now, so the 0 here and in Draw below is what asks for the first
    // frame. Its rectangle has inclusive corners: two pixels from offset (3, 1) end at (4, 1).
    const COptIntRect rect = s->GetRect(target, 0);
    EXPECT_TRUE(rect.valid);
    EXPECT_EQ(rect, COptIntRect(CIntRect(3, 1, 4, 1), true));
    // An explicit position, clipped by the manager's clip.
    s->defaultPosition = false;
    s->x = 6;
    s->y = 3;
    // The clip's corners are inclusive, so (6, 3) is the last pixel that may be written.
    const int32_t clip[4] = {0, 0, 6, 3};
    manager_.SetClipRect(clip);
    s->Draw(target, 0);
    EXPECT_EQ(pixel(6, 3), GetParam().expected);
    // The frame's key pixel would fall here, and the place lies outside the clip as well.
    EXPECT_EQ(pixel(7, 3), 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, SpriteDrawing,
                         ::testing::Values(DrawCase{"SixteenBitOn565", false, 138, 0xF800},
                                           DrawCase{"SixteenBitOn555", false, 136, 0x7C00},
                                           DrawCase{"EightBitOn565", true, 138, 0xF800},
                                           DrawCase{"EightBitOn555", true, 136, 0x7C00}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
