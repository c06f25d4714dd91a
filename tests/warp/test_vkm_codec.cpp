/*
 * Tests the frame codec at three levels: codec objects and warps that share a loaded library, the
 * library's exports called directly, and the frame decoder fed hand-damaged data. Sharing goes
 * through one static record per library, which holds the module, its function pointers and a count
 * of users. The sharing tests look at that record while holders come and go. Since it outlives a
 * test, each test has to let its holders go before the next one starts.
 */
#include "warp/warp_codec.h"

#include "extlibs/kx6/kx6_frame.h"
#include "framework/system_process.h"
#include "tools/kx6_encoder.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the calls that reach the library's own exports.
int gInits = 0;
int gCleanups = 0;
// Both real pointers must be set before the counting functions go into the record, because those
// call through them unchecked.
VkmInitProc gRealInit = nullptr;
VkmCleanupProc gRealCleanup = nullptr;
int32_t CountingInit(int32_t depth, int32_t height, int32_t width, const void *header) {
    ++gInits;
    return gRealInit(depth, height, width, header);
}
void CountingCleanup() {
    ++gCleanups;
    gRealCleanup();
}

// Gives the message of a std::domain_error, or an empty string if the action throws nothing. An
// exception of another type passes through and fails the test.
std::string ThrownMessage(const std::function<void()> &action) {
    try {
        action();
    } catch (const std::domain_error &e) {
        return e.what();
    }
    return "";
}

// Pure red makes the decoded depth visible: 0xF800 with 16 bits (5-6-5), 0x7C00 with 15 bits
// (5-5-5).
std::string RedFrame(uint32_t width, uint32_t height) {
    return tools::EncodeKx6Frame(width, height,
                                 std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF0000u));
}

TEST(VkmBridge, TwoHoldersShareOneLoadAndTheLastOneReleasesIt) {
    ASSERT_EQ(CVkmDll512::record.users, 0);
    auto first = std::make_unique<CVkmCodec>(512, 512, 16);
    ASSERT_NE(CVkmDll512::record.module, nullptr);
    void *module = CVkmDll512::record.module;
    EXPECT_EQ(CVkmDll512::record.users, 1);
    // The library answers frames: it was initialised.
    const std::string frame = RedFrame(512, 512);
    std::vector<uint16_t> pixels(512 * 512);
    ASSERT_TRUE(first->decoder->Decode(frame.data(), pixels.data()));
    EXPECT_EQ(pixels[0], 0xF800);

    // The counters go in after the first holder has initialised the library, so gInits would show
    // only a repeated initialisation by the second.
    gInits = gCleanups = 0;
    gRealInit = CVkmDll512::record.init;
    gRealCleanup = CVkmDll512::record.cleanup;
    CVkmDll512::record.init = &CountingInit;
    CVkmDll512::record.cleanup = &CountingCleanup;

    auto second = std::make_unique<CVkmCodec>(512, 512, 16);
    EXPECT_EQ(CVkmDll512::record.module, module);
    EXPECT_EQ(CVkmDll512::record.users, 2);
    EXPECT_EQ(gInits, 0);

    // The holder that loaded the library goes first, which shows that its release hangs on the
    // count and not on who loaded it.
    first.reset();
    EXPECT_EQ(CVkmDll512::record.module, module);
    EXPECT_EQ(gCleanups, 0);
    EXPECT_TRUE(second->decoder->Decode(frame.data(), pixels.data()));

    second.reset();
    EXPECT_EQ(gCleanups, 1);
    EXPECT_EQ(CVkmDll512::record.users, 0);
    EXPECT_EQ(CVkmDll512::record.module, nullptr);
    EXPECT_EQ(CVkmDll512::record.decodeFrame, nullptr);
}

// Two warps of width 512 must count as two users of one module, just as two bare codecs do. The
// surfaces are declared before the warps, so they are destroyed after them even if an assertion
// leaves the test early.
TEST(VkmBridge, EveryWarpHoldsTheLibraryOfWidth512UntilTheLastOneGoes) {
    CPixelFormat face, depth;
    face.SetFromCode(138);
    depth.SetFromCode(168);
    CWarpSurfaces surfaces(face, depth);
    auto make = [&](const char *name) {
        return std::make_unique<CWarp>(name, surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids,
                                       "", face, depth, 512, 512);
    };
    auto first = make("one");
    void *module = CVkmDll512::record.module;
    ASSERT_NE(module, nullptr);
    auto second = make("two");
    EXPECT_EQ(CVkmDll512::record.module, module);
    EXPECT_EQ(CVkmDll512::record.users, 2);
    EXPECT_EQ(first->codec.colourDepth, 16);
    first.reset();
    EXPECT_EQ(CVkmDll512::record.module, module);
    second.reset();
    EXPECT_EQ(CVkmDll512::record.module, nullptr);
    EXPECT_EQ(CVkmDll512::record.users, 0);
}

