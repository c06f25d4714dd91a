// The demo story end to end on the real game task, frame by frame as the program runs it: the
// message pump reads a scripted host input, then the frame callback runs and draws the tasks. A new
// celte game starts where the prologue leaves it, the hero picks the relic up and talks with the
// companion, the save event writes the autosave; a game loaded from that autosave carries the story
// on through the final duel to the end of the game.
#include "adventure/aengine.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event.h"
#include "app/app_settings.h"
#include "app/game.h"
#include "app/launch.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "entities/objman.h"
#include "framework/data_roots.h"
#include "framework/task_registry.h"
#include "host/input.h"
#include "narrative/interp.h"
#include "platform/app_window.h"
#include "platform/display_window.h"
#include "tools/commands.h"
#include "tools/demo_entities.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app_test::DemoStart;

constexpr int32_t kPick = 1;
constexpr int32_t kDialog = 2;
constexpr int32_t kSave = 3;
constexpr int32_t kFinEntry = 1;
constexpr uint8_t kSpaceKey = 0x39;
constexpr uint8_t kEnterKey = 0x1C;
constexpr int kMaxFrames = 3000;

// The launch flow's results turned into a new celte game past the prologue, built as the
// prologue's end builds it: no prologue, the interpreter made with the game.
CTask *NewGameWithoutPrologue(const LaunchResults &results) {
    return new CGame(0, 1, false, ShadowLevel, results.warpCache, results.softBilinear, false, 0, 100, 100);
}

uint32_t ChapterVar(const CInterp &interp, const char *name) {
    int32_t index = -1;
    EXPECT_TRUE(interp.FindVariable(name, LevelChapter, index)) << name;
    return index >= 0 ? interp.GetVar(index) : 0xFFFFFFFFu;
}

class GameStory : public DemoStart {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        ASSERT_TRUE(Start());
        // A tenth of a second a frame keeps the story's few hundred frames cheap.
        host::SetFixedStep(0.1);
        host::GetInput().Clear();
        GameFileWarningShown = false;
        CreateGameTask = &NewGameWithoutPrologue;
    }
    void TearDown() override {
        RemoveGameTask();
        CreateGameTask = nullptr;
        host::GetInput().Clear();
        DemoStart::TearDown();
    }

    CGame *Game() { return static_cast<CGame *>(FindTask("Game")); }
    // One frame of the program: the pump reads this frame's scripted input, then the frame runs.
    void Frame() {
        DXDispatch(MessagePumpEvent);
        OnFrame(FrameEvent);
    }
    // A key pressed and released, read by the next pump.
    void Tap(uint8_t key) {
        host::GetInput().QueueKey(host::GetInput().CurrentFrame(), key, true);
        host::GetInput().QueueKey(host::GetInput().CurrentFrame(), key, false);
    }
    // Frames until `done` holds (false after kMaxFrames); `input` scripts each frame's keys.
    bool RunUntil(const std::function<bool()> &done, const std::function<void()> &input = {}) {
        for (int frame = 0; frame < kMaxFrames; ++frame) {
            if (input)
                input();
            Frame();
            if (done())
                return true;
        }
        return false;
    }
    fs::path Profile() const {
        char name[16];
        std::snprintf(name, sizeof name, "USER%02d", static_cast<int>(CurrentUser));
        return fs::path(Install()) / "Archive" / name;
    }
    Event *EventOf(int32_t id) { return Game()->engine->EventServer.FindEvent(id); }
    // The tool reads the save from its own folder, as its only data root; the game's roots come
    // back after it.
    static test_support::CommandOutput DumpSave(const std::string &file) {
        std::vector<std::string> roots;
        for (int32_t i = 0; i < GetDataRootCount(); ++i)
            roots.push_back(GetDataRootPath(i).Text());
        test_support::CommandOutput out = test_support::CaptureCommand(&tools::RunSave, {"dump", file});
        ClearDataRoots();
        for (const std::string &root : roots)
            AddDataRoot(root.c_str());
        return out;
    }
};

