// Loading the game header, quest headers and chapters: system constants, variable numbering,
// public values, the quest listeners, LoadScripts' answers, and the step's transitions between
// chapters and quests, on scripts written into the demo installation.
#include "app/named_callback.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "narrative/interp.h"
#include "tests/narrative/interp_fixture.h"
#include "tools/demo_decor.h"
#include "tools/snr_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using narrative_test::CommandTest;

// Scripts are written as small text files into a Tests folder, loaded by a fresh CInterp, and
// judged by the answer code, the variables and the listener calls. WriteStory supplies the game
// header, quest header and chapter, Make builds the interpreter on them, and LoadScripts or
// Restore reads them. The transition tests then call Step, which runs the chapter's LOOP and, when
// the chapter ends, moves to the next chapter or quest or finishes the game. Variables are mostly
// checked by number, counted from 0 in order of declaration from the game down to the chapter.
struct QuestCall {
    int32_t quest, side, volume;
};

// Records every call; answers `agree`.
using QuestListener = narrative_test::RecordingListener<QuestCall>;

// A game header of one quest (quest 0) unless told otherwise.
std::string GameHeader(const std::string &declarations = "_NBR 1\n_FIRST 0\n", const std::string &rest = "") {
    // The declarations are followed directly by SECTION END, so they must end with a newline.
    // Further sections such as INIT or EXIT go into rest, after the DECLARE section is closed.
    return "SCRIPT_GHEAD test\nSECTION DECLARE\n" + declarations + "SECTION END\n" + rest;
}
// By default the quest has a single chapter, number 1, and starts in area 112, which fits the
// chapter file WriteStory writes.
std::string QuestHeader(const std::string &declarations = "_NBR 1\n_FIRST 1\n_AREA 112\n",
                        const std::string &rest = "") {
    return "SCRIPT_QHEAD test\nSECTION DECLARE\n" + declarations + "SECTION END\n" + rest;
}
std::string Chapter(const std::string &declarations = "", const std::string &rest = "") {
    return "SCRIPT_CHAPTER test\nSECTION DECLARE\n" + declarations + "SECTION END\n" + rest;
}

class InterpLoadTest : public CommandTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        std::filesystem::create_directories(root_.Path() + "/Tests");
    }
    void TearDown() override {
        // The interpreter was built on raw pointers to the engine and the world, so it goes before
        // the base fixture takes those down. The save is closed here too, for tests that stop
        // before closing it themselves.
        interp_.reset();
        CloseCurrentSave();
        CommandTest::TearDown();
    }
    void Write(const std::string &name, const std::string &text) {
        ASSERT_TRUE(tools::WriteNarrativeScript(root_.Path() + "/Tests/" + name, text));
    }
    // The usual three files of quest 0, chapter 1, celte side.
    void WriteStory(const std::string &game, const std::string &quest, const std::string &chapter) {
        Write("GH_C.snr", game);
        Write("Q00H_C.snr", quest);
        Write("Q00C01_C.snr", chapter);
    }
    // Each call replaces the interpreter, so a reference from an earlier call is dead afterwards.
    // The defaults match the files of WriteStory: side 0, quest 0, chapter 1.
    CInterp &Make(uint32_t side = 0, uint32_t quest = 0, uint32_t chapter = 1) {
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "Tests\\", side, quest, chapter);
        return *interp_;
    }
    // Only std::domain_error counts as the fatal error, and any other exception passes through to
    // the test framework. The placeholder answer makes a load that did not throw fail the
    // comparison with a readable text.
    std::string FatalText(const std::function<void()> &load) {
        try {
            load();
        } catch (const std::domain_error &error) {
            return error.what();
        }
        return "(no fatal error)";
    }

    std::unique_ptr<CInterp> interp_;
};

// ---- system constants ----

struct MissingConstantCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    uint32_t side;
    uint32_t quest;
    std::string game;
    std::string header;
    std::string message;
};

class MissingSystemConstant : public InterpLoadTest,
                              public ::testing::WithParamInterface<MissingConstantCase> {};

