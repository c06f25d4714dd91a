// Events, dialogs and combats of a chapter script compiled onto the demo world's adventure engine:
// what the engine received, read back from the objects it made.
#include "adventure/combat.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/evt_action.h"
#include "adventure/events/evt_give_use.h"
#include "adventure/events/evt_pick.h"
#include "narrative/interp.h"
#include "narrative/interp_compile_decls.h"
#include "narrative/narrative_parser.h"
#include "tests/narrative/command_fixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Script text goes in and engine objects come out: the tests join blocks into a chapter script,
// Compile parses and compiles it at the chapter level, and the assertions look the results up in
// the engine by id. Engine, interpreter and parser are shared through the fixture, and the parser
// outlives Compile so that a test can also read the parsed declarations. Constants must be in the
// interpreter's scopes before compiling starts, since names such as _KEY are resolved then. A null
// lookup is a result too: it shows that an event was refused.
constexpr int32_t kArea = tools::kDemoQuestArea;

// Scripts built through this fixture can use two constants: OTHER is 3 at the chapter level and
// KEY is 7 at the game level, so a test can show that a name used in the chapter is also searched
// in the game level.
class CompileDecls : public narrative_test::CommandTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp does not stop this method by itself; the macro returns
        // here before engine_ is dereferenced.
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        // The chapter is opened first because the events are compiled at the chapter level and
        // Find searches that same level.
        engine_->OpenChapter(1);
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "", 0, 0, 1);
    }
    void TearDown() override {
        // The interpreter holds raw pointers to the base fixture's engine and world, so it goes
        // before the base TearDown runs.
        interp_.reset();
        parser_.reset();
        CommandTest::TearDown();
    }

    // Reads the chapter's sections (with a game level that declares _KEY 7) and compiles its
    // events, dialogs and combats at the chapter level.
    void Compile(const std::string &sections) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ReadSections opens it. Binary mode keeps the line ends as written.
        std::ofstream(root_.Path() + "/T.snr", std::ios::binary)
            << "SCRIPT_CHAPTER\nSECTION DECLARE\n_OTHER 3\n$v 0\nSECTION END\n"
            << sections;
        parser_ = std::make_unique<CNarrativeParser>();
        // A failed assertion here returns from Compile alone; the calling test goes on and meets
        // null lookups.
        ASSERT_TRUE(parser_->ReadSections(kChapterMagic, "T.snr")) << Boxes();
        // KEY is put in the game scope by hand because the script written above is a chapter
        // script and its DECLARE section fills the chapter level.
        interp_->GetScope(LevelGame).constants.Insert(new CScriptDecl("KEY", 7));
        // The parsed names have to reach the chapter scope before the three compile calls,
        // otherwise _OTHER would count as undeclared and leave defaults behind.
        interp_->GetScope(LevelChapter).constants.Splice(parser_->constants);
        interp_->GetScope(LevelChapter).variables.Splice(parser_->variables);
        // The three results are checked without stopping, so a failure among the events still lets
        // dialogs and combats compile. True does not mean that each block was registered: scripts
        // with refused events are expected to give true as well.
        EXPECT_TRUE(interp_->CompileEvents(*parser_, LevelChapter, parser_->events, false, kAdvNone));
        EXPECT_TRUE(interp_->CompileDialogs(*parser_, LevelChapter));
        EXPECT_TRUE(interp_->CompileCombats(*parser_, LevelChapter));
    }
    // The blocks must end with a newline, as those from Block do, so that SECTION END starts its
    // own line.
    static std::string Events(const std::string &blocks) {
        return "SECTION EVENTS\n" + blocks + "SECTION END\n";
    }
    // Block("PICK", "ID 1\n") gives the lines PICK, {, ID 1 and }. The inner lines must be empty
    // or end with a newline, or the closing brace would join the last of them; the result meets
    // that rule itself, so blocks can be nested.
    static std::string Block(const std::string &keyword, const std::string &lines) {
        return keyword + "\n{\n" + lines + "}\n";
    }
    static std::string Trigger(const std::string &lines) { return Block("PRIMTRIG", lines); }
    // Null when the chapter level has no event of that id, which the tests use to see that a
    // declaration was refused.
    Event *Find(int32_t id) const { return engine_->EventServer.FindEventAtLevel(LevelChapter, id); }
    // Null both when the id is missing and when it belongs to an event of another class.
    EvtDial *Dialog(int32_t id) const { return dynamic_cast<EvtDial *>(Find(id)); }

    std::unique_ptr<CInterp> interp_;
    std::unique_ptr<CNarrativeParser> parser_;
};

