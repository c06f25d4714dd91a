// The interpreter's section "Int": what a save holds, and what a loaded game gets back over the
// scripts it loads again (variables, handler states), on a small story of the demo's quest 0 and
// on the demo story itself, through real save archives.
#include "adventure/aengine.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event.h"
#include "app/named_callback.h"
#include "framework/save_archive.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "narrative/interp.h"
#include "narrative/interp_handlers.h"
#include "tests/narrative/interp_fixture.h"
#include "tests/support/save_fixture.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/snr_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using narrative_test::CommandTest;

// The quest header below spells this area as the literal 112, and the section test expects kArea
// back as the saved position, so the two must agree. The same goes for the event, dialog and entry
// numbers, which the chapter text repeats as digits.
constexpr int32_t kArea = tools::kDemoQuestArea;
constexpr int32_t kEvent = 9001;
constexpr int32_t kDialog = 9100;
constexpr int32_t kEntry = 5;

// $gold is declared as 5 and then set to 7 by INIT, so a 7 found after a load shows that INIT has
// run and that nothing from the save has replaced its value.
const char kGameHeader[] =
    "SCRIPT_GHEAD test\nSECTION DECLARE\n_NBR 1\n_FIRST 0\n$gold 5\n$silver 1\nSECTION END\n"
    "SECTION INIT\nSET $gold, 7\nSECTION END\n";
const char kQuestHeader[] =
    "SCRIPT_QHEAD test\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 112\n$fame 3\nSECTION END\n";
// Handlers in depth-first order: 0 and 1 on event 9001 (0 through a variable), 2 inside an IF,
// 3 the dialog entry, 4 inside the dialog handler's body, 5 on the same combat as 4.
const char kChapter[] =
    "SCRIPT_CHAPTER test\nSECTION DECLARE\n$hits 0\n$talks 0\n$watched 9001\nSECTION END\n"
    "SECTION LOOP\n"
    "ONEVENT $watched\n{\nADD $hits, 1\n}\n"
    "ONEVENT 9001 PERM\n{\nADD $hits, 10\n}\n"
    "IF $hits > 100\n{\nONEVENT 9002 PERM\n{\nADD $hits, 100\n}\n}\n"
    "ONDIALOG 9100 FIN 5 PERM\n{\nADD $talks, 1\nONFIGHT 9200\n{\nADD $talks, 100\n}\n}\n"
    "ONFIGHT 9200\n{\nADD $talks, 1000\n}\n"
    "SECTION END\n";

// A save of the slot with a picture of the size the game writes; the caller writes its sections.
bool BeginSave(uint32_t slot) {
    // The version and revision are globals, so they are set before the archive is created.
    SaveVersion = 4;
    SaveRevision = 54;
    CPixelFormat format;
    CMipSurface picture;
    picture.Create(192, 144, format.SetFromCode(138));
    // User 0, the slot and the letter 'C' make up the file name: slot 2 becomes
    // Saves\USER00\G02C.SAV, which one test opens by that path. The archive stays open for the
    // caller, who must close it.
    return CreateSaveArchive("Saves\\", 0, slot, 'C', picture, false);
}

// Refuses every quest.
class Refusal : public CNamedCallback {
public:
    Refusal() : CNamedCallback(nullptr, -1, 0, nullptr, 0) {}
    bool Fire(int32_t, const char *, int32_t, int32_t) override { return false; }
};

// Appends a handler before walking its body, so a nested handler follows its owner and comes
// before the owner's next sibling. In the chapter above the dialog entry gets index 3, the combat
// inside it 4 and the combat after it 5.
void Collect(CObjList &list, std::vector<CScriptHandler *> &out) {
    for (CNamedObject *node = list.GetHead(); node; node = node->next) {
        auto *statement = static_cast<CInterpStatement *>(node);
        // static_cast checks nothing at run time, so statements that are not blocks have to be
        // dropped before the cast to CScriptHandler.
        if (statement->Kind() != InterpStatementBlock)
            continue;
        auto *block = static_cast<CScriptHandler *>(statement);
        // An IF block has no state to compare and is left out of the list, but its body is still
        // walked: that is how the handler on event 9002 gets index 2.
        if (block->handlerKind != HandlerIf)
            out.push_back(block);
        Collect(block->body, out);
    }
}

// A handler's saved state: done, and the handled count of the kinds that have one.
struct HandlerState {
    uint8_t done;
    uint32_t count;
    bool operator==(const HandlerState &) const = default;
};

// Lets a failed comparison print readable states. The flag is a uint8_t, which a stream would
// write as a character, hence the conversion to int.
std::ostream &operator<<(std::ostream &out, const HandlerState &state) {
    return out << "{done " << int(state.done) << ", count " << state.count << "}";
}

