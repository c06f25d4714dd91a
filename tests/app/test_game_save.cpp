// Saving a game from the game task and loading it back: the sections and their order, the
// thumbnail, the viewport left as it was, the databases restored, and failed saves, saves that throw
// and a program ended inside the game's step, which all leave the previous save whole.
#include "adventure/adv_request.h"
#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/game.h"
#include "app/installation.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "disc_swapper.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "framework/task_registry.h"
#include "host/drives.h"
#include "host/input.h"
#include "hud_probe.h"
#include "narrative/interp.h"
#include "tools/demo_entities.h"
#include "tools/demo_story.h"
#include "ui/menu_jeu.h"
#include "ui/widget_message_box.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using app_test::DemoStart;

class GameSave : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        savedInstallType_ = InstallType;
    }
    void TearDown() override {
        Drop();
        InstallType = savedInstallType_;
        DemoStart::TearDown();
    }
    void Drop() {
        if (game_) {
            RemoveTask(game_);
            delete game_;
            game_ = nullptr;
        }
    }
    // A new celte game past its prologue, started as the frame callback starts it.
    bool StartNewGame() {
        game_ = new CGame(0, 1, false, 1, true, false, false, 0, 100, 100);
        return RunTask(game_, false, false, false) != 0;
    }
    // The profile folder of the current user.
    fs::path Profile() const {
        char name[16];
        std::snprintf(name, sizeof name, "USER%02d", static_cast<int>(CurrentUser));
        return fs::path(Install()) / "Archive" / name;
    }
    static std::string Read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CGame *game_ = nullptr;
    int32_t savedInstallType_ = 0;
};

TEST_F(GameSave, ASaveHoldsEverySectionInOrderAndLoadsBackTheDatabases) {
    ASSERT_TRUE(StartNewGame());
    ASSERT_NE(game_->encyclopaedia, nullptr);
    ASSERT_NE(game_->journal, nullptr);
    game_->journal->ActivateTextBlock(2, 0, true, std::make_unique<CBJInfo>(5, 1));
    game_->encyclopaedia->SetPageSeen(10, 1, true);
    int32_t before[8], after[8];
    game_->world->GetViewport(before[0], before[1], before[2], before[3]);
    game_->world->GetProjectionArea(before[4], before[5], before[6], before[7]);
    game_->SaveGame(3, false);
    game_->world->GetViewport(after[0], after[1], after[2], after[3]);
    game_->world->GetProjectionArea(after[4], after[5], after[6], after[7]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(BoxLog(), "");

    const std::string text = Read(Profile() / "G03C.SAV");
    size_t at = 0;
    for (const char *section : {"[Eng]", "[Adv]", "[Int]", "[BDoc]", "[BJeu]"}) {
        const size_t found = text.find(section, at);
        ASSERT_NE(found, std::string::npos) << section;
        at = found;
    }
    const std::string picture = Read(Profile() / "G03C.tga");
    ASSERT_GE(picture.size(), 18u);
    EXPECT_EQ(static_cast<uint8_t>(picture[12]) | static_cast<uint8_t>(picture[13]) << 8, 192);
    EXPECT_EQ(static_cast<uint8_t>(picture[14]) | static_cast<uint8_t>(picture[15]) << 8, 144);

    Drop();
    game_ = new CGame(3, true, false, 1, true, false, 0, 100, 100);
    ASSERT_TRUE(RunTask(game_, false, false, false));
    EXPECT_EQ(game_->loading, 0);
    ASSERT_NE(game_->journal, nullptr);
    // The journal reads its cards when it is built: the entry is its card's block.
    const CBDBlocTexte *entry = game_->journal->FindBlocTexte(1002);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->active, 1);
    ASSERT_NE(entry->record, nullptr);
    EXPECT_EQ(entry->record->id, 5);
    EXPECT_TRUE(game_->journal->IsFicheActive(10));
    ASSERT_NE(game_->encyclopaedia->FindPage(10, 1), nullptr);
}

