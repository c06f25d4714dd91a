/*
 * Drives the launch from the settings to a running game, then the data disc request and the copy
 * of the voices from the CD. Start has to succeed before a test launches, prompts or copies,
 * because those steps work on the state it sets up. Launch tests swap in doubles through the
 * CreateAccueil and CreateGameTask hooks, and the doubles exchange answers and results with the
 * tests through file-wide variables. Disc tests answer the questions either with queued keys or
 * with a DiscSwapper task that runs while the prompt waits.
 */
#include "app/data_medium.h"
#include "app/launch.h"
#include "app/pictures.h"
#include "app_start_fixture.h"
#include "disc_swapper.h"
#include "framework/settings.h"
#include "host/input.h"
#include "host/message_box.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/accueil.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <filesystem>
#include <fstream>

namespace {

using app_test::DemoStart;

struct SideCase {
    const char *value; // null: no value
    int32_t side;
};

class LaunchSide : public DemoStart, public ::testing::WithParamInterface<SideCase> {};

// The comparison respects case: "paladin" gives side 1, while "Paladin", another word or no entry
// at all gives 0. The remaining checks pin the values a launch has when no front end supplied
// them.
TEST_P(LaunchSide, OnlyTheExactWordPaladinChoosesThePaladinSide) {
    if (GetParam().value)
        Ini("Debug", "Side", GetParam().value);
    else
        ASSERT_TRUE(WriteIniString(IniFile().c_str(), "Debug", "Side", nullptr));
    ASSERT_TRUE(Start());
    LaunchResults results;
    ASSERT_TRUE(LaunchGame(results));
    EXPECT_EQ(results.side, GetParam().side);
    EXPECT_FALSE(results.fromSave);
    EXPECT_EQ(results.slot, 0);
    EXPECT_TRUE(results.warpCache);
    EXPECT_TRUE(results.softBilinear);
    EXPECT_EQ(results.voicesVolume, 100);
    EXPECT_EQ(results.moviesVolume, 100);
}

INSTANTIATE_TEST_SUITE_P(Sides, LaunchSide,
                         ::testing::Values(SideCase{"paladin", 1}, SideCase{"Paladin", 0},
                                           SideCase{"celte", 0}, SideCase{nullptr, 0}),
                         [](const auto &info) {
                             // A std::string cannot be built from a null pointer, so that case
                             // needs a name of its own. The names must also be unique within the
                             // suite; "paladin" and "Paladin" differ by case alone.
                             return std::string(info.param.value ? info.param.value : "unset");
                         });

// A front end that answers as told and remembers what it was built with.
struct FrontEndScript {
    int32_t exitCode = 2;
    bool side = false;
    int32_t slot = 0;
    bool size800x600 = true;
    bool accelerated = false;
    bool shadows = false;
    bool warpCache = true;
    const char *displayDriver = "display";
    const char *soundDriver = "null";
    int built = 0;
    bool startedBefore = false;
    CAccueilOptions options;
};
// Shared by the tests, MakeScripted and ScriptedAccueil, because the creation hook receives
// nothing but the options. SetUp resets it, so a test sets only the fields it cares about.
FrontEndScript gScript;

class ScriptedAccueil : public CAccueil {
public:
    using CAccueil::CAccueil;
    // Copies the script into the inherited result members at the moment of the call and returns at
    // once, so no screen is shown and no input is awaited. The script must therefore be complete
    // before LaunchGame runs.
    int32_t Execute() override {
        side = gScript.side;
        loadSlot = gScript.slot;
        largeDisplay = gScript.size800x600;
        hardwareAcceleration = gScript.accelerated;
        shadows = gScript.shadows;
        warpCache = gScript.warpCache;
        return gScript.exitCode;
    }
    CStr GetDisplayDriverName() override { return CStr(gScript.displayDriver); }
    CStr GetSoundDriverName() override { return CStr(gScript.soundDriver); }
};

// Keeps a copy of the options, so a test can still inspect them after the front end itself is
// gone.
CAccueil *MakeScripted(const CAccueilOptions &options) {
    ++gScript.built;
    gScript.startedBefore = options.resumeOnMainMenu;
    gScript.options = options;
    return new ScriptedAccueil(options);
}

class Launch : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        // The doubles' state and the hooks are global, so each test begins from fresh values.
        // ShadowLevel starts at 1 so that a launch which changes it can be noticed.
        gScript = FrontEndScript{};
        CreateAccueil = &MakeScripted;
        CreateGameTask = nullptr;
        GameStartedOnce = false;
        ShadowLevel = 1;
    }
    void TearDown() override {
        // Puts the real front end back; otherwise suites that run later in the same process would
        // get the scripted one.
        CreateAccueil = &NewAccueil;
        CreateGameTask = nullptr;
        DemoStart::TearDown();
    }
    // A hand-made autosave of the current profile with that date (day, month, year, h, m, s).
    void Autosave(char side, int day, int month, int year, int hour, int minute, int second) {
        std::filesystem::create_directories(Install() + "/Archive/USER01");
        // Opening the stream truncates the file, so a second call for the same side replaces its
        // date. The stream is a temporary that closes at the end of the statement, so the save is
        // complete before a launch reads it. Both sides are written with Side 0, which means the
        // side a launch reports must come from the letter in the file name.
        std::ofstream(Install() + "/Archive/USER01/AUTO" + side + ".SAV", std::ios::binary)
            << "TOC_ARC_FILE\r\n\r\n[HEAD]\r\n\r\n    VERSION\t4\r\n    REVISION\t54\r\n    UTC\t\t1 " << day
            << " " << month << " " << year << " " << hour << " " << minute << " " << second
            << "\r\n    USER\t1\r\n\r\n[Int]\r\n\r\n    Side \t0\r\n    Quest\t0\r\n    Chapt\t1\r\n";
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void
    // function, and this one returns the side.
    int32_t ContinueSide() {
        gScript.exitCode = CAccueil::kContinue;
        LaunchResults results;
        EXPECT_TRUE(LaunchGame(results));
        EXPECT_TRUE(results.fromSave);
        EXPECT_EQ(results.slot, 0);
        return results.side;
    }
};