// Expects a handler that Collect has listed. IF blocks are already gone by then, and whatever is
// neither an event nor a dialog handler is read as OnFight.
HandlerState StateOf(CScriptHandler *handler) {
    switch (handler->handlerKind) {
    case HandlerOnEvent:
        return {handler->done, static_cast<OnEvent *>(handler)->handledCount};
    case HandlerOnDial:
        return {handler->done, static_cast<OnDial *>(handler)->handledCount};
    default:
        return {handler->done, static_cast<OnFight *>(handler)->handledCount};
    }
}

// The reverse of StateOf, with the same split by kind. It puts a handler into a given state
// without having to make its event, dialog or combat happen.
void SetState(CScriptHandler *handler, HandlerState state) {
    handler->done = state.done;
    if (handler->handlerKind == HandlerOnEvent)
        static_cast<OnEvent *>(handler)->handledCount = state.count;
    else if (handler->handlerKind == HandlerOnDial)
        static_cast<OnDial *>(handler)->handledCount = state.count;
    else
        static_cast<OnFight *>(handler)->handledCount = state.count;
}

// Each test starts from the three small scripts written to a temporary root. NewGame loads them,
// SaveGame writes "Int" to a slot, and LoadGame throws the interpreter, world and engine away and
// rebuilds them from that slot, so a value that survives must have come through the file or the
// scripts.
class InterpSave : public CommandTest {
protected:
    void SetUp() override {
        // A fatal assertion leaves just the function it is in, so the wrapper is needed to stop
        // here when the base setup fails.
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
        fs::create_directories(fs::path(root_.Path()) / "Tests");
        Write("GH_C.snr", kGameHeader);
        Write("Q00H_C.snr", kQuestHeader);
        Write("Q00C01_C.snr", kChapter);
    }
    void TearDown() override {
        // The open archive is global state. A test that stops on a fatal assertion may leave one
        // open, and it would otherwise still be there for the next test.
        CloseCurrentSave();
        // The interpreter was given raw pointers to the engine and the world, so it goes before
        // the base class tears down.
        interp_.reset();
        CommandTest::TearDown();
    }
    void Write(const std::string &name, const std::string &text) {
        ASSERT_TRUE(tools::WriteNarrativeScript(root_.Path() + "/Tests/" + name, text));
    }

    // Starts at side 0, quest 0, chapter 1, which matches the script names Q00H_C and Q00C01_C.
    // Afterwards the INIT values are in place: gold 7, silver 1, fame 3, hits 0.
    void NewGame() {
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "Tests\\", 0, 0, 1);
        ASSERT_EQ(interp_->LoadScripts(kAdvNone, true), 0) << Boxes();
    }
    void SaveGame(uint32_t slot) {
        ASSERT_TRUE(BeginSave(slot));
        // A plain expectation, so that the archive is still closed when the interpreter refuses to
        // save.
        EXPECT_TRUE(interp_->Save());
        ASSERT_TRUE(CloseSaveArchive());
    }
    // A new world, engine and interpreter, the interpreter built from the save and restored; the
    // answer of Restore. `beforeRestore` may add listeners or change the open save.
    int32_t LoadGame(uint32_t slot, const std::function<void()> &beforeRestore = {}) {
        // The old interpreter points into the old world and engine, so it is destroyed before they
        // are replaced.
        interp_.reset();
        NewWorldAndEngine();
        // This function returns a value, and the ASSERT macros can be used just in functions
        // returning void, so a failed open is reported and the code goes on.
        EXPECT_TRUE(OpenSaveArchive("Saves\\", 0, slot, 'C', false));
        // The save must already be open here: with this constructor the side, quest and chapter
        // are not passed in but come from the save.
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "Tests\\", true);
        // Runs after the constructor has used the save and before Restore does, which lets a test
        // swap the open archive or add a listener between the two.
        if (beforeRestore)
            beforeRestore();
        const int32_t code = interp_->Restore();
        CloseCurrentSave();
        return code;
    }

    uint32_t Var(const char *name) const { return narrative_test::ChapterVar(*interp_, name); }
    void SetVar(const char *name, uint32_t value) { narrative_test::SetChapterVar(*interp_, name, value); }
    // The pointers belong to the current interpreter's scripts and are stale after LoadGame, so
    // the list is built afresh on each call.
    std::vector<CScriptHandler *> Handlers() {
        std::vector<CScriptHandler *> handlers;
        Collect(interp_->GetScope(LevelChapter).loop, handlers);
        return handlers;
    }
    std::vector<HandlerState> States() {
        std::vector<HandlerState> states;
        for (CScriptHandler *handler : Handlers())
            states.push_back(StateOf(handler));
        return states;
    }
    void RunLoop() { EXPECT_EQ(interp_->RunList(interp_->GetScope(LevelChapter).loop), ListDone); }

    Event *AddEvent(int32_t id, uint32_t count) {
        Event *event = narrative_test::AddChapterEvent(*engine_, id, kArea);
        // The count is the total number of times the event has happened, not an increment: after
        // an earlier 1, passing 2 means one more occurrence.
        if (event)
            event->Count = count;
        return event;
    }
    // The dialog and its FIN entry, chosen `count` times.
    SubDial *AddDialogEntry(int32_t count) {
        SubDial *entry =
            narrative_test::AddChapterDialogEntry(*engine_, world_.get(), kDialog, kEntry, kArea);
        if (!entry)
            return nullptr;
        // The flag has to agree with the count: it is set as soon as the entry has been chosen at
        // least once.
        entry->Once = count > 0;
        entry->Count = count;
        return entry;
    }

    std::unique_ptr<CInterp> interp_;
};

