// The demo story played frame by frame as the game task plays it (the engine's update, then the
// interpreter's step): quest 0's only chapter, in the courtyard, from its INIT to the end of the
// game.
#include "adventure/adv_objects.h"
#include "adventure/aengine.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/events/event.h"
#include "app/named_callback.h"
#include "narrative/interp.h"
#include "tests/narrative/interp_fixture.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPick = 1;
constexpr int32_t kDialog = 2;
constexpr int32_t kSave = 3;
constexpr int32_t kFinEntry = 1;
constexpr int32_t kHallDoor = 1;
constexpr int32_t kMaxFrames = 600;

// Records the game variable "ending" at each quest end.
class QuestEndRecorder : public CNamedCallback {
public:
    QuestEndRecorder(CInterp &interp, std::vector<uint32_t> &seen)
        : CNamedCallback(nullptr, -1, 0, nullptr, 0), interp_(interp), seen_(seen) {}
    bool Fire(int32_t, const char *, int32_t, int32_t) override {
        int32_t index = 0;
        seen_.push_back(interp_.FindVariable("ending", LevelGame, index) ? interp_.GetVar(index) : 9999u);
        return true;
    }

private:
    CInterp &interp_;
    std::vector<uint32_t> &seen_;
};

// On the side of the parameter (0 celte, 1 paladin).
class DemoStory : public narrative_test::DemoStoryTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStoryTest::SetUp());
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), Folder("Scenario").c_str(),
                                            GetParam(), 0, 1);
        ASSERT_TRUE(interp_->AddQuestEndListener(new QuestEndRecorder(*interp_, questEnds_)));
        ASSERT_EQ(interp_->LoadScripts(kAdvNone, true), 0) << Boxes();
        ASSERT_EQ(engine_->GetPlayerId(), player_);
        ASSERT_TRUE(engine_->SetTrackerTarget(player_));
    }
    Event *EventOf(int32_t id) const { return engine_->EventServer.FindEvent(id); }

    const int32_t player_ = GetParam() ? tools::kDemoPaladinPlayerId : tools::kDemoCeltePlayerId;
    std::vector<uint32_t> questEnds_;
};

TEST_P(DemoStory, TheChapterOpensWithTheInventoriesTheRelicAndItsEvents) {
    for (const int32_t inventory : {0, 1, 2})
        EXPECT_TRUE(engine_->HasInventory(player_, inventory)) << inventory;
    EXPECT_TRUE(engine_->IsCharacterActive(tools::kDemoRelicId));
    ASSERT_NE(EventOf(kPick), nullptr);
    ASSERT_NE(dynamic_cast<EvtDial *>(EventOf(kDialog)), nullptr);
    ASSERT_NE(EventOf(kSave), nullptr);
    EXPECT_FALSE(EventOf(kSave)->IsActive());
    EXPECT_EQ(Var("picked"), 0u);
    // The hall's door, opened from the courtyard, waits there for the hall to be entered.
    const auto *door =
        static_cast<const CAdvDoor *>(engine_->DLinker.Find(tools::kDemoQuestHallArea, kHallDoor));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->Closed);
    EXPECT_EQ(Value("TIM ACTIVE(1)"), 1);
}

TEST_P(DemoStory, PickTalkSaveAndTheStoryEndsInOneStep) {
    // The pick: its handler waits for the step after the update that completed it, and for the
    // end of the event's comment.
    Event *pick = EventOf(kPick);
    ASSERT_NE(pick, nullptr);
    int32_t frame = 0;
    int32_t spokenFrames = 0;
    for (; frame < kMaxFrames; ++frame) {
        ASSERT_EQ(Frame(), StepRunning);
        const bool over = pick->Count > 0 && !pick->Speaking;
        if (pick->Count > 0 && pick->Speaking)
            ++spokenFrames;
        ASSERT_EQ(Var("picked"), over ? 1u : 0u) << "frame " << frame;
        if (over)
            break;
    }
    ASSERT_LT(frame, kMaxFrames);
    EXPECT_GT(spokenFrames, 0);
    EXPECT_TRUE(engine_->HasObject(player_, 0, tools::kDemoRelicId));

    // The conversation: the action key chooses the FIN entry, the second key runs its lines; the
    // handler follows the end of the entry.
    auto *dialog = dynamic_cast<EvtDial *>(EventOf(kDialog));
    ASSERT_NE(dialog, nullptr);
    SubDial *fin = dialog->FindEntry(kDialFin, kFinEntry);
    ASSERT_NE(fin, nullptr);
    for (frame = 0; frame < kMaxFrames && fin->Count == 0; ++frame) {
        ASSERT_EQ(Frame(dialog->Status == kDialChoosing, true), StepRunning);
        if (fin->Count == 0) {
            ASSERT_EQ(Var("talked"), 0u);
        }
    }
    ASSERT_EQ(fin->Count, 1u);
    EXPECT_EQ(Var("talked"), 1u);
    // The chapter's timer ran from its INIT to the end of the talk, and the view holds on the
    // courtyard's camera.
    EXPECT_GT(Var("lingered"), 1000u);
    EXPECT_EQ(Value("TIM ACTIVE(1)"), 0);
    EXPECT_EQ(Value("CAM ACTIVE(1)"), 1);
    EXPECT_EQ(Value("CAM LOCKED()"), 1);

    // The save event, switched on by the handler, asks for the autosave; the step after it ends
    // the chapter (which takes its events away), the quest and the game.
    Event *save = EventOf(kSave);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->IsActive());
    int32_t result = StepRunning;
    int32_t autosaves = 0;
    uint32_t saveCount = 0;
    for (frame = 0; frame < kMaxFrames && result == StepRunning; ++frame) {
        result = Frame(false, false, [&] {
            autosaves += engine_->AutosaveWanted ? 1 : 0;
            saveCount = save->Count;
        });
        if (result == StepRunning) {
            ASSERT_EQ(questEnds_.size(), 0u);
        }
    }
    EXPECT_EQ(autosaves, 1);
    EXPECT_EQ(saveCount, 1u);
    EXPECT_EQ(Value("CAM LOCKED()"), 0);
    ASSERT_EQ(result, StepGameFinished);
    // Chapter EXIT, then the quest-end listeners, then the quest's EXIT and the game's.
    EXPECT_EQ(questEnds_, std::vector<uint32_t>{1});
    int32_t ending = 0;
    ASSERT_TRUE(interp_->FindVariable("ending", LevelGame, ending));
    EXPECT_EQ(interp_->GetVar(ending), 123u);
}

INSTANTIATE_TEST_SUITE_P(BothSides, DemoStory, ::testing::Values(0u, 1u));

} // namespace