TEST_F(Launch, ContinueTakesTheSideOfTheNewerAutosave) {
    Ini("Debug", "Accueil", "1");
    ASSERT_TRUE(Start());
    Autosave('p', 5, 6, 2026, 10, 0, 0);
    EXPECT_EQ(ContinueSide(), 1) << "only the paladin autosave";
    Autosave('c', 5, 6, 2026, 10, 0, 0);
    EXPECT_EQ(ContinueSide(), 0) << "equal dates keep the celte side";
    // The paladin save still dates from 10:00:00, so 9:59:59 makes the celte one older by a single
    // second.
    Autosave('c', 5, 6, 2026, 9, 59, 59);
    EXPECT_EQ(ContinueSide(), 1) << "the paladin one a second newer";
    // Midnight is the earlier time of day, yet the year is compared first, so 2027 at 0:00:00
    // beats 2026 at 10:00:00.
    Autosave('c', 5, 6, 2027, 0, 0, 0);
    EXPECT_EQ(ContinueSide(), 0) << "the celte one a year newer";
    std::filesystem::remove(Install() + "/Archive/USER01/AUTOp.SAV");
    EXPECT_EQ(ContinueSide(), 0) << "only the celte autosave";
}

TEST_F(Launch, AQuitInTheFrontEndEndsTheLaunchAndTheFrameCallbackEndsWithCodeZero) {
    Ini("Debug", "Accueil", "1");
    ASSERT_TRUE(Start());
    gScript.exitCode = 5;
    LaunchResults results;
    EXPECT_FALSE(LaunchGame(results));
    EXPECT_EQ(gScript.built, 1);
    // The hook is filled so that the frame callback has a game to build, but the quit must end the
    // program before a game is needed.
    CreateGameTask = [](const LaunchResults &) -> CTask * { return nullptr; };
    // EXPECT_EXIT runs the frame in a child process, so the exit does not end the test run. What
    // the child changes, such as gScript.built, does not come back, which is why that count is
    // checked earlier.
    EXPECT_EXIT(OnFrame(FrameEvent), ::testing::ExitedWithCode(0), "");
}

TEST_F(Launch, LoadingASlotTakesTheFrontEndsSlotAndSide) {
    Ini("Debug", "Accueil", "1");
    ASSERT_TRUE(Start());
    // With this exit code the slot and side come from the front end, not from the ini entry or the
    // autosave dates.
    gScript.exitCode = CAccueil::kLoadSlot;
    gScript.slot = 7;
    gScript.side = true;
    LaunchResults results;
    ASSERT_TRUE(LaunchGame(results));
    EXPECT_TRUE(results.fromSave);
    EXPECT_EQ(results.slot, 7);
    EXPECT_EQ(results.side, 1);
}