// ---- the section ----

TEST_F(InterpSave, TheSectionHoldsThePositionThenThreeScopesWithTheHandlersDepthFirst) {
    // The section is read back with the archive functions rather than through Restore, so a
    // mistake made alike in writing and reading would still show up here.
    ASSERT_NO_FATAL_FAILURE(NewGame());
    ASSERT_NO_FATAL_FAILURE(SaveGame(1));

    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 1, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Int", false));
    const std::pair<const char *, uint32_t> position[] = {
        {"Side", 0}, {"Quest", 0}, {"Chapt", 1}, {"Area", kArea}};
    for (const auto &[key, expected] : position) {
        SaveValue value = 0;
        int32_t count = 0;
        ASSERT_TRUE(SaveReadKey(key, "u", &value, count)) << key;
        EXPECT_EQ(static_cast<uint32_t>(value), expected) << key;
    }
    // Each scope: "Vars" with one key per variable, in declaration order, then "Handlers".
    const std::vector<std::vector<std::pair<std::string, uint32_t>>> vars = {
        {{"gold", 7}, {"silver", 1}}, {{"fame", 3}}, {{"hits", 0}, {"talks", 0}, {"watched", 9001}}};
    // The game and quest levels have no handlers but still write a "Handlers" block, an empty one.
    // The chapter's IF writes no record of its own, while the handler inside it takes the third
    // place.
    const std::vector<std::vector<std::string>> handlers = {
        {}, {}, {"OnEvent", "OnEvent", "OnEvent", "OnDial", "OnFight", "OnFight"}};
    for (size_t level = 0; level < 3; ++level) {
        CStr className;
        uint32_t id = 0;
        ASSERT_TRUE(SaveNextObject(false, className, id));
        EXPECT_STREQ(className.Text(), "Scope");
        ASSERT_TRUE(SaveNextObject(false, className, id));
        EXPECT_STREQ(className.Text(), "Vars");
        std::vector<std::pair<std::string, uint32_t>> saved;
        CStr key, text;
        // Reaching the end of the block also leaves it, so the next SaveNextObject finds
        // "Handlers" beside "Vars". The "Class" key comes through the same loop and is filtered
        // out, as it is not a variable.
        for (bool end = false; SaveNextKey(key, text, end) && !end;)
            if (std::string(key.Text()) != "Class")
                saved.emplace_back(key.Text(), static_cast<uint32_t>(std::stoul(text.Text())));
        EXPECT_EQ(saved, vars[level]) << "level " << level;
        ASSERT_TRUE(SaveNextObject(false, className, id));
        EXPECT_STREQ(className.Text(), "Handlers");
        std::vector<std::string> classes;
        // Each record is skipped whole to reach the next one. The call answers false at the end of
        // "Handlers", which leaves the reader inside "Scope" and is why one more skip follows the
        // comparison.
        while (SaveNextObject(false, className, id)) {
            classes.push_back(className.Text());
            ASSERT_TRUE(SaveSkipBlock());
        }
        EXPECT_EQ(classes, handlers[level]) << "level " << level;
        ASSERT_TRUE(SaveSkipBlock()); // the end of "Scope"
    }
}

// The writer's refusal is the save's failure, not a section reported as written.
TEST_F(InterpSave, SaveAnswersFalseWhenTheSectionCannotBeWritten) {
    ASSERT_NO_FATAL_FAILURE(NewGame());
    // With no archive open there is nowhere to write, which forces the failure.
    CloseSaveArchiveIfOpen();
    EXPECT_FALSE(interp_->Save());
}

// ---- round trips ----