// Nine PICK events with ids 10 to 18 differ in their ORIENT line alone. Mixed case counts as an
// unknown word: "To" gives 0, the same code as "none", an unknown word or no line, while "to" and
// "TO" give 2.
TEST_F(CompileDecls, OrientationWordsInExactlyUpperOrLowerCase) {
    const struct {
        const char *line;
        int32_t code;
    } cases[] = {{"ORIENT \"to\"\n", 2},   {"ORIENT \"TO\"\n", 2},     {"ORIENT \"To\"\n", 0},
                 {"ORIENT \"face\"\n", 3}, {"ORIENT \"FACE\"\n", 3},   {"ORIENT \"as\"\n", 1},
                 {"ORIENT \"none\"\n", 0}, {"ORIENT \"facing\"\n", 0}, {"", 0}};
    std::string blocks;
    // The ids follow the row numbers, so Find(10 + i) leads back to row i; the loop bounds here
    // and below must match the number of rows.
    for (int32_t i = 0; i < 9; ++i)
        blocks += Block("PICK", "ID " + std::to_string(10 + i) + "\nAREA 112\n" +
                                    Trigger(std::string("DIST 100\nENTITE 600\n") + cases[i].line));
    Compile(Events(blocks));
    for (int32_t i = 0; i < 9; ++i) {
        Event *event = Find(10 + i);
        ASSERT_NE(event, nullptr) << cases[i].line;
        ASSERT_NE(event->Trigger, nullptr);
        EXPECT_EQ(event->Trigger->Orient, cases[i].code) << cases[i].line;
        // The entity stands before the ORIENT line, so this shows that an unknown word there
        // leaves the rest of the trigger intact.
        EXPECT_EQ(event->Trigger->Entity, 600);
    }
}

// The fallback is 2, the code of H1, and not 0, because 0 is a height of its own, that of HS. Thus
// "up" and a missing line both give 2, while "hs" gives 0.
TEST_F(CompileDecls, HeightWordsWithTwoWhenAbsentOrUnknown) {
    const struct {
        const char *line;
        int32_t code;
    } cases[] = {{"", 2},
                 {"HEIGHT \"H0\"\n", 1},
                 {"HEIGHT \"hs\"\n", 0},
                 {"HEIGHT \"h2\"\n", 3},
                 {"HEIGHT \"H1\"\n", 2},
                 {"HEIGHT \"up\"\n", 2}};
    std::string blocks;
    for (int32_t i = 0; i < 6; ++i)
        blocks += Block("PICK", "ID " + std::to_string(20 + i) + "\nAREA 112\nENTITE 700\n" + cases[i].line);
    Compile(Events(blocks));
    for (int32_t i = 0; i < 6; ++i) {
        auto *pick = dynamic_cast<EvtPick *>(Find(20 + i));
        ASSERT_NE(pick, nullptr) << cases[i].line;
        EXPECT_EQ(pick->Height, cases[i].code) << cases[i].line;
    }
}

// The group (_KEY, 4) becomes (7, 4). The event keeps just the two real pairs, while
// CompileItemPairs returns three because it adds the closing (-1, -1).
TEST_F(CompileDecls, ItemGroupsBecomePairsClosedByMinusOne) {
    Compile(Events(Block("PICK", "ID 1\nAREA 112\nITEM (1, 2) (_KEY, 4)\n")));
    auto *pick = dynamic_cast<EvtPick *>(Find(1));
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(pick->Gains.size(), 2u);
    EXPECT_EQ(pick->Gains[1].Object, 7); // the game level's constant, found from the chapter

    // Compiling leaves the declarations in the parser's list, and the script has a single block,
    // so the head is the PICK compiled above.
    const CEventDecl &decl = *static_cast<const CEventDecl *>(parser_->events.GetHead());
    const std::vector<CEventGain> pairs = CompileItemPairs(*interp_, LevelChapter, decl.items);
    ASSERT_EQ(pairs.size(), 3u);
    const int32_t expected[3][2] = {{1, 2}, {7, 4}, {-1, -1}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pairs[i].Object, expected[i][0]) << i;
        EXPECT_EQ(pairs[i].Inventory, expected[i][1]) << i;
    }
}

