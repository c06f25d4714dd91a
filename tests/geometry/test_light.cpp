/*
 * Checks how a light description is filled from a stored record and how a finished light is built
 * around one. GLightDesc::FromRecord writes into a description the caller supplies, so a value it
 * rejects leaves what was there before. GLightFromRecord is tested apart because its flags,
 * distances and placement differ from what FromRecord gives.
 */
#include "geometry/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(GLight, DefaultIsTheGreyAmbientLight8888) {
    GLight light;
    EXPECT_EQ(light.id, 8888);
    EXPECT_STREQ(light.GetName(), "Ambient");
    EXPECT_EQ(light.key, 0);
    EXPECT_EQ(light.useCount, 0);
    EXPECT_TRUE(light.IsActive());
    EXPECT_EQ(light.owner, 0);
    EXPECT_EQ(light.desc.flags, 1u);
    EXPECT_NEAR(light.desc.colour1.r, 0.502f, 1e-3f);
    EXPECT_NEAR(light.desc.colour1.g, 0.502f, 1e-3f);
    EXPECT_NEAR(light.desc.colour1.b, 0.502f, 1e-3f);
    EXPECT_NEAR(light.desc.colour1.a, 1.0f, 1e-6f);
    EXPECT_NEAR(light.desc.colour3.g, 1.0f, 1e-6f);
    // A fresh GLightDesc starts with 1 for distance1 and exponent, so the default light has to
    // replace both.
    EXPECT_EQ(light.desc.distance1, 1e-10f);
    EXPECT_EQ(light.desc.exponent, 0.0f);
    EXPECT_EQ(light.desc.coneAngle, 0.785f);
    EXPECT_NEAR(light.desc.coneCosine, std::cos(0.785), 1e-7);
}

TEST(GLightDesc, FreshDescriptionHasItsDefaults) {
    GLightDesc desc;
    EXPECT_EQ(desc.flags, 1u);
    EXPECT_EQ(desc.distance1, 1.0f);
    EXPECT_EQ(desc.coneCosine, 1.0f);
    EXPECT_EQ(desc.exponent, 1.0f);
    EXPECT_EQ(desc.frame.parent, CFrame3D::WorldFrame());
}

struct DistanceCase {
    float param1, param2, param3;
    float distance1, distance2, distance3;
};

class LightDistances : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(LightDistances, OnlyUsableRecordValuesReplaceTheDescriptions) {
    const DistanceCase c = GetParam();
    DbLight record;
    record.param1 = c.param1;
    record.param2 = c.param2;
    record.param3 = c.param3;
    GLightDesc desc;
    // Presetting 5 and 6 makes a kept value distinguishable from a written one; distance1 stays at
    // its own default of 1.
    desc.distance2 = 5.0f;
    desc.distance3 = 6.0f;
    GLightDesc::FromRecord(record, desc);
    EXPECT_EQ(desc.distance1, c.distance1);
    EXPECT_EQ(desc.distance2, c.distance2);
    EXPECT_EQ(desc.distance3, c.distance3);
}