TEST_F(GameSave, ASaveWithoutADatabaseSectionIsFatalWhenLoaded) {
    ASSERT_TRUE(StartNewGame());
    game_->SaveGame(6, false);
    Drop();
    std::string text = Read(Profile() / "G06C.SAV");
    const size_t from = text.find("[BDoc]");
    const size_t to = text.find("[BJeu]");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    text.erase(from, to - from);
    std::ofstream(Profile() / "G06C.SAV", std::ios::binary | std::ios::trunc) << text;

    game_ = new CGame(6, true, false, 1, true, false, 0, 100, 100);
    try {
        game_->Init();
        ADD_FAILURE() << "the game started";
    } catch (const std::domain_error &error) {
        EXPECT_STREQ(error.what(), "CIntBaseDoc::Restore(): archive corrompue\n(section 'BDoc' introuvable)\n"
                                   "Archive\\USER01\\G06C.SAV, emplacement 6");
    }
}

TEST_F(GameSave, ASaveWhoseChapterScriptIsMissingIsRefusedNamingTheScript) {
    ASSERT_TRUE(StartNewGame());
    const uint32_t quest = static_cast<uint32_t>(game_->quest),
                   chapter = static_cast<uint32_t>(game_->chapter);
    game_->SaveGame(7, false);
    Drop();
    char name[32];
    std::snprintf(name, sizeof name, "Q%02uC%02u_C.snr", quest, chapter);
    fs::path script;
    for (const auto &entry : fs::recursive_directory_iterator(Install()))
        if (entry.path().filename() == name)
            script = entry.path();
    ASSERT_FALSE(script.empty()) << name;
    fs::remove(script);

    game_ = new CGame(7, true, false, 1, true, false, 0, 100, 100);
    EXPECT_FALSE(game_->Init()) << "the game must not run with empty scopes";
    const std::string log = BoxLog();
    EXPECT_NE(log.find(name), std::string::npos) << log;
    EXPECT_NE(log.find("could not be loaded"), std::string::npos) << log;
}

// What stands in the way of the new save: a folder where the writer puts a temporary file, a full
// disk under it (the temporary file opens onto the system's always-full device), or a game whose
// databases are gone.
enum class Obstacle { Folder, FullDisk, NoDatabases };

struct FailedSaveCase {
    const char *name;
    Obstacle obstacle;
    const char *blocked; // the temporary file's name
    int32_t slot;        // 0: the autosave
    bool previous;       // the slot holds a save before
    const char *which;   // how the warning names the slot (UTF-8)
    const char *cause;   // and the cause
};

void PrintTo(const FailedSaveCase &c, std::ostream *out) {
    *out << c.name;
}

class FailedSave : public GameSave, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSave, NamesTheSlotAndTheCauseAndKeepsThePreviousSave) {
    const FailedSaveCase &c = GetParam();
    ASSERT_TRUE(StartNewGame());
    const std::string file = c.slot == 0 ? "AUTOC" : "G0" + std::to_string(c.slot) + "C";
    if (c.previous)
        game_->SaveGame(c.slot, c.slot == 0);
    else
        fs::create_directories(Profile());
    const std::string previous = Read(Profile() / (file + ".SAV"));
    const std::string picture = Read(Profile() / (file + ".tga"));
    ASSERT_EQ(previous.empty(), !c.previous);
    game_->journal->ActivateTextBlock(3, 0, true, nullptr);
    switch (c.obstacle) {
    case Obstacle::Folder:
        fs::create_directories(Profile() / c.blocked);
        break;
    case Obstacle::FullDisk:
        if (!fs::exists("/dev/full"))
            GTEST_SKIP() << "no full device on this system";
        fs::create_symlink("/dev/full", Profile() / c.blocked);
        break;
    case Obstacle::NoDatabases:
        delete game_->encyclopaedia;
        game_->encyclopaedia = nullptr;
        break;
    }

    game_->saveRequested = 1;
    game_->saveSlot = c.slot;
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->saveRequested, 0);
    // The engine's Windows-1252 text, turned into UTF-8 once on its way out.
    std::string warning = std::string("[Warning] La partie n'a pas pu \xC3\xAAtre sauvegard\xC3\xA9"
                                      "e dans ") +
                          c.which + " : " + c.cause + ".\n";
    if (c.previous)
        warning += "La sauvegarde pr\xC3\xA9"
                   "c\xC3\xA9"
                   "dente est conserv\xC3\xA9"
                   "e.\n";
    EXPECT_EQ(BoxLog(), warning);
    EXPECT_EQ(Read(Profile() / (file + ".SAV")), previous);
    EXPECT_EQ(Read(Profile() / (file + ".tga")), picture);
    EXPECT_EQ(fs::exists(Profile() / (file + ".SAV")), c.previous);
    for (const char *suffix : {".SAV.tmp", ".tga.tmp"}) {
        const fs::path left = Profile() / (file + suffix);
        EXPECT_FALSE(fs::is_symlink(left) || fs::is_regular_file(left)) << left;
    }
}