TEST_P(MissingSystemConstant, IsFatalWithTheLevelsText) {
    const MissingConstantCase &c = GetParam();
    const char letter = c.side ? 'P' : 'C';
    Write(std::string("GH_") + letter + ".snr", c.game);
    char name[32];
    // Quest 3 on side 1 gives Q03H_P.snr, and quest 0 on side 0 gives Q00H_C.snr.
    std::snprintf(name, sizeof name, "Q%02uH_%c.snr", c.quest, letter);
    Write(name, c.header);
    CInterp &interp = Make(c.side, c.quest, 1);
    // No chapter file is written: the missing constant has to stop the load before a chapter is
    // needed. The area is left open with kAdvNone, since an imposed area would make _AREA
    // unnecessary.
    EXPECT_EQ(FatalText([&] { interp.LoadScripts(kAdvNone, true); }), c.message);
}

const std::string kGameCelte = "Ent\xeate de jeu voie celte:\nconstante syst\xe8me ";
const std::string kQuest3 = "Ent\xeate de qu\xeate #3 voie paladin:\nconstante syst\xe8me ";
// The literal is split because a hex escape takes in every hex digit that follows. Written in one
// piece, the c of clar and the final e would become part of the escapes before them.
const std::string kUndeclared = " non d\xe9"
                                "clar\xe9"
                                "e...\n";

// Each case leaves out one constant and expects its name in the message. The spellings _nbr and
// _First also show that case does not matter, as the message names the constant that is really
// absent.
INSTANTIATE_TEST_SUITE_P(
    Loader, MissingSystemConstant,
    ::testing::Values(MissingConstantCase{"GameNbr", 0, 0, GameHeader("_FIRST 0\n"), QuestHeader(),
                                          kGameCelte + "_NBR" + kUndeclared},
                      MissingConstantCase{"GameFirst", 0, 0, GameHeader("_nbr 1\n"), QuestHeader(),
                                          kGameCelte + "_FIRST" + kUndeclared},
                      MissingConstantCase{"QuestNbr", 1, 3, GameHeader(),
                                          QuestHeader("_FIRST 1\n_AREA 112\n"),
                                          kQuest3 + "_NBR" + kUndeclared},
                      MissingConstantCase{"QuestFirst", 1, 3, GameHeader(),
                                          QuestHeader("_NBR 1\n_AREA 112\n"),
                                          kQuest3 + "_FIRST" + kUndeclared},
                      MissingConstantCase{"QuestArea", 1, 3, GameHeader(), QuestHeader("_NBR 1\n_First 1\n"),
                                          kQuest3 + "_AREA" + kUndeclared}),
    [](const ::testing::TestParamInfo<MissingConstantCase> &info) { return std::string(info.param.name); });

TEST_F(InterpLoadTest, AnImposedAreaNeedsNoAreaConstant) {
    WriteStory(GameHeader(), QuestHeader("_NBR 1\n_FIRST 1\n"), Chapter());
    CInterp &interp = Make();
    // The area passed in takes the place of _AREA, which this header leaves out. With kAdvNone the
    // same header would end in the fatal error.
    EXPECT_EQ(interp.LoadScripts(tools::kDemoQuestArea, true), 0);
    EXPECT_EQ(engine_->GetCurrentArea(), tools::kDemoQuestArea);
}

TEST_F(InterpLoadTest, QuestStartListenersGetTheVolumeCodeOrOne) {
    // The first pass declares no _VOL and expects volume 1, the second expects the declared 4.
    // Each pass has its own interpreter, so the listener counts start afresh.
    for (const char *vol : {"", "_VOL 4\n"}) {
        WriteStory(GameHeader(), QuestHeader(std::string("_NBR 1\n_FIRST 1\n_AREA 112\n") + vol), Chapter());
        CInterp &interp = Make();
        std::vector<QuestCall> calls;
        interp.AddQuestStartListener(new QuestListener(calls));
        ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].quest, 0);
        EXPECT_EQ(calls[0].side, 0);
        EXPECT_EQ(calls[0].volume, vol[0] ? 4 : 1);
        EXPECT_EQ(interp.questStartListeners.GetCount(), 0); // fired once
    }
}