TEST(VkmBridge, EachWidthLoadsItsOwnLibrary) {
    // Each codec dies at the end of its pass, so the records checked after the loop must be empty
    // again.
    for (int32_t width : {640, 800, 1024}) {
        CVkmCodec codec(width, 480, 15);
        ASSERT_NE(codec.decoder, nullptr) << width;
        const std::string frame = RedFrame(static_cast<uint32_t>(width), 480);
        std::vector<uint16_t> pixels(static_cast<size_t>(width) * 480);
        EXPECT_TRUE(codec.decoder->Decode(frame.data(), pixels.data())) << width;
        // The last pixel shows that the picture was filled to its end.
        EXPECT_EQ(pixels.back(), 0x7C00) << width;
        // A frame of another width is refused.
        EXPECT_FALSE(codec.decoder->Decode(RedFrame(512, 480).data(), pixels.data())) << width;
    }
    EXPECT_EQ(CVkmDll640::record.module, nullptr);
    EXPECT_EQ(CVkmDll1024::record.users, 0);
}

TEST(VkmBridge, AnUnsupportedWidthThrowsAndLoadsNothing) {
    // The expected text holds single-byte accented letters. The literals are split after \xE9
    // because a hex escape swallows every hex digit that follows, and the next letter, c or e, is
    // one.
    EXPECT_EQ(ThrownMessage([] { CVkmCodec codec(700, 512, 16); }),
              "CVkmDll::CVkmDll (): taille d\xE9" "compression non support\xE9" "e ()...");
    EXPECT_EQ(CVkmDll512::record.module, nullptr);
}

// Lets a test choose the library file and pass its own record, which leaves the shared static ones
// alone and can still be read after the constructor throws. Decode is only a stub, as both tests
// expect construction to fail.
class TestDll : public CVkmDll {
public:
    TestDll(const char *file, VkmDllRecord &record) : CVkmDll(file, record) {}
    bool Decode(const void *, void *) override { return false; }
};

TEST(VkmBridge, ALibraryLackingTheCleanupExportIsFreedWithoutCleanup) {
    VkmDllRecord record;
    EXPECT_EQ(ThrownMessage([&] { TestDll dll("kx6_nocleanup.so", record); }),
              "CVkmDll::CVkmDll (): \xE9" "chec ::GetDLLFuncPtr (VKMPI_Cleanup)...");
    // Pointers found before the failure must be cleared too, since they would lead into a library
    // that is no longer loaded.
    EXPECT_EQ(record.module, nullptr);
    EXPECT_EQ(record.init, nullptr);
    EXPECT_EQ(record.decodeFrame, nullptr);
    EXPECT_EQ(record.cleanup, nullptr);
}

// Fails one step earlier than the test above: there is no module to search for exports, so the
// message names the loading.
TEST(VkmBridge, AMissingLibraryThrowsItsMessage) {
    VkmDllRecord record;
    EXPECT_EQ(ThrownMessage([&] { TestDll dll("KX6_none.dll", record); }),
              "CVkmDll::CVkmDll (): \xE9" "chec ::LoadDLL ()...");
    EXPECT_EQ(record.module, nullptr);
}

// Follows the library's own count: the refused width adds nothing, the two accepted calls make 2,
// the first cleanup leaves 1 and the second 0. Had the refused call been counted, the last decode
// would still succeed. The pixel 0xF800 between the cleanups shows depth 16; depth 15 would give
// 0x7C00.
TEST(Kx6Library, CountsInitialisationsSoThatAnotherUsersCleanupKeepsItReady) {
    void *module = LoadDll("KX6_512.dll");
    ASSERT_NE(module, nullptr);
    auto init = reinterpret_cast<VkmInitProc>(GetDllProc(module, "VKMPI_Init"));
    auto decode = reinterpret_cast<VkmDecodeFrameProc>(GetDllProc(module, "VKMPI_DecodeFrame"));
    auto cleanup = reinterpret_cast<VkmCleanupProc>(GetDllProc(module, "VKMPI_Cleanup"));
    ASSERT_TRUE(init && decode && cleanup);
    const std::string frame = RedFrame(512, 4);
    std::vector<uint16_t> pixels(512 * 4);
    EXPECT_EQ(decode(frame.data(), nullptr, pixels.data()), 0); // not initialised
    EXPECT_EQ(init(16, 4, 640, "VKM6"), 0);                     // not its width
    EXPECT_EQ(init(16, 4, 512, "VKM6"), 1);
    EXPECT_EQ(init(15, 4, 512, "VKM6"), 1); // a second user: the first one's depth stands
    cleanup();
    EXPECT_EQ(decode(frame.data(), nullptr, pixels.data()), 1);
    EXPECT_EQ(pixels[3], 0xF800);
    cleanup();
    EXPECT_EQ(decode(frame.data(), nullptr, pixels.data()), 0);
    FreeDll(module);
}

