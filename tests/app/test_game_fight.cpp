// A fight offered by a dialog entry, from the game task's side: the HUD shows its attack button
// while the offer stands, and the attack click takes it.
#include "adventure/adv_request.h"
#include "adventure/combat.h"
#include "adventure/dialogs/sub_dial.h"
#include "test_game_hud_fixture.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <memory>

namespace {

using app_test::GameInProgress;

constexpr int32_t kCombatId = 20;
constexpr int32_t kGroupId = 30;
constexpr int32_t kChoiceObject = 700;

class GameFight : public GameInProgress {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameInProgress::SetUp());
        // As in a frame: the area's camera is chosen, so that the engine takes requests.
        game_->world->Update();
        CAEngine &engine = *game_->engine;
        int32_t area = 0;
        ASSERT_TRUE(game_->world->decMan->GetCurrentAreaId(area));
        CObjList combatants;
        combatants.Insert(new CCombatant(kAdvNone, 1, kAdvNone, kAdvNone, 0, "pause", false, "", 100,
                                         game_->world));
        ASSERT_TRUE(engine.AddCombat(kScopeGame, kCombatId, area, combatants, kAdvNone, kAdvNone));
        CObjList entries;
        entries.Insert(new CCombatEntry(kChoiceObject, kCombatId, kAdvNone));
        ASSERT_TRUE(engine.AddCombatGroup(kScopeGame, kGroupId, area, entries));
        engine.PutInPlayerInventory(engine.ObjectsInventory, kChoiceObject, true);
    }

    // The offer of a dialog entry whose last group has a FIGHT: the entry says its lines until the
    // character's last line makes the offer, which the dialog event hands to the engine.
    void OfferFromADialogEntry() {
        CSubDialValues values;
        values.Id = 5;
        values.Fight = kGroupId;
        CObjList groups;
        const int32_t pairs[] = {-1, -1};
        groups.Insert(CTalkGroup::FromList(101, 102, pairs, 2));
        std::unique_ptr<SubDial> entry(MakeSubDial(nullptr, values, groups));
        ASSERT_TRUE(entry->Start(-1));
        for (int step = 0; step < 4; ++step) {
            for (CNamedObject *node = entry->Requests.GetHead(); node;) {
                CNamedObject *next = node->next;
                if (static_cast<CAdvRequest *>(node)->Kind() == ReqOfferFight &&
                    static_cast<CAdvRequest *>(node)->Arg1 == 1) {
                    entry->Requests.Remove(node);
                    game_->engine->EventServer.Requests.Insert(node);
                    return;
                }
                node = next;
            }
            entry->Requests.Clear();
            entry->Step(game_->engine->GetPlayerId(), true);
        }
        FAIL() << "the entry made no offer";
    }
};

TEST_F(GameFight, AnOfferedFightPutsTheHudInFightModeAndTheAttackClickTakesIt) {
    OfferFromADialogEntry();
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->engine->OfferedGroup, kGroupId);

    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->hud->fightMode, 1) << "the next frame shows the attack button";
    EXPECT_EQ(game_->hud->mode, CIntJeu::kModeFight);
    if (!game_->targetShown) {
        EXPECT_EQ(game_->buttonsLocked, 1) << "no menu or journal while a fight is offered";
    }

    app_test::ClickAttack(*game_->hud);
    EXPECT_EQ(game_->hud->mode, CIntJeu::kModeOpponent) << "the attack shows the opponent";
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->engine->OfferedGroup, kAdvNone);
    ASSERT_NE(game_->engine->PendingGroup, nullptr) << "the attack click took the offer";
    EXPECT_EQ(game_->engine->PendingGroup->id, kGroupId);

    // The object the player fights with chooses the combat, which the engine arms.
    ASSERT_NE(game_->hud->GetInfoPage()->GetPage(0)->FindItem(kChoiceObject), nullptr)
        << "the object the fight takes stays in the combat look";
    app_test::ClickItem(*game_->hud, kChoiceObject);
    EXPECT_EQ(game_->Run(), 1);
    int32_t combat = kAdvNone;
    EXPECT_TRUE(game_->engine->GetCurrentCombatId(combat));
    EXPECT_EQ(combat, kCombatId);
    EXPECT_EQ(game_->hud->fightMode, 0) << "the offer is over";
}

TEST_F(GameFight, AWithdrawnOfferTakesTheAttackButtonAway) {
    OfferFromADialogEntry();
    game_->Run();
    game_->Run();
    ASSERT_EQ(game_->hud->fightMode, 1);
    game_->engine->EventServer.Requests.Insert(new CAdvRequest(ReqOfferFight, kGroupId, 0));
    game_->Run();
    game_->Run();
    EXPECT_EQ(game_->hud->fightMode, 0);
    EXPECT_NE(game_->hud->mode, CIntJeu::kModeFight);
    app_test::ClickAttack(*game_->hud);
    game_->Run();
    EXPECT_EQ(game_->engine->PendingGroup, nullptr);
}

} // namespace
