#include "adventure/adv_request.h"
#include "app/icons_database.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "entities/objman.h"
#include "test_game_hud_fixture.h"
#include "tools/demo_entities.h"
#include "ui/info_pages.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using app_test::CountingVoice;
using app_test::GameInProgress;
using app_test::HudItem;
using app_test::HudPage;

// Icons the demo has on each page.
const char *const kIcons[3] = {"iic0003", "iic1040", "iic2005"};

class HudFeeds : public GameInProgress {
protected:
    void TearDown() override {
        if (game_) {
            game_->itemSound = savedItem_;
            game_->journalSound = savedJournal_;
            game_->encyclopaediaSound = savedDoc_;
        }
        GameInProgress::TearDown();
    }
    // The interface sounds are counted from here on.
    void CountSounds() {
        savedItem_ = game_->itemSound;
        savedJournal_ = game_->journalSound;
        savedDoc_ = game_->encyclopaediaSound;
        game_->itemSound = &pick_;
        game_->journalSound = &journalSound_;
        game_->encyclopaediaSound = &docSound_;
    }
    void Added(int32_t item, int32_t page, bool quiet) {
        game_->engine->ItemsAdded.Insert(new CAdvRequest(ReqPutItem, item, page, quiet ? 1 : 0));
    }
    void Command(int32_t kind, int32_t value) {
        game_->engine->HudCommands.Insert(new CAdvRequest(ReqHudCommand, kind, value));
    }
    void FillPages() {
        for (int32_t page = 0; page < 3; ++page)
            game_->hud->AddItem(page, kIcons[page], 100 + page, 1, CWStr());
    }

    CSndBuffer buffer_{"test", 0};
    CountingVoice pick_{buffer_, "JPick"};
    CountingVoice journalSound_{buffer_, "SBJeu"};
    CountingVoice docSound_{buffer_, "SBoule"};
    CSndVoice *savedItem_ = nullptr;
    CSndVoice *savedJournal_ = nullptr;
    CSndVoice *savedDoc_ = nullptr;
};

TEST_F(HudFeeds, ItemsAnnouncedTogetherPlayThePickUpOnceAndQuietOnesNone) {
    CountSounds();
    Added(87, 0, false);
    Added(88, 0, false);
    Added(1, 1, true);
    game_->RefreshHud();
    EXPECT_EQ(pick_.plays, 1);
    EXPECT_NE(HudItem(*game_->hud, 0, 87), nullptr);
    EXPECT_NE(HudItem(*game_->hud, 0, 88), nullptr);
    EXPECT_NE(HudItem(*game_->hud, 1, 1), nullptr);
    EXPECT_EQ(game_->hud->GetInfoBar()->rowCount, 1) << "the two new objects share one announcement";
    EXPECT_EQ(game_->engine->ItemsAdded.GetHead(), nullptr) << "the list is taken over";

    Added(4, 1, true);
    game_->RefreshHud();
    EXPECT_EQ(pick_.plays, 1) << "a quiet item alone is not heard";
}

// An item without a line in the icon database shows its page's default icon, which the demo
// installs.
TEST_F(HudFeeds, AnItemTheIconDatabaseLacksShowsItsPagesDefaultIcon) {
    for (int32_t page = 0; page < 3; ++page) {
        ASSERT_FALSE(game_->icons->HasItem(page, 999));
        Added(999, page, page != 0); // the object announced, the others quiet
    }
    game_->RefreshHud();
    // And as a loaded game fills the HUD from the inventories.
    game_->hud->ClearItems(-1);
    for (int32_t page = 0; page < 3; ++page)
        ASSERT_TRUE(game_->engine->PutInInventory(game_->engine->GetPlayerId(), page, 999));
    game_->RefillHud();
    for (int32_t page = 0; page < 3; ++page) {
        const CInfoItem *item = HudItem(*game_->hud, page, 999);
        ASSERT_NE(item, nullptr) << page;
        EXPECT_STREQ(item->button->GetName(), DefaultIconName(page).Text()) << page;
    }
}

