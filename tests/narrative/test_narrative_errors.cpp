// Every parse error: its message, its line, and whether it ends the game or only fails the read.
#include "narrative_fixture.h"

#include <string>

namespace narrative_test {
namespace {

// Runs faulty scripts through the parser and checks the message box, the reported line and whether
// the error is fatal. The strings below are the expected messages; kCases joins them to small
// scripts, and one parameterised test checks a row at a time. Separate tests cover the magic line,
// an absent file and the nesting limit. The strings and kPick must stay above kCases, since
// globals of one file are initialised from top to bottom and the rows copy them.
const std::string kSyntax = "erreur de syntaxe.";
const std::string kSectionContext = "section utilisée hors de son contexte.";
const std::string kSectionParity = "erreur de parité section.";
const std::string kEnd = "fin de fichier inattendue.";
const std::string kTokenContext = "token utilisé hors de son contexte.";
const std::string kBlockParity = "erreur de parité bloc.";
const std::string kOperator = "opérateur illégal.";
const std::string kOperandType = "type opérande illégal.";
// Puts the keyword in quotes inside the message: Missing("ID") expects the box to name "ID".
std::string Missing(const std::string &keyword) {
    return "paramètre obligatoire \"" + keyword + "\" manquant.";
}

struct ErrorCase {
    // Becomes part of the googletest name, so it must be unique and hold only letters and digits.
    const char *name;
    std::string text; // after the magic line, which is line 1
    // Line on which the error is reported; the text itself starts at 2. In "SECTION DECLARE\n_K\n"
    // the faulty "_K" is therefore at 3.
    int line;
    std::string message;
    // True if the error ends the game with kFatalText, false if the read merely returns false.
    bool fatal;
};

// A small event block that reads, to put before or after what a case tests.
const std::string kPick = "PICK\n{\nID 1\nAREA 2\n}\n";

// The reported line is the one being read when the fault shows. A missing keyword is noticed at
// the closing brace: in EventWithoutArea, SECTION is 2, PICK 3, the brace 4, ID 5 and the closing
// brace 6. An unexpected end of file gives the last line read, so UnterminatedSection expects 3.
// UnknownKeywordAtEventsLevel counts the five lines of kPick as 3 to 7, which puts its "ID 3" at
// 8.
const ErrorCase kCases[] = {
    {"SectionEndWithoutStart", "SECTION END\n", 2, kSectionParity, true},
    {"NameThatOnlyBeginsWithEndClosesNothing", "SECTION ENDX\n", 2, kSectionParity, true},
    {"UnknownSectionName", "SECTION FOO\n", 2, kSyntax, true},
    {"SectionWithoutName", "note\nSECTION\n", 3, kSyntax, true},
    {"MacroSectionOutOfContext", "SECTION MACRO\n", 2, kSectionContext, true},
    {"DialogSectionOutOfContext", "SECTION DIALOG\nSECTION END\n", 2, kSectionContext, true},
    {"UnterminatedSection", "SECTION LOOP\nSET $a, 1\n", 3, kEnd, true},
    {"UnterminatedEventBlock", "SECTION EVENTS\nPICK\n{\nID 1\n", 5, kEnd, true},
    {"UnterminatedIfBody", "SECTION INIT\nIF $a = 1\n{\nSET $a, 2\n", 5, kEnd, true},
    {"SecondOpeningBrace", "SECTION EVENTS\nPICK\n{\nID 1\n{\n", 6, kBlockParity, true},
    {"ClosingBraceBeforeOpening", "SECTION EVENTS\nPICK\n}\n", 4, kBlockParity, true},
    {"KeywordBeforeOpeningBrace", "SECTION EVENTS\nPICK\nID 1\n{\n", 4, kTokenContext, true},
    {"DialogWithoutEntite", "SECTION EVENTS\nDIALOG\n{\nID 1\nAREA 2\n}\n", 7, Missing("ENTITE"), true},
    {"DialogWithoutIdReportsIdFirst", "SECTION EVENTS\nDIALOG\n{\nENTITE 3\n}\n", 6, Missing("ID"), true},
    {"EventWithoutArea", "SECTION EVENTS\nPICK\n{\nID 1\n}\n", 6, Missing("AREA"), true},
    {"UseInsideGivem", "SECTION EVENTS\nGIVEM\n{\nUSE\n", 5, kTokenContext, true},
    {"SectrigInEventBlock", "SECTION EVENTS\nPICK\n{\nSECTRIG\n", 5, kTokenContext, true},
    {"UnknownKeywordAtEventsLevel", "SECTION EVENTS\n" + kPick + "ID 3\n", 8, kTokenContext, true},
    {"SectionOtherThanEndInsideEvents", "SECTION EVENTS\nSECTION INIT\n", 3, kSectionParity, true},
    {"FailingSignatureInEventBlock", "SECTION EVENTS\nPICK\n{\nID -1\n", 5, kSyntax, true},
    {"IllegalOperator", "SECTION LOOP\nIF $a & 1\n", 3, kOperator, true},
    {"IllegalOperandType", "SECTION LOOP\nSET _K, 1\n", 3, kOperandType, true},
    {"SetWithoutComma", "SECTION LOOP\nSET $a 1\n", 3, kSyntax, true},
    {"SetWithoutOperand", "SECTION LOOP\nSET\n", 3, kSyntax, true},
    {"RunOfAVariable", "SECTION LOOP\nRUN $a\n", 3, kOperandType, true},
    {"SyncWaitInLoop", "SECTION LOOP\nSYNCTIME 3\n", 3, kSyntax, true},
    {"SyncWaitInHandlerBody", "SECTION LOOP\nONEVENT 1\n{\nSYNCTIME 3\n", 5, kSyntax, true},
    {"EndifInSection", "SECTION LOOP\nENDIF\n", 3, kTokenContext, true},
    {"EndifInBody", "SECTION INIT\nIF $a = 1\n{\nENDIF\n", 5, kTokenContext, true},
    {"BraceInSectionMode", "SECTION INIT\n{\n", 3, kSyntax, true},
    {"SectionLineInsideBody", "SECTION INIT\nIF $a = 1\n{\nSECTION END\n", 5, kSectionParity, true},
    {"OtherSectionInsideStatements", "SECTION INIT\nSECTION LOOP\n", 3, kSectionParity, true},
    {"LineWithoutKeywordOrHash", "SECTION INIT\nhello\n", 3, kSyntax, true},
    {"ConstantAsConditionLeftSide", "SECTION INIT\nIF _K = 1\n", 3, kSyntax, true},
    {"QuotedRightSide", "SECTION INIT\nIF $a = \"x\"\n", 3, kSyntax, true},
    {"ConnectorWithoutBlankAfterIt", "SECTION INIT\nIF $a = 1 &$b\n", 3, kSyntax, true},
    {"ExternalLeftSideWithoutParenthesis", "SECTION INIT\nIF @OBJ:Get = 1\n", 3, kSyntax, true},
    {"OnDialogWithEntryWordsInWrongOrder", "SECTION LOOP\nONDIALOG 1 FIN STAND 2\n", 3, kSyntax, true},
    {"OnDialogWithoutEntryWord", "SECTION LOOP\nONDIALOG 1 2\n", 3, kSyntax, true},
    {"ConstantWithoutValue", "SECTION DECLARE\n_K\n", 3, kSyntax, true},
    {"DeclareLineWithoutPrefix", "SECTION DECLARE\nfoo\n", 3, kSyntax, true},
    {"DeclareClosedByAnotherSection", "SECTION DECLARE\n$a\nSECTION INIT\n", 4, kSyntax, true},
    {"NoteLineInCombatFight", "SECTION COMBATS\nFIGHT\n{\na note\n", 5, kSyntax, true},
    {"CombatWithoutTarget", "SECTION COMBATS\nFIGHT\n{\nID 1\nAREA 1\nCAMERA 1\n}\n", 8, Missing("TARGET"),
     true},
    {"OpponentWithoutBox", "SECTION COMBATS\nFIGHT\n{\nOPPONENT\n{\nENTITE 1\nANIM \"a\" \"b\"\n}\n", 9,
     Missing("BOX"), true},
    {"UnknownKeywordInOpponent", "SECTION COMBATS\nFIGHT\n{\nOPPONENT\n{\nID 1\n", 7, kTokenContext, true},
    {"StatementErrorInsideProg", "SECTION CTR\nCTR\n{\nPROG\n{\nSET 1\n", 7, kSyntax, true},
    // Only dialog entries, FIGHT blocks of EVENTS and CTR blocks fail the read without ending the game.
    {"FightEventWithoutList", "SECTION EVENTS\nFIGHT\n{\nID 1\nAREA 2\n}\n", 7, Missing("LIST"), false},
    {"UnknownKeywordInDialogEntry", "SECTION EVENTS\nDIALOG\n{\nSTAND\n{\nAREA 1\n", 7, kTokenContext, false},
    {"DialogEntryWithoutTalk", "SECTION EVENTS\nDIALOG\n{\nSTAND\n{\nID 1\n}\n", 8, Missing("TALK"), false},
    {"EndOfFileInDialogEntry", "SECTION EVENTS\nDIALOG\n{\nSTAND\n{\nID 1\n", 7, kEnd, false},
    {"CtrWithoutId", "SECTION CTR\nCTR\n{\nPROG\n{\n}\n}\n", 8, Missing("ID"), false},
    {"SecondBraceInCtr", "SECTION CTR\nCTR\n{\n{\n", 5, kBlockParity, false},
    // Groups too short for what reads them, and tokens too long for the language.
    {"ItemGroupOfOneElement", "SECTION EVENTS\nPICK\n{\nITEM (1, 2) (3)\n", 5, kSyntax, true},
    {"TalkGroupOfOneElement", "SECTION EVENTS\nDIALOG\n{\nSTAND\n{\nTALK (1)\n", 7, kSyntax, false},
    {"ListGroupOfTwoElements", "SECTION EVENTS\nFIGHT\n{\nLIST (1, 2)\n", 5, kSyntax, false},
    {"EmptyGroupElement", "SECTION EVENTS\nPICK\n{\nITEM (1, , 2)\n", 5, kSyntax, true},
    {"EmptyGroup", "SECTION EVENTS\nPICK\n{\nITEM ()\n", 5, kSyntax, true},
    {"DeclaredNameOfFiftyOneCharacters", "SECTION DECLARE\n$" + std::string(51, 'v') + " 1\n", 3, kSyntax,
     true},
    {"OperandOfFiftyCharacters", "SECTION EVENTS\nPICK\n{\nID _" + std::string(49, 'k') + "\n", 5, kSyntax,
     true},
    {"QuotedTextOfFiftyCharacters", "SECTION EVENTS\nPICK\n{\nSOUND \"" + std::string(48, 's') + "\" 1 2\n",
     5, kSyntax, true},
    {"ConditionNameOfFiftyCharacters", "SECTION INIT\nIF $" + std::string(49, 'c') + " = 1\n", 3, kSyntax,
     true},
};

// Joins the file fixture to the table rows, so a row gets a fresh fixture and reads its data with
// GetParam.
class NarrativeError : public NarrativeFiles, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(NarrativeError, ShowsItsMessageAtItsLineWithItsFatality) {
    const ErrorCase &c = GetParam();
    ParseOutcome outcome = Parse("SCRIPT_CHAPTER\n" + c.text);
    // Compares all the box text, so a second message after the first error would fail the case
    // too.
    EXPECT_EQ(outcome.boxes, Box(c.line, c.message));
    EXPECT_EQ(outcome.fatal, c.fatal);
    // A fatal error is judged by its text and its result is not looked at; any other error must
    // make the read return false.
    if (c.fatal)
        EXPECT_EQ(outcome.fatalText, kFatalText);
    else
        EXPECT_FALSE(outcome.result);
}

INSTANTIATE_TEST_SUITE_P(Table, NarrativeError, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase> &info) {
                             // Names the test after its row instead of a bare index, so that a
                             // failure points to the case.
                             return std::string(info.param.name);
                         });

TEST_F(NarrativeFiles, LowerCaseMagicIsRefusedWithoutAMessage) {
    // The magic must match in case, unlike keywords and section names. A file without it is turned
    // down quietly, with no box.
    ParseOutcome outcome = Parse("script_chapter\nSECTION END\n");
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.fatal);
    EXPECT_EQ(outcome.boxes, "");
}

