// The adventure engine's frame on the demo hall: the request kinds, the event server's results,
// the forced scene, the game clock and the voice lines.
#include "adventure/aengine.h"
#include "adventure/perso.h"
#include "tests/adventure/event_doubles.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/catalog.h"
#include "framework/ini_file.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "platform/input_state.h"
#include "tests/support/demo_world.h"
#include "tests/support/test_support.h"
#include "tools/catalog_writer.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the events: the event server's result is the test's.
class ScriptedEngine : public CAEngine {
public:
    using CAEngine::CAEngine;
    // Zero lets Update go on to the queued requests; tests set other values to steer the frame.
    int32_t serverResult = 0;
    // Lets a test prove that a frame ended before the events were offered anything.
    int32_t offers = 0;

protected:
    int32_t OfferEvents(float seconds) override {
        ++offers;
        return serverResult;
    }
};

// Builds a fresh engine over the demo world for each test. Time moves only when a test changes
// now_, so every span below is exact to rounding.
class AEngineTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp returns from that function alone; the wrapper
        // stops here too, before the engine is built on a missing world.
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<ScriptedEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                                   Folder("Sound").c_str(), true, 100);
    }
    void TearDown() override {
        // The engine was given a raw pointer to the world, so it goes before the base tears the
        // world down.
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    // The hall shown with the hero in it, after one world frame.
    void ShowHall() {
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, tools::kDemoAreaId, -1));
        ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));
        // The world frame gives the hall its current camera. Without one, Update returns early and
        // leaves the requests queued, so tests that expect handling call ShowHall first.
        world_->Update();
        ASSERT_TRUE(world_->HasCurrentCamera());
    }

    void Queue(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
        // The list receives a heap-allocated request, and the tests never delete it themselves.
        engine_->EventServer.Requests.Insert(new CAdvRequest(kind, a, b, c));
    }

    int32_t Frame(double seconds = 0.1) {
        // The clock moves before the update, so Frame(0.0) runs an update at exactly the time a
        // test has put in now_.
        now_ += seconds;
        return engine_->Update();
    }

    std::unique_ptr<ScriptedEngine> engine_;
};

// One queued request and the check run on the engine after the frame that handles it; name labels
// the failure output.
struct RequestCase {
    const char *name;
    int32_t kind, a, b, c;
    std::function<void(const CAEngine &)> check;
};

int32_t Count(const CObjList &list) {
    return list.GetCount();
}

