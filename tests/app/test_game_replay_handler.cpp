// A journal scene written by a script handler, replayed: the demo chapter's handler of event 1
// runs in the replay's own interpreter, and the replay ends once its body has run.
#include "docdb/int_base_jeu.h"
#include "narrative/interp.h"
#include "test_game_hud_fixture.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <memory>

namespace {

using app_test::GameInProgress;

// The demo chapter's LOOP reacts to its pick event (1) by setting $picked.
constexpr int32_t kPickEvent = 1;

class ReplayedHandler : public GameInProgress {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameInProgress::SetUp());
        ASSERT_NE(game_->journal, nullptr);
        game_->world->Update();
        game_->OpenJournal();
    }
    void RequestScriptScene(int32_t handlerId) {
        auto record = std::make_unique<CBJInfo>(handlerId, 0);
        record->ctr = 1;
        record->playerId = game_->engine->GetPlayerId();
        record->quest = game_->engine->Quest;
        record->chapter = game_->engine->Chapter;
        int32_t area = 0;
        game_->world->decMan->GetCurrentAreaId(area);
        record->area = area;
        const int32_t entry = 3;
        game_->journal->ActivateTextBlock(entry, game_->engine->Quest, true, std::move(record));
        ASSERT_TRUE(game_->journal->RequestSceneReplay(entry + (game_->engine->Quest + 10) * 100));
    }
    static uint32_t Picked(CInterp &interp) {
        int32_t index = -1;
        EXPECT_TRUE(interp.FindVariable("picked", LevelChapter, index));
        return interp.GetVar(index);
    }
};

TEST_F(ReplayedHandler, TheSceneEndsOnceTheStartedHandlerHasRun) {
    RequestScriptScene(kPickEvent);
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
    ASSERT_NE(game_->replayInterp, nullptr);
    // The first replay step ran the handler's body in the replay's interpreter only.
    EXPECT_EQ(Picked(*game_->replayInterp), 1u);
    EXPECT_EQ(Picked(*game_->interp), 0u);
    EXPECT_EQ(game_->replayInterp->handlerDone, 0) << "taken by the replay";
    EXPECT_EQ(game_->replayEventReached, 1);

    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->state, kGameJournal) << "over without a click";
    EXPECT_EQ(game_->replayInterp, nullptr);
    EXPECT_EQ(game_->replayEventReached, 0);
    EXPECT_EQ(BoxLog(), "");
}

TEST_F(ReplayedHandler, ASceneWhoseHandlerIsGoneRunsUntilAClick) {
    RequestScriptScene(4242);
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
    for (int frame = 0; frame < 5; ++frame) {
        now_ += 0.1;
        EXPECT_EQ(game_->Run(), 1);
        EXPECT_EQ(game_->state, kGameReplay);
    }
    game_->OnLeftButtonReleased();
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->state, kGameJournal);
}

} // namespace
