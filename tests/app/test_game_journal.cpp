#include "adventure/adv_request.h"
#include "adventure/aengine.h"
#include "adventure/dialogs/sub_dial.h"
#include "docdb/int_base_jeu.h"
#include "entities/objman.h"
#include "framework/settings.h"
#include "geometry/frame.h"
#include "media/sound_front.h"
#include "narrative/interp.h"
#include "test_game_hud_fixture.h"
#include "tools/demo_entities.h"
#include "tools/vdq_writer.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using app_test::GameInProgress;

class GameJournal : public GameInProgress {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameInProgress::SetUp());
        ASSERT_NE(game_->journal, nullptr);
        // As in a frame: the camera has dropped the closed prologue's characters.
        game_->world->Update();
    }
    void RequestScene(int32_t quest, int32_t chapter) { app_test::RequestScene(*game_, quest, chapter); }
};

TEST_F(GameJournal, OpeningPausesAndHidesTheGameAndLeavingResumesIt) {
    app_test::ClickJournal(*game_->hud);
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->state, kGameJournal);
    EXPECT_EQ(game_->hidden, 1);
    EXPECT_FALSE(game_->hud->IsActive());
    EXPECT_EQ(game_->world->paused, 1);
    EXPECT_TRUE(game_->engine->Paused);
    EXPECT_TRUE(game_->journal->IsShown());

    // Its close button: the book fades back to the game screen, then the game takes the request.
    game_->journal->OnNotify(game_->journal->GetButton(CIntBD::kCloseId), kNotifyClick, 0, 0);
    EXPECT_TRUE(game_->journal->IsClosing());
    for (int frame = 0; frame < 40 && game_->state == kGameJournal; ++frame) {
        now_ += 0.05;
        game_->journal->Run();
        game_->journal->Draw();
        EXPECT_EQ(game_->Run(), 1);
    }
    EXPECT_EQ(game_->state, kGamePlay);
    EXPECT_EQ(game_->hidden, 0);
    EXPECT_TRUE(game_->hud->IsActive());
    EXPECT_EQ(game_->world->paused, 0);
    EXPECT_FALSE(game_->engine->Paused);
    EXPECT_FALSE(game_->journal->IsShown());
}

TEST_F(GameJournal, AReplayThatCannotStartReturnsToTheJournalWithAWarning) {
    game_->OpenJournal();
    RequestScene(9, 1); // a quest the demo has no scripts for
    EXPECT_EQ(game_->Run(), 1) << "the game goes on";
    EXPECT_EQ(game_->state, kGameJournal);
    EXPECT_EQ(game_->replayWorld, nullptr);
    EXPECT_EQ(game_->replayEngine, nullptr);
    EXPECT_EQ(game_->replayInterp, nullptr);
    EXPECT_EQ(game_->drawMode, 0);
    EXPECT_EQ(game_->hidden, 1);
    EXPECT_EQ(game_->journal->GetSceneToReplay(), nullptr) << "the request is not taken again";
    EXPECT_NE(BoxLog().find("cannot be shown again"), std::string::npos);
}

TEST_F(GameJournal, AReplayRunsInsideThePictureUntilAClick) {
    game_->OpenJournal();
    game_->journal->SetPictureRect({100, 50, 299, 199});
    RequestScene(game_->engine->Quest, game_->engine->Chapter);
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
    ASSERT_NE(game_->replayWorld, nullptr);
    EXPECT_EQ(game_->drawMode, 1);
    EXPECT_EQ(game_->hidden, 0);
    int32_t x = 0, y = 0, width = 0, height = 0;
    game_->replayWorld->GetViewport(x, y, width, height);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    EXPECT_NE(game_->replayInterp, game_->interp) << "the main interpreter keeps its own position";
    EXPECT_TRUE(game_->Draw());

    game_->OnLeftButtonReleased();
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->state, kGameJournal);
    EXPECT_EQ(game_->replayWorld, nullptr);
    EXPECT_EQ(game_->drawMode, 0);
    EXPECT_EQ(game_->hidden, 1);
}

// The game's act and pause keys released over the open journal, or over a scene it replays: the
// journal is no modal screen, so the game still hears them, but once the book is closed the game is
// as it would be without them.
class KeysOverTheJournal : public GameJournal, public ::testing::WithParamInterface<bool> {};