TEST_F(NarrativeFiles, MissingFileIsRefusedWithoutAMessage) {
    // Parse works on a given text, so this test makes the parser itself and calls ReadSections
    // with a name that has no file.
    parser_ = std::make_unique<CNarrativeParser>();
    EXPECT_FALSE(parser_->ReadSections(kChapterMagic, "absent.snr"));
    EXPECT_EQ(Boxes(), "");
}

TEST_F(NarrativeFiles, MagicMayBeFollowedByOtherText) {
    // Blank lines may come before the magic, and a file without any section still reads: the line
    // "notes" is outside a section and is skipped.
    ParseOutcome outcome = Parse("\n\nSCRIPT_CHAPTER of the demo, version 2\nnotes\n");
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.boxes, "");
}

TEST_F(NarrativeFiles, NestingBeyondTheLimitIsASyntaxErrorNotACrash) {
    std::string text = "SCRIPT_CHAPTER\nSECTION INIT\n";
    // Each IF without a brace takes the next one into its body, so every line goes one level
    // deeper. The five extra lines keep the end of the file from being reached before the limit.
    for (int i = 0; i < kMaxBlockDepth + 5; ++i)
        text += "IF $a = 1\n";
    ParseOutcome outcome = Parse(text);
    EXPECT_TRUE(outcome.fatal);
    // The section's own list is the first level; the IF at the limit is the last one read.
    EXPECT_EQ(outcome.boxes, Box(2 + kMaxBlockDepth, "erreur de syntaxe."));
}

TEST_F(NarrativeFiles, NestingUpToTheLimitReads) {
    std::string text = "SCRIPT_CHAPTER\nSECTION INIT\n";
    // Starts at 1 because the section's own list uses one level; kMaxBlockDepth - 1 IFs then fill
    // the rest exactly.
    for (int i = 1; i < kMaxBlockDepth; ++i)
        text += "IF $a = 1\n";
    // One closing brace for each IF, although no opening brace was written: a body can be closed
    // without one.
    for (int i = 1; i < kMaxBlockDepth; ++i)
        text += "}\n";
    // Reads only if the braces have led back to section level, since a SECTION line inside a body
    // is a parity error.
    text += "SECTION END\n";
    ParseOutcome outcome = Parse(text);
    EXPECT_TRUE(outcome.result) << outcome.boxes;
}

} // namespace
} // namespace narrative_test