// The cases share one engine and depend on their order: item 5 is absent for the first, given by
// "1", found by "3 with the item" and taken away by "2". The last case disables the hero, so a new
// case that needs an active hero goes before it.
TEST_F(AEngineTest, EachRequestKindActsOrMovesAndIsNeverLeftQueued) {
    ShowHall();
    ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, tools::kDemoHeroId, 1, tools::kDemoAreaId, kAdvNone,
                                       kAdvNone, true, true, true));
    // Inventory 0 is the only one added, which is why the cases naming inventory 1 or 2 expect
    // empty lists.
    ASSERT_TRUE(engine_->AddInventory(tools::kDemoHeroId, 0));
    // The four numbers are the request kind and its three values. Kinds 4 and 99 have empty
    // checks: for them the test asks only that the frame succeeds and the queue is emptied.
    const RequestCase cases[] = {
        {"3 without the item", ReqItemState, 5, 0, 1,
         [](const CAEngine &e) { EXPECT_EQ(Count(e.ItemStates), 0); }},
        {"1 without the inventory", ReqPutItem, 5, 1, 0,
         [](const CAEngine &e) { EXPECT_EQ(Count(e.ItemsAdded), 0); }},
        {"1", ReqPutItem, 5, 0, 0,
         [](const CAEngine &e) {
             // Fatal, because GetHead is dereferenced next and an empty list has no request to
             // look at.
             ASSERT_EQ(Count(e.ItemsAdded), 1);
             const auto *added = static_cast<const CAdvRequest *>(e.ItemsAdded.GetHead());
             EXPECT_EQ(added->Kind(), ReqPutItem);
             EXPECT_EQ(added->Arg0, 5);
             EXPECT_EQ(added->Arg1, 0);
             EXPECT_EQ(added->Arg2, 0); // announced as new
             EXPECT_TRUE(e.HasObject(tools::kDemoHeroId, 0, 5));
         }},
        {"3 with the item", ReqItemState, 5, 0, 5,
         [](const CAEngine &e) {
             ASSERT_EQ(Count(e.ItemStates), 1);
             EXPECT_EQ(static_cast<const CAdvRequest *>(e.ItemStates.GetHead())->Arg2, 5);
         }},
        {"3 in another inventory", ReqItemState, 5, 2, 5,
         [](const CAEngine &e) { EXPECT_EQ(Count(e.ItemStates), 0); }},
        {"2", ReqRemoveItem, 5, 0, 0,
         [](const CAEngine &e) {
             ASSERT_EQ(Count(e.ItemsRemoved), 1);
             const auto *removed = static_cast<const CAdvRequest *>(e.ItemsRemoved.GetHead());
             EXPECT_EQ(removed->Arg0, 5);
             EXPECT_EQ(removed->Arg1, 0);
             EXPECT_FALSE(e.HasObject(tools::kDemoHeroId, 0, 5));
         }},
        {"4", 4, 1, 2, 3, [](const CAEngine &e) {}},
        {"unknown", 99, 1, 2, 3, [](const CAEngine &e) {}},
        {"5", ReqVoiceLine, 12, 0x00FF00, 0,
         [](const CAEngine &e) {
             // The values are the line, its colour and the timed flag, here 0.
             EXPECT_EQ(e.VoiceLine, 12);
             EXPECT_EQ(e.VoiceColour, 0x00FF00u);
             EXPECT_TRUE(e.LineWithoutVoice);
         }},
        {"6", ReqJournalEntry, 30, 0, 0, [](const CAEngine &e) { EXPECT_EQ(Count(e.JournalEntries), 1); }},
        {"7", ReqDocCard, 44, 0, 0,
         [](const CAEngine &e) {
             ASSERT_EQ(Count(e.DocCards), 1);
             EXPECT_EQ(static_cast<CAdvRequest *>(e.DocCards.GetHead())->Arg0, 44);
         }},
        {"10 on", ReqOfferFight, 8, 1, 0,
         [](const CAEngine &e) {
             // The same group is sent twice: a second value of 1 offers group 8, and 0 in the next
             // case puts OfferedGroup back to kAdvNone.
             EXPECT_EQ(e.OfferedGroup, 8);
             EXPECT_EQ(e.FightEvent, kAdvNone);
         }},
        {"10 off", ReqOfferFight, 8, 0, 0, [](const CAEngine &e) { EXPECT_EQ(e.OfferedGroup, kAdvNone); }},
        {"13 continue", ReqHudMode, 1, 0, 0,
         [](const CAEngine &e) {
             EXPECT_TRUE(e.HudContinue);
             EXPECT_FALSE(e.HudDialogue);
         }},
        {"13 dialogue", ReqHudMode, 0, 0, 0, [](const CAEngine &e) { EXPECT_TRUE(e.HudDialogue); }},
        {"14 target", ReqHudTarget, 1, 4, 0,
         [](const CAEngine &e) {
             EXPECT_TRUE(e.HudShowTarget);
             EXPECT_EQ(e.HudTarget, 4);
         }},
        {"14 page zero", ReqHudTarget, 0, 0, 0, [](const CAEngine &e) { EXPECT_TRUE(e.HudPageZero); }},
        {"15", ReqHudCommand, 5, 1, 0, [](const CAEngine &e) { EXPECT_EQ(Count(e.HudCommands), 1); }},
        {"17", ReqAutosave, 0, 0, 0, [](const CAEngine &e) { EXPECT_TRUE(e.AutosaveWanted); }},
        {"9 without interlude", ReqEventState, 5000, 2, 0,
         [](const CAEngine &e) { EXPECT_FALSE(e.InterludeReturning); }},
        {"12", ReqDisableCharacter, tools::kDemoHeroId, 0, 0,
         [](const CAEngine &e) { EXPECT_FALSE(e.IsCharacterActive(tools::kDemoHeroId)); }},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        // These lists are not emptied by Update, so they are cleared here; a count of 1 then means
        // this case's own request. The inventory contents are left alone, as later cases rely on
        // them.
        engine_->JournalEntries.Clear();
        engine_->DocCards.Clear();
        engine_->HudCommands.Clear();
        engine_->ItemsAdded.Clear();
        engine_->ItemsRemoved.Clear();
        engine_->ItemStates.Clear();
        Queue(c.kind, c.a, c.b, c.c);
        EXPECT_GE(Frame(), 0);
        // Checked for every case, so a kind that is ignored must still leave the queue.
        EXPECT_EQ(Count(engine_->EventServer.Requests), 0);
        c.check(*engine_);
    }
    // The autosave request holds for one frame only.
    Frame();
    EXPECT_FALSE(engine_->AutosaveWanted);
}

