// EVT, NAR, FIG, BJE, BDC and INT commands on the demo's courtyard: events and sub-events, the
// comment that starts only with the engine's next update, the armed combat, journal entries,
// encyclopaedia cards and the moves the entity manager carries out later.
#include "adventure/combat.h"
#include "adventure/events/event_server.h"
#include "adventure/events/evt_common.h"
#include "adventure/events/evt_give_use.h"
#include "command_fixture.h"
#include "entities/objman.h"

#include <string>
#include <vector>

namespace {

using narrative_test::CommandTest;

// Statements go through Run and operands through Value, and each test then reads the engine state
// that the command touched. Some effects are immediate, such as switching an event or changing the
// player. Others are only recorded: a comment waits in the event server's requests, a journal
// entry or card in its own engine list, and a move in the entity manager's request fields. Tests
// of recorded effects inspect the record itself, and the comment test also updates the engine to
// see it carried out. The row test stands apart, building its own tables without an engine.
constexpr int32_t N = kAdvNone;
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kCompanionEvent = 5000; // an action event of the quest, without sub-events
constexpr int32_t kMultiEvent = 60;
// The ids from 5000 down to 31 are repeated as plain numbers in the reference texts, which must
// change along with them.
constexpr int32_t kSubEvent = 61;
constexpr int32_t kCombatId = 21;
// Differs from the combat's id so that the journal test can tell which of the two was written in
// which field.
constexpr int32_t kGroupId = 31;

using Row = narrative_test::CommandRow;

// Each row pairs a keyword with its argument count. Values and statements are separate because a
// keyword can be in both with different counts: NAR COMMENT takes none as a value and one as a
// statement.
struct DomainRows {
    const char *domain;
    std::vector<Row> values;
    std::vector<Row> statements;
};

TEST(EvtCommandRows, EveryRowStandsInTabledOrderAndReachesABody) {
    const DomainRows domains[] = {
        {"NAR", {{"COMMENT", 0}}, {{"COMMENT", 1}}},
        {"EVT", {{"SUBSEL", 1}}, {{"ENABLE", 1}, {"DISABLE", 1}, {"ENABLESUB", 2}, {"DISABLESUB", 2}}},
        {"BDC", {}, {{"ENABLE", 1}}},
        {"BJE",
         {},
         {{"ENABLE", 1},
          {"BASIC", 1},
          {"EVENT", 2},
          {"SUBEVENT", 3},
          {"OPTION", 3},
          {"FIGHT", 2},
          {"CTR", 2}}},
        {"INT", {}, {{"CONTROL", 1}, {"GOZI", 2}, {"GOLAND", 2}}},
        {"FIG", {{"RUNNING", 1}}, {}},
    };
    CExternTables tables;
    // Null is enough for the other two arguments here, since the rows are only listed and
    // resolved, never executed.
    RegisterExternCommands(tables, nullptr, nullptr);
    for (const DomainRows &d : domains) {
        const int32_t index = narrative_test::DomainIndex(d.domain);
        // Stops before a negative index could be used on the tables.
        ASSERT_GE(index, 0) << d.domain;
        for (const bool statement : {false, true}) {
            SCOPED_TRACE(std::string(d.domain) + (statement ? " statements" : " values"));
            narrative_test::ExpectCommandRows(statement ? tables.statements[index] : tables.values[index],
                                              statement ? d.statements : d.values);
        }
    }
    // The dialog domain's rows, all 99 statements.
    for (const CNamedObject *node = tables.statements[4].GetHead(); node; node = node->next)
        EXPECT_TRUE(static_cast<const CExternCommand *>(node)->IsBuilt()) << node->GetName();
    // The loop above would pass on an empty list, so the count is what proves that the rows were
    // there.
    EXPECT_EQ(tables.statements[4].GetCount(), 99);

    CExternResolution resolution;
    // RUNNING is registered as a value only, and true asks for a statement, so the same keyword is
    // unknown here.
    EXPECT_STREQ(ResolveExternReference(tables, "FIG RUNNING(21)", true, resolution), kMsgUnknownExtern);
    for (CObjList &list : tables.values)
        list.Clear();
    for (CObjList &list : tables.statements)
        list.Clear();
}

class EvtCommandTest : public CommandTest {
protected:
    // A give multi-event of the courtyard with one give inside.
    EvtMulti *AddMultiEvent() {
        CEventServer &server = engine_->EventServer;
        // The multi-event has to exist first, because the give is attached to it by id.
        if (!server.RegisterGiveM(0, kMultiEvent, kCourtyard, N, N, N, N, 0, 0, true, false))
            return nullptr;
        const CEventGain items{tools::kDemoRelicId, 0};
        if (!server.AddGiveSubEvent(0, kMultiEvent, kSubEvent, &items, N, "", 100, N, N, N, false))
            return nullptr;
        // The cast also gives null for an event of another class, so the caller's one null check
        // covers both failures.
        return dynamic_cast<EvtMulti *>(server.FindEvent(kMultiEvent));
    }

