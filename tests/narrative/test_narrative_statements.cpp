// Statement records: commands, conditions, handlers, waits and external calls.
#include "narrative_fixture.h"

#include <string>

namespace narrative_test {
namespace {

// The cast is unchecked: the caller has to know which record class the script line produced, and
// to have checked the count first.
template <class T> T *At(const CObjList &list, int index) {
    return static_cast<T *>(list.GetAt(index));
}

// Both helpers wrap the lines in a minimal chapter, parse it and hand back a reference to a list
// the parser owns, not a copy.
class Statements : public NarrativeFiles {
protected:
    // Reads the lines as an INIT section and returns its list.
    const CObjList &Init(const std::string &lines) {
        ParseOutcome outcome = Parse("SCRIPT_CHAPTER\nSECTION INIT\n" + lines + "SECTION END\n");
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed parse the list is still returned, and the caller's count
        // check stops the test.
        EXPECT_TRUE(outcome.result) << outcome.boxes << outcome.fatalText;
        EXPECT_EQ(outcome.boxes, "");
        return parser_->initStatements;
    }
    // Reads the lines as the only PROG of a CTR block and returns its statements.
    const CObjList &Prog(const std::string &lines) {
        // The first closing brace after the lines ends PROG and the second ends CTR, so the lines
        // must keep their own braces balanced.
        ParseOutcome outcome =
            Parse("SCRIPT_CHAPTER\nSECTION CTR\nCTR\n{\nID 1\nPROG\n{\n" + lines + "}\n}\nSECTION END\n");
        EXPECT_TRUE(outcome.result) << outcome.boxes << outcome.fatalText;
        // Static because the function returns a reference, which has to outlive the call. Callers
        // then fail on the count instead of reading a controller that is not there.
        static CObjList empty;
        if (parser_->controllers.GetCount() != 1)
            return empty;
        return At<CCtrProg>(At<CCtrDecl>(parser_->controllers, 0)->programs, 0)->statements;
    }
};

TEST_F(Statements, ArithmeticCommandsKeepTheTargetWithoutItsPrefix) {
    // The blanks around the commas vary on purpose. In the DIV line only the first comma separates
    // operands; the one inside the parentheses belongs to the second operand.
    const CObjList &list = Init("SET $a, 5\nADD $a, $b\nSUB $a, _K\nMUL $a,2\nDIV $a , @INT:Get($b, 2)\n");
    ASSERT_EQ(list.GetCount(), 5);
    const int32_t keywords[] = {TokSET, TokADD, TokSUB, TokMUL, TokDIV};
    for (int i = 0; i < 5; ++i) {
        auto *record = At<CScriptStatement>(list, i);
        EXPECT_EQ(record->Kind(), StatementCommand);
        EXPECT_EQ(record->SubKind(), keywords[i]);
        EXPECT_EQ(record->line, 3 + i);
        // Only the target loses its "$". The second operand keeps its prefix, as "$b" and "_K"
        // show below.
        EXPECT_STREQ(record->first->Text(), "a");
        EXPECT_EQ(record->first->Kind(), OperandName);
    }
    EXPECT_EQ(At<CScriptStatement>(list, 0)->second->Number(), 5);
    EXPECT_STREQ(At<CScriptStatement>(list, 1)->second->Text(), "$b");
    EXPECT_STREQ(At<CScriptStatement>(list, 2)->second->Text(), "_K");
    EXPECT_EQ(At<CScriptStatement>(list, 3)->second->Number(), 2);
    EXPECT_STREQ(At<CScriptStatement>(list, 4)->second->Text(), "@INT:Get($b, 2)");
}

TEST_F(Statements, FightRunOverTakeConstantsWithoutPrefixOrNumbers) {
    // Here the constant loses its underscore, so _GROUP is stored as GROUP. The word after ENDC is
    // accepted and dropped.
    const CObjList &list = Init("FIGHT _GROUP, 3\nRUN 2\nOVER _STOP\nENDC anything\n");
    ASSERT_EQ(list.GetCount(), 4);
    auto *fight = At<CScriptStatement>(list, 0);
    EXPECT_STREQ(fight->first->Text(), "GROUP");
    EXPECT_EQ(fight->second->Number(), 3);
    EXPECT_EQ(At<CScriptStatement>(list, 1)->first->Number(), 2);
    EXPECT_STREQ(At<CScriptStatement>(list, 2)->first->Text(), "STOP");
    auto *endc = At<CScriptStatement>(list, 3);
    EXPECT_EQ(endc->SubKind(), TokENDC);
    EXPECT_FALSE(endc->first);
}

TEST_F(Statements, CpcKeepsAQuotedNameAsTextAndANumberAsANameWithoutText) {
    const CObjList &list = Init("CPC \"intro.vkm\"\nCPC 4\nCPC $m\n");
    ASSERT_EQ(list.GetCount(), 3);
    auto *text = At<CScriptStatement>(list, 0)->first.get();
    EXPECT_EQ(text->Kind(), OperandText);
    EXPECT_STREQ(text->Text(), "intro.vkm");
    auto *number = At<CScriptStatement>(list, 1)->first.get();
    EXPECT_EQ(number->Kind(), OperandName);
    // A bare number gives a name operand whose text is null, so code that reads the text of a CPC
    // operand must allow for null.
    EXPECT_EQ(number->Text(), nullptr);
    EXPECT_STREQ(At<CScriptStatement>(list, 2)->first->Text(), "$m");
}

TEST_F(Statements, ConnectorGluedToTextSkipsThatTextUpToTheNextBlank) {
    // After "&" the parser drops "junk" and resumes at the blank, so the second condition starts
    // at $b and not at the glued word.
    const CObjList &list = Init("IF $a = 1 &junk $b != $c | @OBJ:Is(1) <= 2\n{\n}\n");
    ASSERT_EQ(list.GetCount(), 1);
    auto *head = At<CBlockStatement>(list, 0);
    // The connector is stored on the condition before it: "&" gives 1 on the first and "|" gives 0
    // on the second.
    EXPECT_EQ(head->connector, 1);
    EXPECT_EQ(head->notFlag, 0);
    CBlockStatement *second = head->nextCondition.get();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->first->Text(), "$b");
    EXPECT_EQ(second->SubKind(), OpNotEqual);
    EXPECT_EQ(second->connector, 0);
    CBlockStatement *third = second->nextCondition.get();
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->first->Text(), "@OBJ:Is(1)");
    EXPECT_EQ(third->SubKind(), OpLessEqual);
    EXPECT_EQ(third->second->Number(), 2);
}