TEST_F(InterpSave, VariablesAndHandlerStatesComeBackOverTheLoadedScripts) {
    ASSERT_NO_FATAL_FAILURE(NewGame());
    int32_t gold = -1, fame = -1;
    // The two indexes found here are used again after the load. That works because the same
    // scripts are loaded again and declare the same variables in the same order.
    ASSERT_TRUE(interp_->FindVariable("gold", LevelGame, gold));
    ASSERT_TRUE(interp_->FindVariable("fame", LevelQuest, fame));
    interp_->SetVar(gold, 42);
    // The largest 32-bit value: it would not survive being read back through a signed or narrower
    // number.
    interp_->SetVar(fame, 0xFFFFFFFFu);
    SetVar("hits", 55);
    SetVar("talks", 3);
    // Handlers that share a target get different states, 0 and 1 on event 9001 and 4 and 5 on
    // combat 9200, so records handed to the wrong twin would make the comparison fail.
    const std::vector<HandlerState> saved = {{1, 0}, {0, 2}, {0, 4}, {0, 2}, {1, 0}, {0, 0}};
    std::vector<CScriptHandler *> handlers = Handlers();
    ASSERT_EQ(handlers.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        SetState(handlers[i], saved[i]);
    // A combat handler's count is not part of its record.
    static_cast<OnFight *>(handlers[5])->handledCount = 6;
    ASSERT_NO_FATAL_FAILURE(SaveGame(1));

    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(interp_->GetVar(gold), 42u);
    EXPECT_EQ(interp_->GetVar(fame), 0xFFFFFFFFu);
    EXPECT_EQ(Var("hits"), 55u);
    EXPECT_EQ(Var("talks"), 3u);
    EXPECT_EQ(Var("silver"), 1u);
    // The last entry expects a count of 0 although the handler held 6 when it was saved, because
    // that count is not written.
    EXPECT_EQ(States(), saved);
    uint32_t side = 0, quest = 0, chapter = 0;
    int32_t area = 0;
    // Once Restore has finished there is no restored position left to ask for.
    EXPECT_FALSE(interp_->GetRestoredPosition(side, quest, chapter, area));
}

TEST_F(InterpSave, TwoHandlersOnOneEventKeepTheirOwnStates) {
    ASSERT_NO_FATAL_FAILURE(NewGame());
    // One occurrence is enough for both handlers: the first adds 1 and the PERM one adds 10. The
    // first is then done with count 0, while the PERM one stays open and remembers that it has
    // handled one occurrence.
    AddEvent(kEvent, 1);
    RunLoop();
    ASSERT_EQ(Var("hits"), 11u); // the one-off handler and the PERM one both fired
    ASSERT_NO_FATAL_FAILURE(SaveGame(1));

    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ((std::vector<HandlerState>{States()[0], States()[1]}),
              (std::vector<HandlerState>{{1, 0}, {0, 1}}));
    // The event happens once more: only the PERM handler answers it.
    AddEvent(kEvent, 2);
    // The total is now 2 and the PERM handler has handled 1, so it fires and hits goes from 11 to
    // 21. The one-off handler was restored as done and adds nothing.
    RunLoop();
    EXPECT_EQ(Var("hits"), 21u);
    // The handled count has caught up with the event's total, so a further pass changes nothing.
    RunLoop();
    EXPECT_EQ(Var("hits"), 21u);
}

TEST_F(InterpSave, AnOnDialogWithPermSavedAtTwoFiresOnlyOnAThirdChoice) {
    ASSERT_NO_FATAL_FAILURE(NewGame());
    AddDialogEntry(2);
    RunLoop();
    RunLoop();
    // The value also shows that no combat handler ran, since those would have added 100 or 1000.
    ASSERT_EQ(Var("talks"), 2u);
    ASSERT_NO_FATAL_FAILURE(SaveGame(1));

    ASSERT_EQ(LoadGame(1), 0);
    // The entry comes back with its two choices, as the engine's own section gives them back.
    SubDial *entry = AddDialogEntry(2);
    ASSERT_NE(entry, nullptr);
    // The entry's two choices equal the restored handled count of 2, so nothing fires. Had the
    // count been lost, talks would have risen above 2 here.
    RunLoop();
    EXPECT_EQ(Var("talks"), 2u);
    entry->Count = 3;
    RunLoop();
    EXPECT_EQ(Var("talks"), 3u);
    RunLoop();
    EXPECT_EQ(Var("talks"), 3u);
}

// ---- what Restore answers ----

TEST_F(InterpSave, RestoreAnswersTwoWhenTheOpenSaveHasNoSection) {
    ASSERT_NO_FATAL_FAILURE(NewGame());
    ASSERT_NO_FATAL_FAILURE(SaveGame(1));
    // Another save, without "Int", is open by the time the scripts are loaded.
    ASSERT_TRUE(BeginSave(2));
    SaveWriteSection("Adv");
    SaveWriteUInt("Area", kArea);
    ASSERT_TRUE(CloseSaveArchive());
    EXPECT_EQ(LoadGame(1,
                       [] {
                           // The interpreter has to be built from game 1, which has an "Int"
                           // section, so the archives are swapped just before Restore. LoadGame's
                           // own CloseCurrentSave then closes the one put in here.
                           CloseCurrentSave();
                           auto *reader = new CSaveReader;
                           ASSERT_TRUE(reader->Load("Saves\\USER00\\G02C.SAV"));
                           SaveArchiveInfo.reader = reader;
                       }),
              2);
}

TEST_F(InterpSave, RestoreAnswersOneWhenAQuestStartListenerRefuses) {
    ASSERT_NO_FATAL_FAILURE(NewGame());
    SetVar("hits", 55);
    ASSERT_NO_FATAL_FAILURE(SaveGame(1));
    EXPECT_EQ(LoadGame(1, [this] { interp_->AddQuestStartListener(new Refusal); }), 1);
    int32_t index = -1;
    // After the refusal the chapter level does not have the variable at all, so the saved 55 has
    // nothing to go to.
    EXPECT_FALSE(interp_->FindVariable("hits", LevelChapter, index));
}

// ---- damaged sections ----

using Vars = std::vector<std::pair<const char *, uint32_t>>;
// Writes one saved handler record; nothing for a scope without handlers.
using Records = std::function<void()>;

void WriteEvent(uint32_t id, bool done, uint32_t count) {
    SaveBeginObject();
    SaveWriteString("Class", "OnEvent");
    // The keys here are padded to five characters, while some of the records below write plain
    // "ID" and "Done". The cases using either form are restored, so the padding does not matter to
    // the reader.
    SaveWriteUInt("ID   ", id);
    SaveWriteBool("Done ", done);
    SaveWriteUInt("Count", count);
    SaveEndObject();
}

// Builds one level by hand in the shape Save gives it. Passing false for withVars drops the "Vars"
// block altogether instead of leaving it empty, while empty records still give an empty "Handlers"
// block.
void WriteScope(const char *scopeClass, const Vars &vars, const Records &records, bool withVars = true) {
    SaveBeginObject();
    SaveWriteString("Class", scopeClass);
    if (withVars) {
        SaveBeginObject();
        SaveWriteString("Class", "Vars");
        for (const auto &[name, value] : vars)
            SaveWriteUInt(name, value);
        SaveEndObject();
    }
    SaveBeginObject();
    SaveWriteString("Class", "Handlers");
    if (records)
        records();
    SaveEndObject();
    SaveEndObject();
}

// gold, fame and hits differ from what the scripts leave (42 against 7, 8 against 3, 55 against
// 0), so each shows whether its level was restored. silver, talks and watched are the same either
// way.
const Vars kGameVars = {{"gold", 42}, {"silver", 1}};
const Vars kQuestVars = {{"fame", 8}};
const Vars kChapterVars = {{"hits", 55}, {"talks", 0}, {"watched", kEvent}};
// Both records carry the same ID, so their order alone tells them apart: the first goes to the
// one-off handler, the second to the PERM one. The other four handlers get no record.
void ChapterRecords() {
    WriteEvent(kEvent, true, 0);
    WriteEvent(kEvent, false, 2);
}
// The parameter spoils the game level alone. With "Scop" gold stays at 7, while fame and hits
// still come back as 8 and 55.
void WriteWhole(const char *gameClass = "Scope") {
    WriteScope(gameClass, kGameVars, {});
    WriteScope("Scope", kQuestVars, {});
    WriteScope("Scope", kChapterVars, ChapterRecords);
}
// The record names its dialog and is marked done but does not say which entry it is for, so it
// cannot be matched to a handler.
void WriteDialWithoutSub() {
    SaveBeginObject();
    SaveWriteString("Class", "OnDial");
    SaveWriteUInt("ID", kDialog);
    SaveWriteBool("Done", true);
    SaveEndObject();
}

// One way of writing the scopes, together with what the interpreter must hold after Restore.
struct DamageCase {
    const char *name;
    std::function<void()> scopes; // written after the position keys
    uint32_t gold, fame, hits;
    HandlerState first, second; // the two handlers on event 9001
};

// The test library finds this overload by the argument's type and prints the case name instead of
// the raw bytes of the structure.
void PrintTo(const DamageCase &c, std::ostream *out) {
    *out << c.name;
}

// What the INIT lists leave: gold 7, fame 3, hits 0, both handlers new.
const DamageCase kDamageCases[] = {
    {"Whole", [] { WriteWhole(); }, 42, 8, 55, {1, 0}, {0, 2}},
    {"UndeclaredVariableIsIgnored",
     [] {
         // An unknown name on each side of gold shows that reading goes on past them. GOLDEN
         // begins with gold's name when case is ignored, so a match on the beginning alone would
         // leave gold at 1 instead of 42.
         WriteScope("Scope", {{"ghost", 9}, {"gold", 42}, {"GOLDEN", 1}}, {});
         WriteScope("Scope", kQuestVars, {});
         WriteScope("Scope", kChapterVars, ChapterRecords);
     },
     42,
     8,
     55,
     {1, 0},
     {0, 2}},
    {"VariableMissingFromTheSaveKeepsItsInitValue",
     [] {
         // gold ends at 7, the INIT value, and not at 5, the declared one: the save is laid over
         // scripts whose INIT lists have already run.
         WriteScope("Scope", {{"silver", 1}}, {});
         WriteScope("Scope", kQuestVars, {});
         WriteScope("Scope", kChapterVars, ChapterRecords);
     },
     7,
     8,
     55,
     {1, 0},
     {0, 2}},
    {"VariableNamesIgnoreCase",
     [] {
         WriteScope("Scope", {{"GOLD", 42}}, {});
         WriteScope("Scope", {{"Fame", 8}}, {});
         WriteScope("Scope", kChapterVars, ChapterRecords);
     },
     42,
     8,
     55,
     {1, 0},
     {0, 2}},
    {"ValueThatIsNotANumberIsIgnored",
     [] {
         // Written out step by step because WriteScope can write just unsigned values. Neither the
         // word nor the negative number is accepted, so gold stays at 7 and silver at 1.
         SaveBeginObject();
         SaveWriteString("Class", "Scope");
         SaveBeginObject();
         SaveWriteString("Class", "Vars");
         SaveWriteString("gold", "many");
         SaveWriteInt("silver", -4);
         SaveEndObject();
         SaveBeginObject();
         SaveWriteString("Class", "Handlers");
         SaveEndObject();
         SaveEndObject();
         WriteScope("Scope", kQuestVars, {});
         WriteScope("Scope", kChapterVars, ChapterRecords);
     },
     7,
     8,
     55,
     {1, 0},
     {0, 2}},
    {"ScopeOfAnotherClassLeavesThatLevelOnly", [] { WriteWhole("Scop"); }, 7, 8, 55, {1, 0}, {0, 2}},
    {"ScopeWithoutVarsLeavesThatLevelOnly",
     [] {
         WriteScope("Scope", kGameVars, {});
         // The quest level has no "Vars", so fame keeps its 3. The chapter after it is still
         // restored, which means the reader finds the end of the incomplete scope.
         WriteScope("Scope", kQuestVars, {}, false);
         WriteScope("Scope", kChapterVars, ChapterRecords);
     },
     42,
     3,
     55,
     {1, 0},
     {0, 2}},
    {"DialogRecordWithoutSubEndsItsOwnLevelOnly",
     [] {
         WriteScope("Scope", kGameVars, {});
         // Variables are read before handlers, so fame is already 8 when the bad record is met,
         // and the chapter that follows is not affected.
         WriteScope("Scope", kQuestVars, WriteDialWithoutSub);
         WriteScope("Scope", kChapterVars, ChapterRecords);
     },
     42,
     8,
     55,
     {1, 0},
     {0, 2}},
    {"DialogRecordWithoutSubStopsTheRecordsAfterIt",
     [] {
         WriteScope("Scope", kGameVars, {});
         WriteScope("Scope", kQuestVars, {});
         WriteScope("Scope", kChapterVars, [] {
             // The bad record comes first in the same level, so the two good ones behind it are
             // not applied and both handlers stay new. hits is still 55, as "Vars" comes earlier.
             WriteDialWithoutSub();
             ChapterRecords();
         });
     },
     42,
     8,
     55,
     {0, 0},
     {0, 0}},
    {"RecordsOfOtherClassesAndOfNoHandlerAreSkipped",
     [] {
         WriteScope("Scope", kGameVars, {});
         WriteScope("Scope", kQuestVars, {});
         WriteScope("Scope", kChapterVars, [] {
             // This record has the ID of two real handlers but an unknown class, and the next one
             // has a known class but an ID no handler has. Neither uses up a handler, so the two
             // good records still reach the first and the second.
             SaveBeginObject();
             SaveWriteString("Class", "OnWhatever");
             SaveWriteUInt("ID", kEvent);
             SaveWriteBool("Done", true);
             SaveEndObject();
             WriteEvent(4444, true, 9);
             ChapterRecords();
         });
     },
     42,
     8,
     55,
     {1, 0},
     {0, 2}},
    {"RecordWithoutDoneLeavesItsHandlerAndStillCounts",
     [] {
         WriteScope("Scope", kGameVars, {});
         WriteScope("Scope", kQuestVars, {});
         WriteScope("Scope", kChapterVars, [] {
             // Without "Done" nothing is applied, not even the count of 7, yet the record keeps
             // its place in the order. The next one therefore goes to the second handler, giving
             // {0, 2} there and {0, 0} on the first.
             SaveBeginObject();
             SaveWriteString("Class", "OnEvent");
             SaveWriteUInt("ID", kEvent);
             SaveWriteUInt("Count", 7);
             SaveEndObject();
             WriteEvent(kEvent, false, 2);
         });
     },
     42,
     8,
     55,
     {0, 0},
     {0, 2}},
    {"SectionCutInsideTheChapterKeepsWhatCameBefore",
     [] {
         WriteScope("Scope", kGameVars, {});
         WriteScope("Scope", kQuestVars, {});
         SaveBeginObject();
         SaveWriteString("Class", "Scope");
         SaveBeginObject();
         SaveWriteString("Class", "Vars");
         SaveWriteUInt("hits", 55);
         // A new section begins while "Scope" and "Vars" are still open, so "Int" breaks off in
         // the middle of a block. hits was complete and is kept, and no handler record exists.
         SaveWriteSection("Eng");
     },
     42,
     8,
     55,
     {0, 0},
     {0, 0}},
    {"NoScopesAtAll", [] {}, 7, 3, 0, {0, 0}, {0, 0}},
};

class DamagedSection : public InterpSave, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSection, RestoresWhatIsWholeAndLeavesTheRestAsTheScriptsMadeIt) {
    const DamageCase &c = GetParam();
    ASSERT_TRUE(BeginSave(1));
    // The position is written whole in each case, because LoadGame builds the interpreter from it
    // before any scope is read.
    SaveWriteSection("Int");
    SaveWriteUInt("Side ", 0);
    SaveWriteUInt("Quest", 0);
    SaveWriteUInt("Chapt", 1);
    SaveWriteInt("Area ", kArea);
    c.scopes();
    ASSERT_TRUE(CloseSaveArchive());

