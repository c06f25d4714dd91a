// Compiled statements: arithmetic on 32-bit words, IF chains, external calls and their argument
// words, operations that steer the interpreter, CTR programs, and the compile errors.
#include "interp_fixture.h"
#include "narrative/ctr_prog.h"
#include "narrative/interp.h"
#include "narrative_fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace narrative_test {
namespace {

// What the probe commands received in their last call: numbers, and texts copied during the call.
struct ProbeCall {
    std::vector<int32_t> numbers;
    std::vector<std::string> texts; // "<null>" for a number word
    // ProbeBody raises this without ever clearing it, so it counts all probe calls since SetUp,
    // while the two lists hold the last call only.
    int32_t calls = 0;
};
// The commands are given ProbeBody as a plain function, which has no fixture to write to, so the
// record is a global. SetUp resets it to keep the tests independent.
ProbeCall probe;

int32_t ProbeBody(CExternCommand &command, int32_t, const CExternArg *args) {
    probe.numbers.clear();
    probe.texts.clear();
    ++probe.calls;
    for (int32_t i = 0; i < command.ArgCount(); ++i) {
        // The number and the text of an argument are recorded separately, so the two lists have
        // the same length and a text argument shows what its number field holds as well.
        probe.numbers.push_back(args[i].number);
        // A std::string must not be built from a null pointer, hence the replacement text.
        probe.texts.emplace_back(args[i].text ? args[i].text : "<null>");
    }
    // The result depends on the argument count alone: PROBE0 gives 40 and PROBE2 gives 42, which
    // the tests below use as known values.
    return 40 + command.ArgCount();
}

class InterpStatements : public NarrativeFiles {
protected:
    void SetUp() override {
        NarrativeFiles::SetUp();
        probe = ProbeCall{};
        // The interpreter gets null for its first two arguments: these tests compile and run
        // statements without a game world.
        interp_ = std::make_unique<CInterp>(nullptr, nullptr, "", 0, 0, 1);
        // Test doubles beside the real SYS commands: they only record their argument words.
        for (int32_t count : {0, 2, 4}) {
            const std::string name = "PROBE" + std::to_string(count);
            // Each probe is entered twice, once among the values and once among the statements, so
            // the same name works both as @SYS in an expression and as #SYS on a line of its own.
            interp_->commands.values[0].Insert(
                new CExternCommand(name.c_str(), count, 0, "SYS", nullptr, nullptr, ProbeBody));
            interp_->commands.statements[0].Insert(
                new CExternCommand(name.c_str(), count, 1, "SYS", nullptr, nullptr, ProbeBody));
        }
    }
    void TearDown() override {
        // The interpreter is destroyed before the base class tears down its own part, in the
        // reverse order of SetUp.
        interp_.reset();
        NarrativeFiles::TearDown();
    }

    // Parses a chapter with these declarations and LOOP lines and takes its declarations over as
    // the chapter level (base 0), as the loader does.
    void Read(const std::string &declare, const std::string &loop) {
        ParseOutcome outcome = Parse("SCRIPT_CHAPTER\nSECTION DECLARE\n" + declare +
                                     "SECTION END\nSECTION LOOP\n" + loop + "SECTION END\n");
        ASSERT_TRUE(outcome.result) << outcome.boxes << outcome.fatalText;
        // Names are looked up in the interpreter's chapter level when statements are compiled, so
        // the declarations must be there first.
        TakeChapterDeclarations(*interp_, *parser_);
    }
    // Reads, then compiles the LOOP; true when it compiled.
    bool Compile(const std::string &declare, const std::string &loop) {
        Read(declare, loop);
        // An ASSERT that fails in Read returns from Read only; without this test the compile would
        // go on with a chapter that was not parsed.
        if (HasFatalFailure())
            return false;
        return interp_->CompileStatementList(*parser_, LevelChapter, parser_->loopStatements,
                                             interp_->GetScope(LevelChapter).loop);
    }
    // Each call runs the whole list from its start. Variables keep their values between calls, so
    // a test can set new operands and run the same compiled list again.
    int32_t Run() { return interp_->RunList(interp_->GetScope(LevelChapter).loop); }
    uint32_t Var(const char *name) { return ChapterVar(*interp_, name); }
    void SetVar(const char *name, uint32_t value) { SetChapterVar(*interp_, name, value); }