// The same installation without the objects page's default icon.
class HudWithoutDefaultIcon : public HudFeeds {
protected:
    void ChangeInstallation() override {
        std::vector<std::filesystem::path> found;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(Install()))
            if (entry.path().filename().string().starts_with(DefaultIconName(0).Text()))
                found.push_back(entry.path());
        ASSERT_FALSE(found.empty()) << "the demo installs the default icon";
        for (const auto &path : found)
            std::filesystem::remove(path);
    }
};

TEST_F(HudWithoutDefaultIcon, AnItemWithoutIconIsAnErrorNamingTheDatabaseAndTheItem) {
    // The item given during play, and the same item in a loaded game's inventory.
    for (const bool loaded : {false, true}) {
        std::string error;
        try {
            if (loaded) {
                ASSERT_TRUE(game_->engine->PutInInventory(game_->engine->GetPlayerId(), 0, 999));
                game_->RefillHud();
            } else {
                Added(999, 0, true);
                game_->RefreshHud();
            }
        } catch (const std::domain_error &e) {
            error = e.what();
        }
        EXPECT_EQ(error.find(std::string("Icons Database ") + game_->icons->GetFileName() +
                             " :\n[Objets] 999 absent, ic\xF4ne par d\xE9" "faut iic034952 introuvable\n"),
                  0u)
            << loaded << ": " << error;
        EXPECT_NE(error.find("Sprite non trouv"), std::string::npos) << error;
    }
}

TEST_F(HudFeeds, RemovalsAndStatesFollowTheAdditionsOfTheFrame) {
    Added(87, 0, true);
    game_->engine->ItemsRemoved.Insert(new CAdvRequest(ReqRemoveItem, 87, 0));
    Added(112, 2, true);
    game_->engine->ItemStates.Insert(new CAdvRequest(ReqItemState, 112, 2, 5));
    game_->RefreshHud();
    EXPECT_EQ(HudItem(*game_->hud, 0, 87), nullptr);
    ASSERT_NE(HudItem(*game_->hud, 2, 112), nullptr);
    EXPECT_EQ(HudItem(*game_->hud, 2, 112)->state, 5);
}

struct PageCase {
    const char *name;
    int32_t kind, value;
    bool kept[3];
    int32_t shownPage; // -1: not checked
};