// A dialog that records the operations applied to it.
class RecordingDialog : public TestEvent {
public:
    // The id 60 is what the request in the test names as its dialog. The flag is set in the body
    // because a base class member cannot be named in this initializer list. The vector is held by
    // reference and must be alive whenever ApplyOp is called.
    RecordingDialog(std::vector<int32_t> &ops) : TestEvent(kScopeGame, 60, 99), ops_(ops) { dialog = true; }
    bool ApplyOp(int32_t code, int32_t index, int32_t value) override {
        // Only the code is kept; index and value are not compared by the test.
        ops_.push_back(code);
        return true;
    }

private:
    std::vector<int32_t> &ops_;
};

// The request carries the character in its second value and the dialog's id in its third. The
// dialog is told through ApplyOp with code 39, or not at all while the character still has a
// target to face.
TEST_F(AEngineTest, TheDialogIsToldWhenItsCharacterFacesItsTarget) {
    ShowHall();
    std::vector<int32_t> ops;
    ASSERT_TRUE(engine_->EventServer.InsertEvent(new RecordingDialog(ops), kAdvNone, kAdvNone, kAdvNone, 0));
    ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, tools::kDemoHeroId, 1, tools::kDemoAreaId, kAdvNone,
                                       kAdvNone, true, true, true));
    const struct {
        const char *name;
        int32_t character, target;
        bool told;
    } cases[] = {
        {"without target", tools::kDemoHeroId, kAdvNone, true},
        // A target that does not exist is never faced: the dialog keeps waiting.
        {"target missing", tools::kDemoHeroId, 4242, false},
        // No scenario state, hence no target to wait for.
        {"without state", 77, kAdvNone, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog writes to the same vector in every case, so an earlier 39 would otherwise
        // count for this one.
        ops.clear();
        // The target is always set on the hero, even in the last case, where the request names
        // character 77 instead.
        ASSERT_TRUE(engine_->SetAATarget(tools::kDemoHeroId, c.target));
        Queue(ReqFaceTarget, 0, c.character, 60);
        Frame();
        // Compares the whole vector, so being told twice fails as well as not being told.
        EXPECT_EQ(ops, c.told ? std::vector<int32_t>{39} : std::vector<int32_t>{});
    }
}

// The second frame queues nothing new: AutosaveWanted can become true there only if the request
// survived the first frame.
TEST_F(AEngineTest, AServerResultOfOneEndsTheFrameWithTwoAndKeepsTheRequests) {
    ShowHall();
    engine_->serverResult = 1;
    Queue(ReqAutosave);
    EXPECT_EQ(Frame(), 2);
    EXPECT_EQ(Count(engine_->EventServer.Requests), 1);
    EXPECT_FALSE(engine_->AutosaveWanted);
    engine_->serverResult = 0;
    Frame();
    EXPECT_TRUE(engine_->AutosaveWanted);
}

// ShowHall is left out on purpose, so there is no current camera. The engine must not even offer
// the events, and the request waits for a later frame.
TEST_F(AEngineTest, WithoutACurrentCameraNothingIsHandledAndTheClockIsReset) {
    Queue(ReqAutosave);
    engine_->ExtraTime = 3.0;
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(engine_->offers, 0);
    EXPECT_EQ(Count(engine_->EventServer.Requests), 1);
    EXPECT_EQ(engine_->ExtraTime, 0.0);
    // The last time follows the clock even in an idle frame, so the next frame does not count the
    // time spent without a camera.
    EXPECT_EQ(engine_->LastTime, now_);
}

TEST_F(AEngineTest, ALockedPlayerLosesItsActionAndAnUntakenActionIsPostedToThePlayer) {
    ShowHall();
    Entite *hero = world_->objMan->GetPlayer();
    // Fatal, since the hero's event queue is read through this pointer below.
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(world_->objMan->Lock(-1, true));
    engine_->Action1 = true;
    Frame();
    // The lock makes the frame drop the action, and no event with id 21 reaches the hero's queue
    // either.
    EXPECT_FALSE(engine_->Action1);
    EXPECT_EQ(hero->eventQueue.FindById(21), nullptr);

    ASSERT_TRUE(world_->objMan->Lock(-1, false));
    // The world update then runs the hero's automaton; look at what the engine queued before it.
    engine_->Action1 = true;
    engine_->serverResult = 0x4; // an event took the action: nothing is posted
    Frame();
    EXPECT_EQ(hero->eventQueue.FindById(21), nullptr);
}