// One field holds either a zone or a distance and ByDistance tells which, so both are checked
// together. With TRIGGER 5 and DIST 300, EXPLORE takes zone 5; with the distance alone it takes
// 300.
TEST_F(CompileDecls, ZonePairIsTheTriggerElseTheDistance) {
    Compile(Events(
        Block("EXPLORE", "ID 1\nAREA 112\n" + Trigger("TRIGGER 5\nDIST 300\n")) +
        Block("EXPLORE", "ID 2\nAREA 112\n" + Trigger("DIST 300\n")) + Block("SAVE", "ID 3\nAREA 112\n") +
        Block("SAVE", "ID 4\nAREA 112\n" + Trigger("DIST 250\n")) +
        Block("SAVE", "ID 5\nAREA 112\n" + Trigger("ENTITE 600\n")) +
        Block("PICK_CAD", "ID 6\nAREA 112\nENTITE 540\n" + Trigger("TRIGGER 5\nDIST 300\nENTITE 540\n"))));
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(1)->Trigger->ZoneOrDistance, 5);
    EXPECT_FALSE(Find(1)->Trigger->ByDistance);
    ASSERT_NE(Find(2), nullptr);
    EXPECT_EQ(Find(2)->Trigger->ZoneOrDistance, 300);
    EXPECT_TRUE(Find(2)->Trigger->ByDistance);
    // A save needs a trigger or a distance to be registered at all.
    EXPECT_EQ(Find(3), nullptr);
    ASSERT_NE(Find(4), nullptr);
    EXPECT_EQ(Find(4)->Trigger->ZoneOrDistance, 250);
    // This save does have a trigger block, but ENTITE 600 gives neither a zone nor a distance, so
    // the event is refused like the one without a block.
    EXPECT_EQ(Find(5), nullptr);
    // A corpse search is found by distance alone.
    ASSERT_NE(Find(6), nullptr);
    EXPECT_EQ(Find(6)->Trigger->ZoneOrDistance, 300);
    EXPECT_TRUE(Find(6)->Trigger->ByDistance);
    EXPECT_EQ(Find(6)->Trigger->Entity, 540);
}

// A sub-event without ITEM is dropped, but its presence still registers the parent: event 1 keeps
// one of two, and event 2 is registered with none. A GIVEM without sub-blocks is refused, and so
// are a plain GIVE or USE without items.
TEST_F(CompileDecls, MultiEventsTakeTheSubEventsThatHaveItems) {
    Compile(Events(Block("GIVEM", "ID 1\nAREA 112\n" + Block("GIVE", "ID 11\nITEM (5, 0)\n") +
                                      Block("GIVE", "ID 12\nCOMMENT 3\n")) +
                   Block("GIVEM", "ID 2\nAREA 112\n" + Block("GIVE", "ID 21\n")) +
                   Block("GIVEM", "ID 3\nAREA 112\n") +
                   Block("USEM", "ID 4\nAREA 112\n" + Block("USE", "ID 41\nITEM (6, 0)\n") +
                                     Block("USE", "ID 42\nITEM (8, 0)\n")) +
                   Block("GIVE", "ID 5\nAREA 112\n") + Block("USE", "ID 6\nAREA 112\n")));
    const struct {
        int32_t id;
        int32_t subEvents; // -1: not registered
    } cases[] = {{1, 1}, {2, 0}, {3, -1}, {4, 2}, {5, -1}, {6, -1}};
    for (const auto &c : cases) {
        Event *event = Find(c.id);
        if (c.subEvents < 0) {
            EXPECT_EQ(event, nullptr) << c.id;
            continue;
        }
        // The count is read through the common base, since GIVEM and USEM both yield an EvtMulti.
        auto *multi = dynamic_cast<EvtMulti *>(event);
        ASSERT_NE(multi, nullptr) << c.id;
        EXPECT_EQ(multi->SubEvents.GetCount(), c.subEvents) << c.id;
    }
    // The survivor must be sub-event 11, the one with ITEM (5, 0), and not 12, which has just a
    // comment.
    auto *give = static_cast<EvtGive *>(dynamic_cast<EvtMulti *>(Find(1))->SubEvents.GetHead());
    EXPECT_EQ(give->id, 11);
    EXPECT_EQ(give->Object, 5);
}