// Zero is refused for distance1 but accepted for the other two: param1 of 0 or -2 leaves 1, while
// 0 in param2 and param3 overwrites 5 and 6. Negative values there leave them alone.
INSTANTIATE_TEST_SUITE_P(Records, LightDistances,
                         ::testing::Values(DistanceCase{0.0f, -1.0f, -0.5f, 1.0f, 5.0f, 6.0f},
                                           DistanceCase{-2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                                           DistanceCase{3.0f, 4.0f, 7.0f, 3.0f, 4.0f, 7.0f}));

struct FlagCase {
    uint32_t stored;
    uint32_t engine;
};

class LightFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(LightFlags, StoredBitsAreRemappedAndOthersDropped) {
    DbLight record;
    record.flags = GetParam().stored;
    GLightDesc desc;
    GLightDesc::FromRecord(record, desc);
    EXPECT_EQ(desc.flags, GetParam().engine);
}

// The targets overlap and are combined with OR: in the first case 0x100, 0x200 and 0x400 become
// 0x1000 | 0x3000 | 0x5000 = 0x7000, then 0x40 adds 0x100 and 0x1 stays. The last case sets
// exactly the bits that no other case uses, so it must give zero.
INSTANTIATE_TEST_SUITE_P(Bits, LightFlags,
                         ::testing::Values(FlagCase{0x10000741, 0x20007101}, FlagCase{0x1F, 0x1F},
                                           FlagCase{0x40, 0x100}, FlagCase{0x100, 0x1000},
                                           FlagCase{0x200, 0x3000}, FlagCase{0x400, 0x5000},
                                           FlagCase{0x10000000, 0x20000000}, FlagCase{0xEFFFF8A0, 0}));

TEST(GLightDesc, SecondColourIsScaledAndTheConeAndExponentSet) {
    DbLight record;
    record.name = "L04";
    record.colour1 = 0xFF000000;
    record.colour2 = 0x80FF4020;
    record.colour2Scale = 2.0f;
    record.coneAngle = 0.5f;
    record.position = Vec3(1, 2, 3);
    record.orientation = Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.25f);
    GLightDesc desc;
    GLightDesc::FromRecord(record, desc);
    EXPECT_EQ(desc.name, "L04");
    // The packed word is alpha, red, green, blue, so 0x80FF4020 has green 0x40: 64 / 255 is about
    // 0.251, then doubled. The scale reaches alpha as well, and nothing is clamped at 1.
    EXPECT_NEAR(desc.colour2.r, 2.0f, 1e-5f);
    EXPECT_NEAR(desc.colour2.g, 0.251f * 2, 1e-3f);
    EXPECT_NEAR(desc.colour2.b, 0.125f * 2, 1e-3f);
    EXPECT_NEAR(desc.colour2.a, 0.502f * 2, 1e-3f);
    EXPECT_EQ(desc.colour1.a, 255 * 0.003921569f);
    EXPECT_EQ(desc.coneAngle, 0.5f);
    EXPECT_NEAR(desc.coneCosine, std::cos(0.5), 1e-7);
    EXPECT_EQ(desc.exponent, 4.0f);
    Vec3 p;
    desc.frame.GetPosition(p, CFrame3D::WorldFrame());
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
    Quaternion q;
    desc.frame.GetOrientation(q, CFrame3D::WorldFrame());
    EXPECT_NEAR(q.z, record.orientation.z, 1e-6f);
}

TEST(GLight, SceneLightFromARecordHasNoAttenuationAndTheGivenPlacement) {
    DbLight record;
    record.name = "L17";
    record.flags = 0x741;
    record.param1 = 50.0f;
    record.param2 = 60.0f;
    record.param3 = 70.0f;
    record.position = Vec3(9, 9, 9);
    std::unique_ptr<GLight> light(GLight::GLightFromRecord(
        "L17", Vec3(1, 2, 3), Quaternion::FromAxisAngle(Vec3(1, 0, 0), 0.5f), record));
    EXPECT_EQ(light->id, 17);
    EXPECT_STREQ(light->GetName(), "L17");
    EXPECT_TRUE(light->IsActive());
    // FromRecord alone would turn 0x741 into 0x7101; a scene light loses the 0x7000 bits, and the
    // record's 50, 60 and 70 do not reach its distances.
    EXPECT_EQ(light->desc.flags, 0x101u);
    EXPECT_EQ(light->desc.distance1, 1e-10f);
    EXPECT_EQ(light->desc.distance2, 0.0f);
    EXPECT_EQ(light->desc.distance3, 0.0f);
    EXPECT_EQ(light->desc.exponent, 4.0f);
    Vec3 p;
    light->desc.frame.GetPosition(p, CFrame3D::WorldFrame());
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 3.0f, 1e-6f);
}

// The digits are read as decimal even after leading zeros, so L0042 gives 42 and not octal 34.
// Lamp has no digits after its first character and gives 0.
TEST(GLight, IdIsTheNumberAfterTheFirstCharacter) {
    DbLight record;
    std::unique_ptr<GLight> a(GLight::GLightFromRecord("L0042", Vec3(), Quaternion(), record));
    std::unique_ptr<GLight> b(GLight::GLightFromRecord("Lamp", Vec3(), Quaternion(), record));
    std::unique_ptr<GLight> c(GLight::GLightFromRecord("", Vec3(), Quaternion(), record));
    EXPECT_EQ(a->id, 42);
    EXPECT_EQ(b->id, 0);
    EXPECT_EQ(c->id, 0);
}

} // namespace
