// One whole chapter file, read, and its records checked.
#include "narrative_fixture.h"

#include <string>

namespace narrative_test {
namespace {

const char kChapter[] = "SCRIPT_CHAPTER chapter one\n"          // 1
                        "notes between sections are not read\n" // 2
                        "section declare\n"                     // 3
                        "$a\n"                                  // 4
                        "$b 5\n"                                // 5
                        "$c *\n"                                // 6
                        "_K 3\n"                                // 7
                        "_T \"text\"\n"                         // 8
                        "SECTION END\n"                         // 9
                        "SECTION EVENTS\n"                      // 10
                        "PICK\n"                                // 11
                        "{\n"                                   // 12
                        "  ID3\n"                               // 13
                        "  IDX 9\n"                             // 14
                        "  AREA _K\n"                           // 15
                        "  ITEM ($a, 2) (_K, 4)\n"              // 16
                        "  FX 12 ACCESS\n"                      // 17
                        "  COMMENT 5 PRE\n"                     // 18
                        "  PRIMTRIG\n"                          // 19
                        "  {\n"                                 // 20
                        "    DIST 1500\n"                       // 21
                        "    ORIENT \"FACE\"\n"                 // 22
                        "  }\n"                                 // 23
                        "}\n"                                   // 24
                        "SECTION END\n"                         // 25
                        "SECTION LOOP\n"                        // 26
                        "IF NOT $a >= 1 & $b > _K\n"            // 27
                        "{\n"                                   // 28
                        "  #OBJ:Walk(1, 2)\n"                   // 29
                        "}\n"                                   // 30
                        "ONDIALOG 4 STAND FIN 2 PERMANENT\n"    // 31
                        "{\n"                                   // 32
                        "  SET $a, @INT:Get($b)\n"              // 33
                        "}\n"                                   // 34
                        "SECTION END\n"                         // 35
                        "SECTION CTR\n"                         // 36
                        "CTR\n"                                 // 37
                        "{\n"                                   // 38
                        "  ID 1\n"                              // 39
                        "  PROG\n"                              // 40
                        "  {\n"                                 // 41
                        "    SYNCTIME 2\n"                      // 42
                        "  }\n"                                 // 43
                        "  PROG ignored text\n"                 // 44
                        "  {\n"                                 // 45
                        "    SYNCSTATE 5 \"walk\" WIDE BEGIN\n" // 46
                        "  }\n"                                 // 47
                        "}\n"                                   // 48
                        "SECTION END\n";                        // 49

class Chapter : public NarrativeFiles {
protected:
    void SetUp() override {
        // The base fixture is set up before Parse makes use of it.
        NarrativeFiles::SetUp();
        outcome_ = Parse(kChapter);
        // A fatal failure in SetUp makes googletest skip the test body, so no test looks into
        // lists left by a failed read.
        ASSERT_TRUE(outcome_.result) << outcome_.boxes << outcome_.fatalText;
        ASSERT_EQ(outcome_.boxes, "");
    }
    // Unchecked cast: T must be the type that the list really holds.
    template <class T> T *At(const CObjList &list, int index) { return static_cast<T *>(list.GetAt(index)); }
    ParseOutcome outcome_;
};

TEST_F(Chapter, VariablesKeepTheirOrderIdsAndValues) {
    ASSERT_EQ(parser_->variables.GetCount(), 3);
    const char *names[] = {"a", "b", "c"};
    // "$a" has no value and gets 0, "$b" gets its 5, and the star of "$c" stands for the largest
    // int32_t.
    const int32_t values[] = {0, 5, 2147483647};
    for (int i = 0; i < 3; ++i) {
        auto *decl = At<CScriptDecl>(parser_->variables, i);
        EXPECT_STREQ(decl->GetName(), names[i]);
        // The id is the position among the variables, counted from 0.
        EXPECT_EQ(decl->id, i);
        EXPECT_EQ(decl->key, values[i]);
    }
}

TEST_F(Chapter, ConstantsHaveTheirOwnNumberingAndATextGivesZero) {
    ASSERT_EQ(parser_->constants.GetCount(), 2);
    auto *k = At<CScriptDecl>(parser_->constants, 0);
    auto *t = At<CScriptDecl>(parser_->constants, 1);
    EXPECT_STREQ(k->GetName(), "K");
    // Constants count from 0 again, although three variables were declared before them.
    EXPECT_EQ(k->id, 0);
    EXPECT_EQ(k->key, 3);
    EXPECT_STREQ(t->GetName(), "T");
    EXPECT_EQ(t->id, 1);
    // The key holds only a number, so the quoted value of "_T" leaves 0.
    EXPECT_EQ(t->key, 0);
}

TEST_F(Chapter, IdFollowedByADigitIsIdButIdxIsNoKeyword) {
    ASSERT_EQ(parser_->events.GetCount(), 1);
    auto *event = At<CEventDecl>(parser_->events, 0);
    EXPECT_EQ(event->kind, TokPICK);
    ASSERT_TRUE(event->idValue);
    EXPECT_EQ(event->idValue->Kind(), OperandNumber);
    // In "ID3" the keyword ends at the digit and 3 becomes its operand. "IDX 9" goes on with a
    // letter, so it is no keyword and the line is passed over without touching the id.
    EXPECT_EQ(event->idValue->Number(), 3);
    ASSERT_TRUE(event->area);
    EXPECT_EQ(event->area->Kind(), OperandName);
    // The constant is kept by name, prefix included; parsing does not replace it with its value 3.
    EXPECT_STREQ(event->area->Text(), "_K");
}

TEST_F(Chapter, EventKeepsItsGroupsFlagsAndTriggerBlock) {
    auto *event = At<CEventDecl>(parser_->events, 0);
    ASSERT_EQ(event->items.GetCount(), 2);
    auto *first = At<CScriptArgList>(event->items, 0);
    ASSERT_EQ(first->count, 2);
    // A name inside a group stays a name operand too, next to plain numbers such as the 2 that
    // follows.
    EXPECT_EQ(first->elements[0].Kind(), OperandName);
    EXPECT_STREQ(first->elements[0].Text(), "$a");
    EXPECT_EQ(first->elements[1].Kind(), OperandNumber);
    EXPECT_EQ(first->elements[1].Number(), 2);
    // ACCESS and PRE are optional words after the number; each sets a flag of its own beside the
    // operand.
    EXPECT_EQ(event->fxAccess, 1);
    EXPECT_EQ(event->fx->Number(), 12);
    EXPECT_EQ(event->commentPre, 1);
    EXPECT_EQ(event->comment->Number(), 5);
    ASSERT_TRUE(event->trigger.dist);
    EXPECT_EQ(event->trigger.dist->Number(), 1500);
    ASSERT_TRUE(event->trigger.orient);
    // The quotes are gone and the kind tells text from name, so "FACE" cannot be mistaken for a
    // variable or constant.
    EXPECT_EQ(event->trigger.orient->Kind(), OperandText);
    EXPECT_STREQ(event->trigger.orient->Text(), "FACE");
    // Keywords that the PRIMTRIG block does not give leave null operands, so code using a trigger
    // must test each one first.
    EXPECT_FALSE(event->trigger.trigger);
    EXPECT_FALSE(event->trigger.entite);
    // PRIMTRIG fills the event's own trigger and makes no sub-event.
    EXPECT_EQ(event->subEvents.GetCount(), 0);
}

TEST_F(Chapter, IfWithNotAndAmpersandChainsTwoConditions) {
    // Only the IF and the ONDIALOG stand at section level; the statements in their braces belong
    // to their bodies.
    ASSERT_EQ(parser_->loopStatements.GetCount(), 2);
    auto *head = At<CBlockStatement>(parser_->loopStatements, 0);
    EXPECT_EQ(head->Kind(), StatementBlock);
    EXPECT_EQ(head->blockKind, BlockIf);
    EXPECT_EQ(head->SubKind(), OpGreaterEqual);
    // Pins the numeric value of the operator code as well as its name.
    EXPECT_EQ(head->SubKind(), 5);
    EXPECT_EQ(head->line, 27);
    // A condition keeps the "$" prefix of its left side.
    EXPECT_STREQ(head->first->Text(), "$a");
    EXPECT_EQ(head->second->Kind(), OperandNumber);
    EXPECT_EQ(head->second->Number(), 1);
    EXPECT_EQ(head->notFlag, 1);
    EXPECT_EQ(head->connector, 1);
    // The condition after "&" is a further CBlockStatement owned by the head, not an entry of the
    // statement list.
    ASSERT_TRUE(head->nextCondition);
    CBlockStatement *next = head->nextCondition.get();
    EXPECT_EQ(next->SubKind(), OpGreater);
    EXPECT_STREQ(next->first->Text(), "$b");
    EXPECT_STREQ(next->second->Text(), "_K");
    // NOT is written once, before "$a", yet the second condition carries the flag as well.
    EXPECT_EQ(next->notFlag, 1);
    EXPECT_FALSE(next->nextCondition);
    // Only the head of the chain holds the body, so the braces' content must be looked for there.
    EXPECT_EQ(next->body.GetCount(), 0);
    ASSERT_EQ(head->GetBody()->GetCount(), 1);
    auto *call = At<CScriptStatement>(head->body, 0);
    EXPECT_EQ(call->Kind(), StatementExternCall);
    EXPECT_EQ(call->line, 29);
    // An external call is stored as its whole text, with the "#" and the arguments still unsplit.
    EXPECT_STREQ(call->first->Text(), "#OBJ:Walk(1, 2)");
}

TEST_F(Chapter, OnDialogTakesTheFirstEntryWordAndAPermanentFlag) {
    auto *handler = At<CBlockStatement>(parser_->loopStatements, 1);
    // At does not check the type, so the dynamic cast proves that the handler really is of the
    // derived class.
    ASSERT_NE(dynamic_cast<COnDialogStatement *>(handler), nullptr);
    EXPECT_EQ(handler->blockKind, BlockOnDialog);
    // The line names both STAND and FIN; the first of them decides the kind.
    EXPECT_EQ(handler->SubKind(), EntrySTAND);
    EXPECT_EQ(handler->flags, 1);
    // The two numbers around the entry words land in first and second: 4 before them, 2 after.
    EXPECT_EQ(handler->first->Number(), 4);
    EXPECT_EQ(handler->second->Number(), 2);
    EXPECT_EQ(handler->line, 31);
    ASSERT_EQ(handler->body.GetCount(), 1);
    auto *set = At<CScriptStatement>(handler->body, 0);
    EXPECT_EQ(set->Kind(), StatementCommand);
    EXPECT_EQ(set->SubKind(), TokSET);
    // SET stores its target without the "$", unlike the left side of a condition, which keeps it.
    EXPECT_STREQ(set->first->Text(), "a");
    // The right side is kept as unparsed text, so the "$b" inside the call is not a separate
    // operand.
    EXPECT_STREQ(set->second->Text(), "@INT:Get($b)");
}

TEST_F(Chapter, ProgramsAreNumberedInOrderWithTheirWaits) {
    ASSERT_EQ(parser_->controllers.GetCount(), 1);
    auto *ctr = At<CCtrDecl>(parser_->controllers, 0);
    EXPECT_EQ(ctr->idValue->Number(), 1);
    ASSERT_EQ(ctr->programs.GetCount(), 2);
    auto *second = At<CCtrProg>(ctr->programs, 1);
    // Program ids follow the order of the PROG blocks from 0; the text after the second PROG
    // changes neither its id nor its key.
    EXPECT_EQ(At<CCtrProg>(ctr->programs, 0)->id, 0);
    EXPECT_EQ(second->id, 1);
    EXPECT_EQ(second->key, 0);
    ASSERT_EQ(second->statements.GetCount(), 1);
    // The cast gives null for another statement type, so it is checked before any member is read.
    auto *wait = dynamic_cast<CSyncStateStatement *>(second->statements.GetHead());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->Kind(), StatementSyncState);
    // WIDE and BEGIN are separate flags, both given on this line.
    EXPECT_EQ(wait->flags, 1);
    EXPECT_EQ(wait->begin, 1);
    EXPECT_EQ(wait->line, 46);
}

TEST_F(Chapter, UnusedListsStayEmpty) {
    EXPECT_EQ(parser_->dialogs.GetCount(), 0);
    EXPECT_EQ(parser_->combats.GetCount(), 0);
    EXPECT_EQ(parser_->fightEvents.GetCount(), 0);
    // INIT and EXIT do not appear in the chapter; the LOOP statements must not show up in their
    // lists.
    EXPECT_EQ(parser_->initStatements.GetCount(), 0);
    EXPECT_EQ(parser_->exitStatements.GetCount(), 0);
}

TEST_F(NarrativeFiles, ASectionGivenTwiceAppendsToTheSameList) {
    // The INIT section in between shows that the second DECLARE continues the list instead of
    // restarting it: "$b" gets id 1, the next after "$a".
    ParseOutcome outcome =
        Parse("SCRIPT_CHAPTER\nSECTION DECLARE\n$a\nSECTION END\nSECTION INIT\nENDC\nSECTION END\n"
              "SECTION DECLARE\n$b 2\nSECTION END\n");
    ASSERT_TRUE(outcome.result) << outcome.boxes;
    ASSERT_EQ(parser_->variables.GetCount(), 2);
    EXPECT_STREQ(parser_->variables.GetAt(1)->GetName(), "b");
    EXPECT_EQ(parser_->variables.GetAt(1)->id, 1);
}

} // namespace
} // namespace narrative_test