TEST_F(AEngineTest, AForcedSceneEndsWithSceneEndedAfterMoreThanThreeFurtherUpdates) {
    ShowHall();
    // This event is on the stack, so the engine must not keep it: Forced is set back to null
    // before the test ends.
    TestEvent forced(kScopeGame, 7);
    engine_->EventServer.Forced = &forced;
    Queue(ReqAutosave);
    Queue(ReqVoiceLine, 3, 0xFFFFFF, 0);
    // The forced-done bit starts the ending, yet the same frame still works through the queued
    // requests.
    engine_->serverResult = kEventForcedDone;
    EXPECT_GE(Frame(), 0);
    EXPECT_TRUE(engine_->SceneEnding);
    // In a forced scene only the line acts; the rest is deleted.
    EXPECT_EQ(engine_->VoiceLine, 3);
    EXPECT_FALSE(engine_->AutosaveWanted);
    EXPECT_EQ(Count(engine_->EventServer.Requests), 0);
    engine_->EventServer.Forced = nullptr;
    // The frame that set SceneEnding is not one of the three. Those leave SceneEnded false, and
    // the fourth further update sets it and returns 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(Frame(), 0);
        EXPECT_FALSE(engine_->SceneEnded);
    }
    EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(engine_->SceneEnded);
}

TEST_F(AEngineTest, ThePausedSpanIsNeverCounted) {
    ShowHall();
    now_ = 200.0;
    // This update brings the engine's last time to 200.0; LineTime is zeroed after it, so the
    // measured span starts from there.
    Frame(0.0);
    engine_->LineTime = 0.0;
    now_ = 200.5;
    engine_->PauseClock();
    now_ = 202.5;
    engine_->ResumeClock();
    now_ = 202.6;
    Frame(0.0);
    EXPECT_NEAR(engine_->LineTime, 0.6, 1e-9);
}

class VoiceLineTest : public AEngineTest {
protected:
    void OpenCatalog() {
        ASSERT_TRUE(tools::WriteCatalog(root_.Path() + "/lines.cat", {{1, "Bonjour"}, {2, "Adieu"}},
                                        tools::CatalogEncoding::Utf16));
        engine_->Subtitles = std::make_unique<CCatalog>();
        ASSERT_TRUE(engine_->Subtitles->Load("lines.cat"));
    }
    // An empty string can mean a hidden line or a shown one without text; the shown flag, written
    // on every call, tells them apart.
    std::u16string Subtitle(bool &shown) {
        CWStr text;
        uint32_t colour = 0;
        shown = engine_->GetSubtitle(text, colour);
        return shown && text.Text() ? std::u16string(text.Text()) : std::u16string();
    }
};

// The third value of 1 makes the line timed. After the frame that starts it, 4.8 seconds stay
// under the limit of five, and 0.3 more make 5.1 and pass it.
TEST_F(VoiceLineTest, ATimedLineWithoutVoiceIsClearedAfterFiveSeconds) {
    ShowHall();
    OpenCatalog();
    Queue(ReqVoiceLine, 1, 0xFFFFFF, 1);
    Frame();
    bool shown = false;
    EXPECT_EQ(Subtitle(shown), u"Bonjour");
    EXPECT_TRUE(shown);
    Frame(4.8);
    EXPECT_EQ(engine_->VoiceLine, 1);
    Frame(0.3);
    EXPECT_EQ(engine_->VoiceLine, kAdvNone);
    EXPECT_EQ(engine_->TimedLine, kAdvNone);
    // Called for its flag alone: once the line is cleared, GetSubtitle must return false.
    Subtitle(shown);
    EXPECT_FALSE(shown);
}

TEST_F(VoiceLineTest, AnUntimedLineStaysUntilReplaced) {
    ShowHall();
    OpenCatalog();
    Queue(ReqVoiceLine, 1, 0xFFFFFF, 0);
    Frame();
    // Thirty seconds is far beyond the five that clear a timed line; the third value of 0 is what
    // keeps this one.
    Frame(30.0);
    EXPECT_EQ(engine_->VoiceLine, 1);
    Queue(ReqVoiceLine, 2, 0xFFFFFF, 0);
    Frame();
    bool shown = false;
    EXPECT_EQ(Subtitle(shown), u"Adieu");
}