TEST_F(InterpLoadTest, RefusedQuestStartCompilesNothing) {
    WriteStory(GameHeader("_NBR 1\n_FIRST 0\n$g 0\n"),
               QuestHeader("_NBR 1\n_FIRST 1\n_AREA 112\n", "SECTION INIT\nSET $g, 7\nSECTION END\n"),
               Chapter());
    CInterp &interp = Make();
    std::vector<QuestCall> calls;
    // The false makes the listener refuse the start.
    interp.AddQuestStartListener(new QuestListener(calls, false));
    EXPECT_EQ(interp.LoadScripts(kAdvNone, true), 1);
    // The quest's INIT would have set $g to 7. The 0 and the empty init list show that the refusal
    // comes before the quest's statements are compiled or run.
    EXPECT_EQ(interp.GetVar(0), 0u);
    EXPECT_EQ(interp.GetScope(LevelQuest).init.GetCount(), 0);
    // A refused listener stays registered, unlike one that agreed and was dropped after its call.
    EXPECT_EQ(interp.questStartListeners.GetCount(), 1);
}

// ---- variables and public values ----

TEST_F(InterpLoadTest, VariablesAreNumberedAcrossTheLevels) {
    WriteStory(GameHeader("_NBR 1\n_FIRST 0\n$a 1\n$b 2\n$c 3\n"),
               QuestHeader("_NBR 1\n_FIRST 1\n_AREA 112\n$d 4\n$e 5\n"), Chapter("$f 6\n$g 7\n$h 8\n$i 9\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    const char *names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    for (int32_t expected = 0; expected < 9; ++expected) {
        // Names are looked up without the dollar sign. Searching from the chapter level reaches
        // all three levels: 0 to 2 are the game's, 3 and 4 the quest's, 5 to 8 the chapter's.
        int32_t index = -1;
        ASSERT_TRUE(interp.FindVariable(names[expected], LevelChapter, index)) << names[expected];
        EXPECT_EQ(index, expected);
        EXPECT_EQ(interp.GetVar(index), static_cast<uint32_t>(expected + 1));
    }
    // The chapter's numbers begin after the 3 game and 2 quest variables, hence base 5.
    EXPECT_EQ(interp.GetScope(LevelChapter).base, 5);
    EXPECT_EQ(interp.GetScope(LevelChapter).count, 4);
    EXPECT_EQ(interp.questCount, 1);
    EXPECT_EQ(interp.firstChapter, 1);
}

TEST_F(InterpLoadTest, ChapterVariableShadowsTheGamesInChapterStatementsOnly) {
    // $X and $x are the same name, so the chapter's ADD finds its own variable and makes 2 + 5 =
    // 7. The quest's INIT knows only the game's $x and sets that to 10.
    WriteStory(GameHeader("_NBR 1\n_FIRST 0\n$x 1\n"),
               QuestHeader("_NBR 1\n_FIRST 1\n_AREA 112\n", "SECTION INIT\nSET $x, 10\nSECTION END\n"),
               Chapter("$X 2\n", "SECTION INIT\nADD $x, 5\nSECTION END\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    EXPECT_EQ(interp.GetVar(0), 10u); // the game's, set by the quest
    EXPECT_EQ(interp.GetVar(1), 7u);  // the chapter's own
}

TEST_F(InterpLoadTest, PublicValuesBindPubAndADigitBelowFiveTheLaterWinning) {
    // The variables are numbered 0 to 5 in this order. Value 1 is claimed by $Pub1 and again by
    // $PUB1x, so number 2 wins. $pub12 comes later still but does not take it, as 12 is not below
    // five, and $pub7 is out of range too.
    WriteStory(GameHeader("_NBR 1\n_FIRST 0\n$Pub1 5\n$pub 3\n$PUB1x 9\n$pub7 4\n$pUb0 2\n$pub12 6\n",
                          "SECTION INIT\nADD $PUB1x, 1\nSECTION END\n"),
               QuestHeader(), Chapter());
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    EXPECT_EQ(interp.GetPublicValue(0).index, 4);
    EXPECT_EQ(interp.GetPublicValue(0).value, 2u);
    EXPECT_EQ(interp.GetPublicValue(1).index, 2);
    EXPECT_EQ(interp.GetPublicValue(1).value, 10u); // refreshed after INIT
    for (int32_t k : {2, 3, 4})
        EXPECT_EQ(interp.GetPublicValue(k).index, kAdvNone) << k;
}

// ---- LoadScripts' answers ----

TEST_F(InterpLoadTest, MissingOrWrongFilesFailTheLoad) {
    // The codes set a missing quest header, 2, apart from a missing game header or chapter, which
    // both give -1.
    struct Case {
        const char *name;
        const char *gameFile, *questFile, *chapterFile;
        int32_t expected;
    } cases[] = {
        {"no game header", nullptr, "Q00H_C.snr", "Q00C01_C.snr", -1},
        {"game header of the wrong kind", "Q00H_C.snr", "Q00H_C.snr", "Q00C01_C.snr", -1},
        {"no quest header", "GH_C.snr", nullptr, "Q00C01_C.snr", 2},
        {"no chapter", "GH_C.snr", "Q00H_C.snr", nullptr, -1},
        {"all three", "GH_C.snr", "Q00H_C.snr", "Q00C01_C.snr", 0},
    };
    for (const Case &c : cases) {
        // Files left from the case before would hide the one that is meant to be missing.
        for (const char *name : {"GH_C.snr", "Q00H_C.snr", "Q00C01_C.snr"})
            std::filesystem::remove(root_.Path() + "/Tests/" + name);
        if (c.gameFile)
            Write(c.gameFile, std::string(c.gameFile) == "GH_C.snr" ? GameHeader() : QuestHeader());
        if (c.questFile)
            Write(c.questFile, QuestHeader());
        if (c.chapterFile)
            Write(c.chapterFile, Chapter());
        CInterp &interp = Make();
        EXPECT_EQ(interp.LoadScripts(kAdvNone, true), c.expected) << c.name;
    }
}

TEST_F(InterpLoadTest, FailedGameHeaderLeavesTheInterpreterAsItWas) {
    Write("GH_C.snr", QuestHeader());
    CInterp &interp = Make();
    // This slot is a marker: a loader that reset the public values before it had accepted the file
    // would overwrite the 0.
    interp.publicValues[2].index = 0;
    EXPECT_FALSE(interp.LoadGameHeader());
    EXPECT_EQ(interp.publicValues[2].index, 0);
    EXPECT_EQ(interp.questCount, 0);
    EXPECT_EQ(interp.GetScope(LevelGame).count, 0);
}

TEST_F(InterpLoadTest, FailingInitListFailsItsLevel) {
    // ENDC and OVER are valid statements, but they end an INIT list early, and that counts as a
    // failed load. The codes are those of a missing file at the same level: 2 for the quest, -1
    // for the chapter.
    WriteStory(GameHeader(),
               QuestHeader("_NBR 1\n_FIRST 1\n_AREA 112\n", "SECTION INIT\nENDC\nSECTION END\n"), Chapter());
    EXPECT_EQ(Make().LoadScripts(kAdvNone, true), 2);
    WriteStory(GameHeader(), QuestHeader(), Chapter("", "SECTION INIT\nOVER 3\nSECTION END\n"));
    EXPECT_EQ(Make().LoadScripts(kAdvNone, true), -1);
}

// ---- transitions ----

TEST_F(InterpLoadTest, EndOfTheLastChapterRunsEveryExitThenFinishesTheGame) {
    // $trace collects one digit per EXIT list: chapter 1, quest 2, game 3.
    WriteStory(GameHeader("_NBR 1\n_FIRST 0\n$trace 0\n",
                          "SECTION EXIT\nMUL $trace, 10\nADD $trace, 3\nSECTION END\n"),
               QuestHeader("_NBR 1\n_FIRST 1\n_AREA 112\n",
                           "SECTION EXIT\nMUL $trace, 10\nADD $trace, 2\nSECTION END\n"),
               Chapter("", "SECTION LOOP\nENDC\nSECTION END\nSECTION EXIT\nADD $trace, 1\nSECTION END\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    std::vector<QuestCall> ends;
    interp.AddQuestEndListener(new QuestListener(ends));
    EXPECT_EQ(interp.Step(true), StepGameFinished);
    // The digits give the order of the EXIT lists: the chapter makes 1, the quest 1 * 10 + 2 = 12,
    // the game 12 * 10 + 3 = 123.
    EXPECT_EQ(interp.GetVar(0), 123u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].quest, 0);
}

TEST_F(InterpLoadTest, EndOfAChapterLoadsTheNextThenTheNextQuest) {
    Write("GH_C.snr", GameHeader("_NBR 2\n_FIRST 0\n$n 0\n"));
    Write("Q00H_C.snr", QuestHeader("_NBR 2\n_FIRST 1\n_AREA 112\n"));
    // The second quest starts at chapter 4, so the chapter number has to come from the new
    // header's _FIRST and not from counting on after 2.
    Write("Q01H_C.snr", QuestHeader("_NBR 1\n_FIRST 4\n_AREA 112\n"));
    const std::string endAtOnce = Chapter("", "SECTION LOOP\nADD $n, 1\nENDC\nSECTION END\n");
    Write("Q00C01_C.snr", endAtOnce);
    Write("Q00C02_C.snr", endAtOnce);
    Write("Q01C04_C.snr", endAtOnce);
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    std::vector<QuestCall> starts, otherQuest;
    auto *keeper = new QuestListener(starts);
    // With keep set, the listener stays registered after a call. It is added after LoadScripts, so
    // the start of quest 0 is not among its records.
    keeper->keep = 1;
    interp.AddQuestStartListener(keeper);
    // Registered for quest 5, this listener must stay silent when quests 0 and 1 end.
    interp.AddQuestEndListener(new QuestListener(otherQuest, true, 5));
    EXPECT_EQ(interp.Step(true), StepNewChapter);
    EXPECT_EQ(interp.chapter, 2u);
    EXPECT_EQ(interp.Step(true), StepNewQuest);
    EXPECT_EQ(interp.quest, 1u);
    EXPECT_EQ(interp.chapter, 4u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].quest, 1);
    EXPECT_EQ(interp.Step(true), StepGameFinished);
    // Three chapters each ran their LOOP once, one per step, and the game's variable kept its
    // value across both transitions.
    EXPECT_EQ(interp.GetVar(0), 3u);
    EXPECT_TRUE(otherQuest.empty());
}

TEST_F(InterpLoadTest, MissingNextChapterFailsTheStep) {
    // The header promises two chapters but only the first is written. The load succeeds all the
    // same, and the failure shows when the step goes on to chapter 2.
    WriteStory(GameHeader(), QuestHeader("_NBR 2\n_FIRST 1\n_AREA 112\n"),
               Chapter("", "SECTION LOOP\nENDC\nSECTION END\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    EXPECT_EQ(interp.Step(true), StepFailed);
}

TEST_F(InterpLoadTest, OverStopsTheStoryOnEveryLaterStep) {
    WriteStory(GameHeader(), QuestHeader(), Chapter("", "SECTION LOOP\nOVER 2\nSECTION END\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    EXPECT_EQ(interp.Step(true), StepStopped);
    EXPECT_EQ(interp.stopValue, 2);
    EXPECT_EQ(interp.Step(true), StepStopped);
}

TEST_F(InterpLoadTest, RunPlaysTheCtrBlockThenTheLoopGoesOnAfterIt) {
    // RUN 1 holds the LOOP after the first ADD. In the next step both programs of the block start:
    // one stops at SYNCTIME, the other adds 1000. Only when the block is over does the LOOP add
    // its 10, and the following step begins a new pass.
    WriteStory(GameHeader(), QuestHeader(),
               Chapter("$n 0\n", "SECTION LOOP\nADD $n, 1\nRUN 1\nADD $n, 10\nSECTION END\n"
                                 "SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCTIME 2\nADD $n, 100\n}\n"
                                 "PROG\n{\nADD $n, 1000\n}\n}\nSECTION END\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    // One step a second: the wait is reached, counts 1 then 2, lets its program go on, and the
    // block is seen finished one step after its last statement.
    const uint32_t expected[] = {1, 1001, 1001, 1001, 1101, 1111, 1112};
    // The lock lasts as long as RUN holds the LOOP. It is off in the sixth step, which finishes
    // the pass, and back in the seventh, which reaches RUN again.
    const bool locked[] = {true, true, true, true, true, false, true};
    for (size_t step = 0; step < std::size(expected); ++step) {
        EXPECT_EQ(interp.Step(true), StepRunning) << step;
        EXPECT_EQ(interp.GetVar(0), expected[step]) << step;
        EXPECT_EQ(world_->objMan->IsLocked(-1), locked[step]) << step;
        // The wait is measured on this clock, so without the advance SYNCTIME would not run out.
        now_ += 1.0;
    }
}

TEST_F(InterpLoadTest, RestoredGameBeginsInTheSavedAreaNotTheHeadersArea) {
    WriteStory(GameHeader(), QuestHeader(), Chapter());
    std::filesystem::create_directories(root_.Path() + "/Tests");
    ASSERT_TRUE(tools::WriteNarrativeScript(
        root_.Path() + "/Tests/game.sav", "TOC_ARC_FILE\r\n[Int]\r\nSide  0\r\nQuest 0\r\nChapt 1\r\nArea  " +
                                              std::to_string(tools::kDemoQuestHallArea) + "\r\n"));
    auto *reader = new CSaveReader;
    ASSERT_TRUE(reader->Load("Tests\\game.sav"));
    SaveArchiveInfo.reader = reader;
    interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "Tests\\", true);
    // Side, quest and chapter in the save match the files of WriteStory, so the load answers 0.
    // The header still names area 112, but the saved area has to win.
    EXPECT_EQ(interp_->Restore(), 0);
    CloseCurrentSave();
    EXPECT_EQ(engine_->GetCurrentArea(), tools::kDemoQuestHallArea);
    uint32_t side = 0, quest = 0, chapter = 0;
    int32_t area = 0;
    // After a successful Restore the saved position is used up and is no longer handed out.
    EXPECT_FALSE(interp_->GetRestoredPosition(side, quest, chapter, area));
}

TEST_F(InterpLoadTest, RestoreWithoutTheScriptsAnswersTheLoadersCode) {
    WriteStory(GameHeader(), QuestHeader(), Chapter());
    ASSERT_TRUE(
        tools::WriteNarrativeScript(root_.Path() + "/Tests/game.sav",
                                    "TOC_ARC_FILE\r\n[Int]\r\nSide  0\r\nQuest 4\r\nChapt 1\r\nArea  1\r\n"));
    auto *reader = new CSaveReader;
    ASSERT_TRUE(reader->Load("Tests\\game.sav"));
    SaveArchiveInfo.reader = reader;
    interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "Tests\\", true);
    EXPECT_EQ(interp_->Restore(), 2); // no header for quest 4
    CloseCurrentSave();
    uint32_t side = 0, quest = 0, chapter = 0;
    int32_t area = 0;
    // After a failed load the position stays available, so a caller can still see which quest the
    // save asked for.
    EXPECT_TRUE(interp_->GetRestoredPosition(side, quest, chapter, area));
    EXPECT_EQ(quest, 4u);
}

TEST_F(InterpLoadTest, CpcHoldsTheStoryUntilTheMovieIsPlayed) {
    WriteStory(GameHeader(), QuestHeader(),
               Chapter("$n 0\n", "SECTION LOOP\nADD $n, 1\nCPC \"intro\"\nADD $n, 10\nSECTION END\n"));
    CInterp &interp = Make();
    ASSERT_EQ(interp.LoadScripts(kAdvNone, true), 0);
    EXPECT_EQ(interp.Step(true), StepMoviePending);
    // A second step must not run the LOOP again: $n stays at 1 while the movie is pending.
    EXPECT_EQ(interp.Step(true), StepMoviePending);
    EXPECT_STREQ(interp.pendingMovie.Text(), "intro");
    EXPECT_EQ(interp.GetVar(0), 1u);
    EXPECT_TRUE(world_->objMan->IsLocked(-1));
    // EndMovie itself runs the rest of the interrupted list, which brings $n from 1 to 11 without
    // another Step, and releases the lock.
    EXPECT_EQ(interp.EndMovie(), ListDone);
    EXPECT_EQ(interp.GetVar(0), 11u);
    EXPECT_FALSE(world_->objMan->IsLocked(-1));
}

} // namespace