TEST_P(KeysOverTheJournal, LeaveNothingForTheGameAfterTheBookCloses) {
    const bool duringReplay = GetParam();
    app_test::ClickJournal(*game_->hud);
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->state, kGameJournal);
    if (duringReplay) {
        RequestScene(game_->engine->Quest, game_->engine->Chapter);
        EXPECT_EQ(game_->Run(), 1);
        ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
    }
    for (const int32_t key : {kGameKeySpace, kGameKeyEnter, kGameKeyErase}) {
        game_->OnKeyDown(key, 0, 0);
        game_->OnKeyUp(key, 0, 0);
    }
    if (duringReplay) {
        game_->OnLeftButtonReleased();
        EXPECT_EQ(game_->Run(), 1);
        ASSERT_EQ(game_->state, kGameJournal);
    }
    game_->CloseJournal();
    ASSERT_EQ(game_->state, kGamePlay);
    EXPECT_FALSE(game_->engine->Action1) << "Space would start the talk nobody asked for";
    EXPECT_FALSE(game_->engine->Action2);
    EXPECT_FALSE(game_->IsHeldBy(GameHolder::PauseKey));
    EXPECT_EQ(game_->world->paused, 0);
    EXPECT_FALSE(game_->engine->Paused);

    // The same keys in play are the game's again.
    game_->OnKeyUp(kGameKeySpace, 0, 0);
    game_->OnKeyUp(kGameKeyEnter, 0, 0);
    EXPECT_TRUE(game_->engine->Action1);
    EXPECT_TRUE(game_->engine->Action2);
}