TEST_F(Launch, TheFrontEndsChoicesAreWrittenToTheRegistryAndTheDisplayFollowsThem) {
    Ini("Debug", "Accueil", "1");
    ASSERT_TRUE(Start());
    // These choices differ from the script's defaults, so the values read back below can be told
    // from an untouched script.
    gScript.size800x600 = false;
    gScript.shadows = true;
    gScript.warpCache = false;
    gScript.soundDriver = "";
    LaunchResults results;
    ASSERT_TRUE(LaunchGame(results));
    // The default of -1 separates a missing entry from a stored 0.
    EXPECT_EQ(GetSettingInt("Options", "display size", -1, true), 0);
    EXPECT_EQ(GetSettingInt("Options", "display accel", -1, true), 0);
    EXPECT_EQ(GetSettingInt("Options", "display shadow", -1, true), 1);
    EXPECT_EQ(GetSettingInt("Options", "warp cache", -1, true), 0);
    CStr sound;
    GetSettingStr("Options", "sound drv", sound, "", true);
    EXPECT_STREQ(sound.Text(), "_none_");
    EXPECT_EQ(GetSettingInt("Profile01", "Side", -1, true), 0);
    // 640 x 480 without acceleration: reopened in the plain type, with a hidden pointer.
    EXPECT_EQ(DisplayWindow.GetWidth(), 640);
    EXPECT_EQ(DisplayType, kDisplayTypePlain);
    auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse"));
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(mouse->shown);
    // SetUp left the level at 1; choosing shadows raises it to 2.
    EXPECT_EQ(ShadowLevel, 2);
    EXPECT_FALSE(results.warpCache);
    // No sound driver chosen: the driver is closed and the library shut down.
    EXPECT_EQ(SoundIsOpen, 0);
    EXPECT_EQ(TheSoundManager, nullptr);
}

TEST_F(Launch, TheFrontEndIsBuiltFromTheRegistryWithoutAWarning) {
    Ini("Debug", "Accueil", "1");
    ASSERT_TRUE(Start());
    // Written after Start and before LaunchGame, so the front end's options must be read from the
    // registry at launch. The mix of 0 and 1 would also show two entries being exchanged.
    SetSettingInt("Options", "display accel", 0, true);
    SetSettingInt("Options", "sound invert", 1, true);
    SetSettingInt("Options", "display shadow", 1, true);
    SetSettingInt("Options", "warp cache", 0, true);
    SetSettingInt("Options", "display size", 1, true);
    // Stands for a game already played in this run; it reaches the front end as resumeOnMainMenu.
    GameStartedOnce = true;
    LaunchResults results;
    ASSERT_TRUE(LaunchGame(results));
    const CAccueilOptions &built = gScript.options;
    EXPECT_EQ(built.player, CurrentUser);
    EXPECT_FALSE(built.hardwareAcceleration);
    EXPECT_TRUE(built.swappedStereo);
    EXPECT_TRUE(built.shadows);
    EXPECT_FALSE(built.warpCache);
    EXPECT_TRUE(built.largeDisplay);
    EXPECT_TRUE(built.resumeOnMainMenu);
    EXPECT_EQ(built.firstLanguage, 0);
    EXPECT_EQ(built.secondLanguage, 0);
    EXPECT_FALSE(built.languageChoiceOffered);
    EXPECT_EQ(BoxLog().find("[Warning]"), std::string::npos) << BoxLog();
}

// The game task stand-in counts its runs.
struct GameDouble : CTask {
    // "Game" is the name the tests look the task up by with FindTask. The starts argument becomes
    // the result of Init, so false imitates a game that cannot start.
    explicit GameDouble(bool starts) : CTask("Game", 1, 100, 100), starts(starts) {}
    bool Init() override { return starts; }
    int Run() override {
        ++runs;
        return 1;
    }
    bool Draw() override { return true; }
    bool starts;
    int runs = 0;
};
// The creation lambdas below capture nothing, so they report what they were given, and how often
// they ran, through these variables. Each test sets the ones it relies on first.
LaunchResults gBuiltWith;
int gGamesBuilt = 0;
bool gGameStarts = true;

TEST_F(Launch, TheFrameCallbackStartsTheGameOnceAndFadesTheSplashOut) {
    ASSERT_TRUE(Start());
    gGamesBuilt = 0;
    gGameStarts = true;
    CreateGameTask = [](const LaunchResults &results) -> CTask * {
        ++gGamesBuilt;
        gBuiltWith = results;
        return new GameDouble(gGameStarts);
    };
    // The first frame launches, builds the game and already runs it once; the second only runs it.
    // That gives one build and two runs.
    OnFrame(FrameEvent);
    OnFrame(FrameEvent);
    EXPECT_EQ(gGamesBuilt, 1);
    auto *game = dynamic_cast<GameDouble *>(FindTask("Game"));
    // Fatal, because the pointer is used on the next line.
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->runs, 2);
    EXPECT_TRUE(GameStartedOnce);
    EXPECT_EQ(gBuiltWith.voicesVolume, 100);
    // The fade ended black.
    EXPECT_EQ(DisplayWindow.GetBackBuffer()[0], 0);
}