const FailedSaveCase kFailedSaves[] = {
    {"TheArchivesTemporaryFileIsAFolder", Obstacle::Folder, "G04C.SAV.tmp", 4, true, "l'emplacement 4",
     "le fichier Archive\\USER01\\G04C.SAV.tmp ne peut pas \xC3\xAAtre \xC3\xA9"
     "crit (un dossier porte d\xC3\xA9j\xC3\xA0 ce nom)"},
    {"ThePicturesTemporaryFileIsAFolder", Obstacle::Folder, "G04C.tga.tmp", 4, true, "l'emplacement 4",
     "le fichier Archive\\USER01\\G04C.tga.tmp ne peut pas \xC3\xAAtre \xC3\xA9"
     "crit (un dossier porte d\xC3\xA9j\xC3\xA0 ce nom)"},
    {"AFullDisk", Obstacle::FullDisk, "G04C.SAV.tmp", 4, true, "l'emplacement 4", "le disque est plein"},
    {"AFullDiskUnderAnEmptySlot", Obstacle::FullDisk, "G07C.SAV.tmp", 7, false, "l'emplacement 7",
     "le disque est plein"},
    {"AFullDiskUnderThePicture", Obstacle::FullDisk, "G04C.tga.tmp", 4, true, "l'emplacement 4",
     "le disque est plein"},
    {"AFullDiskUnderTheAutosave", Obstacle::FullDisk, "AUTOC.SAV.tmp", 0, true, "la sauvegarde automatique",
     "le disque est plein"},
    {"AGameWithoutItsDatabases", Obstacle::NoDatabases, "", 4, true, "l'emplacement 4",
     "l'encyclop\xC3\xA9"
     "die et le journal de la partie n'existent pas"},
    {"AGameWithoutItsDatabasesOverAnEmptySlot", Obstacle::NoDatabases, "", 7, false, "l'emplacement 7",
     "l'encyclop\xC3\xA9"
     "die et le journal de la partie n'existent pas"},
};

INSTANTIATE_TEST_SUITE_P(Obstacles, FailedSave, ::testing::ValuesIn(kFailedSaves),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GameSave, RequestsBecomeSavesOnTheNextRunExceptForTheVolatileInstallation) {
    ASSERT_TRUE(StartNewGame());
    InstallType = kInstallVolatile;
    game_->saveRequested = 1;
    game_->saveSlot = 5;
    game_->Run();
    EXPECT_FALSE(fs::exists(Profile() / "G05C.SAV"));

    InstallType = savedInstallType_;
    game_->saveRequested = 1;
    game_->saveSlot = 5;
    game_->Run();
    EXPECT_EQ(game_->saveRequested, 0);
    EXPECT_TRUE(fs::exists(Profile() / "G05C.SAV"));
    EXPECT_FALSE(fs::exists(Profile() / "AUTOC.SAV"));
    // The quit entry's request: slot 0 is the side's autosave.
    game_->saveRequested = 1;
    game_->saveSlot = 0;
    game_->Run();
    EXPECT_TRUE(fs::exists(Profile() / "AUTOC.SAV"));
    EXPECT_TRUE(fs::exists(Profile() / "AUTOC.tga"));
}

// A journal card whose writer throws: the save stops half-way, its archive open, the sections
// before the journal's already in it.
class ThrowingCard : public CBDFiche {
public:
    ThrowingCard() : CBDFiche(CStr(""), nullptr, 9999, true, false, CStr(""), 10) { loaded = 1; }
    bool Save() const override { throw std::runtime_error("the card cannot be written"); }
    bool RestoreActive() override { return true; }
    CBDPageBase *CreatePage(int32_t) override { return nullptr; }
};

struct JournalCards : CIntBaseJeu {
    using CIntBD::fiches;
};

