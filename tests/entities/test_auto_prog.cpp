// Automaton programs: reading ".pge" files, building and running their instructions, and the
// programs of active-layer objects kept by the entity manager.
#include "entities/auto_prog.h"

#include "framework/utf8.h"
#include "place_fixture.h"
#include "tools/commands.h"
#include "tools/pge_writer.h"

#include <stdexcept>

namespace {

using placetest::PlaceFixture;
using tools::PgeLine;

// One row of the reading table. When fatal is set, the test expects an exception and returns
// before it looks at loads, instructions or state, so those fields hold fillers in such rows.
struct ReadCase {
    const char *name;
    std::vector<PgeLine> lines;
    bool withMagic;
    bool loads;           // Load answers true
    int32_t instructions; // when it loads
    int32_t state;        // when it loads
    // Null when reading must end without an exception. The text is UTF-8, as in this source, so
    // the thrown message is converted before the two are compared.
    const char *fatal;    // the error text, when reading is fatal
};

std::vector<ReadCase> ReadCases() {
    return {
        {"OnlyEnd", {{"END", {}, {}}}, true, true, 0, AutoProg::kEmpty, nullptr},
        {"TraceBuildsNothing",
         {{"TRACE", {}, {5}}, {"END", {}, {}}},
         true,
         true,
         0,
         AutoProg::kEmpty,
         nullptr},
        {"EveryInstructionOfTheSamples", tools::SamplePgePrograms()[3], true, true, 7, AutoProg::kLoaded,
         nullptr},
        {"LoopBeforeItsLabel",
         {{"LOOP", {"L"}, {3}}, {"LABEL", {"L"}, {}}, {"END", {}, {}}},
         true,
         false,
         0,
         0,
         "AutoProg: label 'L' pas défini..."},
        {"UnparsableLine",
         {{"PULSE", {}, {1}}, {"SAUTE", {}, {2}}, {"END", {}, {}}},
         true,
         false,
         0,
         0,
         "Prog automate 'Prog\\p.pge',\n\n[ligne 3]: Erreur de syntaxe\nou\nfin de fichier inattendue..."},
        {"EndOfFileBeforeEnd",
         {{"PULSE", {}, {1}}},
         true,
         false,
         0,
         0,
         "Prog automate 'Prog\\p.pge',\n\n[ligne 2]: Erreur de syntaxe\nou\nfin de fichier inattendue..."},
        {"MissingMagic", {{"END", {}, {}}}, false, false, 0, 0, nullptr},
    };
}

class ProgramReading : public ::testing::TestWithParam<ReadCase> {
protected:
    test_support::DataRootFolder root_{"tbo_pge"};
};

// Reading can fail in two ways, and callers must handle both: a fault in the program throws
// std::domain_error, while a file without its magic makes Load answer false. In neither case may
// the reader hold a program afterwards.
TEST_P(ProgramReading, BuildsTheInstructionsOrFailsAsItShould) {
    const ReadCase &c = GetParam();
    std::string text = tools::PgeText(c.lines);
    // Cuts the text just after its first newline, which drops the magic line and leaves the
    // instructions untouched.
    if (!c.withMagic)
        text = text.substr(text.find('\n') + 1);
    root_.Put("Prog/p.pge", text);
    CAutoProgReader reader;
    if (c.fatal) {
        try {
            reader.Load(nullptr, nullptr, "Prog\\p.pge");
            // FAIL returns from the test and throws nothing, so the handler below cannot mistake
            // it for the expected error. An exception of another type is not caught here and fails
            // the test by itself.
            FAIL() << "no error";
        } catch (const std::domain_error &e) {
            // The message carries accented French letters in the ANSI code page. Compared byte for
            // byte with the UTF-8 literals of the table, it would differ at each accent.
            EXPECT_EQ(AnsiToUtf8(e.what()), c.fatal);
        }
        // In the SAUTE row the PULSE before it was read without fault, yet no half-built program
        // may be left for a caller to take.
        EXPECT_EQ(reader.program, nullptr);
        return;
    }
    ASSERT_EQ(reader.Load(nullptr, nullptr, "Prog\\p.pge"), c.loads);
    if (!c.loads) {
        EXPECT_EQ(reader.program, nullptr);
        return;
    }
    // Ownership passes from the reader to the test here, so the program is destroyed with this
    // pointer and not with the reader.
    std::unique_ptr<AutoProg> program = reader.TakeProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->instructions.GetCount(), c.instructions);
    EXPECT_EQ(program->state, c.state);
}

