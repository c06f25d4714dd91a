// The demo's people: a human shape of a few hundred faces on the skeleton, limbs that their
// animations move, textures without a keyed texel, and a different look for each of the three.
#include "tools/demo_models.h"
#include "tools/demo_textures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using tools::PersonLook;

// The reference points into the given file, so the caller must keep that DbFile in a variable
// while using it. The file must hold at least one mesh.
const DbMeshNode &Body(const tools::DbFile &file) {
    return file.meshes.front().record;
}

struct LookCase {
    PersonLook look;
    const char *texture;
};

// One row per look. EveryLookDiffers compares the number of rows with AllPersonLooks, so a new
// look needs a row here too.
const LookCase kLooks[] = {{PersonLook::Hero, "hero.tga"},       {PersonLook::Companion, "compagnon.tga"},
                           {PersonLook::Guide, "guide.tga"},     {PersonLook::Watcher, "veilleur.tga"},
                           {PersonLook::Keeper, "veilleuse.tga"}, {PersonLook::Wrestler, "lutteur.tga"},
                           {PersonLook::Shade, "sombre.tga"},    {PersonLook::Glow, "lueur.tga"},
                           {PersonLook::Arbiter, "arbitre.tga"}, {PersonLook::Marker, "repere.tga"},
                           {PersonLook::Druid, "druide.tga"}};

class PersonModel : public ::testing::TestWithParam<LookCase> {};

// Head above the shoulders, hands at the ends of the arms, feet on the ground: each part is where
// a person has it, on the bone that moves it.
TEST_P(PersonModel, HasAHeadArmsHandsLegsAndFeetOnTheirBones) {
    const tools::DbFile file = tools::DemoPersonModel(GetParam().look);
    const DbMeshNode &body = Body(file);
    EXPECT_GE(body.faceCount, 200u);
    EXPECT_LE(body.faceCount, 800u);
    // Each vertex names one bone by its index in boneNames; the loop reads both lists with the
    // same index, so their sizes must agree first.
    ASSERT_EQ(body.vertexBones.size(), body.vertices.size());
    std::map<std::string, std::pair<float, float>> rangeY; // per bone: highest and lowest point (+y down)
    std::map<std::string, float> widest;
    for (size_t i = 0; i < body.vertices.size(); ++i) {
        ASSERT_LT(body.vertexBones[i], body.boneNames.size());
        const std::string &bone = body.boneNames[body.vertexBones[i]];
        // The first vertex of a bone sets both ends of its range, and later ones widen it: -140
        // then -80 gives (-140, -80). Starting from 0 would leave the lowest point at 0 or below
        // the ground for every bone, since points above the ground are negative.
        auto [it, added] = rangeY.try_emplace(bone, body.vertices[i].y, body.vertices[i].y);
        it->second.first = std::min(it->second.first, body.vertices[i].y);
        it->second.second = std::max(it->second.second, body.vertices[i].y);
        widest[bone] = std::max(widest[bone], std::fabs(body.vertices[i].x));
    }
    // This must come before the lookups below: rangeY[bone] inserts a missing bone with the range
    // 0 to 0, which would pass the check of the feet.
    for (const char *bone : {"hip", "spine", "leg_l", "leg_r", "arm_l", "arm_r"})
        EXPECT_TRUE(rangeY.count(bone)) << bone << " moves nothing";
    // The head is looked for on the spine bone. Up is negative, so its top must be more than 165
    // units above the ground at y = 0.
    EXPECT_LT(rangeY["spine"].first, -165.0f) << "no head";
    for (const char *leg : {"leg_l", "leg_r"})
        EXPECT_NEAR(rangeY[leg].second, 0.0f, 1.0f) << "the feet stand on the ground";
    for (const char *arm : {"arm_l", "arm_r"}) {
        EXPECT_LT(rangeY[arm].first, -135.0f) << "the arm hangs from the shoulder";
        EXPECT_GT(rangeY[arm].second, -85.0f) << "the hand reaches below the hip";
        EXPECT_GT(widest[arm], 20.0f) << "the arm is beside the body";
    }
    // maps[2] is the material slot that names the person's texture file.
    EXPECT_EQ(file.materials.front().record.maps[2], GetParam().texture);
}