// One way to spoil a valid encoded frame; damage edits the bytes in place.
struct BadFrame {
    const char *name;
    std::function<void(std::string &)> damage;
};

class Kx6Frames : public ::testing::TestWithParam<BadFrame> {};

TEST_P(Kx6Frames, DamagedFramesAreRefusedInsideTheirLength) {
    std::vector<uint32_t> picture(16 * 2);
    // Every third pixel differs from the pair of equal ones after it, so the encoder meets both
    // lone pixels and short repeats.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = i % 3 ? 0x102030u : 0x405060u * static_cast<uint32_t>(i);
    std::string frame = tools::EncodeKx6Frame(16, 2, picture);
    GetParam().damage(frame);
    // The 8 pixels past the 16 x 2 picture are guards. A refused frame may leave part of the
    // picture written, so only the guards are checked.
    std::vector<uint16_t> pixels(16 * 2 + 8, 0x1234);
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.data());
    EXPECT_FALSE(kx6::DecodeFrame(bytes, nullptr, reinterpret_cast<uint8_t *>(pixels.data()), 16, 2, 16));
    for (size_t i = 32; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], 0x1234);
}

// Writes the length into bytes 4 to 7, lowest byte first: 21 becomes 15 00 00 00 in hex.
void SetLength(std::string &frame, uint32_t length) {
    for (int i = 0; i < 4; ++i)
        frame[4 + i] = static_cast<char>(length >> (8 * i));
}

// Byte 16 is the first code after the 16-byte header, so changing it spoils the start of the first
// row. The other cases alter header fields: the tag at 0, the length at 4 and the width at 8.
const BadFrame kBadFrames[] = {
    {"RunPastTheRow", [](std::string &f) { f[16] = static_cast<char>(0xBF); }},
    {"LiteralPastTheRow", [](std::string &f) { f[16] = 0x7F; }},
    {"LengthShort", [](std::string &f) { SetLength(f, static_cast<uint32_t>(f.size()) - 2); }},
    {"LengthBelowTheHeader", [](std::string &f) { SetLength(f, 8); }},
    {"CopyInAnIntraFrame", [](std::string &f) { f[16] = static_cast<char>(0xC0); }},
    {"OtherWidth", [](std::string &f) { f[8] = 17; }},
    {"OtherTag", [](std::string &f) { f[0] = 'Q'; }},
};
INSTANTIATE_TEST_SUITE_P(Each, Kx6Frames, ::testing::ValuesIn(kBadFrames),
                         [](const auto &info) { return std::string(info.param.name); });

// Keeps only the header of an encoded frame and writes the body by hand. The explicit count of 5
// is needed because the body contains zero bytes, and the length field becomes 16 + 5 = 21.
TEST(Kx6Frames, InterFramesCopyFromThePreviousPicture) {
    std::string frame = tools::EncodeKx6Frame(4, 1, {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF});
    frame.resize(16);
    frame += std::string("\xC1\x81\x00\xFF\x00", 5); // copy 2, then 2 green
    SetLength(frame, static_cast<uint32_t>(frame.size()));
    // Marks the frame as one that may copy from the previous picture; in an intra frame a copy
    // code is refused.
    frame[12] = 1;
    const uint16_t previous[4] = {1, 2, 3, 4};
    uint16_t current[4] = {};
    ASSERT_TRUE(kx6::DecodeFrame(reinterpret_cast<const uint8_t *>(frame.data()),
                                 reinterpret_cast<const uint8_t *>(previous),
                                 reinterpret_cast<uint8_t *>(current), 4, 1, 16));
    // The copied pixels keep their raw 16-bit values 1 and 2, while green 0x00FF00 is converted to
    // 0x07E0.
    EXPECT_EQ(current[0], 1);
    EXPECT_EQ(current[1], 2);
    EXPECT_EQ(current[2], 0x07E0);
    EXPECT_EQ(current[3], 0x07E0);
}

} // namespace