class PageRequests : public HudFeeds, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageRequests, ClearOrShowAsTheKindSays) {
    FillPages();
    Command(GetParam().kind, GetParam().value);
    game_->RefreshHud();
    for (int32_t page = 0; page < 3; ++page)
        EXPECT_EQ(HudItem(*game_->hud, page, 100 + page) != nullptr, GetParam().kept[page])
            << "page " << page;
    if (GetParam().shownPage >= 0) {
        EXPECT_EQ(HudPage(*game_->hud), GetParam().shownPage);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PageRequests,
                         ::testing::Values(PageCase{"ClearAll", 6, 0, {false, false, false}, -1},
                                           PageCase{"ClearOne", 5, 1, {true, false, true}, -1},
                                           PageCase{"Show", 1, 2, {true, true, true}, 2},
                                           PageCase{"Other", 3, 0, {true, true, true}, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HudFeeds, ATargetFreesTheButtonsAndAContinueLocksThem) {
    CAEngine &engine = *game_->engine;
    engine.HudShowTarget = true;
    engine.HudTarget = 123456; // no such character: no portrait, the target is shown all the same
    engine.EventBusy = true;
    game_->RefreshHud();
    EXPECT_EQ(game_->targetShown, 1);
    EXPECT_EQ(game_->buttonsLocked, 0) << "a shown target is not locked by the busy engine";
    EXPECT_EQ(game_->hud->mode, CIntJeu::kModeTarget);
    EXPECT_EQ(HudPage(*game_->hud), 1);

    engine.HudShowTarget = false;
    engine.HudContinue = true;
    game_->RefreshHud();
    EXPECT_EQ(game_->buttonsLocked, 1);

    engine.HudContinue = false;
    engine.HudPageZero = true;
    game_->RefreshHud();
    EXPECT_EQ(game_->targetShown, 0);
    EXPECT_EQ(HudPage(*game_->hud), 0);
    EXPECT_EQ(game_->buttonsLocked, 1) << "without a target the busy engine locks the buttons again";
    engine.HudPageZero = false;
    engine.EventBusy = false;
    game_->RefreshHud();
    EXPECT_EQ(game_->buttonsLocked, 0);
}

// The player's own scope closes while a character of the game's scope stays (the engine then
// names no player), and the next player is made: the pages hold the next player's items only,
// each once, whether the bar was fed between the two or not, and nothing the removed player was
// given or lost in its last frame reaches them.
enum class NextPlayer { SameFrame, NextFrame, QuestStartedAgain };

struct NextPlayerCase {
    const char *name;
    NextPlayer next;
};

void PrintTo(const NextPlayerCase &c, std::ostream *out) {
    *out << c.name;
}

class PlayerRemovedFromTheHud : public HudFeeds, public ::testing::WithParamInterface<NextPlayerCase> {
protected:
    // The items on a page, in its row or taken out of it.
    int32_t ItemsOn(int32_t page) const {
        const CInfoPage *model = game_->hud->GetInfoPage()->GetPage(page);
        return model ? model->row.GetCount() + model->hidden.GetCount() : -1;
    }
    // The three pages' inventories, those the character lacks.
    void GiveInventories(int32_t character) {
        for (int32_t page = 0; page < 3; ++page) {
            if (!game_->engine->HasInventory(character, page)) {
                ASSERT_TRUE(game_->engine->AddInventory(character, page));
            }
        }
    }
};

TEST_P(PlayerRemovedFromTheHud, OnlyTheNextPlayersItemsAreShown) {
    CAEngine &engine = *game_->engine;
    const int32_t hero = engine.GetPlayerId();
    ASSERT_NE(hero, -1);
    int32_t area = 0;
    ASSERT_TRUE(game_->world->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(engine.LoadCharacter(kScopeGame, tools::kDemoRelicId, 4, area, kAdvNone, kAdvNone, true, true,
                                     false));
    ASSERT_NO_FATAL_FAILURE(GiveInventories(hero));
    ASSERT_TRUE(engine.PutInPlayerInventory(0, 87, true));
    ASSERT_TRUE(engine.PutInPlayerInventory(1, 1, true));
    game_->RefreshHud();
    ASSERT_NE(HudItem(*game_->hud, 0, 87), nullptr);
    ASSERT_NE(HudItem(*game_->hud, 1, 1), nullptr);
    // In the frame its scope closes the removed player still loses its clue and gains a
    // destination: neither reaches the bar.
    ASSERT_TRUE(engine.RemoveFromPlayerInventory(1, 1));
    ASSERT_TRUE(engine.PutInPlayerInventory(2, 112, true));

    // The same hero made again, holding the object it held and one more.
    auto makeHeroAgain = [&] {
        ASSERT_TRUE(engine.LoadCharacter(kScopeQuest, hero, 3, area, kAdvNone, kAdvNone, true, true, true));
        // Made in the player's place, it may be the player already.
        if (engine.GetPlayerId() != hero) {
            ASSERT_TRUE(engine.SetPlayer(hero));
        }
        ASSERT_EQ(engine.GetPlayerId(), hero);
        ASSERT_NO_FATAL_FAILURE(GiveInventories(hero));
    };
    switch (GetParam().next) {
    case NextPlayer::SameFrame:
    case NextPlayer::NextFrame:
        engine.CloseQuest();
        ASSERT_EQ(engine.GetPlayerId(), -1) << "no player left";
        ASSERT_NE(engine.FindPerso(tools::kDemoRelicId), nullptr) << "the game's character stays";
        if (GetParam().next == NextPlayer::NextFrame)
            game_->RefreshHud();
        ASSERT_NO_FATAL_FAILURE(makeHeroAgain());
        break;
    case NextPlayer::QuestStartedAgain:
        ASSERT_TRUE(engine.SetQuest(engine.Quest, engine.Paladin, true));
        ASSERT_EQ(engine.GetPlayerId(), hero);
        ASSERT_NO_FATAL_FAILURE(GiveInventories(hero));
        break;
    }
    ASSERT_TRUE(engine.PutInPlayerInventory(0, 87, true));
    ASSERT_TRUE(engine.PutInPlayerInventory(0, 88, true));
    game_->RefreshHud();

    EXPECT_NE(HudItem(*game_->hud, 0, 87), nullptr);
    EXPECT_NE(HudItem(*game_->hud, 0, 88), nullptr);
    EXPECT_EQ(ItemsOn(0), 2) << "each of the next player's objects once";
    EXPECT_EQ(ItemsOn(1), 0) << "the removed player's clue is gone";
    EXPECT_EQ(ItemsOn(2), 0) << "the removed player's last destination never came";
    EXPECT_FALSE(engine.PlayerRemoved) << "the game took the removal";
    EXPECT_EQ(BoxLog(), "") << "no removal of a button the clear took first";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerRemovedFromTheHud,
                         ::testing::Values(NextPlayerCase{"InTheSameFrame", NextPlayer::SameFrame},
                                           NextPlayerCase{"AFrameLater", NextPlayer::NextFrame},
                                           NextPlayerCase{"ByTheQuestStartedAgain",
                                                          NextPlayer::QuestStartedAgain}),
                         [](const auto &info) { return std::string(info.param.name); });

// Index files of a small database: the summary card 0 (with its file), the encyclopaedia's index
// card 1 and the celte side's quest cards.
void WriteIndex(const std::string &folder) {
    for (const char *resolution : {"/640x480", "/800x600"}) {
        std::filesystem::create_directories(folder + resolution);
        std::ofstream summary(folder + resolution + "/fic_0.txt");
    }
    for (const char *name : {"/indexce.txt", "/indexch.txt"}) {
        std::ofstream out(folder + name);
        out << "SOMMAIRE 0\nINDEX 1\nFICHE 0 1 0\nFICHE 5 0 0\nFICHE 10 0 0\nFICHE 11 0 0\n";
    }
}

TEST_F(HudFeeds, CardsAndJournalEntriesReachTheDatabasesWithOneSoundEach) {
    CountSounds();
    // Data folders are found in the installation, as the settings' folders are.
    WriteIndex(Install() + "/TestDb");
    delete game_->encyclopaedia;
    delete game_->journal;
    game_->encyclopaedia = new CIntBaseDoc("TestDb\\", false, "arial", 12, true, false);
    game_->journal = new CIntBaseJeu("TestDb\\", false, "arial", 12, true, false);
    CAEngine &engine = *game_->engine;
    // As in a frame, the feeds follow the update (which lets the camera drop a closed scope's target).
    game_->world->Update();

    engine.DocCards.Insert(new CAdvRequest(ReqDocCard, 5));
    // One entry with the story's position already written, one without.
    auto written = std::make_unique<CBJInfo>(40, 1);
    written->scenario = 1;
    written->quest = 3;
    written->chapter = 2;
    written->target = 77;
    engine.JournalEntries.Insert(new CAdvRequest(1, std::move(written)));
    engine.JournalEntries.Insert(new CAdvRequest(2, std::make_unique<CBJInfo>(41, 1)));
    game_->FeedEncyclopaedia();
    game_->FeedJournal();

    EXPECT_TRUE(game_->encyclopaedia->FindFiche(5)->active);
    EXPECT_EQ(docSound_.plays, 1);
    EXPECT_EQ(journalSound_.plays, 1);
    EXPECT_EQ(game_->hud->GetInfoPage()->flashing, 1);

    const int32_t questCard = engine.Quest + 10; // the celte side
    const CBlocTexteInfos *first = game_->journal->FindTextBlock(questCard * 100 + 1);
    const CBlocTexteInfos *second = game_->journal->FindTextBlock(questCard * 100 + 2);
    ASSERT_TRUE(first && first->record && second && second->record);
    EXPECT_EQ(first->record->quest, 3) << "a record's own scenario is kept";
    EXPECT_EQ(first->record->chapter, 2);
    EXPECT_EQ(first->record->scenario, 1u);
    int32_t target = 0;
    ASSERT_TRUE(game_->world->GetTrackerTargetId(target));
    EXPECT_EQ(first->record->target, target) << "the place is always the current one";
    EXPECT_EQ(second->record->quest, engine.Quest);
    EXPECT_EQ(second->record->chapter, engine.Chapter);
    EXPECT_EQ(second->record->scenario, 0u);
    int32_t module = 0;
    ASSERT_TRUE(game_->world->objMan->GetModule(-1, module));
    EXPECT_EQ(second->record->module, module);
}

} // namespace
