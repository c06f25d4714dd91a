// The external command registry: every domain's lists as the story scripts expect them, and the
// resolution of "#" statement and "@" operand references to their commands.
#include "narrative/commands/extern_command.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Registers all commands and checks them from two sides: the lists themselves, by count, order and
// naming, and the resolver that turns a written reference into a command with its split arguments.
// Resolve lets the leading mark choose between statement and value lists and leaves the result in
// the fixture's resolution; it returns null on success and the message otherwise. Commands are
// registered with null for the other two arguments, so the tests execute only the SYS commands and
// one command made without a body. GoogleTest builds a new fixture for each test, so registration
// starts from new tables.
class ExternRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegisterExternCommands(tables, nullptr, nullptr); }

    // A reference as a script writes it: "#" for a statement, "@" for an operand. The fixture
    // keeps the text, since the resolved arguments point into it.
    const char *Resolve(const std::string &reference) {
        // The next call overwrites this text, so the arguments of one resolution must be read
        // before another reference is resolved.
        text = reference;
        // The mark is skipped and only selects the list: "#OBJ ENABLE(5)" is passed as "OBJ
        // ENABLE(5)" with true. Any first character other than "#" means an operand, and the
        // reference must not be empty.
        return ResolveExternReference(tables, text.c_str() + 1, text[0] == '#', resolution);
    }

    CExternTables tables;
    CExternResolution resolution;
    std::string text;
};

struct DomainCounts {
    const char *domain;
    int values;
    int statements;
};

// Rows are matched to ExternDomains by position, so they must keep the registry's order, with one
// row for each domain.
const DomainCounts kCounts[] = {
    {"SYS", 1, 1},  {"NAR", 1, 1}, {"OBJ", 7, 40}, {"EVT", 1, 4},  {"DLG", 0, 99}, {"INV", 4, 7},
    {"BDC", 0, 1},  {"BJE", 0, 7}, {"INT", 0, 3},  {"CAM", 4, 11}, {"DOO", 1, 4},  {"COL", 1, 2},
    {"VFX", 2, 11}, {"TRG", 0, 8}, {"TIM", 3, 6},  {"SND", 2, 11}, {"FIG", 1, 0},  {"DEC", 2, 1},
};

TEST_F(ExternRegistry, EveryDomainHoldsItsNumberOfValueAndStatementCommands) {
    int values = 0;
    int statements = 0;
    for (int32_t i = 0; i < kExternDomainCount; ++i) {
        SCOPED_TRACE(kCounts[i].domain);
        EXPECT_STREQ(ExternDomains[i], kCounts[i].domain);
        EXPECT_EQ(tables.values[i].GetCount(), kCounts[i].values);
        EXPECT_EQ(tables.statements[i].GetCount(), kCounts[i].statements);
        values += tables.values[i].GetCount();
        statements += tables.statements[i].GetCount();
    }
    // These totals are the sums of the two columns in kCounts, so adding a command means changing
    // both its row and a total.
    EXPECT_EQ(values, 30);
    EXPECT_EQ(statements, 217);
}

TEST_F(ExternRegistry, EveryCommandIsWellFormedAndUniqueInItsList) {
    for (int32_t i = 0; i < kExternDomainCount; ++i) {
        for (bool statement : {false, true}) {
            // A new set for each list: a keyword may be both a value and a statement, as TIM PAUSE
            // is, but may not occur twice in one list.
            std::set<std::string> seen;
            const CObjList &list = statement ? tables.statements[i] : tables.values[i];
            for (CNamedObject *node = list.GetHead(); node; node = node->next) {
                auto *command = static_cast<CExternCommand *>(node);
                const std::string keyword = command->GetName();
                SCOPED_TRACE(std::string(ExternDomains[i]) + " " + keyword);
                // insert reports false in second when the keyword is already in the set, which is
                // how a duplicate shows.
                EXPECT_TRUE(seen.insert(keyword).second);
                for (char c : keyword)
                    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(c));
                EXPECT_GE(command->ArgCount(), 0);
                // The argument count may not exceed the limit shared by all commands, however long
                // a row's list is.
                EXPECT_LE(command->ArgCount(), kMaxExternArgs);
                EXPECT_EQ(command->key, 0);
                EXPECT_STREQ(command->GetDomain(), ExternDomains[i]);
                // Domain 0 is SYS. Its statement carries flag 0 like the values, while statements
                // of the other domains carry 1.
                const bool sysStatement = statement && i == 0;
                EXPECT_EQ(command->flags, statement && !sysStatement ? 1 : 0);
            }
        }
    }
}