// Without a front end the next launch would build the same game from the same data: the task is
// deleted and the program ends with the fatal error instead of trying again every frame.
TEST_F(Launch, AGameTaskThatDoesNotStartWithoutAFrontEndIsDeletedAndEndsTheProgram) {
    ASSERT_TRUE(Start());
    gGamesBuilt = 0;
    gGameStarts = false;
    CreateGameTask = [](const LaunchResults &) -> CTask * {
        ++gGamesBuilt;
        return new GameDouble(gGameStarts);
    };
    // Here the fatal error arrives as an exception instead of ending the process, so the checks
    // after it can look at the task list and the flag the failed start left behind.
    EXPECT_THROW(OnFrame(FrameEvent), std::domain_error);
    EXPECT_EQ(gGamesBuilt, 1);
    EXPECT_EQ(FindTask("Game"), nullptr);
    EXPECT_FALSE(GameStartedOnce);
}

} // namespace

namespace {

class DataCd : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        // Assigned after Start, so these values hold whatever Start put there.
        InstallType = kInstallCd;
        AutoEject = false;
    }
    size_t Boxes(const std::string &text) const {
        size_t count = 0;
        std::string log = BoxLog();
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

TEST_F(DataCd, ADiscInTheDriveNeedsNoQuestion) {
    CdFolder = "D:\\"; // the pseudo CD over the installation
    EXPECT_TRUE(PromptForDataCd());
    EXPECT_EQ(BoxLog(), "");
}

TEST_F(DataCd, WithoutADiscTheQuestionRepeatsUntilThePlayerCancels) {
    CdFolder = "Q:\\";
    // The box is the game's own: Enter answers "try again", Escape gives up.
    host::InputDevices &input = host::GetInput();
    // The prompt does not return until it is answered, so the keys are queued beforehand against
    // the current frame. Enter goes down at +2 and up at +3 for the first box; Escape follows at
    // +12 and +13, leaving time for the second box to open.
    const int64_t now = input.CurrentFrame();
    input.QueueKey(now + 2, 0x1C, true);
    input.QueueKey(now + 3, 0x1C, false);
    input.QueueKey(now + 12, 0x01, true);
    input.QueueKey(now + 13, 0x01, false);
    EXPECT_FALSE(PromptForDataCd());
    EXPECT_FALSE(input.HasPending()) << "both boxes took their key";
    EXPECT_EQ(BoxLog(), "") << "no host box";
    EXPECT_EQ(FindTask("Couv"), nullptr) << "the picture task is gone";
    ASSERT_NE(FindTask("Mouse"), nullptr);
    EXPECT_FALSE(dynamic_cast<CMouse *>(FindTask("Mouse"))->shown);
    EXPECT_FALSE(DataMediumReady);
}

// The start-up's question names no button it does not show.
TEST_F(DataCd, TheQuestionNamesNoButtonItDoesNotShow) {
    CdFolder = "Q:\\";
    // The swapper has no disc to offer and refuses the first question, so the prompt gives up
    // after asking once.
    app_test::DiscSwapper swapper({});
    swapper.refuseAt = 1;
    RunTask(&swapper, true, false, false);
    EXPECT_FALSE(PromptForDataCd());
    // The swapper is a local object, so it has to leave the task list before the test returns.
    RemoveTask(&swapper);
    // Fatal, because the first question and its buttons are indexed next.
    ASSERT_EQ(swapper.questions.size(), 1u);
    EXPECT_TRUE(app_test::NamesTheButtonsItShows(swapper.questions[0], swapper.buttons[0], false));
}

// The request's picture stands behind the question; without it the request ends the program
// rather than asking over whatever the screen held.
TEST_F(DataCd, WithoutItsPictureTheRequestEndsTheProgram) {
    CdFolder = "Q:\\";
    // Both display sizes and both file types are removed, so no other copy of the picture can be
    // found. Removing a file that does not exist is not an error here.
    for (const char *folder : {"640x480", "800x600"})
        for (const char *extension : {".tga", ".tgp"})
            std::filesystem::remove(Install() + "/Screens/" + folder + "/Couv" + extension);
    // In this style the child process starts the test program afresh and runs this test again from
    // SetUp, instead of forking in the middle of a running program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PromptForDataCd(), ::testing::ExitedWithCode(1), "");
}

// A CD installation: the pseudo CD drive D: holds the first disc, and the swapper puts the others in
// at the task's questions.
class VoicesCopy : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        InstallType = kInstallCd;
        AutoEject = false;
        CdFolder = "D:\\";
        // One voice lies directly in the folder and one in a subfolder, so a copy that descends
        // into subfolders would be noticed.
        dir_.Put("cd/Locale/english/Voices/hello.vdq", "hello");
        dir_.Put("cd/Locale/english/Voices/Q1/bye.vdq", "bye");
        host::SetPseudoCdDrive(Cd(), "TAMBOATH1");
        SetSettingInt("Options", "FastVoices", 1, true);
    }
    std::string Cd() const { return dir_.Path() + "/cd"; }
    std::string Copied(const std::string &name) const { return Install() + "/Locale/english/Voices/" + name; }
    // Runs the start-up step with the swapper answering the questions.
    void StartCopy(app_test::DiscSwapper &swapper) {
        // The swapper must be a running task before the copy starts, because StartVoicesCopy asks
        // its questions and waits for the answers inside the call. It belongs to the caller and is
        // taken out again afterwards.
        RunTask(&swapper, true, false, false);
        StartVoicesCopy();
        RemoveTask(&swapper);
    }
    // Lists the discs in the order they are asked for: 2, 3, then 1 again. They share one folder,
    // so only the volume label tells them apart.
    static std::vector<std::pair<std::string, std::string>> Discs(const std::string &folder) {
        return {{folder, "TAMBOATH2"}, {folder, "TAMBOATH3"}, {folder, "TAMBOATH1"}};
    }
};