    // Damage inside the scopes is not a failure: Restore answers 0 and the game goes on with what
    // could be read.
    ASSERT_EQ(LoadGame(1), 0);
    int32_t gold = -1, fame = -1;
    ASSERT_TRUE(interp_->FindVariable("gold", LevelGame, gold));
    ASSERT_TRUE(interp_->FindVariable("fame", LevelQuest, fame));
    EXPECT_EQ(interp_->GetVar(gold), c.gold);
    EXPECT_EQ(interp_->GetVar(fame), c.fame);
    EXPECT_EQ(Var("hits"), c.hits);
    EXPECT_EQ(Var("silver"), 1u);
    EXPECT_EQ(Var("watched"), static_cast<uint32_t>(kEvent));
    const std::vector<HandlerState> states = States();
    // Guards the two index accesses below, which would otherwise read past the end if the chapter
    // had not been loaded.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], c.first);
    EXPECT_EQ(states[1], c.second);
}

INSTANTIATE_TEST_SUITE_P(Int, DamagedSection, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase> &info) {
                             // The case name becomes part of the test's name, so it must be unique
                             // and made of letters and digits, without spaces.
                             return std::string(info.param.name);
                         });

// ---- the demo story ----

constexpr int32_t kDemoPick = 1;
constexpr int32_t kDemoDialog = 2;
constexpr int32_t kDemoSave = 3;
constexpr int32_t kDemoFinEntry = 1;
// Limits each waiting loop, so that a story which stops moving fails the test instead of hanging
// it.
constexpr int32_t kMaxFrames = 600;
constexpr uint32_t kDemoSlot = 4;