// The row's name becomes part of the test's name. GoogleTest accepts just letters, digits and
// underscores there and wants names without duplicates, so new rows must follow that.
INSTANTIATE_TEST_SUITE_P(Table, ProgramReading, ::testing::ValuesIn(ReadCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A file that does not exist is a plain refusal, answered with false, and not a fatal error like a
// line that cannot be parsed.
TEST(ProgramReadingMissing, AMissingFileIsNotRead) {
    test_support::DataRootFolder root{"tbo_pge"};
    CAutoProgReader reader;
    EXPECT_FALSE(reader.Load(nullptr, nullptr, "Prog\\none.pge"));
}

// Programs read from the writer's lines, started by hand.
std::unique_ptr<AutoProg> Program(test_support::DataRootFolder &root, const std::vector<PgeLine> &lines,
                                  ObjMan *manager = nullptr, Entite *entity = nullptr) {
    root.Put("p.pge", tools::PgeText(lines));
    CAutoProgReader reader;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one. After a failed load the caller receives a
    // null program.
    EXPECT_TRUE(reader.Load(manager, entity, "p.pge"));
    return reader.TakeProgram();
}

// The first run reaches the wait and arms it; the next four take 4 x 0.5 = 2.0 seconds off it, so
// the fifth run ends it. Run answers true on the run that finishes the program and false before
// and after.
TEST(ProgramRun, SyncTimeOfTwoSecondsAtHalfASecondAdvancesOnTheFifthRun) {
    test_support::DataRootFolder root{"tbo_pge"};
    auto program = Program(root, {{"SYNCTIME", {}, {2}}, {"END", {}, {}}});
    // Reading leaves a program in kLoaded, and Run does nothing in that state. The tests have to
    // start it themselves.
    program->state = AutoProg::kRunning;
    for (int run = 1; run <= 4; ++run) {
        EXPECT_FALSE(program->Run(0.5)) << run;
        EXPECT_EQ(program->state, AutoProg::kRunning);
    }
    EXPECT_TRUE(program->Run(0.5));
    EXPECT_EQ(program->state, AutoProg::kFinished);
    EXPECT_FALSE(program->Run(0.5)); // finished programs do not run
}

TEST(ProgramRun, ALoadedProgramIsNeverRun) {
    test_support::DataRootFolder root{"tbo_pge"};
    // The wait lasts zero seconds, so its length cannot be what holds the program back; the state
    // alone does. The null cursor shows that not even the first instruction was entered.
    auto program = Program(root, {{"SYNCTIME", {}, {0}}, {"END", {}, {}}});
    ASSERT_EQ(program->state, AutoProg::kLoaded);
    for (int run = 0; run < 3; ++run)
        EXPECT_FALSE(program->Run(1.0));
    EXPECT_EQ(program->cursor, nullptr);
    EXPECT_EQ(program->state, AutoProg::kLoaded);
}

TEST(ProgramRun, AnEmptyProgramFinishesOnItsFirstRun) {
    test_support::DataRootFolder root{"tbo_pge"};
    auto program = Program(root, {{"END", {}, {}}});
    // Reading left this program in kEmpty. Forced to run, it has no instruction to point at and
    // must finish at once instead of following a null cursor.
    program->state = AutoProg::kRunning;
    EXPECT_TRUE(program->Run(0.1));
    EXPECT_EQ(program->state, AutoProg::kFinished);
}

// The label is written "top" and the loop asks for "TOP": labels are found without regard to
// letter case.
TEST(ProgramRun, ALoopOfCountZeroGoesBackToItsLabelOncePerRun) {
    test_support::DataRootFolder root{"tbo_pge"};
    auto program = Program(
        root, {{"LABEL", {"top"}, {}}, {"SYNCTIME", {}, {1}}, {"LOOP", {"TOP"}, {0}}, {"END", {}, {}}});
    program->state = AutoProg::kRunning;
    // The list holds the label at 0, the wait at 1 and the loop at 2. END closes the file and adds
    // no instruction.
    auto *wait = program->instructions.GetAt(1);
    auto *loop = program->instructions.GetAt(2);
    EXPECT_FALSE(program->Run(1.0)); // arms the wait
    EXPECT_EQ(program->cursor, wait);
    // The run stops with the cursor on the loop and jumps on the next call. Jumping within the
    // same call would let a label and loop with no wait between them spin inside Run for ever.
    EXPECT_FALSE(program->Run(1.0)); // the wait ends; the loop blocks
    EXPECT_EQ(program->cursor, loop);
    EXPECT_FALSE(program->Run(1.0)); // back at the label, the wait is armed again
    EXPECT_EQ(program->cursor, wait);
    EXPECT_EQ(program->state, AutoProg::kRunning);
}

// A positive count only counts passes: the program goes on past the loop (kept as programs have
// always run).
TEST(ProgramRun, ALoopWithACountCountsItsPassAndGoesOn) {
    test_support::DataRootFolder root{"tbo_pge"};
    auto program = Program(root, {{"LABEL", {"top"}, {}}, {"LOOP", {"top"}, {3}}, {"END", {}, {}}});
    program->state = AutoProg::kRunning;
    EXPECT_TRUE(program->Run(0.1));
    auto *loop = static_cast<CAutoProgInstr *>(program->instructions.GetAt(1));
    // One pass out of the three asked for has been counted, and the same run went on to the end of
    // the program.
    EXPECT_EQ(loop->value, 1);
    EXPECT_EQ(program->state, AutoProg::kFinished);
}

// ---- programs of the entity manager ----

class ManagerPrograms : public PlaceFixture {
protected:
    // The definitions must be in the configuration before Start, because the ACT lines of the
    // script refer to them by name: "Caisse" gives entity 200 and "Heros" gives 100. Program names
    // in those lines carry neither folder nor extension, so "garde" is read from
    // Objets/Prog/garde.pge.
    void StartWithPrograms(const std::string &actLines) {
        tools::EntityCfg cfg = placetest::BaseConfiguration();
        cfg.definitions.push_back(placetest::Definition("Caisse", 200, "crate"));
        cfg.definitions.push_back(placetest::Definition("Heros", 100, "hero"));
        Start(cfg, placetest::DecorScript(actLines));
    }
    CObjList &List(int32_t index) { return objMan_->lists[index]; }
};

TEST_F(ManagerPrograms, AnEntryWithAnUnreadableProgramPlacesNothing) {
    root_.Put("Objets/Prog/garde.pge", tools::PgeText({{"PULSE", {}, {1}}, {"END", {}, {}}}));
    root_.Put("Objets/Prog/vide.pge", "not a program\n");
    StartWithPrograms("ACT 5 \"Caisse\" 2 \"garde\" 100\n"
                      "ACT 6 \"Heros\" 2 \"absent\" 100\n"
                      "ACT 7 \"Heros\" 2 \"vide\" 100\n"
                      "ACT 8 \"Heros\" 2 \"\" 100\n");
    objMan_->PlaceActiveObjects(decMan_->GetActiveObjects(), area_);
    // Entry 6 names a file that does not exist and entry 7 one without the magic, so both are
    // skipped whole, entity included. Entries 5 and 8 remain, in script order: 200 at the head,
    // 100 at the tail.
    ASSERT_EQ(List(kListActiveObjects).GetCount(), 2);
    EXPECT_EQ(List(kListActiveObjects).GetHead()->id, 200);
    EXPECT_EQ(List(kListActiveObjects).GetTail()->id, 100);
    ASSERT_EQ(List(kListPrograms).GetCount(), 1);
    auto *program = static_cast<AutoProg *>(List(kListPrograms).GetHead());
    EXPECT_EQ(program->id, 200);
    EXPECT_EQ(program->entity, List(kListActiveObjects).GetHead());
    EXPECT_EQ(program->state, AutoProg::kLoaded); // nothing starts it

    // A new population rebuilds both lists.
    objMan_->PlaceActiveObjects(decMan_->GetActiveObjects(), area_);
    // Appending to the old lists instead of rebuilding them would give 4 entities and 2 programs
    // here.
    EXPECT_EQ(List(kListActiveObjects).GetCount(), 2);
    EXPECT_EQ(List(kListPrograms).GetCount(), 1);
    // Removing the entity removes its program.
    EXPECT_TRUE(objMan_->RemoveEntity(kListActiveObjects, 200));
    EXPECT_EQ(List(kListPrograms).GetCount(), 0);
}

// A refused program skips its own entry, but a fatal one ends the whole placement: the exception
// passes through PlaceActiveObjects. The crate must not stay listed without its program when that
// happens.
TEST_F(ManagerPrograms, AFatalProgramLeavesNoEntityBehind) {
    root_.Put("Objets/Prog/faux.pge", tools::PgeText({{"SAUTE", {}, {}}, {"END", {}, {}}}));
    StartWithPrograms("ACT 5 \"Caisse\" 2 \"faux\" 100\n");
    EXPECT_THROW(objMan_->PlaceActiveObjects(decMan_->GetActiveObjects(), area_), std::domain_error);
    EXPECT_EQ(List(kListActiveObjects).GetCount(), 0);
    EXPECT_EQ(List(kListPrograms).GetCount(), 0);
}

// All four instructions complete in a single run. SYNCPULSE waits on entity 200, which is the
// crate itself, and PULSE has already raised its Pulse two instructions earlier, so nothing holds
// the program before MOVETOBOX.
TEST_F(ManagerPrograms, StartedProgramsDriveTheirEntitiesThroughTheManager) {
    root_.Put("Objets/Prog/garde.pge", tools::PgeText({{"PULSE", {}, {1}},
                                                       {"EVENT", {"AVANCER"}, {}},
                                                       {"SYNCPULSE", {}, {200}},
                                                       {"MOVETOBOX", {}, {3, 0}},
                                                       {"END", {}, {}}}));
    StartWithPrograms("PBOX 3 1 0\nACT 5 \"Caisse\" 2 \"garde\" 100\n");
    objMan_->PlaceActiveObjects(decMan_->GetActiveObjects(), area_);
    auto *program = static_cast<AutoProg *>(List(kListPrograms).GetHead());
    ASSERT_NE(program, nullptr);
    Entite *crate = program->entity;
    // Reading has already turned the event's name into its number, ignoring letter case, so
    // running the program needs no lookup by name.
    EXPECT_EQ(static_cast<CAutoProgInstr *>(program->instructions.GetAt(1))->argument, 1); // "avancer"

    objMan_->RunPrograms(0.1);
    EXPECT_EQ(crate->Pulse, 0); // loaded, not running
    program->state = AutoProg::kRunning;
    objMan_->RunPrograms(0.1);
    EXPECT_EQ(crate->Pulse, 1);
    ASSERT_EQ(crate->eventQueue.GetCount(), 1);
    EXPECT_EQ(crate->eventQueue.GetHead()->id, 1);
    EXPECT_EQ(program->state, AutoProg::kFinished);
    Vec3 position;
    crate->rootFrame->GetPosition(position, CFrame3D::WorldFrame());
    EXPECT_NEAR(position.x, 0.0f, 0.01f); // at position box 3, no longer at box 2
}

TEST_F(ManagerPrograms, AnAutomatonWithoutPauseIsRefusedAndItsEntityNotCreated) {
    root_.Put("Objets/Auto/sanspause.aut", "walk walk break\n{\ndefault walk\n}\nend\n");
    tools::EntityCfg cfg = placetest::BaseConfiguration();
    cfg.definitions.push_back(placetest::Definition("Sans", 300, "hero"));
    cfg.definitions.back().automaton = "sanspause";
    Start(cfg, placetest::DecorScript(""));
    // Empties the record of messages left by Start, since the text is compared whole below.
    ClearBoxes();
    EXPECT_EQ(objMan_->CreateEntity(300, nullptr, area_, -1), nullptr);
    EXPECT_EQ(Boxes(), "[Warning] Script Objets\\Auto\\sanspause.aut:\nétat \"pause\" pas défini...\n");
}

// ---- tbotool pge check ----

struct CheckCase {
    const char *name;
    std::string text;
    int code;
    const char *out;
    const char *errPart;
};

// A fatal program and a refused file both give exit code 1 with the reason on the error output,
// and a readable one gives 0 with its count.
TEST(PgeCommand, CountsTheInstructionsOrReportsTheFault) {
    test_support::TempDir dir{"tbo_pge_cmd"};
    const std::string path = dir.Path() + "/p.pge";
    const CheckCase cases[] = {
        {"Samples", tools::PgeText(tools::SamplePgePrograms()[2]), 0, "instructions 7\n", ""},
        {"TraceAndEnd", tools::PgeText({{"TRACE", {}, {1}}, {"END", {}, {}}}), 0, "instructions 0\n", ""},
        {"Fatal", tools::PgeText({{"LOOP", {"x"}, {1}}, {"END", {}, {}}}), 1, "",
         "AutoProg: label 'x' pas défini..."},
        {"NoMagic", "END\n", 1, "", "SCRIPT_PROG_AUTO"},
    };
    for (const CheckCase &c : cases) {
        dir.Put("p.pge", c.text);
        const auto result = test_support::CaptureCommand(tools::RunPge, {"check", path});
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_NE(result.err.find(c.errPart), std::string::npos) << c.name << ": " << result.err;
    }
    // A command line without the file gives 64, which scripts can tell apart from the 1 of a
    // faulty program.
    EXPECT_EQ(test_support::CaptureCommand(tools::RunPge, {"check"}).code, 64);
}

} // namespace