    // Combat 21 of the player and companion 540 in the courtyard, the only entry of group 31.
    void AddFight() {
        CObjList combatants;
        combatants.Insert(new CCombatant(N, 1, N, N, 0, "pause", false, "", 100, world_.get()));
        combatants.Insert(
            new CCombatant(tools::kDemoDruidId, 1, N, N, 0, "pause", false, "", 100, world_.get()));
        // An ASSERT in a helper leaves only the helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop as well.
        ASSERT_TRUE(engine_->AddCombat(kScopeGame, kCombatId, kCourtyard, combatants, N, N));
        CObjList entries;
        // The entry refers to the combat by id, which links group 31 to combat 21. FIGHT in the
        // journal test depends on that link.
        entries.Insert(new CCombatEntry(tools::kDemoRelicId, kCombatId, N));
        ASSERT_TRUE(engine_->AddCombatGroup(kScopeGame, kGroupId, kCourtyard, entries));
    }

    // Reads the tail, where the newest request is expected. Callers assert the list's count first,
    // so they don't read an empty list.
    const CAdvRequest *LastRequest(const CObjList &list) const {
        return static_cast<const CAdvRequest *>(list.GetTail());
    }
};

TEST_F(EvtCommandTest, SubEventSelectionIsNoneForAnUnknownEventAndZeroWithoutSubEvents) {
    EvtMulti *multi = AddMultiEvent();
    ASSERT_NE(multi, nullptr);
    ASSERT_NE(engine_->EventServer.FindEvent(kCompanionEvent), nullptr);
    // Set by hand, since no sub-event has been played in this test.
    multi->LastSubEvent = kSubEvent;
    // The three answers stay distinct: 143165576 for an event that isn't there, 0 for one without
    // sub-events, and 61, the stored LastSubEvent, for the multi-event.
    EXPECT_EQ(Value("EVT SUBSEL(9999)"), 143165576);
    EXPECT_EQ(Value("EVT SUBSEL(5000)"), 0);
    EXPECT_EQ(Value("EVT SUBSEL(60)"), kSubEvent);
}

TEST_F(EvtCommandTest, EventsAndSubEventsAreSwitchedWhereverTheyAre) {
    EvtMulti *multi = AddMultiEvent();
    ASSERT_NE(multi, nullptr);
    Event *companion = engine_->EventServer.FindEvent(kCompanionEvent);
    ASSERT_NE(companion, nullptr);
    // Only one give was added, so the head of the list is sub-event 61.
    Event *sub = static_cast<Event *>(multi->SubEvents.GetHead());
    ASSERT_NE(sub, nullptr);

    EXPECT_EQ(Run("EVT DISABLE(5000)"), 0);
    EXPECT_FALSE(companion->IsActive());
    EXPECT_EQ(Run("EVT ENABLE(5000)"), 0);
    EXPECT_TRUE(companion->IsActive());

    EXPECT_EQ(Run("EVT DISABLESUB(60, 61)"), 0);
    EXPECT_FALSE(sub->IsActive());
    // Switching off a sub-event must not switch off the event that holds it.
    EXPECT_TRUE(multi->IsActive());
    EXPECT_EQ(Run("EVT ENABLESUB(60, 61)"), 0);
    EXPECT_TRUE(sub->IsActive());

    // Unknown ids and a kind without sub-events change nothing and still give 0.
    EXPECT_EQ(Run("EVT DISABLE(9999)"), 0);
    // Here the event exists but sub-event 99 doesn't; in the next line event 5000 exists but holds
    // no sub-events.
    EXPECT_EQ(Run("EVT DISABLESUB(60, 99)"), 0);
    EXPECT_EQ(Run("EVT DISABLESUB(5000, 61)"), 0);
    EXPECT_TRUE(companion->IsActive());
    EXPECT_TRUE(sub->IsActive());
}

TEST_F(EvtCommandTest, ACommentIsQueuedAndShowsOnlyAfterTheNextEngineUpdate) {
    ASSERT_EQ(engine_->TimedLine, N);
    // The engine takes its requests only once the world shows a camera.
    ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoCeltePlayerId));
    Frame();
    ASSERT_TRUE(world_->HasCurrentCamera());
    // The count is taken after the frame, so the check below measures only what the command adds.
    const int32_t queued = engine_->EventServer.Requests.GetCount();
    EXPECT_EQ(Run("NAR COMMENT(12)"), 0);
    ASSERT_EQ(engine_->EventServer.Requests.GetCount(), queued + 1);
    const CAdvRequest *request = LastRequest(engine_->EventServer.Requests);
    EXPECT_EQ(request->Kind(), ReqVoiceLine);
    EXPECT_EQ(request->Arg0, 12);
    // 16777215 is 0xFFFFFF, the colour found in VoiceColour once the engine has taken the request.
    EXPECT_EQ(request->Arg1, 16777215);
    EXPECT_EQ(request->Arg2, 1);
    // A queued comment doesn't count as showing: the value stays 0 until the update.
    EXPECT_EQ(Value("NAR COMMENT()"), 0);

    // A short step lets the engine take the request without using up the line's display time.
    now_ += 0.1;
    engine_->Update();
    EXPECT_EQ(engine_->TimedLine, 12);
    EXPECT_EQ(engine_->VoiceLine, 12);
    EXPECT_EQ(engine_->VoiceColour, 0xFFFFFFu);
    EXPECT_EQ(Value("NAR COMMENT()"), 1);

    // The line lasts its display time, then the engine ends it.
    for (int32_t i = 0; i < 10 && Value("NAR COMMENT()") == 1; ++i) {
        now_ += 1.0;
        engine_->Update();
    }
    EXPECT_EQ(Value("NAR COMMENT()"), 0);
}