TEST_F(Statements, BodiesNestAndTheFirstClosingBraceClosesTheInnermost) {
    // The extra "{" in the inner body opens no level. The "}" after ENDC therefore closes the
    // inner IF, RUN 1 lands in the outer body, the next "}" closes the outer IF and RUN 2 is top
    // level: three opening braces, two closing ones.
    const CObjList &list = Init("IF $a = 1\n{\nIF $b = 2\n{\n{\nENDC\n}\nRUN 1\n}\nRUN 2\n");
    ASSERT_EQ(list.GetCount(), 2);
    auto *outer = At<CBlockStatement>(list, 0);
    ASSERT_EQ(outer->body.GetCount(), 2);
    auto *inner = At<CBlockStatement>(outer->body, 0);
    ASSERT_EQ(inner->body.GetCount(), 1);
    EXPECT_EQ(At<CScriptStatement>(inner->body, 0)->SubKind(), TokENDC);
    EXPECT_EQ(At<CScriptStatement>(outer->body, 1)->SubKind(), TokRUN);
    EXPECT_EQ(At<CScriptStatement>(list, 1)->SubKind(), TokRUN);
}

TEST_F(Statements, HandlersCarryTheirBlockKindsOperandsAndPermFlag) {
    const CObjList &list =
        Init("ONEVENT _EV PERM\n{\nENDC\n}\nONFIGHT 3\n{\n}\nONDIALOG 1 RETTESTP 2\n{\n}\n");
    ASSERT_EQ(list.GetCount(), 3);
    auto *onEvent = At<CBlockStatement>(list, 0);
    // At casts without a check, so the dynamic_cast is what proves the concrete class; blockKind
    // is tested separately.
    EXPECT_NE(dynamic_cast<COnEventStatement *>(onEvent), nullptr);
    EXPECT_EQ(onEvent->blockKind, BlockOnEvent);
    EXPECT_EQ(onEvent->SubKind(), 0);
    EXPECT_EQ(onEvent->flags, 1);
    EXPECT_STREQ(onEvent->first->Text(), "_EV");
    EXPECT_EQ(onEvent->body.GetCount(), 1);
    auto *onFight = At<CBlockStatement>(list, 1);
    EXPECT_NE(dynamic_cast<COnFightStatement *>(onFight), nullptr);
    EXPECT_EQ(onFight->blockKind, BlockOnFight);
    EXPECT_EQ(onFight->flags, 0);
    auto *onDialog = At<CBlockStatement>(list, 2);
    // The word between the two numbers becomes the sub-kind, and the number after it the second
    // operand.
    EXPECT_EQ(onDialog->SubKind(), EntryRETTESTP);
    EXPECT_EQ(onDialog->SubKind(), 13);
    EXPECT_EQ(onDialog->second->Number(), 2);
}