TEST_F(ExternRegistry, DialogCommandsStandInTheirOrderWithTheirArgumentCounts) {
    // The order is part of the check: 28 plain switches, NOTIFYACTION, 56 OPTC and ATT switches,
    // then 14 resets, 99 in all. A command inserted in the middle of the registry must be inserted
    // at the same place here.
    const std::vector<std::string> expected = {
        "ENABLEACT",
        "DISABLEACT",
        "ENABLEACTOBJ",
        "DISABLEACTOBJ",
        "ENABLEFIN",
        "DISABLEFIN",
        "ENABLEGIV",
        "DISABLEGIV",
        "ENABLERET",
        "DISABLERET",
        "ENABLESUJ",
        "DISABLESUJ",
        "ENABLEUSE",
        "DISABLEUSE",
        "ENABLESTD",
        "DISABLESTD",
        "ENABLERETACTN",
        "DISABLERETACTN",
        "ENABLERETACTP",
        "DISABLERETACTP",
        "ENABLERETACTOBJN",
        "DISABLERETACTOBJN",
        "ENABLERETACTOBJP",
        "DISABLERETACTOBJP",
        "ENABLERETTESTN",
        "DISABLERETTESTN",
        "ENABLERETTESTP",
        "DISABLERETTESTP",
        "NOTIFYACTION",
        "ENABLEACTOPTC",
        "DISABLEACTOPTC",
        "ENABLEACTATT",
        "DISABLEACTATT",
        "ENABLEACTOBJOPTC",
        "DISABLEACTOBJOPTC",
        "ENABLEACTOBJATT",
        "DISABLEACTOBJATT",
        "ENABLEFINOPTC",
        "DISABLEFINOPTC",
        "ENABLEFINATT",
        "DISABLEFINATT",
        "ENABLEGIVOPTC",
        "DISABLEGIVOPTC",
        "ENABLEGIVATT",
        "DISABLEGIVATT",
        "ENABLERETOPTC",
        "DISABLERETOPTC",
        "ENABLERETATT",
        "DISABLERETATT",
        "ENABLESUJOPTC",
        "DISABLESUJOPTC",
        "ENABLESUJATT",
        "DISABLESUJATT",
        "ENABLEUSEOPTC",
        "DISABLEUSEOPTC",
        "ENABLEUSEATT",
        "DISABLEUSEATT",
        "ENABLESTDOPTC",
        "DISABLESTDOPTC",
        "ENABLESTDATT",
        "DISABLESTDOPTCATT",
        "ENABLERETACTNOPTC",
        "DISABLERETACTNOPTC",
        "ENABLERETACTNATT",
        "DISABLERETACTNATT",
        "ENABLERETACTPOPTC",
        "DISABLERETACTPOPTC",
        "ENABLERETACTPATT",
        "DISABLERETACTPATT",
        "ENABLERETACTOBJNOPTC",
        "DISABLERETACTOBJNOPTC",
        "ENABLERETACTOBJNATT",
        "DISABLERETACTOBJNATT",
        "ENABLERETACTOBJPOPTC",
        "DISABLERETACTOBJPOPTC",
        "ENABLERETACTOBJPATT",
        "DISABLERETACTOBJPATT",
        "ENABLERETTESTNOPTC",
        "DISABLERETTESTNOPTC",
        "ENABLERETTESTNATT",
        "DISABLERETTESTNATT",
        "ENABLERETTESTPOPTC",
        "DISABLERETTESTPOPTC",
        "ENABLERETTESTPATT",
        "DISABLERETTESTPATT",
        "RESETACT",
        "RESETACTOBJ",
        "RESETFIN",
        "RESETGIV",
        "RESETRET",
        "RESETSUJ",
        "RESETUSE",
        "RESETSTD",
        "RESETRETACTN",
        "RESETRETACTP",
        "RESETRETACTOBJN",
        "RESETRETACTOBJP",
        "RESETRETTESTN",
        "RESETRETTESTP",
    };
    ASSERT_EQ(expected.size(), 99u);
    std::vector<std::string> registered;
    for (CNamedObject *node = tables.statements[4].GetHead(); node; node = node->next) {
        registered.push_back(node->GetName());
        // The node's id holds the argument count: dialog, area and entry make 3, and NOTIFYACTION
        // adds a value.
        EXPECT_EQ(node->id, registered.back() == "NOTIFYACTION" ? 4 : 3) << registered.back();
    }
    // Comparing whole lists catches a swapped pair, which neither the count nor the uniqueness
    // check would notice.
    EXPECT_EQ(registered, expected);
}