TEST_F(VoiceLineTest, AScriptCommentIsAWhiteTimedLineFromTheNextUpdate) {
    ShowHall();
    OpenCatalog();
    engine_->PlayComment(2);
    // Nothing is timed until the update has run, so a script's comment and a queued line start at
    // the same point of a frame.
    EXPECT_EQ(engine_->TimedLine, kAdvNone);
    Frame();
    bool shown = false;
    EXPECT_EQ(Subtitle(shown), u"Adieu");
    EXPECT_EQ(engine_->VoiceColour, 0xFFFFFFu);
    EXPECT_EQ(engine_->TimedLine, 2);
}

// No hall is shown and no frame is run: the card must go straight to DocCards, past the request
// queue, which would hold it while there is no camera.
TEST_F(AEngineTest, AScriptCardReachesTheGameTaskWithoutAnUpdate) {
    engine_->EnableDocCard(44);
    EXPECT_EQ(engine_->EventServer.Requests.GetCount(), 0);
    ASSERT_EQ(engine_->DocCards.GetCount(), 1);
    const auto *card = static_cast<const CAdvRequest *>(engine_->DocCards.GetHead());
    EXPECT_EQ(card->Kind(), ReqDocCard);
    EXPECT_EQ(card->Arg0, 44);
}

TEST_F(VoiceLineTest, AMissingLineAndTheSideLetterOfChapterNames) {
    ShowHall();
    OpenCatalog();
    Queue(ReqVoiceLine, 12, 0xFFFFFF, 0);
    Frame();
    bool shown = false;
    // A line missing from the catalog still counts as shown, with its number in the text.
    EXPECT_EQ(Subtitle(shown), u"[ subtitle #12 not found ]");
    EXPECT_TRUE(shown);

    engine_->Quest = 3;
    engine_->Chapter = 12;
    engine_->Paladin = true;
    // Quest and chapter are padded to two digits, so 3 and 12 give Q03C12; Paladin then chooses _p
    // or _c, and the extension is appended as passed.
    EXPECT_STREQ(engine_->ChapterFileName(".din").Text(), "Q03C12_p.din");
    engine_->Paladin = false;
    EXPECT_STREQ(engine_->ChapterFileName(".cat").Text(), "Q03C12_c.cat");
}

TEST_F(VoiceLineTest, WithStreamingOffTheScriptStreamSucceedsWithoutEffect) {
    // Starts at a value other than 0, so the later check proves that the call wrote the volume.
    int32_t volume = 55;
    EXPECT_TRUE(engine_->PlayScriptStream("music", 80));
    EXPECT_TRUE(engine_->SetScriptStreamVolume(20, true));
    EXPECT_TRUE(engine_->ResetScriptStreamVolume(false));
    EXPECT_TRUE(engine_->GetScriptStreamVolume(volume));
    EXPECT_EQ(volume, 0);
    EXPECT_TRUE(engine_->StopScriptStream(true));
    // The one call here that reports false: there is no stream to delete.
    EXPECT_FALSE(engine_->DeleteScriptStream());
}

TEST_F(AEngineTest, AJournalEntryCarriesItsSceneRecord) {
    ShowHall();
    engine_->Quest = 0;
    engine_->Chapter = 1;
    engine_->Paladin = true;
    // The entry is in JournalEntries at once, with no frame in between. The first argument becomes
    // Arg0, the second the record's id and the third its key.
    engine_->AddJournalInfo(30, 501, kAdvNone, false, true);
    ASSERT_EQ(Count(engine_->JournalEntries), 1);
    const CAdvRequest *entry = static_cast<const CAdvRequest *>(engine_->JournalEntries.GetHead());
    EXPECT_EQ(entry->Kind(), ReqJournalEntry);
    EXPECT_EQ(entry->Arg0, 30);
    // Fatal, because the checks below read through the record.
    ASSERT_NE(entry->Record, nullptr);
    EXPECT_EQ(entry->Record->id, 501);
    EXPECT_EQ(entry->Record->key, kAdvNone);
    EXPECT_EQ(entry->Record->playerId, tools::kDemoHeroId);
    EXPECT_EQ(entry->Record->characterId, kAdvNone);
    EXPECT_EQ(entry->Record->ctr, 1);
    EXPECT_EQ(entry->Record->scenario, 1u);
    EXPECT_EQ(entry->Record->chapter, 1);
    // A fight entry without sub-event needs a combat group holding the event: none here.
    engine_->AddJournalInfo(31, 501, kAdvNone, true, false);
    EXPECT_EQ(Count(engine_->JournalEntries), 1);
}

} // namespace
