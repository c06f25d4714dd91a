// The interpreter object: variables of the three levels, name lookups, the clock, listeners, the
// restoring construction, and how steps run the chapter LOOP, movies and CTR blocks.
#include "app/named_callback.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "host/clock.h"
#include "narrative/ctr_prog.h"
#include "narrative/interp.h"
#include "tests/narrative/interp_fixture.h"
#include "tests/narrative/narrative_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using narrative_test::CommandTest;
using narrative_test::InterpWorldTest;
using narrative_test::NarrativeFiles;

// A statement that does what the test says when it runs.
class ProbeStatement : public CInterpStatement {
public:
    // The action is run with the interpreter that executes the statement, so a test can count the
    // call or set a request such as pendingCtr, just as a script statement would.
    explicit ProbeStatement(std::function<void(CInterp &)> action)
        : CInterpStatement(InterpStatementCall, LevelChapter, 0), action_(std::move(action)) {}
    bool Execute(CInterp &interp, bool) override {
        // The result is true whatever the action does. When a list stops after such a statement,
        // the cause is therefore what the action changed in the interpreter or the world, not a
        // refusal by the statement.
        action_(interp);
        return true;
    }

private:
    // The lambdas mostly capture locals of the test by reference, so the statement must not run
    // after the test body has ended.
    std::function<void(CInterp &)> action_;
};

// A wait that lets its program go on once the clock has given it `seconds` in all.
class SecondsWait : public CSyncWait {
public:
    explicit SecondsWait(double seconds) : CSyncWait(LevelChapter, 0), seconds_(seconds) {}
    // Elapsed times add up over the calls. A wait of 2.0 checked with 1.0 and 1.0 refuses at 1.0
    // and lets go at 2.0, since reaching the limit is enough.
    bool Check(CInterp &, double elapsed) override {
        total_ += elapsed;
        return total_ >= seconds_;
    }

private:
    double seconds_;
    // Nothing sets this back to zero, so an instance serves a single wait; checked again after it
    // has ended, it would let go at once.
    double total_ = 0.0;
};

// What the numbers mean depends on the list that holds the callback: quest listeners get quest,
// side and volume code, while CTR callbacks get the block id and then their own user value.
struct CallRecord {
    int32_t first, second, third;
};

// Records every call; answers `agree`.
class RecordingCallback : public narrative_test::RecordingListener<CallRecord> {
public:
    // The arguments are passed on in another order than they arrive. A filter of -1 accepts any
    // id, other values must match, and the vector is held by the test and has to outlive the
    // calls.
    RecordingCallback(int32_t filter, std::vector<CallRecord> &calls, bool agree = true,
                      int32_t userValue = 0)
        : RecordingListener(calls, agree, filter, userValue) {}
};

// Gives a level `count` variables named v<base+i> (initial value 10 * global index) at `base`.
void FillLevel(CInterpScope &scope, int32_t base, int32_t count, const char *prefix) {
    // The base turns local positions into global indexes: with base 3, position 1 is variable 4.
    // Levels filled by one test need ranges that do not overlap, or an index would belong to two
    // of them.
    scope.base = base;
    scope.count = count;
    scope.values = std::make_unique<uint32_t[]>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        // The name carries the position inside the level, and the lookup tests expect the base to
        // be added: SHARED0 at position 0 of a level with base 2 is found as 2.
        scope.variables.Insert(new CNamedObject(name.c_str(), i, 0));
        // Each global index has a value of its own, so a read that reaches the wrong level or slot
        // is seen at once; with base 3, position 1 holds 40.
        scope.values[i] = static_cast<uint32_t>(10 * (base + i));
    }
}

// The interpreter has neither engine nor world here, which is enough for variables, names, the
// clock and listeners. Time stands still unless a test changes now_.
class InterpCoreTest : public NarrativeFiles {
protected:
    void SetUp() override {
        NarrativeFiles::SetUp();
        // The test clock is installed before the interpreter is made, because the interpreter
        // counts time from its construction.
        host::SetTestClock([this] { return now_; });
        interp_ = std::make_unique<CInterp>(nullptr, nullptr, "", 0, 1, 1);
    }
    void TearDown() override {
        interp_.reset();
        CloseCurrentSave();
        // The clock function refers to this fixture, so it is removed before the fixture is
        // destroyed.
        host::SetTestClock({});
        NarrativeFiles::TearDown();
    }
    CObjList &Loop() { return interp_->GetScope(LevelChapter).loop; }