TEST_F(EvtCommandTest, ACombatRunsForTheScriptFromTheMomentItIsArmed) {
    ASSERT_NO_FATAL_FAILURE(AddFight());
    EXPECT_EQ(Value("FIG RUNNING(21)"), 0);
    ASSERT_TRUE(engine_->StartFight(kGroupId, kCombatId, false));
    ASSERT_NE(engine_->CurrentCombat, nullptr);
    // No update has run since StartFight, so arming alone makes the combat count as running.
    // Combat 22 stays at 0, which shows that the id is compared.
    EXPECT_EQ(Value("FIG RUNNING(21)"), 1);
    EXPECT_EQ(Value("FIG RUNNING(22)"), 0);
}

TEST_F(EvtCommandTest, JournalRowsPassTheirValuesToTheJournal) {
    ASSERT_NO_FATAL_FAILURE(AddFight());
    // OPTION differs from SUBEVENT only by fight = 1, and CTR stores its number in the event field
    // with ctr = 1. FIGHT(12, 21) looks up the group and records event 31, sub-event 21 and fight
    // 1.
    const struct {
        const char *reference;
        bool queued;
        int32_t event;
        int32_t subEvent;
        int32_t fight;
        int32_t ctr;
    } cases[] = {
        {"BJE ENABLE(12)", false, 0, 0, 0, 0},
        {"BJE BASIC(12)", true, N, N, 0, 0},
        {"BJE EVENT(12, 5000)", true, 5000, N, 0, 0},
        {"BJE SUBEVENT(12, 60, 61)", true, 60, 61, 0, 0},
        {"BJE OPTION(12, 60, 61)", true, 60, 61, 1, 0},
        {"BJE CTR(12, 3)", true, 3, N, 0, 1},
        // A fight is written for the group that holds it; one no group holds is not written.
        {"BJE FIGHT(12, 21)", true, kGroupId, kCombatId, 1, 0},
        {"BJE FIGHT(12, 22)", false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        // Emptied for each case, so the count is exactly 1 or 0 whatever earlier references wrote.
        engine_->JournalEntries.Clear();
        EXPECT_EQ(Run(c.reference), 0);
        ASSERT_EQ(engine_->JournalEntries.GetCount(), c.queued ? 1 : 0);
        // Rows that write nothing have no record to compare, and their zeros are never read.
        if (!c.queued)
            continue;
        const CAdvRequest *entry = LastRequest(engine_->JournalEntries);
        EXPECT_EQ(entry->Kind(), ReqJournalEntry);
        EXPECT_EQ(entry->Arg0, 12);
        ASSERT_NE(entry->Record, nullptr);
        EXPECT_EQ(entry->Record->id, c.event);
        EXPECT_EQ(entry->Record->key, c.subEvent);
        EXPECT_EQ(entry->Record->fight, c.fight);
        EXPECT_EQ(entry->Record->ctr, c.ctr);
        EXPECT_EQ(entry->Record->playerId, tools::kDemoCeltePlayerId);
    }
}

TEST_F(EvtCommandTest, ACardGoesStraightToTheGameTask) {
    const int32_t queued = engine_->EventServer.Requests.GetCount();
    EXPECT_EQ(Run("BDC ENABLE(44)"), 0);
    // Unlike a comment, a card doesn't pass through the event server's requests, so DocCards holds
    // it without an engine update.
    EXPECT_EQ(engine_->EventServer.Requests.GetCount(), queued);
    ASSERT_EQ(engine_->DocCards.GetCount(), 1);
    const CAdvRequest *card = LastRequest(engine_->DocCards);
    EXPECT_EQ(card->Kind(), ReqDocCard);
    EXPECT_EQ(card->Arg0, 44);
}

TEST_F(EvtCommandTest, MovesAreRecordedForALaterUpdateTheLastOneWinning) {
    ObjMan &objMan = *world_->objMan;
    ASSERT_EQ(objMan.areaChangeRequest, 0);
    EXPECT_EQ(Run("INT GOZI(5, 7)"), 0);
    EXPECT_EQ(objMan.areaChangeRequest, 1);
    EXPECT_EQ(objMan.requestArea, 5);
    EXPECT_EQ(objMan.requestEntryBox, 7);
    EXPECT_EQ(objMan.restorePlacement, 0);
    // Only the request fields have changed; the player is still in the courtyard.
    EXPECT_EQ(engine_->GetCurrentArea(), kCourtyard);

    // Raised by hand so that the next GOZI can be seen to clear it.
    objMan.restorePlacement = 1;
    EXPECT_EQ(Run("INT GOZI(6, 8)"), 0);
    EXPECT_EQ(objMan.requestArea, 6);
    EXPECT_EQ(objMan.requestEntryBox, 8);
    EXPECT_EQ(objMan.restorePlacement, 0);

    ASSERT_EQ(objMan.landscapeReturnRequest, 0);
    // GOLAND raises its own flag but shares the area and entry box fields with GOZI, so 3 and 4
    // replace the 6 and 8 still waiting there.
    EXPECT_EQ(Run("INT GOLAND(3, 4)"), 0);
    EXPECT_EQ(objMan.landscapeReturnRequest, 1);
    EXPECT_EQ(objMan.requestArea, 3);
    EXPECT_EQ(objMan.requestEntryBox, 4);
}

TEST_F(EvtCommandTest, ControlHandsThePlayerToAnotherCharacter) {
    ASSERT_EQ(engine_->GetPlayerId(), tools::kDemoCeltePlayerId);
    EXPECT_EQ(Run("INT CONTROL(600)"), 0);
    EXPECT_EQ(engine_->GetPlayerId(), tools::kDemoCompanionId);
    // A character that does not exist leaves the player as it was.
    EXPECT_EQ(Run("INT CONTROL(9999)"), 0);
    // Still the companion: the failed change neither takes effect nor goes back to the first
    // player.
    EXPECT_EQ(engine_->GetPlayerId(), tools::kDemoCompanionId);
}

} // namespace