// An unresolved name affects its own field alone. With ID _NOWHERE the event is registered under
// kAdvNone and still gets its delay of 3 from _OTHER; RANDOM _NOWHERE leaves the chance at 100.
// The lower-case _other also finds 3, so case is ignored.
TEST_F(CompileDecls, AnUndeclaredConstantLeavesTheDefault) {
    Compile(Events(Block("SOUND", "ID _NOWHERE\nAREA 112\nDELAY _OTHER\n" + Trigger("DIST 100\n")) +
                   Block("SOUND", "ID _other\nAREA 112\nRANDOM _NOWHERE\n" + Trigger("DIST 100\n"))));
    Event *unnamed = Find(kAdvNone);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->Delay, 3);
    Event *named = Find(3);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Chance, 100);
}

// The first ANIM operand may be a name or a number: "parler" is looked up and gives 13, and 14 is
// taken as it stands. An unknown name gives -1, yet the second text is kept and the event is
// registered. PAUSE 1 sets the wait flag, which is otherwise false.
TEST_F(CompileDecls, AnimationTextIsTheAutomatonEventOfThatName) {
    Compile(Events(Block("ACTION", "ID 1\nAREA 112\nANIM \"parler\" \"parle\"\nPAUSE 1\n") +
                   Block("ACTION", "ID 2\nAREA 112\nANIM 14 \"ecoute\"\n") +
                   Block("ACTION", "ID 3\nAREA 112\nANIM \"nothing\" \"x\"\n")));
    const struct {
        int32_t id, animEvent;
        const char *anim;
        bool wait;
    } cases[] = {{1, 13, "parle", true}, {2, 14, "ecoute", false}, {3, -1, "x", false}};
    for (const auto &c : cases) {
        auto *action = dynamic_cast<EvtAction *>(Find(c.id));
        ASSERT_NE(action, nullptr) << c.id;
        EXPECT_EQ(action->AnimEvent, c.animEvent) << c.id;
        EXPECT_STREQ(action->Anim.Text(), c.anim) << c.id;
        EXPECT_EQ(action->WaitStandby, c.wait) << c.id;
    }
}

// The same lines are given to each kind of entry, so a key that a kind does not take must show up
// as a default in the compiled object. The numbers differ from key to key, so a value stored in
// the wrong field is noticed.
std::string Entry(const char *keyword, int32_t id) {
    return std::string(keyword) + "\n{\nID " + std::to_string(id) +
           "\nTALK (1, 2)\nTEST 9\nBASEDOC 5\nBASEJEU 6\nBREAK 1\nATTACK 4\nSOUND \"voix\" 50 "
           "\"bis\"\nHEIGHT "
           "\"H0\"\n}\n";
}

