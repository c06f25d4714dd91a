// DECLARE lines and the blocks of EVENTS, COMBATS and CTR, and the records they leave.
#include "narrative_fixture.h"

#include <string>

namespace narrative_test {
namespace {

// Feeds short DECLARE, EVENTS and COMBATS scripts to the parser and checks the records they leave
// in the lists of parser_. Read adds the magic line, parses and expects success without a message
// box; the tests then pick records out of the lists with At. At is an unchecked downcast from the
// list's base pointer, so the caller must name the type that the list really holds. The last test
// calls Parse directly because it expects a failure.
template <class T> T *At(const CObjList &list, int index) {
    return static_cast<T *>(list.GetAt(index));
}

class Blocks : public NarrativeFiles {
protected:
    // Reads the text (after the magic) and expects it to read without a box.
    void Read(const std::string &text) {
        ParseOutcome outcome = Parse("SCRIPT_CHAPTER\n" + text);
        // A failed ASSERT returns from Read only, so the calling test still goes on; the streamed
        // texts show why the script did not read.
        ASSERT_TRUE(outcome.result) << outcome.boxes << outcome.fatalText;
        ASSERT_EQ(outcome.boxes, "");
    }
};

TEST_F(Blocks, VariableWithAValueThatDoesNotReadTakesTheWholeLineAsItsName) {
    // The bare word is no operand, so it joins the name: "v word" with key 0. The quoted "t" does
    // read, so the name stops at "w", and a text leaves the key at 0.
    Read("SECTION DECLARE\n$v word\n$w \"t\"\nSECTION END\n");
    ASSERT_EQ(parser_->variables.GetCount(), 2);
    EXPECT_STREQ(parser_->variables.GetAt(0)->GetName(), "v word");
    EXPECT_EQ(parser_->variables.GetAt(0)->key, 0);
    EXPECT_STREQ(parser_->variables.GetAt(1)->GetName(), "w");
    EXPECT_EQ(parser_->variables.GetAt(1)->key, 0);
}

TEST_F(Blocks, DeclaredNameOfFiftyCharactersIsAccepted) {
    // The "$" is added later and does not count towards the limit.
    std::string name(kMaxNameLength, 'n');
    Read("SECTION DECLARE\n$" + name + " 4\nSECTION END\n");
    EXPECT_STREQ(parser_->variables.GetAt(0)->GetName(), name.c_str());
}

TEST_F(Blocks, SubEventOfAGivemNeedsNoArea) {
    // Neither GIVE has an AREA, which an event standing directly in the section must have.
    Read("SECTION EVENTS\nGIVEM\n{\nID 1\nAREA 2\nGIVE\n{\nID 5\nITEM (1, 2)\n}\nGIVE\n{\nID 6\n}\n}\n"
         "SECTION END\n");
    // The two GIVE records hang under the GIVEM only; they are not added to the section's list as
    // well.
    ASSERT_EQ(parser_->events.GetCount(), 1);
    auto *multi = At<CEventDecl>(parser_->events, 0);
    EXPECT_EQ(multi->kind, TokGIVEM);
    ASSERT_EQ(multi->subEvents.GetCount(), 2);
    auto *first = At<CEventDecl>(multi->subEvents, 0);
    EXPECT_EQ(first->kind, TokGIVE);
    EXPECT_EQ(first->idValue->Number(), 5);
    EXPECT_FALSE(first->area);
    EXPECT_EQ(first->items.GetCount(), 1);
    EXPECT_EQ(At<CEventDecl>(multi->subEvents, 1)->idValue->Number(), 6);
}

TEST_F(Blocks, DialogKeepsItsEntriesInOrderAndBothTriggerBlocks) {
    Read("SECTION EVENTS\n"
         "DIALOG\n{\nID 1\nAREA 2\nENTITE 3\nthis note line is skipped\n"
         "SECTRIG\n{\nDIST 800\n}\n"
         "STAND\n{\nID 10\nTALK (1, 2)\n}\n"
         "STAND\n{\nID 11\nTALK (3, 4, 5, 6) (7, 8)\nSOUND \"a.wav\" 90 \"b.wav\"\nFX 4 ACCESS\n}\n"
         "RET_TC_N\n{\nID 12\nTALK ($x, _y)\n}\n"
         "}\nSECTION END\n");
    ASSERT_EQ(parser_->dialogs.GetCount(), 1);
    auto *dialog = At<CDialogDecl>(parser_->dialogs, 0);
    EXPECT_EQ(dialog->entite->Number(), 3);
    ASSERT_TRUE(dialog->secTrig.dist);
    EXPECT_EQ(dialog->secTrig.dist->Number(), 800);
    // No PRIMTRIG was written, so its operand stays null: the SECTRIG distance must not leak into
    // it.
    EXPECT_FALSE(dialog->primTrig.dist);
    ASSERT_EQ(dialog->entries.GetCount(), 3);
    auto *first = At<CTalkDecl>(dialog->entries, 0);
    auto *second = At<CTalkDecl>(dialog->entries, 1);
    EXPECT_EQ(first->entryKind, TokSTAND);
    EXPECT_EQ(first->idValue->Number(), 10);
    EXPECT_EQ(second->entryKind, TokSTAND);
    EXPECT_EQ(second->idValue->Number(), 11);
    // Counts groups, not elements: the line holds one group of four and one of two.
    EXPECT_EQ(second->talk.GetCount(), 2);
    EXPECT_STREQ(second->sound1->Text(), "a.wav");
    EXPECT_EQ(second->sound2->Number(), 90);
    EXPECT_STREQ(second->sound3->Text(), "b.wav");
    EXPECT_EQ(second->fxAccess, 1);
    EXPECT_EQ(At<CTalkDecl>(dialog->entries, 2)->entryKind, TokRET_TC_N);
}

TEST_F(Blocks, AKeywordGivenTwiceKeepsItsLastValue) {
    // A repeated line replaces all that the earlier one stored. COMMENT 5 therefore also clears
    // the PRE flag of COMMENT 4, and the second ITEM leaves 2 groups, not 1 + 2 = 3.
    Read("SECTION EVENTS\nCOMMENT\n{\nID 1\nID 2\nAREA 1\nCOMMENT 4 PRE\nCOMMENT 5\nITEM (1, 1)\nITEM (2, 2) "
         "(3, 3)\n}\n"
         "SECTION END\n");
    auto *event = At<CEventDecl>(parser_->events, 0);
    EXPECT_EQ(event->kind, TokCOMMENT);
    EXPECT_EQ(event->idValue->Number(), 2);
    EXPECT_EQ(event->comment->Number(), 5);
    EXPECT_EQ(event->commentPre, 0);
    EXPECT_EQ(event->items.GetCount(), 2);
}

TEST_F(Blocks, FightEventKeepsItsListGroups) {
    Read("SECTION EVENTS\nFIGHT\n{\nID 4\nAREA 2\nLIST (1, 2, 3) (4, 5, 6, 7)\n}\nSECTION END\n");
    ASSERT_EQ(parser_->fightEvents.GetCount(), 1);
    auto *fight = At<CFightEventDecl>(parser_->fightEvents, 0);
    ASSERT_EQ(fight->list.GetCount(), 2);
    EXPECT_EQ(At<CScriptArgList>(fight->list, 1)->count, 4);
    // A FIGHT block in EVENTS goes to fightEvents alone.
    EXPECT_EQ(parser_->events.GetCount(), 0);
}

TEST_F(Blocks, CombatKeepsItsOpponentsInOrder) {
    // Here FIGHT makes a CCombatDecl, unlike FIGHT in EVENTS. ANIM takes texts in the first
    // opponent and numbers in the second.
    Read(
        "SECTION COMBATS\nnote lines between blocks are skipped\nFIGHT\n{\nID 1\nAREA 2\nCAMERA 3\nTARGET 4\n"
        "OPPONENT\n{\nENTITE 7\nANIM \"attack\" \"stand\"\nBOX 2\nDEAD 1\nSOUND \"cry.wav\" 80\n}\n"
        "OPPONENT\n{\nENTITE 8\nANIM 1 2\nBOX 3\nLWEAPON 5\nRWEAPON 6\n}\n"
        "}\nSECTION END\n");
    ASSERT_EQ(parser_->combats.GetCount(), 1);
    auto *combat = At<CCombatDecl>(parser_->combats, 0);
    EXPECT_EQ(combat->target->Number(), 4);
    ASSERT_EQ(combat->opponents.GetCount(), 2);
    auto *first = At<COpponentDecl>(combat->opponents, 0);
    EXPECT_STREQ(first->anim1->Text(), "attack");
    EXPECT_STREQ(first->anim2->Text(), "stand");
    EXPECT_EQ(first->dead->Number(), 1);
    EXPECT_EQ(first->sound2->Number(), 80);
    auto *second = At<COpponentDecl>(combat->opponents, 1);
    EXPECT_EQ(second->entite->Number(), 8);
    EXPECT_EQ(second->rWeapon->Number(), 6);
    EXPECT_FALSE(second->dead);
}

TEST_F(Blocks, EveryEventKeywordMakesAnEventOfItsKind) {
    const int32_t kinds[] = {TokGIVE, TokUSE,     TokACTION, TokSAVE,     TokEXPLORE,
                             TokPICK, TokCOMMENT, TokSOUND,  TokPICK_CAD, TokUSEM};
    std::string text = "SECTION EVENTS\n";
    // The token value is also the index of its spelling in NarrativeTokens.
    for (int32_t kind : kinds)
        text += std::string(NarrativeTokens[kind]) + "\n{\nID 1\nAREA 1\n}\n";
    Read(text + "SECTION END\n");
    // Must equal the length of kinds, as must the loop bound below.
    ASSERT_EQ(parser_->events.GetCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(At<CEventDecl>(parser_->events, i)->kind, kinds[i]);
}

TEST_F(Blocks, RecordsBeforeANonFatalErrorStayInTheirLists) {
    // PICK is closed and stored before FIGHT ends without its LIST, so one event remains and the
    // unfinished fight is not stored.
    ParseOutcome outcome =
        Parse("SCRIPT_CHAPTER\nSECTION EVENTS\nPICK\n{\nID 1\nAREA 1\n}\nFIGHT\n{\nID 2\n}\nSECTION END\n");
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.fatal);
    EXPECT_EQ(parser_->events.GetCount(), 1);
    EXPECT_EQ(parser_->fightEvents.GetCount(), 0);
}

} // namespace
} // namespace narrative_test