// How the save that throws comes: the one the exit writes for a request still pending, or one a
// frame writes, whose error then ends the program.
class ThrowingSave : public GameSave, public ::testing::WithParamInterface<bool> {};

TEST_P(ThrowingSave, LeavesThePreviousSaveWhole) {
    const bool atTheExit = GetParam();
    ASSERT_TRUE(StartNewGame());
    game_->SaveGame(4, false);
    const std::string previous = Read(Profile() / "G04C.SAV");
    const std::string picture = Read(Profile() / "G04C.tga");
    ASSERT_FALSE(previous.empty());
    game_->journal->ActivateTextBlock(3, 0, true, nullptr);
    (game_->journal->*(&JournalCards::fiches)).Insert(new ThrowingCard);

    game_->saveRequested = 1;
    game_->saveSlot = 4;
    if (atTheExit) {
        AppExit();
    } else {
        EXPECT_THROW(game_->Run(), std::runtime_error);
        ShowRunTimeException("the card cannot be written");
    }
    game_ = nullptr; // the exit deleted the game task

    EXPECT_EQ(Read(Profile() / "G04C.SAV"), previous);
    EXPECT_EQ(Read(Profile() / "G04C.tga"), picture);
    for (const char *left : {"G04C.SAV.tmp", "G04C.tga.tmp"})
        EXPECT_FALSE(fs::exists(Profile() / left)) << left;
}

INSTANTIATE_TEST_SUITE_P(Ends, ThrowingSave, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "AtTheExit" : "InAFrame"); });

// The exit hook of the runs below: the program's own, then whether the save it must leave alone is
// as it was, told to the parent on the error stream.
fs::path gKeptSave;
std::string gKeptBytes;
int ExitAndTellTheSave(CApplication &) {
    AppExit();
    std::ifstream in(gKeptSave, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr,
                 now == gKeptBytes ? "the previous save is whole\n" : "the previous save was replaced\n");
    return 0;
}

// A CD installation whose story goes on to a second quest, on the second disc, with the first disc
// in the drive: the end of the first quest's only chapter stops at the disc prompt, after the quest
// scope was cleared and before the new quest was compiled.
struct PendingSave {
    const char *name;
    bool engineRequest; // the save event of this frame's update; else a slot save asked before it
};

// A story that goes on to a second quest, the first quest's chapter again, on the disc given.
class SecondQuest : public GameSave {
protected:
    void WriteSecondQuest(const char *volume) {
        const fs::path scenario = fs::path(Install()) / "Scenario";
        std::string game = Read(scenario / "GH_C.snr");
        const size_t count = game.find("_NBR 1");
        ASSERT_NE(count, std::string::npos);
        game.replace(count, 6, "_NBR 2");
        std::string quest = tools::DemoQuestHeader();
        const size_t at = quest.find("_VOL 1");
        ASSERT_NE(at, std::string::npos);
        quest.replace(at, 6, volume);
        std::ofstream(scenario / "GH_C.snr", std::ios::binary | std::ios::trunc) << game;
        std::ofstream(scenario / "Q01H_C.snr", std::ios::binary) << quest;
        fs::copy_file(scenario / "Q00C01_C.snr", scenario / "Q01C01_C.snr");
    }
    // The chapter ends at the next step: the relic was picked up and the game saved.
    void EndTheChapterAtTheNextStep() {
        for (const char *name : {"picked", "saved"}) {
            int32_t index = -1;
            ASSERT_TRUE(game_->interp->FindVariable(name, LevelChapter, index)) << name;
            ASSERT_TRUE(game_->interp->SetVar(index, 1));
        }
    }
};

class SecondQuestOnDisc2 : public SecondQuest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SecondQuest::SetUp());
        ASSERT_NO_FATAL_FAILURE(WriteSecondQuest("_VOL 2"));
        InstallType = kInstallCd;
        AutoEject = false;
        CdFolder = "D:\\";
        host::SetPseudoCdDrive(Install(), "TAMBOATH1");
    }
};