// One dialog holds an entry of each listed kind, and the flags say which keys survive: TEST for
// SUJET and GIVE, the voice for GIVE and USE, ATTACK for the kinds other than ACTION and ACTOBJ.
// The cards flag stands for BASEDOC, BASEJEU and BREAK together, which RETOUR and FIN drop.
TEST_F(CompileDecls, DialogEntriesKeepWhatTheirKindTakes) {
    const struct {
        const char *keyword;
        int32_t kind;
        bool test, cards, attack, voice;
    } cases[] = {
        {"STAND", kDialStand, false, true, true, false},
        {"RETOUR", kDialRetour, false, false, true, false},
        {"FIN", kDialFin, false, false, true, false},
        {"SUJET", kDialSujet, true, true, true, false},
        {"GIVE", kDialGive, true, true, true, true},
        {"ACTION", kDialAction, false, true, false, false},
        {"RET_ACT_N", kDialRetActN, false, true, true, false},
        {"RET_ACT_P", kDialRetActP, false, true, true, false},
        {"ACTOBJ", kDialActObj, false, true, false, false},
        {"RET_AOB_N", kDialRetAobN, false, true, true, false},
        {"RET_AOB_P", kDialRetAobP, false, true, true, false},
        {"RET_TC_N", kDialRetTcN, false, true, true, false},
        {"RET_TC_P", kDialRetTcP, false, true, true, false},
        {"USE", kDialUse, false, true, true, true},
    };
    std::string dialog = "DIALOG\n{\nID 1\nAREA 112\nENTITE 600\nCAMERA 3\n" +
                         Trigger("DIST 400\nENTITE 540\nORIENT \"face\"\nTRIGGER 8\n") +
                         Block("SECTRIG", "DIST 200\nORIENT \"as\"\nENTITE 700\n");
    for (size_t i = 0; i < std::size(cases); ++i)
        dialog += Entry(cases[i].keyword, 100 + static_cast<int32_t>(i));
    // The dialog's opening brace was written by hand, so its closing brace is added here, after
    // the last entry.
    Compile(Events(dialog + "}\n"));

    EvtDial *dial = Dialog(1);
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->Character, 600);
    EXPECT_EQ(dial->Camera, 3);
    ASSERT_NE(dial->Trigger, nullptr);
    EXPECT_TRUE(dial->Trigger->ByDistance); // the trigger zones are not read
    EXPECT_EQ(dial->Trigger->ZoneOrDistance, 400);
    EXPECT_EQ(dial->Trigger->Entity, 540);
    EXPECT_EQ(dial->Trigger->Orient, 3);
    ASSERT_NE(dial->SecondTrigger, nullptr);
    EXPECT_EQ(dial->SecondTrigger->ZoneOrDistance, 200);
    EXPECT_EQ(dial->SecondTrigger->Entity, 540); // the secondary block's entity is not read
    EXPECT_EQ(dial->SecondTrigger->Orient, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SubDial *entry = dial->FindEntry(c.kind, 100 + static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr) << c.keyword;
        // The entries name no ENTITE of their own; 600 comes from the dialog around them.
        EXPECT_EQ(entry->Character, 600) << c.keyword;
        EXPECT_EQ(entry->TestLine, c.test ? 9 : kAdvNone) << c.keyword;
        EXPECT_EQ(entry->DocCard, c.cards ? 5 : kAdvNone) << c.keyword;
        EXPECT_EQ(entry->Journal, c.cards ? 6 : kAdvNone) << c.keyword;
        EXPECT_EQ(entry->Break, c.cards) << c.keyword;
        EXPECT_EQ(entry->Attack, c.attack ? 4 : kAdvNone) << c.keyword;
        EXPECT_STREQ(entry->VoiceName.Text(), c.voice ? "voix" : "") << c.keyword;
        EXPECT_EQ(entry->Volume, c.voice ? 50 : 0) << c.keyword;
        // The call reports through its result whether the entry has a give height. Only GIVE does,
        // although HEIGHT "H0" is in the text of each entry, and there the code is 1 as for a
        // PICK.
        int32_t height = -1;
        EXPECT_EQ(entry->GetGiveHeight(height), c.kind == kDialGive) << c.keyword;
        if (c.kind == kDialGive) {
            EXPECT_EQ(height, 1);
        }
    }
}

