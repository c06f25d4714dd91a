// An area entered by number ends as every other transition does: its module current and active,
// so that its shadow map is unpacked and leaving the area silences the module's sounds.
#include "world/dec_man.h"

#include "media/sound_fixture.h"
#include "tools/db_writer.h"
#include "tools/smc_writer.h"
#include "world/dec_area.h"
#include "world/dec_module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Landscape 1: landscape area 1, whose module loops a sound, and interior area 5 (child of 1).
const char *const kEnteredAreaScript = "SCRIPT_DECOR\n"
                                       "SECTION IN\n"
                                       "[def, 0]\n"
                                       "ID 0\n"
                                       "[def, 1]\n"
                                       "AREA 0 1\n"
                                       "SECTION END\n"
                                       "SECTION LAND\n"
                                       "[def, 0]\n"
                                       "ID 1\n"
                                       "[mod, 1]\n"
                                       "FILE \"m1\"\n"
                                       "IN 1 1 0\n"
                                       "ASND 1 100 100 0 1 \"loop\"\n"
                                       "SECTION END\n"
                                       "SECTION ZINTER\n"
                                       "[def, 0]\n"
                                       "ID 5\n"
                                       "[def, 1]\n"
                                       "PARENT 1\n"
                                       "[mod, 2]\n"
                                       "FILE \"m1\"\n"
                                       "IN 1 1 0\n"
                                       "SECTION END\n";

// How area 1 comes to be entered by number.
enum class AreaEntry { FirstAreaOfTheLandscape, ByNumber, ByNumberKept, AgainFromTheKeptAreas };

// Runs one test body for each way of entering area 1, so the four ways must end in the same state:
// module active, shadow map present, loop playing.
class EnteredByNumber : public soundtest::SoundFixture, public ::testing::WithParamInterface<AreaEntry> {
protected:
    // Both modules of the script name the file m1 and the entry polytope 1, so one model holding
    // only P001 serves the landscape area and the interior alike.
    void SetUp() override {
        SoundFixture::SetUp();
        SetBigFileMode(false);
        dir_.Put("Q001.sdc", kEnteredAreaScript);
        tools::DbFile model;
        DbNode box;
        box.name = "P001";
        model.nodes.push_back({"P001", 11, box});
        dir_.Put("Decor/m1.db", tools::BuildDbFile(model));
        dir_.Put("Decor/m1.smc", tools::BuildSmcFile(16, 8, tools::ShadowBitmap(16, 8, {{12, 2}})));
        // A constant sample makes the mixed value independent of the position in the loop, so the
        // test can compare exact numbers.
        dir_.Put("Decor/Sound/loop.wav", soundtest::ConstantWav(22050, 1000));
        OpenDriver(false);
    }

    // An ASSERT that fails here only returns from this helper. The caller therefore wraps the call
    // in ASSERT_NO_FATAL_FAILURE, without which the test would run on with no area entered.
    void Enter(AreaEntry how) {
        int32_t box = 0;
        switch (how) {
        case AreaEntry::FirstAreaOfTheLandscape:
            // No EnterArea follows: with true as second argument the load itself enters the
            // landscape's first area.
            ASSERT_TRUE(dec_.LoadLandscape(1, true));
            break;
        case AreaEntry::ByNumber:
            ASSERT_TRUE(dec_.LoadLandscape(1, false));
            ASSERT_TRUE(dec_.EnterArea(1, false, false));
            break;
        case AreaEntry::ByNumberKept:
            ASSERT_TRUE(dec_.LoadLandscape(1, false));
            ASSERT_TRUE(dec_.EnterArea(1, true, false));
            break;
        case AreaEntry::AgainFromTheKeptAreas:
            ASSERT_TRUE(dec_.LoadLandscape(1, false));
            ASSERT_TRUE(dec_.EnterArea(1, true, false));
            // Area 1 has to be left before it can be entered again, so the trip to its child area
            // 5 comes between the two entries by number.
            ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
            ASSERT_TRUE(dec_.EnterArea(1, false, false));
            break;
        }
    }

    // Built with the fixture, before SetUp writes the script and the model; they are read only
    // once Enter asks for the landscape.
    CDecMan dec_{"", "Decor\\"};
};

// Checks the state right after the entry, then the sound, then the silence after the exit. The
// order matters: silence at the end proves something only if the loop was heard before.
TEST_P(EnteredByNumber, ItsModuleIsActiveWithItsShadowMapAndFallsSilentAtTheExit) {
    ASSERT_NO_FATAL_FAILURE(Enter(GetParam()));
    ASSERT_NE(dec_.area, nullptr);
    CDecModule *module = dec_.area->CurrentModule();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->IsActive());
    // A module has its map only while it is active, so this also fails when the area's module is
    // made current without being activated.
    EXPECT_TRUE(dec_.HasShadowMap(-1));
    EXPECT_EQ(dec_.LastInBox, 1);

    ASSERT_TRUE(dec_.Update());
    // The loop's ASND line has volume 100 and the wave holds 1000, so the first mixed frame must
    // be 1000 on both sides.
    ASSERT_EQ(Mix(1), Stereo(1, 1000, 1000)) << "the area's loop plays";

    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    // The exit fades the loop out, so the fade is mixed away before the next frame is compared
    // with zero. The interior has no ASND line of its own, so a sample other than zero could only
    // come from area 1.
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0)) << "the loop goes on in the interior";
}

INSTANTIATE_TEST_SUITE_P(Entries, EnteredByNumber,
                         ::testing::Values(AreaEntry::FirstAreaOfTheLandscape, AreaEntry::ByNumber,
                                           AreaEntry::ByNumberKept, AreaEntry::AgainFromTheKeptAreas),
                         [](const auto &info) {
                             // GoogleTest needs a distinct name for each parameter. The default
                             // branch names the fourth value, so a new enumerator needs its own
                             // case or two tests would share a name.
                             switch (info.param) {
                             case AreaEntry::FirstAreaOfTheLandscape:
                                 return std::string("FirstAreaOfTheLandscape");
                             case AreaEntry::ByNumber:
                                 return std::string("ByNumber");
                             case AreaEntry::ByNumberKept:
                                 return std::string("ByNumberKept");
                             default:
                                 return std::string("AgainFromTheKeptAreas");
                             }
                         });

} // namespace