INSTANTIATE_TEST_SUITE_P(Book, KeysOverTheJournal, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Replay" : "Open"); });

// The scene's player in the replay world: the one the scripts loaded, or, when the scripts did not
// load him, the character brought into the replayed area; either way where the record saw him.
class ReplayPlayers : public GameJournal, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplayPlayers, TheScenesPlayerStandsWhereTheRecordSawHim) {
    const bool loadedByTheScripts = GetParam();
    const int32_t player = loadedByTheScripts ? tools::kDemoCeltePlayerId : tools::kDemoPaladinPlayerId;
    game_->OpenJournal();
    auto record = std::make_unique<CBJInfo>(1, 0);
    record->playerId = player;
    // As the journal's feed names him: by his entity in the game's world, when he has one.
    CStr typeName;
    game_->world->objMan->GetEntityNames(player, record->playerName, typeName);
    record->quest = game_->engine->Quest;
    record->chapter = game_->engine->Chapter;
    int32_t area = 0;
    game_->world->decMan->GetCurrentAreaId(area);
    record->area = area;
    record->module = 1;
    record->playerFrame.SetPosition(CFrame3D::WorldFrame(), Vec3(120.0f, 0.0f, -80.0f));
    game_->journal->ActivateTextBlock(3, game_->engine->Quest, true, std::move(record));
    ASSERT_TRUE(game_->journal->RequestSceneReplay(3 + (game_->engine->Quest + 10) * 100));
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
    ObjMan *objMan = game_->replayWorld->objMan;
    ASSERT_NE(objMan, nullptr);
    ASSERT_NE(objMan->FindEntity(player), nullptr);
    CFrame3D frame;
    ASSERT_TRUE(objMan->GetFrame(player, frame));
    Vec3 position;
    frame.GetPosition(position, CFrame3D::WorldFrame());
    EXPECT_NEAR(position.x, 120.0f, 0.5f);
    EXPECT_NEAR(position.z, -80.0f, 0.5f);
    EXPECT_EQ(BoxLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Players, ReplayPlayers, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Loaded" : "BroughtIn"); });

// A dialog entry's scene replayed: the character is put back into the state its record names,
// "pause", whatever the replayed area's scripts did to it. In this installation the relic's
// automaton leaves "pause" on "parler", and the chapter's first lines send it that event, so a
// record without a state name leaves the relic elsewhere.
class DialogSceneReplay : public GameJournal {
protected:
    void ChangeInstallation() override {
        namespace fs = std::filesystem;
        std::ofstream(Install() + "/Objets/Hero/objet.aut", std::ios::binary | std::ios::trunc)
            << "perso\n"
               "pause pause break\n"
               "{\n"
               "parler ecarte\n"
               "default pause\n"
               "}\n"
               "ecarte pause break\n"
               "{\n"
               "default ecarte\n"
               "}\n"
               "end\n";
        const std::string load = "#OBJ LOAD(_RELIC, _RELIC_BOX, _COURTYARD, 1, 1, 0)\r\n";
        for (const char *side : {"C", "P"}) {
            const std::string path = Install() + "/Scenario/Q00C01_" + side + ".snr";
            std::ifstream in(path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            const size_t at = text.find(load);
            ASSERT_NE(at, std::string::npos) << path;
            text.insert(at + load.size(), "#OBJ SENDEVENT(_RELIC, \"parler\")\r\n");
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        }
    }

    // The record a FIN entry with the relic writes, fed to the journal as the game feeds it.
    void PlayEntryWithTheRelic(int32_t journalEntry) {
        CSubDialValues values;
        values.Id = 0x10001;
        values.Type = kDialFin;
        values.Journal = journalEntry;
        CObjList groups;
        const int32_t none[] = {-1, -1};
        groups.Insert(CTalkGroup::FromList(101, 102, none, 2));
        std::unique_ptr<SubDial> entry(MakeSubDial(nullptr, values, groups));
        entry->Attach(nullptr, 1, tools::kDemoRelicId, 40);
        ASSERT_TRUE(entry->Start(-1));
        for (int step = 0; step < 8; ++step) {
            entry->Step(game_->engine->GetPlayerId(), true);
            for (CNamedObject *node = entry->Requests.GetHead(); node; node = node->next) {
                if (static_cast<CAdvRequest *>(node)->Kind() != ReqJournalEntry)
                    continue;
                entry->Requests.Remove(node);
                game_->engine->JournalEntries.Insert(node);
                game_->FeedJournal();
                return;
            }
            entry->Requests.Clear();
        }
        FAIL() << "the entry wrote no journal record";
    }
};

TEST_F(DialogSceneReplay, TheCharacterIsBackInPause) {
    CStr state;
    ASSERT_TRUE(game_->world->objMan->GetAutomatonState(tools::kDemoRelicId, state));
    game_->OpenJournal();
    ASSERT_NO_FATAL_FAILURE(PlayEntryWithTheRelic(3));
    ASSERT_TRUE(game_->journal->RequestSceneReplay(3 + (game_->engine->Quest + 10) * 100));
    EXPECT_EQ(game_->Run(), 1);
    ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
    ObjMan *objMan = game_->replayWorld->objMan;
    ASSERT_NE(objMan, nullptr);
    ASSERT_NE(objMan->FindEntity(tools::kDemoRelicId), nullptr) << "the chapter loads the relic";
    // A few frames of the scene: an event left queued would have moved the relic by now.
    for (int frame = 0; frame < 4; ++frame) {
        game_->Run();
        game_->Draw();
        ASSERT_EQ(game_->state, kGameReplay);
    }
    ASSERT_TRUE(objMan->GetAutomatonState(tools::kDemoRelicId, state));
    EXPECT_STREQ(state.Text(), "pause");
}

// The companion's welcome replayed (dialog 2's RETOUR entry 1: the hero's line, then the
// companion's), with and without a sound device. A line lasts as long as its voice plays; a line
// whose voice cannot play (no device, or a voice file that is not there) lasts as long as a line
// without voice is shown, five seconds. With both voices five seconds long, every way takes the
// same time.
struct ReplaySoundCase {
    const char *name;
    bool noSound;      // the "No sound" choice
    bool fiveSecondVoices;
    bool voicesRemoved;
    double seconds;    // the two lines
};

class ReplaySound : public GameJournal, public ::testing::WithParamInterface<ReplaySoundCase> {
protected:
    void ChangeInstallation() override {
        const ReplaySoundCase &c = GetParam();
        if (c.noSound)
            SetSettingString("Options", "sound drv", "_none_", true);
        namespace fs = std::filesystem;
        std::vector<int16_t> fiveSeconds(22050 * 5);
        for (size_t i = 0; i < fiveSeconds.size(); ++i)
            fiveSeconds[i] = int16_t(8000.0 * std::sin(double(i) * 0.06));
        int found = 0;
        for (const auto &file : fs::recursive_directory_iterator(Install())) {
            const std::string name = file.path().filename().string();
            if (name != "Q00C01_02.vdq" && name != "Q00C01_03.vdq")
                continue;
            ++found;
            if (c.voicesRemoved)
                fs::remove(file.path());
            else if (c.fiveSecondVoices) {
                ASSERT_TRUE(tools::WriteVdq(file.path().string(), fiveSeconds, false, 22050));
            }
        }
        ASSERT_EQ(found, 2) << "the welcome's voices";
    }
    // Seconds from the scene's start to its end, in frames of 50 ms. The scene's record is
    // written as the game writes the welcome's.
    double ReplaySeconds() {
        const int32_t entry = 3;
        game_->engine->AddJournalInfo(entry, 2, (kDialRetour << 16) | 1, false, false);
        game_->FeedJournal();
        game_->OpenJournal();
        EXPECT_TRUE(game_->journal->RequestSceneReplay(entry + (game_->engine->Quest + 10) * 100));
        EXPECT_EQ(game_->Run(), 1);
        EXPECT_EQ(game_->state, kGameReplay) << BoxLog();
        int frames = 0;
        while (game_->state == kGameReplay && frames < 800) {
            now_ += kFrame;
            game_->Run();
            game_->Draw();
            ++frames;
        }
        return frames * kFrame;
    }
    static constexpr double kFrame = 0.05;
};

TEST_P(ReplaySound, EachLineLastsItsVoiceOrItsSubtitlesTime) {
    const ReplaySoundCase &c = GetParam();
    ASSERT_EQ(SoundStreamsEnabled != 0, !c.noSound);
    const double seconds = ReplaySeconds();
    EXPECT_EQ(game_->state, kGameJournal) << "the scene is over";
    // Besides its lines, the scene takes about eleven frames: its start, each line's end seen a
    // frame later, and the few frames it runs on once over.
    EXPECT_NEAR(seconds, c.seconds + 11 * kFrame, 2 * kFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaySound,
    ::testing::Values(ReplaySoundCase{"TheDemosVoices", false, false, false, 2.6 + 2.4},
                      ReplaySoundCase{"FiveSecondVoices", false, true, false, 10.0},
                      ReplaySoundCase{"NoSound", true, false, false, 10.0},
                      ReplaySoundCase{"VoicesThatCannotPlay", false, false, true, 10.0}),
    [](const auto &info) { return std::string(info.param.name); });

struct EntryCase {
    const char *name;
    int32_t previousArea, area, quest;
    bool questStarted;
    bool fadeRequested, iris;
};

class AreaEntries : public GameInProgress, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AreaEntries, TheFadeAndTheTitleIrisFollowTheAreasAndTheQuest) {
    const EntryCase &c = GetParam();
    // The ordinary entry fades the screen out over frames of a moving clock.
    host::SetTestClock([this] { return now_ += 0.05; });
    game_->engine->Quest = c.quest;
    game_->previousArea = c.previousArea;
    game_->questStarted = c.questStarted ? 1 : 0;
    game_->areaFadeRequested = 0; // the game's first entry asked for one
    EXPECT_TRUE(game_->OnAreaEnter(c.area, 0));
    EXPECT_EQ(game_->areaFadeRequested, c.fadeRequested ? 1 : 0);
    EXPECT_EQ(game_->irisRunning, c.iris ? 1 : 0);
    EXPECT_EQ(game_->worldFrozen, c.iris ? 1 : 0);
    if (c.iris) {
        EXPECT_EQ(game_->questTitleIris.duration, 1500);
        EXPECT_EQ(game_->questStarted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, AreaEntries,
                         ::testing::Values(EntryCase{"IntoTheMenuArea", 5, 112, 1, true, true, false},
                                           EntryCase{"FromTheMenuArea", 112, 5, 1, true, true, false},
                                           EntryCase{"FromNoArea", 0, 5, 1, true, true, false},
                                           EntryCase{"OrdinaryAfterAQuestStart", 5, 6, 1, true, false, true},
                                           EntryCase{"Ordinary", 5, 6, 1, false, false, false},
                                           EntryCase{"FromQuestTwenty", 112, 5, 20, true, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