// In (1, 2, 3, 4, 5) the first two are the player's and the other character's lines, 3 and 4 form
// a pair, and the odd 5 is dropped. (6, 7) has no pair, and _KEY in the last group becomes 7.
TEST_F(CompileDecls, TalkGroupsPairTheElementsAfterTheTwoLines) {
    Compile(
        Events("DIALOG\n{\nID 2\nAREA 112\nENTITE 600\nFIN\n{\nID 1\nTALK (1, 2, 3, 4, 5) (6, 7) (8, 9, 10, "
               "_KEY)\n}\n}\n"));
    EvtDial *dial = Dialog(2);
    ASSERT_NE(dial, nullptr);
    SubDial *fin = dial->FindEntry(kDialFin, 1);
    ASSERT_NE(fin, nullptr);
    ASSERT_EQ(fin->Groups.GetCount(), 3);
    const struct {
        int32_t player, npc;
        std::vector<CTalkPair> pairs;
    } expected[] = {{1, 2, {{3, 4}}}, {6, 7, {}}, {8, 9, {{10, 7}}}};
    // The groups come out in script order although their keys, the pair counts, are 1, 0 and 1.
    const CNamedObject *node = fin->Groups.GetHead();
    for (const auto &e : expected) {
        const auto *group = static_cast<const CTalkGroup *>(node);
        EXPECT_EQ(group->PlayerLine, e.player);
        EXPECT_EQ(group->NpcLine, e.npc);
        EXPECT_EQ(group->key, static_cast<int32_t>(e.pairs.size()));
        ASSERT_EQ(group->Pairs.size(), e.pairs.size());
        for (size_t i = 0; i < e.pairs.size(); ++i) {
            EXPECT_EQ(group->Pairs[i].Object, e.pairs[i].Object);
            EXPECT_EQ(group->Pairs[i].Inventory, e.pairs[i].Inventory);
        }
        node = node->next;
    }
    // Without groups to compile the call answers false and leaves the output list empty.
    CObjList none;
    CObjList out;
    EXPECT_FALSE(interp_->CompileTalkLines(LevelChapter, none, out));
    EXPECT_EQ(out.GetCount(), 0);
}

// FIGHT means two things: in the events section it makes a group of entries, in the combats
// section a combat with its opponents. Entry (30, _NOWEAPON, 70) gives id 30, combat 70 and no
// weapon, as that name is undeclared. The entry for combat 71 is kept although the script declares
// no such combat.
TEST_F(CompileDecls, FightGroupsAndCombatsWithTheirCombatants) {
    Compile(
        Events("FIGHT\n{\nID 7\nAREA 112\nLIST (30, _NOWEAPON, 70) (31, _NOWEAPON, 71)\n}\n") +
        "SECTION COMBATS\nFIGHT\n{\nID 70\nAREA 112\nCAMERA 2\nTARGET 600\nOPPONENT\n{\nENTITE 600\nBOX "
        "4\nANIM \"parler\" \"combat\"\nDEAD 1\nSOUND \"cri\" 40\n}\nOPPONENT\n{\nENTITE 540\nBOX 5\nANIM "
        "\"ecouter\" \"combat\"\nLWEAPON _OTHER\n}\n}\nSECTION END\n");
    auto *group = static_cast<CCombatGroup *>(engine_->Groups.FindAnywhere(7));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Entries.GetCount(), 2);
    const auto *entry = static_cast<const CCombatEntry *>(group->Entries.GetHead());
    EXPECT_EQ(entry->id, 30);
    EXPECT_EQ(entry->Combat(), 70);
    EXPECT_EQ(entry->Weapon, kAdvNone);

    // Combats live in a list apart from the groups, so they are looked up through a different
    // member of the engine.
    auto *combat = static_cast<CCombat *>(engine_->Combats.FindAnywhere(70));
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(combat->Camera, 2);
    EXPECT_EQ(combat->CameraTarget, 600);
    ASSERT_EQ(combat->Combatants.GetCount(), 2);
    const auto *first = static_cast<const CCombatant *>(combat->Combatants.GetHead());
    // The count asserted above guarantees that the first combatant has a successor.
    const auto *second = static_cast<const CCombatant *>(first->next);
    EXPECT_EQ(first->id, 600);
    EXPECT_EQ(first->Box(), 4);
    EXPECT_EQ(first->AnimEvent, 13);
    EXPECT_STREQ(first->State.Text(), "combat");
    EXPECT_TRUE(first->Dies);
    EXPECT_STREQ(first->Sound.Text(), "cri");
    EXPECT_EQ(first->Volume, 40);
    EXPECT_EQ(first->Left, kAdvNone);
    EXPECT_EQ(second->id, 540);
    EXPECT_EQ(second->AnimEvent, 14);
    EXPECT_FALSE(second->Dies);
    // The second opponent has no SOUND line, so the volume is the default of 100.
    EXPECT_EQ(second->Volume, 100);
    EXPECT_EQ(second->Left, 3);
    EXPECT_EQ(second->Right, kAdvNone);
}

} // namespace