    // Starting away from zero makes sure that a clock reading is a difference: at 51.5 the
    // interpreter must answer 1.5.
    double now_ = 50.0;
    std::unique_ptr<CInterp> interp_;
};

// The levels cover 0 to 2, 3 to 4 and 5 to 8. Index 6 is therefore slot 1 of the chapter (6 - 5),
// and index 4 is slot 1 of the quest (4 - 3).
TEST_F(InterpCoreTest, GlobalIndexesReachTheLevelThatHoldsThem) {
    FillLevel(interp_->GetScope(LevelGame), 0, 3, "g");
    FillLevel(interp_->GetScope(LevelQuest), 3, 2, "q");
    FillLevel(interp_->GetScope(LevelChapter), 5, 4, "c");
    for (int32_t index = 0; index < 9; ++index)
        EXPECT_EQ(interp_->GetVar(index), static_cast<uint32_t>(10 * index)) << index;
    EXPECT_TRUE(interp_->SetVar(6, 77));
    EXPECT_EQ(interp_->GetScope(LevelChapter).values[1], 77u);
    // The largest 32-bit value must come through unchanged, with no sign or range treatment on the
    // way.
    EXPECT_TRUE(interp_->SetVar(4, 0xFFFFFFFFu));
    EXPECT_EQ(interp_->GetScope(LevelQuest).values[1], 0xFFFFFFFFu);
    EXPECT_FALSE(interp_->SetVar(9, 1));
    EXPECT_FALSE(interp_->SetVar(-1, 1));
    // An index outside the levels reads as 0, which is also the real value of index 0 here; the
    // result of SetVar is what tells the two cases apart.
    EXPECT_EQ(interp_->GetVar(9), 0u);
    EXPECT_EQ(interp_->GetVar(-1), 0u);
}