// The save event's autosave is written at the end of the frame, after the script step that ended the
// quest took its player and its chapter's relic away: the camera that followed one of them follows
// the player of the new quest (here none: the demo has no second quest's landscape) in the save, as
// it does from the next frame on.
class AutosaveAfterTheQuestEnds : public SecondQuest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(AutosaveAfterTheQuestEnds, NamesThePlayerAsTheCamerasTargetNotTheDeletedEntity) {
    ASSERT_NO_FATAL_FAILURE(WriteSecondQuest("_VOL 1"));
    ASSERT_TRUE(StartNewGame()) << BoxLog();
    ASSERT_EQ(game_->interp->quest, 0u);
    ASSERT_TRUE(game_->world->SetTrackerTarget(GetParam()));
    game_->Run();
    int32_t target = -1;
    ASSERT_TRUE(game_->world->GetTrackerTargetId(target));
    ASSERT_EQ(target, GetParam());
    game_->engine->EventServer.Requests.Insert(new CAdvRequest(ReqAutosave, 3));
    ASSERT_NO_FATAL_FAILURE(EndTheChapterAtTheNextStep());

    game_->Run();
    ASSERT_EQ(game_->interp->quest, 1u);
    const int32_t player = game_->world->GetPlayerId();
    const auto line = [](const char *key, int32_t value) {
        return std::string(key) + "\t\t" + std::to_string(value) + "\r\n";
    };
    const std::string save = Read(Profile() / "AUTOC.SAV");
    const size_t eng = save.find("[Eng]");
    ASSERT_NE(eng, std::string::npos) << "no autosave";
    EXPECT_NE(save.find(line("Player", player), eng), std::string::npos) << save.substr(eng, 120);
    EXPECT_NE(save.find(line("Target", player), eng), std::string::npos) << save.substr(eng, 120);
    const size_t tracker = save.find("\"Tracker\"", eng);
    ASSERT_NE(tracker, std::string::npos);
    EXPECT_NE(save.find(line("Target", player), tracker), std::string::npos) << save.substr(tracker, 120);
}

INSTANTIATE_TEST_SUITE_P(Followed, AutosaveAfterTheQuestEnds,
                         ::testing::Values(tools::kDemoCeltePlayerId, tools::kDemoRelicId),
                         [](const auto &info) {
                             return std::string(info.param == tools::kDemoRelicId ? "TheChaptersRelic"
                                                                                  : "TheQuestsPlayer");
                         });

// How the player leaves the prompt: the window closed over it, or its Cancel answered.
enum class PromptAnswer { WindowClose, Cancel };

class DiscPromptEnd : public SecondQuestOnDisc2,
                      public ::testing::WithParamInterface<std::tuple<PendingSave, PromptAnswer>> {};

// Every quest's start asks for its disc, not only the first quest's.
TEST_F(SecondQuestOnDisc2, AsksForTheSecondDiscWhenTheFirstQuestEnds) {
    ASSERT_TRUE(StartNewGame()) << BoxLog();
    ASSERT_NO_FATAL_FAILURE(EndTheChapterAtTheNextStep());
    // The player gives up at the question: the game ends at once.
    app_test::DiscSwapper swapper({});
    swapper.refuseAt = 1;
    RunTask(&swapper, true, false, false);
    game_->Run();
    RemoveTask(&swapper);
    ASSERT_EQ(swapper.questions.size(), 1u);
    // The demo's texts serve this prompt and the voice copy's alike.
    EXPECT_EQ(swapper.questions[0], "Please insert disc 2\nand choose OK, or Cancel to give up.");
    EXPECT_TRUE(app_test::NamesTheButtonsItShows(swapper.questions[0], swapper.buttons[0], true));
    EXPECT_EQ(game_->state, kGameEnd);
    EXPECT_EQ(game_->subState, 8);
}