INSTANTIATE_TEST_SUITE_P(Looks, PersonModel, ::testing::ValuesIn(kLooks));

TEST(PersonModels, EveryLookDiffers) {
    // The sets drop duplicates, so their sizes count distinct values. Looks may share a face
    // count, and four different ones are enough, but textures and colours must differ for every
    // look.
    std::set<size_t> faces;
    std::set<std::string> textures;
    std::set<std::array<uint32_t, 8>> colours;
    for (const LookCase &c : kLooks) {
        const tools::DbFile file = tools::DemoPersonModel(c.look);
        faces.insert(Body(file).faceCount);
        textures.insert(file.materials.front().record.maps[2]);
        colours.insert(tools::PersonLookColours(c.look));
    }
    EXPECT_EQ(tools::AllPersonLooks().size(), std::size(kLooks));
    EXPECT_GE(faces.size(), 4u) << "robes, hats and cloaks";
    EXPECT_EQ(textures.size(), std::size(kLooks));
    EXPECT_EQ(colours.size(), std::size(kLooks));
}

// The head's front wears the face patch: its texels hold eyes darker than the skin around them
// and lips redder than it; the back wears the hair.
TEST(PersonModels, TheFaceHasEyesAndAMouthAndTheBackOfTheHeadHair) {
    const tools::DbFile file = tools::DemoPersonModel(PersonLook::Hero);
    const DbMeshNode &body = Body(file);
    const tools::TgaPicture texture = tools::DemoPersonTexture(tools::PersonLookColours(PersonLook::Hero));
    ASSERT_EQ(texture.height, 128u);
    // Turns a coordinate into the palette index stored there. The clamp keeps 1.0 inside the
    // picture: u = 1.0 gives 64, which becomes 63.
    const auto texel = [&](const Vec2 &uv) {
        const uint32_t x = std::min<uint32_t>(63, static_cast<uint32_t>(uv.u * 64.0f));
        const uint32_t y = std::min<uint32_t>(127, static_cast<uint32_t>(uv.v * 128.0f));
        return texture.pixels[y * 64 + x];
    };
    bool front = false, back = false;
    for (size_t corner = 0; corner < body.uvs.size(); ++corner) {
        // Coordinates are stored per corner and positions per vertex, so faceIndices links the
        // two. Only corners from 147 to 172 units above the ground, at the height of the head, are
        // looked at.
        const Vec3 &v = body.vertices[body.faceIndices[corner]];
        if (v.y > -147.0f || v.y < -172.0f)
            continue;
        // This is the patch scanned below, in coordinates: v from 0.5 to 0.75 is rows 64 to 95 of
        // 128, and u below 0.25 is columns 0 to 15 of 64.
        const bool face = body.uvs[corner].v >= 0.5f && body.uvs[corner].v < 0.75f && body.uvs[corner].u < 0.25f;
        front = front || (face && v.z < -8.0f);
        // The front of the head has negative z and the back positive. Hair is any index from 160
        // to 191, those that give 5 when divided by 32.
        back = back || (texel(body.uvs[corner]) / 32 == 5 && v.z > 6.0f);
    }
    EXPECT_TRUE(front) << "no face on the front of the head";
    EXPECT_TRUE(back) << "no hair on the back of the head";
    // In the face patch (texels 0-15 across, rows 64-95): dark eyes, red lips.
    const auto brightness = [&](uint32_t index) {
        // Palette entries are 0xRRGGBB; the sum of the three channels runs from 0 to 765.
        const uint32_t c = texture.map[index];
        return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
    };
    int eyes = 0, lips = 0;
    for (uint32_t y = 64; y < 96; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t index = texture.pixels[y * 64 + x];
            const uint32_t c = texture.map[index];
            // The texel in the middle of the patch, column 8 of row 80, stands for the skin. An
            // eye is less than a third as bright: against a skin of 600, a texel counts below 200.
            eyes += brightness(index) * 3 < brightness(texture.pixels[80 * 64 + 8]) ? 1 : 0;
            // A lip has more than twice as much red as green: 180 against 80 counts, 150 against
            // 80 does not.
            lips += (c >> 16 & 0xFF) > 2 * (c >> 8 & 0xFF) ? 1 : 0;
        }
    EXPECT_GE(eyes, 2);
    EXPECT_GE(lips, 1);
}