    std::unique_ptr<CInterp> interp_;
};

// ---- arithmetic ----

struct ArithmeticCase {
    const char *line;
    uint32_t before;
    uint32_t after;
};

class Arithmetic : public InterpStatements, public ::testing::WithParamInterface<ArithmeticCase> {};

TEST_P(Arithmetic, WorksOnWrappingUnsignedWords) {
    const ArithmeticCase &c = GetParam();
    // $b starts at 9 and serves as an operand; the added last line sets it to 1, which proves that
    // the list went on after the operation under test.
    ASSERT_TRUE(Compile("$a\n$b 9\n$zero\n_K 6\n", std::string(c.line) + "\nSET $b, 1\n"));
    // The start value is written after the compile, so the operation must work on the variable's
    // storage and not on its declared value.
    SetVar("a", c.before);
    EXPECT_EQ(Run(), ListDone);
    EXPECT_EQ(Var("a"), c.after);
    // The statement after it ran too, whatever the operation met.
    EXPECT_EQ(Var("b"), 1u);
}

// The rows pick values that signed or wider arithmetic would get wrong. 0xFFFFFFFF + 2 wraps to 1,
// and 0x80000001 * 2 is 0x100000002, of which the low 32 bits are 2. 0xFFFFFFFF / 2 is 2147483647,
// where a signed -1 / 2 would give 0.
INSTANTIATE_TEST_SUITE_P(
    Words, Arithmetic,
    ::testing::Values(ArithmeticCase{"SET $a, 5", 0, 5}, ArithmeticCase{"SET $a, _K", 0, 6},
                      ArithmeticCase{"SET $a, $b", 0, 9}, ArithmeticCase{"ADD $a, 2", 0xFFFFFFFFu, 1},
                      ArithmeticCase{"SUB $a, 1", 0, 0xFFFFFFFFu},
                      ArithmeticCase{"MUL $a, 2", 0x80000001u, 2}, ArithmeticCase{"DIV $a, 2", 7, 3},
                      ArithmeticCase{"DIV $a, 2", 0xFFFFFFFFu, 2147483647u},
                      // Division by zero keeps the variable as it was.
                      ArithmeticCase{"DIV $a, 0", 13, 13}, ArithmeticCase{"DIV $a, $zero", 13, 13}));

TEST_F(InterpStatements, SetTakesTheResultOfAnExternalValue) {
    ASSERT_TRUE(Compile("$a\n", "SET $a, @SYS PROBE2(3, 4)\n"));
    EXPECT_EQ(Run(), ListDone);
    // 42 is the probe's 40 plus its two arguments.
    EXPECT_EQ(Var("a"), 42u);
    EXPECT_EQ(probe.numbers, (std::vector<int32_t>{3, 4}));
}

// ---- conditions ----

TEST_F(InterpStatements, ComparisonsAreUnsigned) {
    // The leading SET clears the result of the row before, so a 1 can only come from the present
    // comparison.
    ASSERT_TRUE(Compile("$a\n$b\n$r\n", "SET $r, 0\nIF $a > $b\n{\nSET $r, 1\n}\n"));
    const struct {
        uint32_t a, b;
        uint32_t r;
    } cases[] = {{1, 0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 1, 1}, {2, 2, 0}};
    // Read as signed, 0xFFFFFFFF would be -1 and the first two rows would change their results.
    // The third row shows that equal values are not greater.
    for (const auto &c : cases) {
        SetVar("a", c.a);
        SetVar("b", c.b);
        Run();
        EXPECT_EQ(Var("r"), c.r) << c.a << " > " << c.b;
    }
}

TEST_F(InterpStatements, NotOnEveryConditionOfAnAndChain) {
    // The expected results are those of NOT ($a = 1 & NOT $b = 2). For a = 1 and b = 7 the inner
    // NOT gives true, the AND gives true and the outer NOT makes it false. For a = 1 and b = 2 the
    // AND is false, so the chain is true.
    ASSERT_TRUE(Compile("$a\n$b\n$r\n", "SET $r, 0\nIF NOT $a = 1 & $b = 2\n{\nSET $r, 1\n}\n"));
    for (uint32_t a : {1u, 5u})
        for (uint32_t b : {2u, 7u}) {
            SetVar("a", a);
            SetVar("b", b);
            Run();
            // With b = 2 the chain is true whatever a is; otherwise it is "a differs from 1".
            const uint32_t expected = (b == 2 || a != 1) ? 1 : 0;
            EXPECT_EQ(Var("r"), expected) << "a=" << a << " b=" << b;
        }
}

TEST_F(InterpStatements, ChainsGroupFromTheRight) {
    ASSERT_TRUE(Compile("$a\n$b\n$c\n$r\n", "SET $r, 0\nIF $a = 1 & $b = 1 | $c = 1\n{\nSET $r, 1\n}\n"));
    // The three low bits of the counter go through all eight combinations of a, b and c.
    for (uint32_t bits = 0; bits < 8; ++bits) {
        const uint32_t a = bits & 1, b = (bits >> 1) & 1, c = (bits >> 2) & 1;
        SetVar("a", a);
        SetVar("b", b);
        SetVar("c", c);
        Run();
        // Grouping from the left would give (a & b) | c instead. The two differ when a is 0 and c
        // is 1: here the result is 0, from the left it would be 1.
        EXPECT_EQ(Var("r"), (a && (b || c)) ? 1u : 0u) << a << b << c;
    }
}

TEST_F(InterpStatements, ConditionsCompareExternalValuesAndConstants) {
    // PROBE2 gives 42, equal to _K, so $r becomes 1. The second IF then compares 1 with PROBE0's
    // 40 and must not add its 100.
    ASSERT_TRUE(Compile("$r\n_K 42\n", "IF @SYS PROBE2(1, 1) = _K\n{\nADD $r, 1\n}\n"
                                       "IF $r = @SYS PROBE0()\n{\nADD $r, 100\n}\n"));
    Run();
    EXPECT_EQ(Var("r"), 1u);
    // Each condition calls its external value exactly once.
    EXPECT_EQ(probe.calls, 2);
}

// ---- external calls ----

TEST_F(InterpStatements, ArgumentsBecomeWordsInOrder) {
    // The quoted text holds a comma, which must not split it into two arguments. The last call has
    // only a space between its parentheses and counts as having no argument.
    ASSERT_TRUE(Compile("$v 77\n_K 5\n", "#SYS PROBE4($v, _K, 12, \"a, b\")\n#SYS PROBE4(@x, #y, /z, %w)\n"
                                         "#SYS PROBE0( )\n"));
    auto &loop = interp_->GetScope(LevelChapter).loop;
    // The statements are executed one by one, as the probe remembers only its latest call and a
    // run of the list would leave just the third to look at.
    auto *first = static_cast<CInterpStatement *>(loop.GetAt(0));
    first->Execute(*interp_, true);
    // The text argument leaves its number at 0, and the three numbers leave their text null.
    EXPECT_EQ(probe.numbers, (std::vector<int32_t>{77, 5, 12, 0}));
    EXPECT_EQ(probe.texts, (std::vector<std::string>{"<null>", "<null>", "<null>", "a, b"}));
    // Another prefix character leaves the argument at 0.
    static_cast<CInterpStatement *>(loop.GetAt(1))->Execute(*interp_, true);
    EXPECT_EQ(probe.numbers, (std::vector<int32_t>{0, 0, 0, 0}));
    static_cast<CInterpStatement *>(loop.GetAt(2))->Execute(*interp_, true);
    EXPECT_TRUE(probe.numbers.empty());
    EXPECT_EQ(probe.calls, 3);
}

TEST_F(InterpStatements, AVariableArgumentIsReadWhenTheCallRuns) {
    // The same argument stands before and after the SET. Had $v been read at compile time, both
    // calls would have received 1.
    ASSERT_TRUE(Compile("$v 1\n", "#SYS PROBE2($v, 0)\nSET $v, 2\n#SYS PROBE2($v, 0)\n"));
    auto &loop = interp_->GetScope(LevelChapter).loop;
    static_cast<CInterpStatement *>(loop.GetAt(0))->Execute(*interp_, true);
    EXPECT_EQ(probe.numbers[0], 1);
    // This runs all three statements from the start, so the recorded call is the one after the
    // SET.
    Run();
    EXPECT_EQ(probe.numbers[0], 2);
}

// ---- operations that steer the interpreter ----

TEST_F(InterpStatements, EndcRunAndOverSetWhatTheListRunReports) {
    // Executing the three lines apart lets each effect be read before the next one adds its own.
    ASSERT_TRUE(Compile("_CTR 3\n", "RUN _CTR\nOVER 7\nENDC\n"));
    auto &loop = interp_->GetScope(LevelChapter).loop;
    static_cast<CInterpStatement *>(loop.GetAt(0))->Execute(*interp_, true);
    // RUN only notes the block's number, taken here from the constant; nothing in this test plays
    // a block.
    EXPECT_EQ(interp_->pendingCtr, 3);
    static_cast<CInterpStatement *>(loop.GetAt(1))->Execute(*interp_, true);
    EXPECT_EQ(interp_->stop, 1);
    EXPECT_EQ(interp_->stopValue, 7);
    // OVER stops the run with its value but does not end the chapter: that is left to ENDC.
    EXPECT_EQ(interp_->endOfChapter, 0);
    static_cast<CInterpStatement *>(loop.GetAt(2))->Execute(*interp_, true);
    EXPECT_EQ(interp_->endOfChapter, 1);
}

TEST_F(InterpStatements, CpcAsksForTheMovieByName) {
    ASSERT_TRUE(Compile("", "CPC \"intro.vkm\"\n"));
    static_cast<CInterpStatement *>(interp_->GetScope(LevelChapter).loop.GetHead())->Execute(*interp_, true);
    EXPECT_STREQ(interp_->pendingMovie.Text(), "intro.vkm");
}

TEST_F(InterpStatements, CtrProgramsKeepTheirNumbers) {
    // Read builds a LOOP section only, so this chapter is written out in full. It declares no
    // variable, and the constants are all that has to be handed over.
    ParseOutcome outcome =
        Parse("SCRIPT_CHAPTER\nSECTION DECLARE\n_SCENE 4\nSECTION END\nSECTION CTR\nCTR\n{\n"
              "ID _SCENE\nPROG\n{\nRUN 1\n}\nPROG\n{\nENDC\nOVER 2\n}\n}\nSECTION END\n");
    ASSERT_TRUE(outcome.result) << outcome.boxes;
    // This comes before the compile so that _SCENE can be found at the chapter level; the block's
    // id is then 4.
    interp_->GetScope(LevelChapter).constants.Splice(parser_->constants);
    interp_->CompileBlocks(*parser_, LevelChapter);
    CObjList &blocks = interp_->GetScope(LevelChapter).ctrBlocks;
    ASSERT_EQ(blocks.GetCount(), 1);
    auto *block = static_cast<CCtrBlock *>(blocks.GetHead());
    EXPECT_EQ(block->id, 4);
    ASSERT_EQ(block->programs.GetCount(), 2);
    auto *first = static_cast<CCtrProg *>(block->programs.GetAt(0));
    auto *second = static_cast<CCtrProg *>(block->programs.GetAt(1));
    // The programs are numbered from 0 in the order they are written, whatever the block's own id
    // is.
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(second->id, 1);
    EXPECT_EQ(first->statements.GetCount(), 1);
    EXPECT_EQ(second->statements.GetCount(), 2);
    EXPECT_EQ(static_cast<CInterpStatement *>(second->statements.GetHead())->Level(), LevelChapter);
}

// ---- compile errors ----

struct CompileErrorCase {
    const char *lines; // LOOP lines; the faulty one is the last
    int line;          // its line in the file (the LOOP begins on line 7)
    const char *message;
};

class CompileErrors : public InterpStatements, public ::testing::WithParamInterface<CompileErrorCase> {};

TEST_P(CompileErrors, AreShownAtTheirLineThenFatal) {
    const CompileErrorCase &c = GetParam();
    Read("$a\n_K 1\n", c.lines);
    ASSERT_FALSE(HasFatalFailure());
    // The log is emptied after the parse, so that it holds only what the compile shows.
    fs::remove(boxLog_);
    std::string fatal;
    try {
        // The fatal error arrives as an exception. If the compile succeeds, the text stays empty
        // and the comparison below fails.
        interp_->CompileBlocks(*parser_, LevelChapter);
    } catch (const std::domain_error &e) {
        fatal = e.what();
    }
    EXPECT_EQ(fatal, kFatalText);
    // The whole log is compared, so a second message box would fail the test as well.
    EXPECT_EQ(Boxes(), Box(c.line, c.message));
}

const char *const kBadCount = "nombre d'arguments invalide.";
const char *const kSyntax = "erreur de syntaxe.";
// The accented letters are written as character escapes, so the literal does not depend on how the
// source file is saved.
const char *const kNoVariable = "variable non d\u00e9clar\u00e9e.";
const char *const kNoConstant = "constante non d\u00e9clar\u00e9e.";

// The line follows the faulty statement, not its block: in the IF row the IF is on 7, the brace on
// 8 and the bad SET on 9. The same undeclared variable gives a syntax error as a call's argument
// but its own message in a SET. Missing parentheses are a syntax error, while a missing closing
// one is a wrong argument count.
INSTANTIATE_TEST_SUITE_P(
    Messages, CompileErrors,
    ::testing::Values(CompileErrorCase{"#SYS PROBE0()\n#SYS PROBE2(,1)\n", 8, kBadCount},
                      CompileErrorCase{"#SYS PROBE2(1)\n", 7, kBadCount},
                      CompileErrorCase{"#SYS PROBE2(1, 2\n", 7, kBadCount},
                      CompileErrorCase{"#SYS PROBE2(-5, 1)\n", 7, kSyntax},
                      CompileErrorCase{"#SYS PROBE2($nope, 1)\n", 7, kSyntax},
                      CompileErrorCase{"#SYS PROBE2(_NOPE, 1)\n", 7, kSyntax},
                      CompileErrorCase{"#SYS PROBE0\n", 7, kSyntax},
                      CompileErrorCase{"#XYZ PROBE0()\n", 7, "domaine inconnu."},
                      CompileErrorCase{"#SYS NOPE()\n", 7, "variable/commande externe inconnue."},
                      CompileErrorCase{"SET $a, @SYS NOPE()\n", 7, "variable/commande externe inconnue."},
                      CompileErrorCase{"SET $nope, 1\n", 7, kNoVariable},
                      CompileErrorCase{"SET $a, $nope\n", 7, kNoVariable},
                      CompileErrorCase{"ADD $a, _NOPE\n", 7, kNoConstant},
                      CompileErrorCase{"RUN _NOPE\n", 7, kNoConstant},
                      CompileErrorCase{"FIGHT 1, $a\n", 7, "type ill\u00e9gal."},
                      CompileErrorCase{"CPC 4\n", 7, kSyntax},
                      CompileErrorCase{"IF $nope = 1\n{\n}\n", 7, kNoVariable},
                      CompileErrorCase{"IF $a = _NOPE\n{\n}\n", 7, kNoConstant},
                      CompileErrorCase{"IF $a = 1\n{\nSET $a, $nope\n}\n", 9, kNoVariable},
                      CompileErrorCase{"ONEVENT $nope\n{\n}\n", 7, kNoVariable},
                      CompileErrorCase{"ONDIALOG 3 FIN _NOPE\n{\n}\n", 7, kNoConstant}));

} // namespace
} // namespace narrative_test
