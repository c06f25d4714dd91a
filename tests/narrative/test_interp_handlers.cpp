// ONEVENT, ONDIALOG and ONFIGHT in a chapter LOOP on the demo quest's engine: when they fire, how
// PERM repeats them, and the records they save and restore.
#include "adventure/combat.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event.h"
#include "interp_fixture.h"
#include "narrative/interp_handlers.h"
#include "tests/support/save_fixture.h"

#include <filesystem>
#include <string>

namespace narrative_test {
namespace {

// Each test writes a chapter LOOP as script text, compiles it, then changes an event, dialog entry
// or combat by hand and runs the list again. The handler bodies add 1 to $hits, so the value Run
// answers tells how often they fired. A handler's done flag and handledCount carry over from one
// run to the next, so the order of Run calls and Count changes is part of each scenario. The
// record tests run nothing: they set those two fields directly, save them and read them back.
constexpr int32_t kArea = tools::kDemoQuestArea;
constexpr int32_t kEventA = 9001;
constexpr int32_t kEventB = 9002;
constexpr int32_t kDialog = 9100;
constexpr int32_t kEntry = 5;
constexpr int32_t kCombat = 9200;

// Load comes before Run and LoopAt, since both work on the compiled LOOP. A test that calls Run
// also has to declare $hits.
class Handlers : public InterpWorldTest {
protected:
    // A chapter whose DECLARE and LOOP are these lines, taken over as the chapter level and its
    // LOOP compiled.
    void Load(const std::string &declare, const std::string &loop) {
        // The loop text is pasted right before SECTION END, so it has to end with a newline or the
        // two lines would join.
        ASSERT_TRUE(ReadChapter(declare, "SECTION LOOP\n" + loop + "SECTION END\n")) << Boxes();
        ASSERT_TRUE(interp_->CompileStatementList(*parser_, LevelChapter, parser_->loopStatements,
                                                  interp_->GetScope(LevelChapter).loop))
            << Boxes();
    }
    // One run of the LOOP; answers the hit counter.
    uint32_t Run() {
        EXPECT_EQ(interp_->RunList(interp_->GetScope(LevelChapter).loop), ListDone);
        return ChapterVar(*interp_, "hits");
    }
    // The cast is unchecked: index counts the top-level statements of the LOOP from 0, and T must
    // be the class the statement there was compiled to.
    template <class T> T *LoopAt(int index) {
        return static_cast<T *>(interp_->GetScope(LevelChapter).loop.GetAt(index));
    }

