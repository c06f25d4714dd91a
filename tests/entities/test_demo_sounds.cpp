// The demo installation as mkdemo writes it, on the null sound device: the walking Hero's steps in
// the hall, and the guard crate of the active layer with its program.
#include "entities/auto_prog.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/ini_file.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "host/sound.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "platform/input_state.h"
#include "support/demo_cache.h"
#include "support/demo_install.h"
#include "support/demo_world.h"
#include "support/sound_support.h"
#include "support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class DemoSoundsTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
    }
    // A driver open without 3D: the cues play as 2D voices, heard at their own level.
    void OpenSound() override { ASSERT_TRUE(sound_support::OpenTestSound(false)); }
    void CloseSound() override { sound_support::CloseTestSound(); }

    // The loudest sample of the next frames of the mix.
    int32_t Loudest(size_t frames) {
        std::vector<int16_t> out = sound_support::MixTestSound(frames);
        int32_t loudest = 0;
        for (int16_t sample : out)
            loudest = std::max(loudest, std::abs(static_cast<int32_t>(sample)));
        return loudest;
    }
};

TEST_F(DemoSoundsTest, TheWalkingHeroIsHeardInTheHallUntilItStandsStill) {
    ObjMan &objMan = *world_->objMan;
    ASSERT_NE(objMan.soundBank, nullptr);
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(objMan.AddPerso(tools::kDemoHeroId, 1, area, -1));
    Entite *hero = objMan.GetPlayer();
    ASSERT_NE(hero, nullptr);
    // The hall's own sounds (its wind and its drip) silenced, the Hero is heard alone.
    for (int32_t sound : {1, 2})
        world_->decMan->SetDecorSoundEnabled(sound, false);
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(Loudest(2205), 0); // standing, silent

    for (int frame = 0; frame < 3; ++frame) {
        objMan.PostEvent(1, -1); // what the up key posts
        ASSERT_GE(Frame(), 0);
    }
    ASSERT_STREQ(hero->stateName.Text(), "walk");
    CSndGroup *steps = objMan.soundBank->FindGroup(hero->soundIdBase + 100);
    ASSERT_NE(steps, nullptr);
    auto *walk = static_cast<CSndVoice *>(steps->voices.GetHead());
    EXPECT_STREQ(walk->GetName(), "walk_H"); // the hall's variant
    EXPECT_TRUE(walk->IsPlaying());
    // A footfall every half second, at volume 80.
    EXPECT_GT(Loudest(11025), 2000);

    ASSERT_TRUE(objMan.SetAutomatonState(tools::kDemoHeroId, "pause"));
    ASSERT_GE(Frame(), 0);
    EXPECT_STREQ(hero->stateName.Text(), "pause");
    EXPECT_FALSE(walk->IsPlaying());
    // Once the stopped steps have faded out (a few milliseconds), nothing.
    Loudest(22050 * 6 / 1000);
    EXPECT_EQ(Loudest(400), 0);
}

// The world held (what the pause key, the menu and the journal do) holds the walking Hero's steps
// where they are: nothing of them is mixed until the world goes on, and then they go on.
TEST_F(DemoSoundsTest, TheHerosStepsHoldWithTheWorldAndGoOnAfter) {
    ObjMan &objMan = *world_->objMan;
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(objMan.AddPerso(tools::kDemoHeroId, 1, area, -1));
    for (int32_t sound : {1, 2})
        world_->decMan->SetDecorSoundEnabled(sound, false);
    for (int frame = 0; frame < 3; ++frame) {
        objMan.PostEvent(1, -1);
        ASSERT_GE(Frame(), 0);
    }
    ASSERT_STREQ(objMan.GetPlayer()->stateName.Text(), "walk");
    EXPECT_GT(Loudest(11025), 2000) << "walking";

    world_->Pause();
    Loudest(22050 * 6 / 1000); // the fade of the stop
    EXPECT_EQ(Loudest(22050 * 2), 0) << "held";
    now_ += 2.0;

    world_->Resume();
    EXPECT_GT(Loudest(11025), 2000) << "after the hold";
    objMan.PostEvent(1, -1);
    ASSERT_GE(Frame(), 0);
    EXPECT_GT(Loudest(11025), 2000) << "walking on";
}

TEST_F(DemoSoundsTest, TheGuardOfTheActiveLayerStandsWithItsProgramLoadedButNotStarted) {
    ObjMan &objMan = *world_->objMan;
    ASSERT_EQ(objMan.lists[kListActiveObjects].GetCount(), 1);
    auto *guard = static_cast<Entite *>(objMan.lists[kListActiveObjects].GetHead());
    EXPECT_EQ(guard->id, tools::kDemoGuardId);
    ASSERT_EQ(objMan.lists[kListPrograms].GetCount(), 1);
    auto *program = static_cast<AutoProg *>(objMan.lists[kListPrograms].GetHead());
    EXPECT_EQ(program->id, tools::kDemoGuardId);
    EXPECT_EQ(program->entity, guard);
    EXPECT_EQ(program->instructions.GetCount(), 6);
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    EXPECT_EQ(program->state, AutoProg::kLoaded);
    EXPECT_EQ(guard->Pulse, 0);
    // Started by hand, it pulses from its first run and stops pulsing two seconds later.
    program->state = AutoProg::kRunning;
    Frame();
    EXPECT_EQ(guard->Pulse, 1);
    for (int frame = 0; frame < 21; ++frame)
        Frame();
    EXPECT_EQ(guard->Pulse, 0);
}

} // namespace