// Index 0 is the colour key: a texel there is drawn as a hole in the person.
TEST(PersonTextures, NoTexelIsTheKeyIndex) {
    // The first colour is black, but the test looks at indices: a black texel also needs an index
    // other than 0.
    const tools::TgaPicture texture = tools::DemoPersonTexture(
        {0x000000, 0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060, 0x707070});
    ASSERT_EQ(texture.pixels.size(), 64u * 128u);
    ASSERT_EQ(texture.map.size(), 256u);
    for (size_t i = 0; i < texture.pixels.size(); ++i) {
        ASSERT_NE(texture.pixels[i], 0u) << "texel " << i;
        ASSERT_LT(texture.pixels[i], 256u) << "texel " << i;
    }
}

// The largest turn of a bone's keys away from its rest, in radians.
float Swing(const tools::DbFile &animation, const std::string &bone) {
    // A bone without a track or keys gives 0, the same as one that stays at rest.
    float most = 0.0f;
    for (const auto &entry : animation.animTracks) {
        if (entry.record.name != bone)
            continue;
        // The w of a unit quaternion is the cosine of half the turn, so w = 0.66 gives 2 *
        // acos(0.66), about 1.7 radians. The absolute value makes q and -q, which are the same
        // rotation, give the same turn, and the minimum keeps a w rounded above 1 from making acos
        // return NaN.
        for (const auto &key : entry.record.rotKeys)
            most = std::max(most, 2.0f * std::acos(std::min(1.0f, std::fabs(key.value.w))));
        for (const auto &key : entry.record.linearRotKeys)
            most = std::max(most, 2.0f * std::acos(std::min(1.0f, std::fabs(key.value.w))));
    }
    return most;
}

TEST(PersonAnimations, MoveTheLimbs) {
    const tools::DbFile walk = tools::DemoHeroAnimation("walk");
    for (const char *bone : {"leg_l", "leg_r", "arm_l", "arm_r"})
        EXPECT_GT(Swing(walk, bone), 0.3f) << "walk " << bone;
    EXPECT_GT(Swing(tools::DemoHeroAnimation("gesture"), "arm_r"), 1.5f) << "a gesture raises the arm";
    const tools::DbFile fight = tools::DemoHeroAnimation("fight");
    for (const char *bone : {"arm_l", "arm_r", "leg_l"})
        EXPECT_GT(Swing(fight, bone), 0.3f) << "fight " << bone;
    EXPECT_GT(Swing(tools::DemoHeroAnimation("bend"), "arm_l"), 0.5f) << "bending reaches down";
}

TEST(DemoDoor, ItsLeafTurnsOnTheHingeAndTheFrameStands) {
    const tools::DbFile door = tools::DemoDoorModel(false);
    const DbMeshNode &body = Body(door);
    // The order matters: the counts below take bone 0 as the frame and bone 1 as the hinge.
    ASSERT_EQ(body.boneNames, (std::vector<std::string>{"frame", "hinge"}));
    std::array<size_t, 2> counts{};
    // at() throws on a bone index above 1, so a vertex on an unknown bone fails the test instead
    // of writing past the array.
    for (uint8_t bone : body.vertexBones)
        ++counts.at(bone);
    EXPECT_GT(counts[0], 0u);
    EXPECT_GT(counts[1], 0u);
    EXPECT_NEAR(Swing(tools::DemoDoorAnimation("open", false), "hinge"), 1.7f, 0.01f);
    // Swing keeps the largest turn, so 0 means that no key of the hinge leaves its rest, not just
    // the last one. The tolerance is tight: the float just below 1 as w already gives about
    // 0.0007.
    EXPECT_NEAR(Swing(tools::DemoDoorAnimation("shut", false), "hinge"), 0.0f, 1e-4f);
    EXPECT_NEAR(Swing(tools::DemoDoorAnimation("open", false), "frame"), 0.0f, 1e-4f);
}

} // namespace