    Event *AddEvent(int32_t id) { return AddChapterEvent(*engine_, id, kArea); }
    SubDial *AddDialogEntry() {
        return AddChapterDialogEntry(*engine_, world_.get(), kDialog, kEntry, kArea);
    }
    CCombat *AddCombat() {
        // The combat gets no combatants. The tests set Done and Count themselves, so nothing has
        // to be fought.
        CObjList combatants;
        EXPECT_TRUE(engine_->AddCombat(LevelChapter, kCombat, kArea, combatants, kAdvNone, kAdvNone));
        return static_cast<CCombat *>(engine_->Combats.FindAnywhere(kCombat));
    }
};

TEST_F(Handlers, OnEventWithoutPermFiresOnceWhateverTheCount) {
    Event *event = AddEvent(kEventA);
    ASSERT_NE(event, nullptr);
    Load("$hits\n", "ONEVENT 9001\n{\nADD $hits, 1\n}\n");
    EXPECT_EQ(Run(), 0u);
    // Two occurrences are pending, yet without PERM one firing sets done and the handler stays
    // silent, even when Count later rises to 3.
    event->Count = 2;
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(Run(), 1u);
    event->Count = 3;
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(LoopAt<OnEvent>(0)->done, 1);
}

TEST_F(Handlers, OnEventWithPermFiresOncePerIncrease) {
    Event *event = AddEvent(kEventA);
    ASSERT_NE(event, nullptr);
    Load("$hits\n", "ONEVENT 9001 PERM\n{\nADD $hits, 1\n}\n");
    event->Count = 2;
    // A run fires at most once, so a Count of 2 takes two runs to use up. The third run finds
    // handledCount equal to Count and adds nothing.
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(Run(), 2u);
    EXPECT_EQ(Run(), 2u);
    event->Count = 3;
    EXPECT_EQ(Run(), 3u);
    EXPECT_EQ(LoopAt<OnEvent>(0)->done, 0);
    EXPECT_EQ(LoopAt<OnEvent>(0)->handledCount, 3u);
}

TEST_F(Handlers, OnEventWaitsWhileTheEventSpeaks) {
    Event *event = AddEvent(kEventA);
    ASSERT_NE(event, nullptr);
    Load("$hits\n", "ONEVENT 9001\n{\nADD $hits, 1\n}\n");
    event->Count = 1;
    // Speaking only delays the handler. The occurrence stays pending over both runs and is handled
    // in the first run after the flag drops.
    event->Speaking = true;
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(Run(), 0u);
    event->Speaking = false;
    EXPECT_EQ(Run(), 1u);
}

TEST_F(Handlers, OnEventOnAVariableFollowsTheVariableAfterSet) {
    Event *first = AddEvent(kEventA);
    Event *second = AddEvent(kEventB);
    ASSERT_TRUE(first && second);
    // The IF stands before the handler, so the run that finds $hits at 1 already moves $ev to 9002
    // before ONEVENT looks at it.
    Load("$hits\n$ev 9001\n", "IF $hits = 1\n{\nSET $ev, 9002\n}\nONEVENT $ev PERM\n{\nADD $hits, 1\n}\n");
    first->Count = 1;
    EXPECT_EQ(Run(), 1u);
    // Now on the second event, which has not happened yet.
    EXPECT_EQ(Run(), 1u);
    // The first event now has four unhandled occurrences, which must not count because the handler
    // no longer follows it.
    first->Count = 5;
    EXPECT_EQ(Run(), 1u);
    // A Count of 2 gives one hit, not two: the occurrence handled on the first event still counts
    // after the switch, leaving 2 - 1 = 1 to handle.
    second->Count = 2;
    EXPECT_EQ(Run(), 2u);
    EXPECT_EQ(Run(), 2u);
}

TEST_F(Handlers, OnEventOnAMissingEventNeverFires) {
    // No event 4242 is added. Run also expects ListDone, so the missing event must not break off
    // the list either.
    Load("$hits\n", "ONEVENT 4242\n{\nADD $hits, 1\n}\n");
    EXPECT_EQ(Run(), 0u);
}

TEST_F(Handlers, OnDialogWithPermFiresOncePerChoice) {
    SubDial *entry = AddDialogEntry();
    ASSERT_NE(entry, nullptr);
    Load("$hits\n_DLG 9100\n", "ONDIALOG _DLG FIN 5 PERM\n{\nADD $hits, 1\n}\n");
    EXPECT_EQ(LoopAt<OnDial>(0)->entryKind, EntryFIN);
    EXPECT_EQ(Run(), 0u);
    entry->Once = true;
    // Three choices are pending at once and are worked off one per run, so the fourth run adds
    // nothing.
    entry->Count = 3;
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(Run(), 2u);
    EXPECT_EQ(Run(), 3u);
    EXPECT_EQ(Run(), 3u);
}

TEST_F(Handlers, OnDialogAsksTheEntryListOfItsKind) {
    SubDial *entry = AddDialogEntry();
    ASSERT_NE(entry, nullptr);
    // The entry is a FIN entry: a STAND handler with its id does not see it.
    Load("$hits\n", "ONDIALOG 9100 STAND 5\n{\nADD $hits, 1\n}\n");
    entry->Once = true;
    entry->Count = 1;
    EXPECT_EQ(Run(), 0u);
}

// With done false nothing fires, whatever the count. With done true, a handler without PERM fires
// once even at count 0, while a PERM handler fires once per counted end: count 2 gives 2 hits in
// three runs, and count 0 gives none.
struct FightCase {
    bool perm;
    bool done;
    int32_t count;
    uint32_t hitsAfterThreeRuns;
};

class FightHandlers : public Handlers, public ::testing::WithParamInterface<FightCase> {};

TEST_P(FightHandlers, FireOnTheDoneFlagAndCountEnds) {
    const FightCase &c = GetParam();
    CCombat *combat = AddCombat();
    ASSERT_NE(combat, nullptr);
    // The state is set before the first run, and the same combat is then seen by all three runs.
    combat->Done = c.done;
    combat->Count = c.count;
    Load("$hits\n", std::string("ONFIGHT 9200") + (c.perm ? " PERM" : "") + "\n{\nADD $hits, 1\n}\n");
    Run();
    Run();
    EXPECT_EQ(Run(), c.hitsAfterThreeRuns);
}

INSTANTIATE_TEST_SUITE_P(Combats, FightHandlers,
                         ::testing::Values(FightCase{true, true, 0, 0}, FightCase{false, true, 0, 1},
                                           FightCase{true, true, 2, 2}, FightCase{false, false, 2, 0},
                                           FightCase{true, false, 2, 0}));

// ---- save records ----

class HandlerRecords : public Handlers {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Handlers::SetUp());
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    }
    void TearDown() override {
        // The save is closed while the fixture still stands, also when a failed assertion left a
        // test with its archive open.
        CloseCurrentSave();
        Handlers::TearDown();
    }
};