// The demo's chapter as the game task plays, saves and loads it: the engine's update then the
// interpreter's step each frame; "Eng", "Adv" and "Int" written in that order; a loaded game
// builds the interpreter from "Int", restores it, then the engine, the world, the area's state.
class DemoStorySave : public narrative_test::DemoStoryTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStoryTest::SetUp());
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), Folder("Scenario").c_str(), 0, 0, 1);
        ASSERT_EQ(interp_->LoadScripts(kAdvNone, true), 0) << Boxes();
        ASSERT_TRUE(engine_->SetTrackerTarget(tools::kDemoCeltePlayerId));
    }
    void TearDown() override {
        CloseCurrentSave();
        DemoStoryTest::TearDown();
    }

    std::vector<HandlerState> States() {
        std::vector<CScriptHandler *> handlers;
        Collect(interp_->GetScope(LevelChapter).loop, handlers);
        std::vector<HandlerState> states;
        for (CScriptHandler *handler : handlers)
            states.push_back(StateOf(handler));
        return states;
    }

    // The relic picked up and its remark over, then the conversation with the companion chosen
    // and spoken to its end.
    void PickAndTalk() {
        Event *pick = engine_->EventServer.FindEvent(kDemoPick);
        ASSERT_NE(pick, nullptr);
        for (int32_t frame = 0; frame < kMaxFrames && (pick->Count == 0 || pick->Speaking); ++frame)
            ASSERT_EQ(Frame(), StepRunning);
        // One more frame gives the interpreter a step after the pick and its remark are over, so
        // its handler has run before the variable is checked.
        ASSERT_EQ(Frame(), StepRunning);
        ASSERT_EQ(Var("picked"), 1u);
        // Gives null both when the event is missing and when it is not a dialog, and the next
        // assertion catches either.
        auto *dialog = dynamic_cast<EvtDial *>(engine_->EventServer.FindEvent(kDemoDialog));
        ASSERT_NE(dialog, nullptr);
        SubDial *fin = dialog->FindEntry(kDialFin, kDemoFinEntry);
        ASSERT_NE(fin, nullptr);
        // The first argument is true just in frames that begin with the dialog waiting for a
        // choice. It is worked out again each time, since the status changes as the conversation
        // goes on.
        for (int32_t frame = 0; frame < kMaxFrames && fin->Count == 0; ++frame)
            ASSERT_EQ(Frame(dialog->Status == kDialChoosing, true), StepRunning);
        ASSERT_EQ(Frame(), StepRunning);
        ASSERT_EQ(Var("talked"), 1u);
    }

    void SaveGame() {
        ASSERT_TRUE(BeginSave(kDemoSlot));
        EXPECT_TRUE(world_->Save());
        EXPECT_TRUE(engine_->Save());
        // The interpreter saves last, which is what puts "Int" behind the other two sections.
        // Plain expectations are used so that the archive is closed even if one of the three
        // refuses.
        EXPECT_TRUE(interp_->Save());
        ASSERT_TRUE(CloseSaveArchive());
    }

    void LoadGame() {
        interp_.reset();
        ASSERT_NO_FATAL_FAILURE(NewWorldAndEngine());
        ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, kDemoSlot, 'C', false));
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), Folder("Scenario").c_str(), true);
        ASSERT_EQ(interp_->Restore(), 0) << Boxes();
        // The engine is a new one, so the target given in SetUp is gone and has to be set again
        // before the engine restores itself.
        ASSERT_TRUE(engine_->SetTrackerTarget(tools::kDemoCeltePlayerId));
        ASSERT_TRUE(engine_->Restore());
        EXPECT_TRUE(world_->Restore());
        EXPECT_TRUE(engine_->RestoreAreaState());
        // One open archive serves the constructor and all the restores, so it is closed after the
        // last of them. If an assertion stops this function earlier, TearDown closes it.
        CloseCurrentSave();
    }
};

