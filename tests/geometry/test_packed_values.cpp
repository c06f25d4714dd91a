/*
 * Pins exact results for small value types: packing and unpacking colours, projecting a vertex,
 * transforming a point, copying a rectangle and freeing aligned storage. Float results are
 * compared with plain equality because the inputs are exact in binary or the expected value
 * repeats the same float operation. The aligned vectors are wired by hand, with capacityEnd set to
 * the allocated count before any release.
 */
#include "geometry/aligned_vector.h"
#include "geometry/camera_view.h"
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "gfx2d/surface.h"

#include <gtest/gtest.h>

#include <array>

// Arguments come as red, green, blue, alpha, while the packed word has alpha in its top byte and
// blue in its lowest: 128 becomes 0x80, 300 and -1 both become 0xFF, and 0 stays 0x00.
TEST(PackedColour, ConstructorStoresOutOfRangeChannelsAs255) {
    EXPECT_EQ(ColourARGB(300, -1, 0, 128).value, 0x80FFFF00u);
}

TEST(PackedColour, FromRgbaTruncatesHalvesAndSaturatesBothWays) {
    EXPECT_EQ(ColourARGB::FromRGBA(ColourRGBA(1.0f, 0.5f, 0.0f, 1.0f)).value, 0xFFFF7F00u);
    EXPECT_EQ(ColourARGB::FromRGBA(ColourRGBA(1.01f, 0.0f, 0.0f, 0.0f)).GetChannel(0), 255);
    EXPECT_EQ(ColourARGB::FromRGBA(ColourRGBA(0.0f, -1.0f, 0.0f, 0.0f)).GetChannel(1), 255);
    // -0.001 scales to -0.255, which truncates to 0 and so stays in range, unlike -1.0 above,
    // which ends at 255 rather than 0.
    EXPECT_EQ(ColourARGB::FromRGBA(ColourRGBA(0.0f, 0.0f, -0.001f, 0.0f)).GetChannel(2), 0);
}

TEST(PackedColour, GetChannelReadsRedGreenBlueAndAlphaForAnyOtherIndex) {
    const ColourARGB colour(0x11, 0x22, 0x33, 0x44);
    const std::array<std::pair<int32_t, uint8_t>, 6> cases{
        {{0, 0x11}, {1, 0x22}, {2, 0x33}, {3, 0x44}, {-1, 0x44}, {99, 0x44}}};
    for (const auto &[index, expected] : cases)
        EXPECT_EQ(colour.GetChannel(index), expected) << index;
}

TEST(PackedColour, OpaqueBlackToRgbaKeepsOnlyAlpha) {
    ColourARGB black;
    black.value = 0xFF000000u;
    const ColourRGBA rgba = black.ToRGBA();
    EXPECT_EQ(rgba.r, 0.0f);
    EXPECT_EQ(rgba.g, 0.0f);
    EXPECT_EQ(rgba.b, 0.0f);
    EXPECT_EQ(rgba.a, 255.0f * 0.003921569f);
}

TEST(SmallValues, ProjectVertexDividesByDepthAndKeepsTheReciprocal) {
    CCameraView view;
    view.focalX = view.focalY = 400.0f;
    view.centreX = 400.0f;
    view.centreY = 300.0f;
    view.depthA = 1.5f;
    view.depthB = 2.0f;
    float out[4];
    // x is 400 + 400 * 1 / 4 and y is 300 + 400 * 2 / 4, both 500.
    view.ProjectVertex(out, Vec3(1, 2, 4));
    EXPECT_EQ(out[0], 500.0f);
    EXPECT_EQ(out[1], 500.0f);
    EXPECT_EQ(out[2], 1.5f - 2.0f / 4);
    EXPECT_EQ(out[3], 0.25f);
}

TEST(SmallValues, TransformPointAddsTheTranslationToTheRotatedPoint) {
    CFrameTransform transform;
    transform.translation = Vec3(10, 20, 30);
    // The nine values go in row by row, turning (1, 2, 3) into (-2, 1, 6) before the translation;
    // read by column they would give (2, -1, 6).
    transform.matrix = Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 2); // a quarter turn about z, z doubled
    const Vec3 p = transform.TransformPoint(Vec3(1, 2, 3));
    EXPECT_EQ(p.x, 8.0f);
    EXPECT_EQ(p.y, 21.0f);
    EXPECT_EQ(p.z, 36.0f);
}

TEST(SmallValues, RectangleCopiesKeepTheValidByte) {
    COptIntRect a(CIntRect(1, 2, 3, 4), true);
    COptIntRect b;
    b = a;
    EXPECT_EQ(static_cast<const CIntRect &>(b), CIntRect(1, 2, 3, 4));
    EXPECT_TRUE(b.valid);
    const Vec2 uv(0.25f, 0.75f);
    EXPECT_EQ(uv.u, 0.25f);
    EXPECT_EQ(uv.v, 0.75f);
}

template <std::size_t N> struct Bytes { std::array<uint8_t, N> bytes; };

TEST(SmallValues, AlignedReleasesOfOneFourAndHundredThirtySixByteElements) {
    AlignedVector<uint8_t> one;
    one.begin = AlignedVector<uint8_t>::Allocate(7);
    one.end = one.capacityEnd = one.begin + 7;
    one.Release1();
    EXPECT_EQ(one.begin, nullptr);
    AlignedVector<uint32_t> four;
    four.Release4(); // never allocated: frees nothing, stays empty
    EXPECT_EQ(four.capacityEnd, nullptr);
    four.begin = AlignedVector<uint32_t>::Allocate(3);
    four.end = four.capacityEnd = four.begin + 3;
    four.Release4();
    EXPECT_EQ(four.end, nullptr);
    AlignedVector<Bytes<136>> big;
    big.begin = AlignedVector<Bytes<136>>::Allocate(2);
    big.end = big.capacityEnd = big.begin + 2;
    big.Release136();
    EXPECT_EQ(big.capacityEnd, nullptr);
    // The count must be the one given to Allocate, because the address of the underlying block is
    // stored just past that many elements.
    AlignedVector<uint8_t>::Deallocate1(AlignedVector<uint8_t>::Allocate(5), 5);
    AlignedVector<uint32_t>::Deallocate4(AlignedVector<uint32_t>::Allocate(9), 9);
    AlignedVector<Bytes<136>>::Deallocate(AlignedVector<Bytes<136>>::Allocate(4), 4);
    AlignedVector<uint32_t>::Deallocate4(nullptr, 9);
}