// The search starts at the given level and goes on towards the game level, and the first match
// wins. From the chapter, shared0 is the chapter's variable 2; from the quest, which has no
// variables, it is the game's variable 0.
TEST_F(InterpCoreTest, NamesAreFoundFromTheLevelDownIgnoringCase) {
    FillLevel(interp_->GetScope(LevelGame), 0, 2, "Shared");    // Shared0 -> 0, Shared1 -> 1
    FillLevel(interp_->GetScope(LevelChapter), 2, 1, "SHARED"); // SHARED0 -> 2
    interp_->GetScope(LevelGame).constants.Insert(new CNamedObject("Limit", 0, 5));
    interp_->GetScope(LevelQuest).constants.Insert(new CNamedObject("LIMIT", 0, 9));
    int32_t value = -1;
    EXPECT_TRUE(interp_->FindVariable("shared0", LevelChapter, value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(interp_->FindVariable("shared0", LevelQuest, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(interp_->FindVariable("SHARED1", LevelChapter, value));
    EXPECT_EQ(value, 1);
    // The chapter has no such constant, so the quest's 9 is met before the game's 5.
    EXPECT_TRUE(interp_->FindConstant("limit", LevelChapter, value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(interp_->FindConstant("limit", LevelGame, value));
    EXPECT_EQ(value, 5);
    value = -1;
    // Constants and variables are searched apart, so a name of one sort is not found as the other.
    // A failed search leaves the output as it was, which the -1 set above shows.
    EXPECT_FALSE(interp_->FindConstant("Shared0", LevelChapter, value));
    EXPECT_FALSE(interp_->FindVariable("Limit", LevelChapter, value));
    EXPECT_FALSE(interp_->FindVariable("Shared", LevelChapter, value)); // whole names only
    EXPECT_EQ(value, -1);
}

// The first character of a name selects the search: _door is the constant 42, and $V2 is the index
// of the variable, 2, not its content, 20. The -5 set before the call must survive whatever yields
// no number, so callers can put a default there.
TEST_F(InterpCoreTest, OperandsResolveToNumbersConstantsIndexesAndTexts) {
    FillLevel(interp_->GetScope(LevelGame), 0, 3, "v");
    interp_->GetScope(LevelGame).constants.Insert(new CNamedObject("Door", 0, 42));
    struct Case {
        int32_t kind, number;
        const char *text;
        int32_t expected;
    } cases[] = {
        {OperandNumber, 17, nullptr, 17}, {OperandName, 0, "_door", 42},    {OperandName, 0, "$V2", 2},
        {OperandName, 0, "_nothing", -5}, {OperandName, 0, "$nothing", -5}, {OperandName, 0, "@OBJ X()", -5},
        {OperandNone, 3, nullptr, -5},
    };
    for (const Case &c : cases) {
        CScriptOperand operand(c.kind, c.number, c.text);
        int32_t value = -5;
        interp_->ResolveOperand(&operand, LevelChapter, value);
        EXPECT_EQ(value, c.expected) << (c.text ? c.text : "number");
    }
    CScriptOperand text(OperandText, 0, "intro");
    int32_t value = -5;
    const char *resolved = nullptr;
    // A text operand is handed out through the extra pointer, and the number keeps its default.
    interp_->ResolveOperand(&text, LevelQuest, value, &resolved);
    EXPECT_EQ(value, -5);
    ASSERT_NE(resolved, nullptr);
    EXPECT_STREQ(resolved, "intro");
    // A null operand is accepted and leaves the number alone, so an absent operand needs no check
    // by the caller.
    interp_->ResolveOperand(nullptr, LevelQuest, value, &resolved);
    EXPECT_EQ(value, -5);
}

// The pause lasts from 51.5 to 60, and those 8.5 seconds are left out: at 61 the clock reads 61 -
// 50 - 8.5 = 2.5.
TEST_F(InterpCoreTest, ClockLeavesPausedTimeOut) {
    now_ = 51.5;
    EXPECT_DOUBLE_EQ(interp_->ReadClock(), 1.5);
    interp_->PauseClock();
    now_ = 60.0;
    EXPECT_DOUBLE_EQ(interp_->ReadClock(), 1.5);
    interp_->PauseClock(); // a second pause changes nothing
    interp_->ResumeClock();
    now_ = 61.0;
    EXPECT_DOUBLE_EQ(interp_->ReadClock(), 2.5);
    interp_->ResumeClock(); // not paused: nothing
    EXPECT_DOUBLE_EQ(interp_->ReadClock(), 2.5);
    // A step starts the clock afresh, so a reading is the running time since the last step.
    EXPECT_EQ(interp_->Step(true), StepRunning); // an empty LOOP
    EXPECT_DOUBLE_EQ(interp_->ReadClock(), 0.0);
}

// A step asked not to run leaves the LOOP and the public values alone but still resets the clock.
// The next running step executes the probe once and copies variable 1, which is 10, over the stale
// 3.
TEST_F(InterpCoreTest, StepWithoutRunAndWithoutCtrChangesOnlyTheClock) {
    FillLevel(interp_->GetScope(LevelGame), 0, 2, "pub");
    interp_->publicValues[1].index = 1;
    interp_->publicValues[1].value = 3;
    int ran = 0;
    Loop().Insert(new ProbeStatement([&](CInterp &) { ++ran; }));
    now_ = 52.0;
    EXPECT_EQ(interp_->Step(false), StepRunning);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(interp_->publicValues[1].value, 3u); // not refreshed
    EXPECT_EQ(interp_->resumeStatement, nullptr);
    EXPECT_EQ(interp_->pendingCtr, kAdvNone);
    EXPECT_DOUBLE_EQ(interp_->ReadClock(), 0.0);
    EXPECT_EQ(interp_->Step(true), StepRunning);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(interp_->publicValues[1].value, 10u);
}

// The quest is number 1, so the listener filtering on 7 is passed over and stays in the list. Of
// the two that are called, the one without keep is removed after its first call, which leaves two
// after both rounds.
TEST_F(InterpCoreTest, QuestEndListenersFollowTheirFilterAndKeepFlag) {
    std::vector<CallRecord> other, once, kept;
    interp_->AddQuestEndListener(new RecordingCallback(7, other));
    interp_->AddQuestEndListener(new RecordingCallback(-1, once));
    auto *keeper = new RecordingCallback(1, kept);
    keeper->keep = 1;
    interp_->AddQuestEndListener(keeper);
    interp_->volumeCode = 3;
    EXPECT_TRUE(interp_->FireQuestEnd());
    EXPECT_TRUE(interp_->FireQuestEnd());
    EXPECT_TRUE(other.empty());
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].first, 1);  // quest
    EXPECT_EQ(once[0].second, 0); // side
    EXPECT_EQ(once[0].third, 3);  // volume code
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(interp_->questEndListeners.GetCount(), 2);
}

// The first listener's refusal makes the result false and keeps the second from being called. The
// refuser stays although its keep flag is not set, so it can be asked again.
TEST_F(InterpCoreTest, RefusingListenerStopsTheWalkAndStays) {
    std::vector<CallRecord> refuser, after;
    interp_->AddQuestStartListener(new RecordingCallback(-1, refuser, false));
    interp_->AddQuestStartListener(new RecordingCallback(-1, after));
    EXPECT_FALSE(interp_->FireQuestStart());
    EXPECT_EQ(refuser.size(), 1u);
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(interp_->questStartListeners.GetCount(), 2);
}

// Higher keys come first, and equal keys keep the order in which they were added: the user values
// 2 and 3 share key 5 and precede 1 with key 1.
TEST_F(InterpCoreTest, ListenersRunInSortKeyOrder) {
    std::vector<CallRecord> calls;
    auto *low = new RecordingCallback(-1, calls, true, 1);
    auto *high = new RecordingCallback(-1, calls, true, 2);
    auto *high2 = new RecordingCallback(-1, calls, true, 3);
    low->key = 1;
    high->key = 5;
    high2->key = 5;
    interp_->AddCtrEndCallback(low);
    interp_->AddCtrEndCallback(high);
    interp_->AddCtrEndCallback(high2);
    std::vector<int32_t> order;
    for (CNamedObject *n = interp_->ctrEndCallbacks.GetHead(); n; n = n->next)
        order.push_back(static_cast<CNamedCallback *>(n)->value);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1}));
}

// ---- the restoring construction ----

struct RestoreCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    std::string save;
    std::string message;
};