TEST_F(HandlerRecords, KeysArePaddedAsEachRecordLinesThemUp) {
    // The event handler is written with $ev, but its record must hold 9001, the variable's value.
    // RETOUR 5 is saved as the pair 2 5, the entry kind followed by the entry id.
    Load("$hits\n$ev 9001\n",
         "ONEVENT $ev PERM\n{\n}\nONDIALOG 9100 RETOUR 5\n{\n}\nONFIGHT 9200 PERM\n{\n}\n");
    LoopAt<OnEvent>(0)->handledCount = 2;
    LoopAt<OnDial>(1)->done = 1;
    LoopAt<OnDial>(1)->handledCount = 4;
    LoopAt<OnFight>(2)->handledCount = 6;
    ASSERT_TRUE(test_support::BeginGameSave(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(LoopAt<CInterpStatement>(i)->Save(*interp_));
    ASSERT_TRUE(CloseSaveArchive());
    const std::string text = test_support::GameSaveText(root_, 1);
    const char *lines[] = {
        "Class\t\t\"OnEvent\"\r\n", "ID   \t\t9001\r\n",         "Done \t\tfalse\r\n", "Count\t\t2\r\n",
        "Class\t\t\"OnDial\"\r\n",  "ID  \t\t9100\r\n",          "Sub  \t\t2 5\r\n",   "Done\t\ttrue\r\n",
        "Count\t\t4\r\n",           "Class \t\t\"OnFight\"\r\n", "ID    \t\t9200\r\n", "Done  \t\tfalse\r\n"};
    size_t at = 0;
    for (const char *line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nin\n" << text;
        // The search goes on behind the last match, so the lines must appear in this order. That
        // ties each Count or ID line to the record it belongs to.
        at = found + 1;
    }
    // The fight handler's count is not part of its record.
    EXPECT_EQ(text.find("Count", text.find("OnFight")), std::string::npos);
}

TEST_F(HandlerRecords, RestoreReadsDoneAndTheCountWhenPresent) {
    Load("$hits\n", "ONEVENT 9001 PERM\n{\n}\nONDIALOG 9100 FIN 5 PERM\n{\n}\nONFIGHT 9200\n{\n}\n"
                    "ONEVENT 9001\n{\n}\n");
    auto *event = LoopAt<OnEvent>(0);
    auto *dial = LoopAt<OnDial>(1);
    auto *fight = LoopAt<OnFight>(2);
    auto *bare = LoopAt<OnEvent>(3);
    event->handledCount = 3;
    dial->handledCount = 2;
    fight->done = 1;
    // This count is set only to show that it gets lost: the fight record leaves it out, so it must
    // still be 0 after Restore.
    fight->handledCount = 7;
    ASSERT_TRUE(test_support::BeginGameSave(2));
    for (int i = 0; i < 3; ++i)
        LoopAt<CInterpStatement>(i)->Save(*interp_);
    // A record without "Done" restores nothing.
    SaveBeginObject();
    SaveWriteString("Class", "OnEvent");
    SaveWriteUInt("Count", 9);
    SaveEndObject();
    ASSERT_TRUE(CloseSaveArchive());

    // The saved fields are cleared, so the values checked at the end can only come from the
    // records.
    event->handledCount = 0;
    dial->handledCount = 0;
    fight->done = 0;
    fight->handledCount = 0;
    // A 1 here would turn into 9 if Restore took the Count of the record that has no Done.
    bare->handledCount = 1;
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(2, "Int", true, className, id));
    EXPECT_STREQ(className.Text(), "OnEvent");
    EXPECT_EQ(id, 9001u);
    EXPECT_TRUE(event->Restore());
    // Objects are read in the order they were saved. Each block is skipped to its end before the
    // next object is opened.
    ASSERT_TRUE(SaveSkipBlock());
    ASSERT_TRUE(SaveNextObject(true, className, id));
    EXPECT_TRUE(dial->Restore());
    ASSERT_TRUE(SaveSkipBlock());
    ASSERT_TRUE(SaveNextObject(true, className, id));
    EXPECT_TRUE(fight->Restore());
    ASSERT_TRUE(SaveSkipBlock());
    ASSERT_TRUE(SaveNextObject(false, className, id));
    EXPECT_FALSE(bare->Restore());
    EXPECT_EQ(event->handledCount, 3u);
    EXPECT_EQ(event->done, 0);
    EXPECT_EQ(dial->handledCount, 2u);
    EXPECT_EQ(fight->done, 1);
    EXPECT_EQ(fight->handledCount, 0u);
    EXPECT_EQ(bare->handledCount, 1u);
}

} // namespace
} // namespace narrative_test