TEST_F(VoicesCopy, CopiesTheVoiceFilesOnceIntoTheExistingFolderAndRemembersIt) {
    ASSERT_TRUE(std::filesystem::is_directory(Install() + "/Locale/english/Voices"));
    app_test::DiscSwapper swapper(Discs(Cd()));
    StartCopy(swapper);
    EXPECT_EQ(swapper.questions.size(), 3u) << "discs 2 and 3, then disc 1 again";
    EXPECT_TRUE(std::filesystem::exists(Copied("hello.vdq")));
    EXPECT_FALSE(std::filesystem::exists(Copied("Q1/bye.vdq")))
        << "only the voice files of the folder itself";
    EXPECT_EQ(GetSettingInt("Current profile", "FVInstalled", 0, true), 1);

    // The copied file is deleted so that a second copy would bring it back and be seen. The new
    // swapper has all discs ready, so only the stored mark can stop that copy.
    std::filesystem::remove(Copied("hello.vdq"));
    app_test::DiscSwapper again(Discs(Cd()));
    StartCopy(again);
    EXPECT_TRUE(again.questions.empty());
    EXPECT_FALSE(std::filesystem::exists(Copied("hello.vdq"))) << "FVInstalled = 1 suppresses the copy";
}

// A CD installation whose pseudo CD is its own folder copies every voice file onto itself: each
// keeps its bytes.
TEST_F(VoicesCopy, ACopyOntoTheInstallationsOwnFolderLeavesEveryVoiceWhole) {
    // The two files hold different bytes, so emptied files and exchanged contents would both show.
    dir_.Put("install/Locale/english/Voices/hello.vdq", "hello");
    dir_.Put("install/Locale/english/Voices/other.vdq", "other");
    // Source and target are now the same folder. A copy that opened its target for writing first
    // would empty the very file it is about to read.
    host::SetPseudoCdDrive(Install(), "TAMBOATH1");
    app_test::DiscSwapper swapper(Discs(Install()));
    StartCopy(swapper);
    EXPECT_EQ(GetSettingInt("Current profile", "FVInstalled", 0, true), 1);
    for (const auto &[name, bytes] :
         {std::pair<std::string, std::string>{"hello.vdq", "hello"}, {"other.vdq", "other"}}) {
        std::ifstream in(Copied(name), std::ios::binary);
        // Reads the whole file in binary mode, so the comparison covers its exact bytes and
        // length.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes)
            << name;
    }
}

TEST_F(VoicesCopy, GivingUpAtTheSecondDiscLeavesTheMarkForTheNextStart) {
    app_test::DiscSwapper swapper({});
    // Refuses the first question, the one for disc 2. Disc 1 is still asked for afterwards, so the
    // drive ends with the first disc requested again even when the copy is abandoned.
    swapper.refuseAt = 1;
    StartCopy(swapper);
    EXPECT_EQ(swapper.questions.size(), 2u) << "disc 2, then disc 1 again";
    // The mark stays 0, so the next start offers the copy again.
    EXPECT_EQ(GetSettingInt("Current profile", "FVInstalled", 0, true), 0);
}

} // namespace