// Each flag leaves out one key, or the whole [Int] section, while the rest stays readable. The
// closing [Adv] header makes the key search end at the next section instead of at the end of the
// file.
std::string SaveText(bool section, bool sideKey, bool questKey, bool chaptKey, bool areaKey) {
    std::string text = "TOC_ARC_FILE\r\n[HEAD]\r\nVERSION 4\r\n";
    if (section) {
        text += "[Int]\r\n";
        if (sideKey)
            text += "Side  1\r\n";
        if (questKey)
            text += "Quest 3\r\n";
        if (chaptKey)
            text += "Chapt 2\r\n";
        if (areaKey)
            text += "Area  114\r\n";
    }
    return text + "[Adv]\r\n";
}

// The cases run on the interpreter fixture, so the test clock and a plain interpreter exist beside
// the one being restored.
class InterpRestoreTest : public InterpCoreTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(InterpRestoreTest, DamagedArchiveIsFatalWithItsText) {
    Put("game.sav", GetParam().save);
    auto *reader = new CSaveReader;
    // Loading succeeds even for the damaged saves; the faults are reported when the interpreter
    // asks for its keys.
    ASSERT_TRUE(reader->Load("game.sav"));
    // The restoring constructor takes no archive as an argument and finds it here, so the reader
    // must be in place before the construction.
    SaveArchiveInfo.reader = reader;
    try {
        CInterp restored(nullptr, nullptr, "", true);
        // Without this line a construction that accepts the damaged save would pass unnoticed.
        ADD_FAILURE() << "no fatal error";
    } catch (const std::domain_error &error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

const std::string kCorrupt = "CInterp::CInterp(): archive corrompue";

// The expected texts are compared byte for byte, including the separator: Quest and Chapt follow
// the prefix after a space, the others after a line break. The accented letter is written as the
// single byte \xe9, independent of the source file's encoding. A value that is not a number gives
// the same text as a missing key.
INSTANTIATE_TEST_SUITE_P(
    Keys, InterpRestoreTest,
    ::testing::Values(RestoreCase{"NoSection", SaveText(false, true, true, true, true),
                                  kCorrupt + "\n(section 'Int' introuvable)"},
                      RestoreCase{"NoSide", SaveText(true, false, true, true, true),
                                  kCorrupt + "\n(cl\xe9 'Side' introuvable ou valeur invalide)"},
                      RestoreCase{"NoQuest", SaveText(true, true, false, true, true),
                                  kCorrupt + " (cl\xe9 'Quest' introuvable ou valeur invalide)"},
                      RestoreCase{"NoChapt", SaveText(true, true, true, false, true),
                                  kCorrupt + " (cl\xe9 'Chapt' introuvable ou valeur invalide)"},
                      RestoreCase{"NoArea", SaveText(true, true, true, true, false),
                                  kCorrupt + "\n(cl\xe9 'Area' introuvable ou valeur invalide)"},
                      RestoreCase{"BadSideValue", "TOC_ARC_FILE\r\n[Int]\r\nSide  x\r\n",
                                  kCorrupt + "\n(cl\xe9 'Side' introuvable ou valeur invalide)"}),
    [](const ::testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

// The four values are distinct in the save (side 1, quest 3, chapter 2, area 114), so a swap
// between them would show. The fixture's own interpreter was not built from a save and answers
// false.
TEST_F(InterpCoreTest, RestoredPositionIsGivenUntilTheRestore) {
    Put("game.sav", SaveText(true, true, true, true, true));
    auto *reader = new CSaveReader;
    ASSERT_TRUE(reader->Load("game.sav"));
    SaveArchiveInfo.reader = reader;
    CInterp restored(nullptr, nullptr, "", true);
    uint32_t side = 0, quest = 0, chapter = 0;
    int32_t area = 0;
    ASSERT_TRUE(restored.GetRestoredPosition(side, quest, chapter, area));
    EXPECT_EQ(side, 1u);
    EXPECT_EQ(quest, 3u);
    EXPECT_EQ(chapter, 2u);
    EXPECT_EQ(area, 114);
    EXPECT_FALSE(interp_->GetRestoredPosition(side, quest, chapter, area));
}

// ---- lists, movies and CTR blocks on the demo world ----

class InterpRunTest : public InterpWorldTest {
protected:
    CInterpScope &Chapter() { return interp_->GetScope(LevelChapter); }
    // The list receives the raw pointer and later runs the statement from it; the returned pointer
    // is just for further use by the test.
    ProbeStatement *Add(CObjList &list, std::function<void(CInterp &)> action) {
        auto *statement = new ProbeStatement(std::move(action));
        list.Insert(statement);
        return statement;
    }
    // A chapter CTR block of that id whose one program runs `action`.
    CCtrBlock *AddCtr(int32_t id, std::function<void(CInterp &)> action) {
        auto *block = new CCtrBlock(id);
        auto *program = new CCtrProg(0);
        Add(program->statements, std::move(action));
        block->programs.Insert(program);
        Chapter().ctrBlocks.Insert(block);
        return block;
    }
    bool PlayerLocked() const { return world_->objMan->IsLocked(-1); }
};

// The pending movie cuts the LOOP right after the statement that asked for it. Later steps,
// running or not, execute nothing and keep the player locked. EndMovie releases the player and
// runs what was left of the list, so the first probe is not repeated until the following step.
TEST_F(InterpRunTest, MovieHoldsEveryStepUntilEndMovieRunsTheRest) {
    int before = 0, after = 0;
    Add(Chapter().loop, [&](CInterp &) { ++before; });
    Add(Chapter().loop, [](CInterp &interp) { interp.SetPendingMovie("intro"); });
    Add(Chapter().loop, [&](CInterp &) { ++after; });
    EXPECT_EQ(interp_->Step(true), StepMoviePending);
    EXPECT_TRUE(PlayerLocked());
    EXPECT_EQ(interp_->Step(true), StepMoviePending);
    EXPECT_EQ(interp_->Step(false), StepMoviePending);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_STREQ(interp_->pendingMovie.Text(), "intro");
    EXPECT_EQ(interp_->EndMovie(), ListDone);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(PlayerLocked());
    EXPECT_TRUE(interp_->pendingMovie.IsEmpty());
    EXPECT_EQ(interp_->resumeStatement, nullptr);
    EXPECT_EQ(interp_->Step(true), StepMoviePending); // the LOOP starts again from its head
    EXPECT_EQ(before, 2);
}

// The block takes four steps: one to begin, one where the quick program runs while the wait has
// 1.0 of its 2.0 seconds, one where the wait ends and the last statement runs, and one that
// notices the end. The lock and the end callback change in that last step, not with the last
// statement.
TEST_F(InterpRunTest, CtrOfTwoProgramsFinishesOneStepAfterItsLastStatement) {
    int before = 0, after = 0, first = 0, second = 0;
    Add(Chapter().loop, [&](CInterp &) { ++before; });
    // Setting the id is the whole request; the step itself looks up the block and begins it after
    // leaving the LOOP.
    Add(Chapter().loop, [](CInterp &interp) { interp.pendingCtr = 7; });
    Add(Chapter().loop, [&](CInterp &) { ++after; });
    auto *block = new CCtrBlock(7);
    auto *quick = new CCtrProg(0);
    Add(quick->statements, [&](CInterp &) { ++first; });
    auto *slow = new CCtrProg(1);
    slow->statements.Insert(new SecondsWait(2.0));
    Add(slow->statements, [&](CInterp &) { ++second; });
    block->programs.Insert(quick);
    block->programs.Insert(slow);
    Chapter().ctrBlocks.Insert(block);
    std::vector<CallRecord> started, ended;
    auto *startCallback = new RecordingCallback(-1, started, true, 55);
    // With keep set the start callback is still listed at the end, while the end callback, added
    // without it, is gone after its call.
    startCallback->keep = 1;
    interp_->AddCtrStartCallback(startCallback);
    interp_->AddCtrEndCallback(new RecordingCallback(-1, ended, true, 66));

    EXPECT_EQ(interp_->Step(true), StepRunning); // RUN: the block begins
    EXPECT_EQ(before, 1);
    EXPECT_TRUE(PlayerLocked());
    // There is one cursor for each program, and both programs advance within the same step.
    EXPECT_EQ(interp_->ctrCursorCount, 2);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, 7);
    EXPECT_EQ(started[0].second, 55);

    now_ += 1.0;
    EXPECT_EQ(interp_->Step(true), StepRunning);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    now_ += 1.0;
    EXPECT_EQ(interp_->Step(true), StepRunning); // the wait ends, the last statement runs
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(PlayerLocked());
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(ended.empty());

    now_ += 0.1;
    EXPECT_EQ(interp_->Step(true), StepRunning); // finished: the LOOP goes on after the RUN
    EXPECT_FALSE(PlayerLocked());
    EXPECT_EQ(after, 1);
    // The LOOP was resumed after the statement that requested the block, so its head did not run
    // again.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(interp_->ctrFinished, 1);
    EXPECT_EQ(interp_->pendingCtr, kAdvNone);
    EXPECT_EQ(interp_->ctrCursorCount, 0);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].first, 7);
    EXPECT_EQ(ended[0].second, 66);
    EXPECT_EQ(interp_->ctrEndCallbacks.GetCount(), 0);
    EXPECT_EQ(interp_->ctrStartCallbacks.GetCount(), 1);
}

// The request is cleared without locking the player, and no place to resume is kept. The next step
// therefore starts at the head and stops at the same request, so the last statement is not reached
// in either step.
TEST_F(InterpRunTest, RunOfAnUndeclaredCtrStartsTheLoopAgain) {
    int before = 0, after = 0;
    Add(Chapter().loop, [&](CInterp &) { ++before; });
    Add(Chapter().loop, [](CInterp &interp) { interp.pendingCtr = 9; });
    Add(Chapter().loop, [&](CInterp &) { ++after; });
    EXPECT_EQ(interp_->Step(true), StepRunning);
    EXPECT_FALSE(PlayerLocked());
    EXPECT_EQ(interp_->pendingCtr, kAdvNone);
    EXPECT_EQ(interp_->resumeStatement, nullptr);
    EXPECT_EQ(interp_->Step(true), StepRunning);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
}

// Starting a block from outside the LOOP sets the first statement as the place to resume, so when
// the block ends the LOOP goes on with the second. This happens even though the steps are asked
// not to run: a block in progress is driven, and the LOOP resumed after it, regardless of that
// argument.
TEST_F(InterpRunTest, StartCtrRefusesAnUndeclaredBlockAndResumesAfterTheFirstStatement) {
    int first = 0, second = 0, ran = 0;
    Add(Chapter().loop, [&](CInterp &) { ++first; });
    Add(Chapter().loop, [&](CInterp &) { ++second; });
    AddCtr(3, [&](CInterp &) { ++ran; });
    EXPECT_FALSE(interp_->StartCtr(4, true));
    // A refused start must leave no trace, or the next step would try to begin a block that does
    // not exist.
    EXPECT_EQ(interp_->pendingCtr, kAdvNone);
    EXPECT_FALSE(interp_->ctrStartRequested);
    ASSERT_TRUE(interp_->StartCtr(3, true));
    EXPECT_EQ(interp_->Step(false), StepRunning); // begins it
    EXPECT_TRUE(PlayerLocked());
    EXPECT_EQ(interp_->Step(false), StepRunning); // runs its statement
    EXPECT_EQ(ran, 1);
    // Sound is off in the demo world, so the speech channels count as silent.
    EXPECT_EQ(interp_->Step(false), StepRunning);
    EXPECT_EQ(interp_->ctrFinished, 1);
    EXPECT_FALSE(PlayerLocked());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// The request is checked after the statement that made it, so the rest of the LOOP waits. Once the
// request is cleared, the next step continues behind that statement instead of at the head, and
// the first probe stays at one call.
TEST_F(InterpRunTest, AreaMoveSuspendsTheLoopAfterTheStatement) {
    int before = 0, after = 0;
    Add(Chapter().loop, [&](CInterp &) { ++before; });
    Add(Chapter().loop, [&](CInterp &) { world_->objMan->areaChangeRequest = 1; });
    Add(Chapter().loop, [&](CInterp &) { ++after; });
    EXPECT_EQ(interp_->Step(true), StepRunning);
    EXPECT_EQ(after, 0);
    world_->objMan->areaChangeRequest = 0;
    EXPECT_EQ(interp_->Step(true), StepRunning);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(before, 1);
}

TEST_F(InterpRunTest, ServicesForwardToTheEngine) {
    EXPECT_FALSE(interp_->IsVoiceLineShown());
    engine_->VoiceLine = 4;
    EXPECT_TRUE(interp_->IsVoiceLineShown());
    engine_->VoiceLine = kAdvNone;
    EXPECT_FALSE(interp_->HasStoppedTurning(424242)); // the engine has no such character
    EXPECT_TRUE(interp_->HasStoppedTurning(tools::kDemoCompanionId));
    EXPECT_FALSE(interp_->IsCombatDone(424242));
    EXPECT_FALSE(interp_->StartFight(424242, kAdvNone));
    // Without an engine the questions are answered with false instead of reaching through the null
    // pointer.
    CInterp alone(nullptr, nullptr, "", 0, 0, 0);
    EXPECT_FALSE(alone.IsVoiceLineShown());
    EXPECT_FALSE(alone.HasStoppedTurning(1));
    EXPECT_FALSE(alone.StartFight(1, 1));
}

// A conditional block whose test always holds.
class AlwaysBlock : public CScriptHandler {
public:
    // It is typed as a conditional handler, so the LOOP enters its body through Test rather than
    // executing it as a plain statement.
    AlwaysBlock() : CScriptHandler(HandlerIf, LevelChapter, 0) {}
    bool Test(CInterp &, bool) override { return true; }
};

// Starting the block from outside stores the LOOP's first element as the place to resume, which
// here is a conditional block and not a plain statement.
TEST_F(InterpRunTest, ReplayAfterALoopThatBeginsWithABlockResumesNothing) {
    int inBody = 0, after = 0, ran = 0;
    auto *block = new AlwaysBlock;
    Add(block->body, [&](CInterp &) { ++inBody; });
    Chapter().loop.Insert(block);
    Add(Chapter().loop, [&](CInterp &) { ++after; });
    AddCtr(2, [&](CInterp &) { ++ran; });
    ASSERT_TRUE(interp_->StartCtr(2, false));
    EXPECT_EQ(interp_->resumeStatement, block);
    // The three steps begin the CTR block, run its one statement and notice its end; the attempt
    // to resume the LOOP falls in the third.
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(interp_->Step(true), StepRunning) << step;
    // The resume target is the block itself, which a resume never matches: nothing ran after it.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(interp_->ctrFinished, 1);
    EXPECT_EQ(inBody, 0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(interp_->Step(true), StepRunning); // the LOOP from its head again
    EXPECT_EQ(inBody, 1);
    EXPECT_EQ(after, 1);
}

} // namespace