// A few rows of other domains, chosen where a slip is easiest: long argument lists, a text among
// the arguments, a keyword that is both a value and a statement.
TEST_F(ExternRegistry, SampledRowsKeepTheirArgumentCounts) {
    const struct {
        const char *reference;
        int32_t count;
    } cases[] = {
        {"#OBJ LOAD(1,2,3,4,5,6)", 6},
        {"#OBJ LOADMAINGD(1,2,3,4,5,6,7,8)", 8},
        {"#OBJ SENDEVENT(-1, \"Open\")", 2},
        {"#VFX LOADLINK(1, 2, \"Head\", 1)", 4},
        {"#SND LOAD3D(\"a.wav\", 1, 2, 3)", 4},
        {"@INV OWN(1,2,3)", 3},
        {"@TIM PAUSE(4)", 1},
        {"#TIM PAUSE(4)", 1},
        {"@CAM ACTIVE(2)", 1},
        {"#CAM FORCE(2, 1)", 2},
        {"@DEC AREA()", 0},
        {"#TRG ENABLESZ(1, 2)", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        // Must stop the test on failure, since the next line reads through the command pointer,
        // which is null when a reference doesn't resolve.
        ASSERT_EQ(Resolve(c.reference), nullptr);
        EXPECT_EQ(resolution.command->ArgCount(), c.count);
        // The first count comes from the registered row and this one from splitting the text; a
        // comma wrongly split inside a quoted text would show here.
        EXPECT_EQ(static_cast<int32_t>(resolution.arguments.size()), c.count);
    }
}

struct ResolveCase {
    const char *reference;
    const char *message; // null: resolves
};

// The mark alone can decide the result: OBJ ENMAIND takes one argument as a value and two as a
// statement, so each text passes under one mark and fails under the other. In "ENABLE(5, )" the
// blank tail adds no item, leaving the one argument ENABLE needs, while "AATARGET(1, )" is left
// with one of its two. A missing list is a syntax error even when the keyword exists.
const ResolveCase kResolveCases[] = {
    {"#XYZ FOO()", "domaine inconnu."},
    {"#OB", "domaine inconnu."},
    {"#OBJ ENABLE", "erreur de syntaxe."},
    {"#OBJ", "erreur de syntaxe."},
    {"#FIG RUNNING(1)", "variable/commande externe inconnue."},
    {"@FIG RUNNING(1)", nullptr},
    {"#OBJ ENMAIND(1)", "nombre d'arguments invalide."},
    {"@OBJ ENMAIND(1)", nullptr},
    {"#OBJ ENMAIND(1, 2)", nullptr},
    {"@OBJ ENMAIND(1, 2)", "nombre d'arguments invalide."},
    {"#obj enable(5)", nullptr},
    {"#Obj Enable  (5)", nullptr},
    {"#DLG DISABLESTDATT(1, 2, 3)", "variable/commande externe inconnue."},
    {"#DLG DISABLESTDOPTCATT(1, 2, 3)", nullptr},
    {"#CAM LOCK()", nullptr},
    {"#CAM LOCK(  )", nullptr},
    {"#CAM LOCK", "erreur de syntaxe."},
    {"#CAM TRACK()", "nombre d'arguments invalide."},
    // The character after the domain is skipped whatever it is.
    {"#OBJ:ENABLE(5)", nullptr},
    // A list never closed or with an empty item is a wrong argument count; blanks before ")"
    // end the list without an item.
    {"#OBJ ENABLE(5", "nombre d'arguments invalide."},
    {"#OBJ AATARGET(,1)", "nombre d'arguments invalide."},
    {"#OBJ AATARGET(1,,2)", "nombre d'arguments invalide."},
    {"#OBJ AATARGET(1, )", "nombre d'arguments invalide."},
    {"#OBJ ENABLE(5, )", nullptr},
    {"#OBJ AATARGET(1, 2, 3)", "nombre d'arguments invalide."},
    // What follows the closing parenthesis is not read.
    {"#OBJ ENABLE(5) ; comment", nullptr},
};

// GoogleTest finds this overload by its argument type and prints the reference as the parameter of
// a failed case, instead of the raw bytes of the struct.
void PrintTo(const ResolveCase &c, std::ostream *os) {
    *os << c.reference;
}

// Inherits the registered tables and Resolve, so every row of the table is resolved in a fixture
// of its own.
class ExternResolve : public ExternRegistry, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ExternResolve, GivesTheCommandOrTheCompilerMessage) {
    const ResolveCase &c = GetParam();
    const char *message = Resolve(c.reference);
    if (c.message) {
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message, c.message);
        // A refused reference must not leave a command behind that a caller could execute.
        EXPECT_EQ(resolution.command, nullptr);
    } else {
        // The message is streamed only when the assertion fails, and then it isn't null.
        ASSERT_EQ(message, nullptr) << message;
        ASSERT_NE(resolution.command, nullptr);
        // A successful resolution guarantees that the arguments match the command's count, so
        // whoever executes it needn't count them again.
        EXPECT_EQ(static_cast<int32_t>(resolution.arguments.size()), resolution.command->ArgCount());
    }
}