TEST_F(DemoStorySave, APickAndAConversationComeBackAsSavedAndTheStoryGoesOnToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(PickAndTalk());
    const std::vector<HandlerState> handlers = States();
    // The pick and the conversation are done and the third handler is still waiting, so the save
    // falls in the middle of the story.
    ASSERT_EQ(handlers, (std::vector<HandlerState>{{1, 0}, {1, 0}, {0, 0}}));
    ASSERT_NO_FATAL_FAILURE(SaveGame());

    const std::string text = test_support::GameSaveText(root_, kDemoSlot);
    const size_t eng = text.find("[Eng]"), adv = text.find("[Adv]"), ints = text.find("[Int]");
    ASSERT_NE(eng, std::string::npos);
    // A missing section gives npos, the largest value. Without "Adv" this line would still pass,
    // but the next one would fail, since nothing is greater than npos. A missing "Int" needs its
    // own check for the same reason.
    EXPECT_LT(eng, adv);
    EXPECT_LT(adv, ints);
    EXPECT_NE(ints, std::string::npos);

    ASSERT_NO_FATAL_FAILURE(LoadGame());
    EXPECT_EQ(Var("picked"), 1u);
    EXPECT_EQ(Var("talked"), 1u);
    EXPECT_EQ(Var("saved"), 0u);
    EXPECT_EQ(States(), handlers);
    EXPECT_TRUE(engine_->HasObject(tools::kDemoCeltePlayerId, 0, tools::kDemoRelicId));
    Event *pick = engine_->EventServer.FindEvent(kDemoPick);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Status, kStatusDone);
    EXPECT_EQ(pick->Count, 1u);

    // The save event the conversation switched on asks for the autosave, the chapter ends, and
    // with it the story; nothing the handlers did before the save happens again.
    int32_t result = StepRunning;
    for (int32_t frame = 0; frame < kMaxFrames && result == StepRunning; ++frame) {
        result = Frame();
        // picked belongs to the chapter, and the last frame ends the chapter, so the variable is
        // looked up just while the story is running.
        if (result == StepRunning) {
            ASSERT_EQ(Var("picked"), 1u);
        }
    }
    // If the frames ran out, the result would still be StepRunning and fail here.
    EXPECT_EQ(result, StepGameFinished);
    int32_t ending = -1;
    // ending is a game variable, so it can still be found after the chapter is over.
    ASSERT_TRUE(interp_->FindVariable("ending", LevelGame, ending));
    EXPECT_EQ(interp_->GetVar(ending), 123u);
}

} // namespace