TEST_P(DiscPromptEnd, LeavesThePreviousSaveByteForByte) {
    const PendingSave &c = std::get<0>(GetParam());
    const PromptAnswer answer = std::get<1>(GetParam());
    ASSERT_TRUE(StartNewGame()) << BoxLog();
    ASSERT_EQ(game_->quest, 0);
    const fs::path kept = Profile() / (c.engineRequest ? "AUTOC.SAV" : "G04C.SAV");
    game_->SaveGame(c.engineRequest ? 0 : 4, c.engineRequest);
    gKeptSave = kept;
    gKeptBytes = Read(kept);
    ASSERT_FALSE(gKeptBytes.empty());
    if (c.engineRequest) {
        // The engine takes its events' requests once the world has a camera, as in play: the
        // camera follows the player from the first frame on.
        ASSERT_TRUE(game_->world->SetTrackerTarget(tools::kDemoCeltePlayerId));
        game_->Run();
        game_->engine->EventServer.Requests.Insert(new CAdvRequest(ReqAutosave, 3));
        game_->engine->Update();
        ASSERT_TRUE(game_->engine->AutosaveWanted);
        game_->engine->EventServer.Requests.Insert(new CAdvRequest(ReqAutosave, 3));
    }
    ASSERT_NO_FATAL_FAILURE(EndTheChapterAtTheNextStep());
    if (!c.engineRequest) {
        game_->saveRequested = 1;
        game_->saveSlot = 4;
    }

    if (answer == PromptAnswer::Cancel) {
        app_test::DiscSwapper swapper({});
        swapper.refuseAt = 1;
        RunTask(&swapper, true, false, false);
        EXPECT_EQ(game_->Run(), 2) << "the game ends at once";
        RemoveTask(&swapper);
        ASSERT_EQ(swapper.questions.size(), 1u);
        EXPECT_EQ(Read(kept), gKeptBytes) << "the failed step's save replaced the previous one";
        EXPECT_EQ(BoxLog(), "");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetExitCallback(CAppHook(&ExitAndTellTheSave));
            host::GetInput().QueueWindowEvent(host::GetInput().CurrentFrame(), host::WindowEvent::Close);
            game_->Run();
            std::fprintf(stderr, "the step went on past the prompt\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "the previous save is whole");
}

// Closes the window as soon as the data-disc prompt is up, and not before.
class CloseAtThePrompt : public CTask {
public:
    CloseAtThePrompt() : CTask("CloseAtThePrompt", -1, 50, 10) {}
    bool Init() override { return true; }
    int Run() override {
        if (dynamic_cast<CWidgetMessageBox *>(GetModalTop()) && !closed) {
            host::GetInput().QueueWindowEvent(host::GetInput().CurrentFrame(), host::WindowEvent::Close);
            closed = true;
        }
        return 1;
    }
    bool Draw() override { return true; }
    bool closed = false;
};

// The exit hook of the run below: the program's own, then the slot save the menu wrote, told to the
// parent: the quest it holds.
fs::path gProfile;
int ExitAndTellTheMenuSave(CApplication &) {
    AppExit();
    std::string text;
    for (const auto &entry : fs::directory_iterator(gProfile)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 8 && name[0] == 'G' && name.substr(3) == "C.SAV") {
            std::ifstream in(entry.path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (text.empty())
        std::fprintf(stderr, "no slot save\n");
    else if (text.find("[Int]\r\n\r\n    Side \t\t0\r\n    Quest\t\t0\r\n") != std::string::npos)
        std::fprintf(stderr, "the slot save holds quest 0\n");
    else
        std::fprintf(stderr, "the slot save holds another quest\n");
    return 0;
}

// The menu's Save chosen in the frame whose step then stops at the prompt: the save is written as
// the menu closes, of the game as it stood before the step, and the end at the prompt keeps it.
TEST_F(SecondQuestOnDisc2, TheMenusSaveOfTheFrameTheWindowClosesAtThePromptHoldsTheGameBeforeTheStep) {
    ASSERT_TRUE(StartNewGame()) << BoxLog();
    ASSERT_NO_FATAL_FAILURE(EndTheChapterAtTheNextStep());
    gProfile = Profile();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetExitCallback(CAppHook(&ExitAndTellTheMenuSave));
            // The exit deletes it with every task still registered.
            RunTask(new CloseAtThePrompt, true, false, false);
            // The menu page's Save entry, then Enter on the save screen.
            host::InputDevices &input = host::GetInput();
            const int64_t base = input.CurrentFrame();
            input.QueuePointer(base + 10, 400, 315);
            input.QueueButton(base + 11, 0, true);
            input.QueueButton(base + 12, 0, false);
            input.QueueKey(base + 120, 0x1C, true);
            input.QueueKey(base + 121, 0x1C, false);
            app_test::ClickMenu(*game_->hud);
            game_->Run();
            std::fprintf(stderr, "the frame went on past the prompt\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "the slot save holds quest 0");
}

const PendingSave kPendingSaves[] = {{"SlotRequest", false}, {"SaveEvent", true}};

INSTANTIATE_TEST_SUITE_P(Requests, DiscPromptEnd,
                         ::testing::Combine(::testing::ValuesIn(kPendingSaves),
                                            ::testing::Values(PromptAnswer::WindowClose,
                                                              PromptAnswer::Cancel)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == PromptAnswer::Cancel ? "Cancelled"
                                                                                     : "WindowClosed");
                         });

// Stands in for the menu screens: the save screen's Save confirmed over one slot.
class SaveOverSlot : public CMenuJeu {
public:
    explicit SaveOverSlot(int32_t slot) : CMenuJeu(1, true) { chosenSlot = slot; }
    int32_t Run(int32_t, int32_t) override {
        if (onSaveChosen)
            onSaveChosen(chosenSlot);
        return kEntrySave;
    }
};

// How the paladins' icon database is lost before the prologue's end reloads it.
enum class IconsDamage { Emptied, Missing, WrongHeader };

class IconsLostAtTheProloguesEnd : public GameSave, public ::testing::WithParamInterface<IconsDamage> {};

TEST_P(IconsLostAtTheProloguesEnd, TheFileIsNamedTheGameEndsAndTheSlotStaysByteForByte) {
    // A good save of the paladins' side in slot 1.
    game_ = new CGame(0, 1, true, 1, true, false, false, 0, 100, 100);
    ASSERT_TRUE(RunTask(game_, false, false, false)) << BoxLog();
    game_->SaveGame(1, false);
    Drop();
    const std::string previous = Read(Profile() / "G01P.SAV");
    const std::string picture = Read(Profile() / "G01P.tga");
    ASSERT_NE(previous.find("[BDoc]"), std::string::npos);

    fs::path icons;
    for (const auto &entry : fs::recursive_directory_iterator(Install()))
        if (entry.path().filename() == "IconsP.cfg")
            icons = entry.path();
    ASSERT_FALSE(icons.empty());
    switch (GetParam()) {
    case IconsDamage::Emptied:
        std::ofstream(icons, std::ios::binary | std::ios::trunc).flush();
        break;
    case IconsDamage::Missing:
        fs::remove(icons);
        break;
    case IconsDamage::WrongHeader:
        std::ofstream(icons, std::ios::binary | std::ios::trunc) << "SCRIPT_ICON\r\n[Objets]\r\n1 1 0\r\n";
        break;
    }

    // A new game whose prologue ends on the paladins' side.
    game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
    ASSERT_TRUE(RunTask(game_, false, false, false)) << BoxLog();
    game_->side = 1;
    game_->engine->CloseChapter();
    EXPECT_EQ(game_->EndPrologue(), -1) << "the game goes on without its icons";
    // The camera follows the new chapter's hero, as in play.
    ASSERT_TRUE(game_->world->SetTrackerTarget(tools::kDemoPaladinPlayerId));
    EXPECT_NE(BoxLog().find("[Warning] Cannot read Interface\\IconsP.cfg: the game cannot start."),
              std::string::npos)
        << BoxLog();

    // The menu's Save over slot 1, were it taken.
    game_->hud->Resume();
    SaveOverSlot menu(1);
    game_->RunGameMenu(&menu);
    game_->CarryOutSaveRequests(false);
    EXPECT_EQ(Read(Profile() / "G01P.SAV"), previous);
    EXPECT_EQ(Read(Profile() / "G01P.tga"), picture);
}

INSTANTIATE_TEST_SUITE_P(Damages, IconsLostAtTheProloguesEnd,
                         ::testing::Values(IconsDamage::Emptied, IconsDamage::Missing,
                                           IconsDamage::WrongHeader),
                         [](const auto &info) {
                             switch (info.param) {
                             case IconsDamage::Emptied:
                                 return std::string("Emptied");
                             case IconsDamage::Missing:
                                 return std::string("Missing");
                             default:
                                 return std::string("WrongHeader");
                             }
                         });

TEST_F(GameSave, ThePrologueHasNoDatabasesAndSavesNothing) {
    game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
    ASSERT_TRUE(RunTask(game_, false, false, false));
    EXPECT_EQ(game_->encyclopaedia, nullptr);
    game_->SaveGame(0, true);
    EXPECT_FALSE(fs::exists(Profile() / "AUTOC.SAV"));
}

} // namespace