// Each row becomes a separate test, so a new case needs only a new row in kResolveCases.
INSTANTIATE_TEST_SUITE_P(References, ExternResolve, ::testing::ValuesIn(kResolveCases));

TEST_F(ExternRegistry, ResolutionIgnoresCaseAndFindsTheListedCommand) {
    ASSERT_EQ(Resolve("#obj enable(5)"), nullptr);
    EXPECT_STREQ(resolution.command->GetName(), "ENABLE");
    EXPECT_STREQ(resolution.command->GetDomain(), "OBJ");
    // OBJ is the third domain, after SYS and NAR, hence index 2.
    EXPECT_EQ(resolution.domain, 2);
    // Compares pointers: the resolver hands out the registered object itself, not a copy, so it is
    // valid only as long as the tables are.
    EXPECT_EQ(resolution.command, tables.statements[2].FindByName("ENABLE"));
    ASSERT_EQ(resolution.arguments.size(), 1u);
    EXPECT_EQ(resolution.arguments[0], "5");
}

TEST_F(ExternRegistry, QuotedTextsKeepTheirCommasAndParentheses) {
    // The comma and the parenthesis inside the quotes belong to the text, so the list has two
    // items and not three. Blanks around each item are dropped.
    ASSERT_EQ(Resolve("#SND STREAM2D( \"Voix\\a, b).wav\" , 80 )"), nullptr);
    ASSERT_EQ(resolution.arguments.size(), 2u);
    // The quotes stay part of the argument, so a text can still be told from a number after
    // splitting.
    EXPECT_EQ(resolution.arguments[0], "\"Voix\\a, b).wav\"");
    EXPECT_EQ(resolution.arguments[1], "80");
    // A quote left open never closes the list.
    EXPECT_EQ(Resolve("#SND STREAM2D(\"open, 80)"), std::string("nombre d'arguments invalide."));
}

TEST_F(ExternRegistry, SystemDiscNumberIsOneAndItsStatementChangesNothing) {
    ASSERT_EQ(Resolve("@SYS CDNUM()"), nullptr);
    // Checked before Execute, which throws for a command without a body.
    ASSERT_TRUE(resolution.command->IsBuilt());
    // The command takes no arguments, so a null array is acceptable here.
    EXPECT_EQ(resolution.command->Execute(0, nullptr), 1);

    ASSERT_EQ(Resolve("#SYS CDNUM(5)"), nullptr);
    ASSERT_TRUE(resolution.command->IsBuilt());
    const CExternArg five{5, nullptr};
    // The statement gives 0 whatever number it receives, unlike the value of the same name, which
    // gives 1.
    EXPECT_EQ(resolution.command->Execute(2, &five), 0);
}

TEST_F(ExternRegistry, CommandsWithoutABodyAreRefusedNotFaked) {
    // Made by hand with null for the last three arguments, so it has a name, a domain and a count
    // but nothing to run.
    CExternCommand unbuilt("ENABLE", 1, 1, "OBJ", nullptr, nullptr, nullptr);
    EXPECT_FALSE(unbuilt.IsBuilt());
    const CExternArg five{5, nullptr};
    // It must throw and not return 0, because 0 is also what a statement gives when it has done
    // its work, and the gap would pass unnoticed.
    EXPECT_THROW(unbuilt.Execute(0, &five), std::logic_error);
}

} // namespace
