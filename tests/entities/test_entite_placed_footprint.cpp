// A shadow caster placed on its box by the entity manager: the footprint its blob shadow covers
// follows the width it has once set up, not the width of 0 it had when the box placed it.
#include "entities/entite.h"
#include "entities/objman.h"
#include "support/demo_world.h"
#include "tools/demo_prologue.h"

#include <gtest/gtest.h>

namespace {

class PlacedFootprintTest : public test_support::DemoWorldTest {};

TEST_F(PlacedFootprintTest, ACasterOnTheDemosPlainGetsTheFootprintOfItsWidth) {
    ASSERT_TRUE(world_->LoadLandscape(tools::kDemoPrologueQuest, true));
    ObjMan &objects = *world_->objMan;
    // A character of the hero's type (a caster under the plain's shadow light), and an object on
    // the crate's model, which casts none.
    ASSERT_TRUE(objects.AddPerso(425, 11, tools::kDemoPrologueArea, -1));
    ASSERT_TRUE(objects.AddObject(1194, 13, tools::kDemoPrologueArea));
    Entite *caster = objects.FindEntity(425);
    Entite *object = objects.FindEntity(1194);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(object, nullptr);

    ASSERT_EQ(caster->castsShadow, 1);
    ASSERT_GT(caster->width, 0.0f);
    const float half = 0.7f * caster->width;
    const float expected[4][2] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(caster->footprint[k].x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(caster->footprint[k].z, expected[k][1]) << k;
    }

    EXPECT_EQ(object->castsShadow, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(object->footprint[k].x, 0.0f) << k;
}

} // namespace