TEST_F(GameStory, ANewGamePlaysTheChapterSavesAndItsAutosavePlaysOnToTheEnd) {
    const int32_t player = tools::kDemoCeltePlayerId;
    Frame();
    ASSERT_NE(Game(), nullptr) << BoxLog();
    ASSERT_EQ(Game()->state, kGamePlay);
    ASSERT_NE(Game()->interp, nullptr);
    EXPECT_EQ(Game()->quest, 0);
    EXPECT_EQ(Game()->chapter, 1);
    // The prologue leaves the camera on its hero, whom its closing chapter takes away, and the
    // world then follows the player; a game built without the prologue has had no target yet.
    ASSERT_TRUE(Game()->world->SetTrackerTarget(player));

    // The relic lies by the hero: the pick event runs by itself, then its handler.
    Event *pick = EventOf(kPick);
    ASSERT_NE(pick, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ChapterVar(*Game()->interp, "picked") == 1; })) << BoxLog();
    EXPECT_TRUE(Game()->engine->HasObject(player, 0, tools::kDemoRelicId));

    // The conversation: Space chooses the closing entry, Enter runs its lines.
    auto *dialog = dynamic_cast<EvtDial *>(EventOf(kDialog));
    ASSERT_NE(dialog, nullptr);
    SubDial *fin = dialog->FindEntry(kDialFin, kFinEntry);
    ASSERT_NE(fin, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ChapterVar(*Game()->interp, "talked") == 1; },
                         [&] {
                             if (dialog->Status == kDialChoosing)
                                 Tap(kSpaceKey);
                             Tap(kEnterKey);
                         }))
        << BoxLog();
    EXPECT_EQ(fin->Count, 1u);

    // The save event the conversation switched on writes the autosave.
    const fs::path autosave = Profile() / "AUTOC.SAV";
    ASSERT_TRUE(RunUntil([&] { return fs::exists(autosave); })) << BoxLog();
    EXPECT_EQ(BoxLog(), "");
    const uint32_t lingered = ChapterVar(*Game()->interp, "lingered");
    const int32_t pickStatus = pick->Status;
    const uint32_t pickCount = pick->Count;
    EXPECT_GT(lingered, 0u);
    EXPECT_EQ(ChapterVar(*Game()->interp, "saved"), 1u);
    ASSERT_NE(EventOf(kSave), nullptr);
    EXPECT_EQ(EventOf(kSave)->Count, 1u);

    // What the save holds, as the tool shows it: the header's version, then the sections in order.
    const test_support::CommandOutput dump = DumpSave(autosave.string());
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out.rfind("VERSION 4\nREVISION 54\n", 0), 0u) << dump.out.substr(0, 200);
    size_t at = 0;
    for (const char *section : {"\n[Eng]\n", "\n[Adv]\n", "\n[Int]\n", "\n[BDoc]\n", "\n[BJeu]\n"}) {
        const size_t found = dump.out.find(section, at);
        ASSERT_NE(found, std::string::npos) << section;
        at = found + 1;
    }
    std::ifstream picture(Profile() / "AUTOC.tga", std::ios::binary);
    unsigned char header[18] = {};
    ASSERT_TRUE(picture.read(reinterpret_cast<char *>(header), sizeof header));
    EXPECT_EQ(header[12] | header[13] << 8, 192);
    EXPECT_EQ(header[14] | header[15] << 8, 144);

    // The launch flow's "continue": the game task from the side's autosave, started as the frame
    // callback starts it; what it restored is looked at before its first frame.
    RemoveGameTask();
    LaunchResults asked;
    asked.fromSave = true;
    asked.slot = 0;
    asked.side = 0;
    CTask *task = NewGameTask(asked);
    ASSERT_TRUE(RunTask(task, false, false, false)) << BoxLog();
    CGame *loaded = Game();
    ASSERT_NE(loaded, nullptr) << BoxLog();
    EXPECT_EQ(loaded->loading, 0);
    EXPECT_EQ(loaded->side, 0);
    EXPECT_EQ(loaded->quest, 0);
    EXPECT_EQ(loaded->chapter, 1);
    ASSERT_NE(loaded->interp, nullptr);
    EXPECT_EQ(ChapterVar(*loaded->interp, "picked"), 1u);
    EXPECT_EQ(ChapterVar(*loaded->interp, "talked"), 1u);
    EXPECT_EQ(ChapterVar(*loaded->interp, "lingered"), lingered);
    EXPECT_EQ(ChapterVar(*loaded->interp, "saved"), 1u);
    EXPECT_EQ(loaded->engine->GetPlayerId(), player);
    EXPECT_TRUE(loaded->engine->HasInventory(player, 0));
    EXPECT_TRUE(loaded->engine->HasObject(player, 0, tools::kDemoRelicId));
    Event *loadedPick = EventOf(kPick);
    ASSERT_NE(loadedPick, nullptr);
    EXPECT_EQ(loadedPick->Status, pickStatus);
    EXPECT_EQ(loadedPick->Count, pickCount);

    // The story's end: the last chapter of the last quest closes (the only step result that starts
    // the duel), the duel plays, and the game ends.
    bool duel = false;
    ASSERT_TRUE(RunUntil([&] {
        CGame *game = Game();
        if (game && game->state == kGameFinalDuel)
            duel = true;
        return !game || game->state == kGameEnd;
    })) << BoxLog();
    EXPECT_TRUE(duel);
    ASSERT_TRUE(RunUntil([&] { return Game() == nullptr; })) << "the ended game leaves";
    EXPECT_EQ(BoxLog(), "");
}

} // namespace
