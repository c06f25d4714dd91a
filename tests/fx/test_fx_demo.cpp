// The demo installation's effects: its glow plays its first part, whose script starts the spark,
// and its aura is a character effect; from loose files and from an archive alike.
#include "framework/data_roots.h"
#include "fx/fx_effet.h"
#include "support/archive_root.h"
#include "tools/demo_effects.h"

#include <gtest/gtest.h>

namespace {

using test_support::DataKind;

class DemoEffects : public ::testing::TestWithParam<DataKind> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tools::WriteDemoEffects(root_.Loose().Path() + "/Effects", error)) << error;
        ASSERT_TRUE(root_.Use(error)) << error;
    }
    test_support::DataRootOfKind root_{GetParam()};
};

TEST_P(DemoEffects, TheGlowsFirstPartStartsTheSpark) {
    CFXEffet glow(nullptr, nullptr, "Effects\\", "glow");
    ASSERT_TRUE(glow.LoadEff());
    ASSERT_TRUE(glow.CreateAutonomes(1, nullptr, 0, 100));
    const std::vector<CFXAutonome *> &parts = glow.Autonomes[0].Parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->depthTest, 0);
    ASSERT_EQ(parts[0]->Slots.size(), 1u);
    EXPECT_NE(parts[0]->Slots[0].FrameRef, nullptr);
    ASSERT_TRUE(glow.StartInstance(1));
    EXPECT_FALSE(parts[1]->Active);
    bool sparkSeen = false;
    for (int k = 0; k < 100 && !glow.IsInstanceDone(1); ++k) {
        glow.Update(1.0 / 30.0);
        sparkSeen |= parts[1]->Active != 0;
    }
    EXPECT_TRUE(sparkSeen);
    EXPECT_TRUE(glow.IsInstanceDone(1));
    // The halo left its colour in the part's record.
    EXPECT_GT(parts[0]->partMaterials[0].colour.r, 0.0f);
}

TEST_P(DemoEffects, TheAuraIsACharacterEffect) {
    CFXEffet aura(nullptr, nullptr, "Effects\\", "aura");
    ASSERT_TRUE(aura.LoadEff());
    EXPECT_EQ(aura.Kind, CFXEffet::kPerso);
    ASSERT_NE(aura.PersoDef, nullptr);
    EXPECT_EQ(aura.PersoDef->Script, "aura");
}

INSTANTIATE_TEST_SUITE_P(Data, DemoEffects, ::testing::Values(DataKind::Loose, DataKind::Archive),
                         test_support::DataKindName);

} // namespace