TEST_F(Statements, ExternalCallKeepsTheWholeLineWithItsPrefix) {
    // Unlike a SET target, the call keeps its "#", and its commas and quotes do not split it into
    // operands.
    const CObjList &list = Init("#OBJ:Goto(-1, $a, \"x\")\n");
    ASSERT_EQ(list.GetCount(), 1);
    auto *call = At<CScriptStatement>(list, 0);
    EXPECT_EQ(call->Kind(), StatementExternCall);
    EXPECT_EQ(call->SubKind(), 0);
    EXPECT_EQ(call->first->Kind(), OperandName);
    EXPECT_STREQ(call->first->Text(), "#OBJ:Goto(-1, $a, \"x\")");
    EXPECT_FALSE(call->second);
}

TEST_F(Statements, LineLongerThanTheBufferIsCut) {
    // The call is 10 + 1100 + 1 = 1111 characters long. The first 1023 are kept, the closing
    // parenthesis is lost, and the rest neither becomes a second statement nor raises a message.
    std::string call = "#SYS:Note(" + std::string(1100, 'x') + ")";
    const CObjList &list = Init(call + "\n");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(std::string(At<CScriptStatement>(list, 0)->first->Text()), call.substr(0, 1023));
}

TEST_F(Statements, EveryWaitIsAcceptedInAProgWithItsKind) {
    const CObjList &list = Prog("SYNCSTATE 1 \"walk\"\nSYNCFX 2 500\nSYNCTIME 3\nSYNCPULSE 4\nSYNCFIGHT _C\n"
                                "SYNCGOTO 6\nSYNCORIENT 7\nSYNCCOMM whatever\n");
    ASSERT_EQ(list.GetCount(), 8);
    // Same order as the script lines above, since the loop pairs them by index.
    const int32_t kinds[] = {StatementSyncState, StatementSyncFx,   StatementSyncTime,   StatementSyncPulse,
                             StatementSyncFight, StatementSyncGoto, StatementSyncOrient, StatementSyncComm};
    for (int i = 0; i < 8; ++i) {
        auto *wait = At<CScriptStatement>(list, i);
        EXPECT_EQ(wait->Kind(), kinds[i]);
        EXPECT_NE(dynamic_cast<CSyncStatement *>(wait), nullptr);
    }
    auto *state = At<CSyncStateStatement>(list, 0);
    EXPECT_EQ(state->flags, 0);
    EXPECT_EQ(state->begin, 0);
    EXPECT_STREQ(state->second->Text(), "walk");
    EXPECT_EQ(At<CScriptStatement>(list, 1)->second->Number(), 500);
    // The constant keeps its underscore here, whereas FIGHT strips it.
    EXPECT_STREQ(At<CScriptStatement>(list, 4)->first->Text(), "_C");
    // SYNCCOMM takes no operand; the word after it is dropped, as with ENDC.
    EXPECT_FALSE(At<CScriptStatement>(list, 7)->first);
}

} // namespace
} // namespace narrative_test
