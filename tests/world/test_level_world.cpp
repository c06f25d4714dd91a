/*
 * Drives a whole level world on a small generated landscape and checks cameras, movement keys,
 * area changes, snapshots, timers and the saved "Eng" section. The fixture writes the data files
 * first and then builds the world, because Init reads them. Most tests then enter the landscape
 * with a scripted player: key states go in through the global KeyState, one Update turns them into
 * events on the player, and the player's new position decides the camera zone and its warp. The
 * timer tests replace the host clock, and the save tests write with one world and read back
 * directly or through another.
 */
#include "world/level_world.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/clock.h"
#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "platform/display_format.h"
#include "platform/input_state.h"
#include "scene3d/scene3d.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/entity_cfg_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"
#include "world/tracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A player without a model: its update records the events of the frame and walks a fixed step
// along -z on a forward event (twice as far running), which is all the world needs of a walk.
class WalkingDouble : public Entite {
public:
    // No model is given and Setup is not called, so Valid is set by hand, and the action frame is
    // hung on the root frame so that it moves along with it.
    WalkingDouble(CDecMan *decMan, const char *name, int32_t id, int32_t area, int32_t module)
        : Entite(decMan, name, id, nullptr, nullptr, area, module, 100, 500.0f, 0.0f, 0.0f, -1, 0) {
        Valid = 1;
        actionFrame.SetParent(rootFrame, 0);
    }

    // Empties the whole queue first and acts on the codes afterwards. Remove only unlinks an
    // event, so each one is deleted here. One entry is added to frames for every update, even an
    // empty one, and the tests count on that to tell "updated without events" from "not updated".
    bool Update(double) override {
        std::vector<int32_t> codes;
        while (CNamedObject *event = eventQueue.GetHead()) {
            codes.push_back(event->id);
            eventQueue.Remove(event);
            delete event;
        }
        for (int32_t code : codes) {
            // Turning and stepping back are recorded but do not move the double, so only forward
            // codes can carry it into another zone.
            if (code == kMoveWalk || code == kMoveRun)
                Step(code == kMoveRun ? 2.0f * step : step);
        }
        frames.push_back(codes);
        return true;
    }

    // The position is read and written in world coordinates, so a step runs along the world's z
    // whatever way the frame is turned.
    void Step(float distance) {
        Vec3 position;
        rootFrame->GetPosition(position, CFrame3D::WorldFrame());
        position.z -= distance;
        rootFrame->SetPosition(CFrame3D::WorldFrame(), position);
    }

    void PlaceAt(const Vec3 &position) {
        rootFrame->SetPosition(CFrame3D::WorldFrame(), position);
        // Colliding with the decor would snap the double to the floor mesh: the world does not
        // care where the ground is.
        ColDec = 0;
    }

    // A test may set this to 0 to keep the double in place while still recording its events.
    float step = 40.0f;
    std::vector<std::vector<int32_t>> frames;
};

// All four arrows are cleared before the wanted ones are set, so keys from an earlier call do not
// linger. Other keys are left alone.
void PressOnly(std::initializer_list<int32_t> keyIndices) {
    for (int32_t index : {kKeyIndexUp, kKeyIndexDown, kKeyIndexLeft, kKeyIndexRight})
        KeyState[KeyIndexToCode[index]] = 0;
    for (int32_t index : keyIndices)
        KeyState[KeyIndexToCode[index]] = 0x80;
}

// An empty name stands for "no warp", so the result can be compared or stored without a null
// check.
const char *CurrentWarpName(const CLevelWorld &world) {
    return world.warpView && world.warpView->current ? world.warpView->current->GetName() : "";
}

// The demo landscape (its layout is in tools/demo_decor.h), an entity configuration without
// entities, the event names, and a warp for each of the hall's two cameras.
class LevelWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These are globals shared by the whole test program, so they are set before any world
        // exists.
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
        ResetInputStateForTests();
        host::SetBoxLog((fs::path(root_.Path()) / "boxes.log").string());
        // The ini names the same Decor and Modules folders that NewWorld passes to the world, so
        // what the decor writer produces is what the world reads.
        const std::string ini =
            root_.Put("System/TAMBOATH.INI", "[Paths]\nScript Decor=Decor\nModules Decor=Modules\n");
        std::string error;
        ASSERT_TRUE(tools::WriteDemoDecor(root_.Path(), ini, error)) << error;
        // The configuration stays empty, but its file must exist: without it Init fails, as a test
        // below shows.
        tools::EntityCfg cfg;
        ASSERT_TRUE(tools::WriteEntityCfg(root_.Path() + "/Objets/Entite.cfg", cfg, error)) << error;
        ASSERT_TRUE(tools::WriteAutoEvents(root_.Path() + "/Objets/events.txt", {"marcher"}, error)) << error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", "hall01", 0.0f, -250.0f, -480.0f, error))
            << error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", "hall02", 0.0f, -250.0f, 480.0f, error))
            << error;
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
        // The world comes last because Init reads the files written above. If one of them could
        // not be written, the assertion has already returned and world_ stays null.
        world_ = NewWorld();
    }
    void TearDown() override {
        // The world is destroyed while the box log is still set, and the global input state is
        // cleared so that no key stays down for the next test.
        world_.reset();
        ResetInputStateForTests();
        host::SetBoxLog("");
    }

    // The save tests call this a second time on the same folder to get a fresh world. EXPECT is
    // used because a fatal assertion cannot return from a function with a result.
    std::unique_ptr<CLevelWorld> NewWorld() {
        auto world = std::make_unique<CLevelWorld>("Decor\\", "Modules\\", "Objets\\", "Warps\\", "Sound\\",
                                                   "events.txt", 0, 0, 0);
        EXPECT_TRUE(world->Init());
        return world;
    }

    // The landscape entered, with a walking player on entry box 1 (in camera zone Z01) followed
    // by the tracker.
    WalkingDouble *EnterWithPlayer(CLevelWorld &world) {
        // The landscape is loaded before the player is added, because the player belongs to its
        // area and module. The tracker comes last: it is given an id, which must already be known
        // to the object manager.
        EXPECT_TRUE(world.LoadLandscape(tools::kDemoLandscape, true));
        auto *player =
            new WalkingDouble(world.decMan, "Hero", 425, tools::kDemoAreaId, tools::kDemoModuleNumber);
        // This replaces the position the constructor set, and it is done before the player joins
        // the world.
        player->PlaceAt(Vec3(0.0f, 0.0f, 250.0f));
        world.objMan->AddCharacter(player);
        EXPECT_TRUE(world.SetTrackerTarget(425));
        return player;
    }

    test_support::DataRootFolder root_{"tbo_level_world"};
    std::unique_ptr<CLevelWorld> world_;
};

// The world has been initialised but no landscape loaded. Update reports 0, and Render must cope
// with null arguments in that state.
TEST_F(LevelWorldTest, NothingRunsBeforeTheFirstAreaSetUp) {
    EXPECT_EQ(world_->Update(), 0);
    world_->Render(nullptr, nullptr, 0);
    EXPECT_EQ(world_->tracker, nullptr);
    EXPECT_FALSE(world_->HoldCamera());
    EXPECT_FALSE(world_->SetTrackerTarget(1));
}

TEST_F(LevelWorldTest, InitFailsWithoutEntityDefinitions) {
    fs::remove(fs::path(root_.Path()) / "Objets" / "Entite.cfg");
    // A second world is built because the fixture's own one was initialised while the file still
    // existed.
    CLevelWorld world("Decor\\", "Modules\\", "Objets\\", "Warps\\", "Sound\\", "events.txt", 0, 0, 0);
    EXPECT_FALSE(world.Init());
    // A failed Init must leave these two unset, not half built.
    EXPECT_EQ(world.scene, nullptr);
    EXPECT_EQ(world.warpView, nullptr);
}

TEST_F(LevelWorldTest, TheArrowKeysWalkThePlayerFromOneCameraZoneIntoTheNext) {
    WalkingDouble *player = EnterWithPlayer(*world_);
    ASSERT_NE(world_->tracker, nullptr);

    // One update without a key lets the zone under the player choose the first camera.
    ASSERT_EQ(world_->Update(), 0);
    EXPECT_STREQ(CurrentWarpName(*world_), "hall01");
    EXPECT_TRUE(world_->IsCurrentCamera(1));
    EXPECT_TRUE(world_->IsCurrentCameraZone(1));

    PressOnly({kKeyIndexUp});
    std::vector<std::string> warps;
    // The zone border lies at z = 0. After six steps the player is at 250 - 240 = 10, and the
    // seventh takes it to -30, so the change comes in the middle of the loop. Names are stored
    // only when they change, so a flicker back to the first warp would make the list longer.
    for (int frame = 0; frame < 12; ++frame) {
        ASSERT_GE(world_->Update(), 0);
        if (warps.empty() || warps.back() != CurrentWarpName(*world_))
            warps.push_back(CurrentWarpName(*world_));
    }
    // 12 steps of 40 from z = 250 end at z = -230, well inside Z02.
    EXPECT_EQ(warps, (std::vector<std::string>{"hall01", "hall02"}));
    EXPECT_TRUE(world_->IsCurrentCamera(2));
    EXPECT_EQ(player->frames.back(), (std::vector<int32_t>{kMoveWalk}));
}

// One combination of held arrows with the run flag, and the codes expected from it in the order
// they are posted.
struct ArrowCase {
    const char *name;
    std::vector<int32_t> keys;
    bool run;
    std::vector<int32_t> events;
};

class ArrowKeysTest : public LevelWorldTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowKeysTest, PostTheMovementCodesOfTheFrame) {
    WalkingDouble *player = EnterWithPlayer(*world_);
    // The player stands still, so both frames are played in the same place and camera zone.
    player->step = 0.0f;
    world_->runFlag = GetParam().run ? 1 : 0;
    for (int32_t index : {kKeyIndexUp, kKeyIndexDown, kKeyIndexLeft, kKeyIndexRight})
        KeyState[KeyIndexToCode[index]] = 0;
    for (int32_t index : GetParam().keys)
        KeyState[KeyIndexToCode[index]] = 0x80;
    // Two updates with the same keys: codes posted only on the press would leave the second frame
    // empty.
    ASSERT_GE(world_->Update(), 0);
    ASSERT_GE(world_->Update(), 0);
    ASSERT_EQ(player->frames.size(), 2u);
    // Keys held down post again every frame.
    EXPECT_EQ(player->frames[0], GetParam().events);
    EXPECT_EQ(player->frames[1], GetParam().events);
}

// The cases fix the precedence: up wins over down, right wins over left, and the forward code
// comes before the turn. The run flag is tried with up alone, where it replaces the walk code and
// does not add to it.
INSTANTIATE_TEST_SUITE_P(
    Keys, ArrowKeysTest,
    ::testing::Values(ArrowCase{"Up", {kKeyIndexUp}, false, {kMoveWalk}},
                      ArrowCase{"UpRunning", {kKeyIndexUp}, true, {kMoveRun}},
                      ArrowCase{
                          "UpAndRight", {kKeyIndexUp, kKeyIndexRight}, false, {kMoveWalk, kMoveTurnRight}},
                      ArrowCase{"LeftAndRight", {kKeyIndexLeft, kKeyIndexRight}, false, {kMoveTurnRight}},
                      ArrowCase{"UpAndDown", {kKeyIndexUp, kKeyIndexDown}, false, {kMoveWalk}},
                      ArrowCase{"Down", {kKeyIndexDown}, false, {kMoveBack}},
                      ArrowCase{"Left", {kKeyIndexLeft}, false, {kMoveTurnLeft}},
                      ArrowCase{"None", {}, false, {}}),
    [](const ::testing::TestParamInfo<ArrowCase> &info) { return std::string(info.param.name); });

TEST_F(LevelWorldTest, ALockedPlayerIgnoresTheArrowKeys) {
    WalkingDouble *player = EnterWithPlayer(*world_);
    PressOnly({kKeyIndexUp});
    // The two lock slots are tried one at a time, so each must be enough on its own.
    player->Lock[1] = 1; // a user lock alone is enough
    ASSERT_GE(world_->Update(), 0);
    player->Lock[1] = 0;
    player->Lock[0] = 1;
    ASSERT_GE(world_->Update(), 0);
    // Two entries, both empty, show that the locked player is still updated each frame and merely
    // receives no movement codes.
    ASSERT_EQ(player->frames.size(), 2u);
    EXPECT_TRUE(player->frames[0].empty());
    EXPECT_TRUE(player->frames[1].empty());
}

TEST_F(LevelWorldTest, ALockedPlayerDropsTheDoorRequestAndTheFlagIsClearedEitherWay) {
    WalkingDouble *player = EnterWithPlayer(*world_);
    player->Lock[0] = 1;
    world_->doorRequest = 1;
    ASSERT_GE(world_->Update(), 0);
    // The request is used up in the same update even though it was refused, so it cannot fire
    // later when the player is unlocked.
    EXPECT_EQ(world_->doorRequest, 0);
    EXPECT_EQ(world_->objMan->pendingDoor, nullptr);
}

TEST_F(LevelWorldTest, AnAreaChangeRetargetsTheTrackerOnThePlayer) {
    WalkingDouble *player = EnterWithPlayer(*world_);
    ASSERT_GE(world_->Update(), 0);
    auto *other =
        new WalkingDouble(world_->decMan, "Guide", 424, tools::kDemoAreaId, tools::kDemoModuleNumber);
    other->PlaceAt(Vec3(0.0f, 0.0f, 100.0f));
    world_->objMan->AddCharacter(other);
    // The tracker is first turned away from the player; otherwise its return after the area change
    // would prove nothing.
    ASSERT_TRUE(world_->SetTrackerTarget(424));

    // A trip back into the landscape area rebuilds it: an area change.
    ASSERT_TRUE(world_->objMan->RequestLandscapeReturn(tools::kDemoAreaId, 1));
    // The request is carried out by the next Update, which returns 1 for a change of area and 0
    // for an ordinary frame.
    ASSERT_EQ(world_->Update(), 1);
    // The pointer is compared, not the id: the player object itself survives the rebuilding of the
    // area.
    EXPECT_EQ(world_->tracker->GetTarget(), player);
    EXPECT_EQ(world_->areaChanged, 1);
    EXPECT_EQ(world_->tracker->currentModule, tools::kDemoModuleNumber);
    ASSERT_EQ(world_->Update(), 0);
    // The flag lasts for one frame only; the next update clears it.
    EXPECT_EQ(world_->areaChanged, 0);
}

// No Update has run yet, so no zone has chosen a camera. Render still remembers its target but
// leaves the request for a frame that has something to show.
TEST_F(LevelWorldTest, RenderWithoutACurrentCameraLeavesTheFrameSnapshotRequestPending) {
    EnterWithPlayer(*world_);
    ASSERT_TRUE(world_->CreateFrameSnapshot());
    world_->frameSnapshotRequested = 1;
    CMipSurface target;
    target.Create(8, 8, ScreenFormat);
    world_->Render(&target, nullptr, 0);
    EXPECT_EQ(world_->frameSnapshotRequested, 1);
    EXPECT_EQ(world_->lastTarget, &target);

    // One update gives the world a camera, after which the same Render call serves the request and
    // clears it.
    ASSERT_GE(world_->Update(), 0);
    ASSERT_TRUE(world_->HasCurrentCamera());
    world_->Render(&target, nullptr, 0);
    EXPECT_EQ(world_->frameSnapshotRequested, 0);
}

TEST_F(LevelWorldTest, ASecondSnapshotCreationChangesNothing) {
    ASSERT_TRUE(world_->CreateAreaExitSnapshot(true));
    CMipSurface *first = world_->areaExitSnapshot;
    // The second call asks for the other kind of pass and still returns true, but the surface, the
    // pass flag and the single listener all stay as the first call made them. A second listener
    // would be notified twice for one area exit.
    ASSERT_TRUE(world_->CreateAreaExitSnapshot(false));
    EXPECT_EQ(world_->areaExitSnapshot, first);
    EXPECT_EQ(world_->areaExitSoftwarePass, 1);
    EXPECT_EQ(world_->decMan->areaExitListeners.GetCount(), 1);
}

TEST_F(LevelWorldTest, SetPlayerOfThePlayerIsRefusedAndLeavesTheTrackerAlone) {
    EnterWithPlayer(*world_);
    ASSERT_GE(world_->Update(), 0);
    GCamera *camera = world_->tracker->currentCamera;
    ASSERT_NE(camera, nullptr);
    // The id is already the player's, so there is nothing to switch. The camera is compared by
    // pointer to show that the tracker was not reset on the way.
    EXPECT_FALSE(world_->SetPlayer(425));
    EXPECT_EQ(world_->tracker->currentCamera, camera);
    EXPECT_STREQ(CurrentWarpName(*world_), "hall01");
}

TEST_F(LevelWorldTest, CamerasAreHeldFixedAndSelectedThroughTheTracker) {
    EnterWithPlayer(*world_);
    ASSERT_GE(world_->Update(), 0);
    EXPECT_TRUE(world_->HoldCamera());
    EXPECT_TRUE(world_->IsCameraHeld());
    EXPECT_TRUE(world_->ReleaseCamera());
    EXPECT_FALSE(world_->IsCameraHeld());
    EXPECT_TRUE(world_->FixCameraAim());
    EXPECT_TRUE(world_->IsCameraAimFixed());
    EXPECT_TRUE(world_->ReleaseCameraAim());

    // Selecting a camera also holds it, although it had been released just above.
    EXPECT_TRUE(world_->SelectCamera(2, -1, false));
    EXPECT_TRUE(world_->IsCurrentCamera(2));
    EXPECT_TRUE(world_->IsCameraHeld());
    EXPECT_STREQ(CurrentWarpName(*world_), "hall02");
    // Held: the zones no longer switch it back while the player stands in Z01.
    ASSERT_GE(world_->Update(), 0);
    EXPECT_TRUE(world_->IsCurrentCamera(2));

    EXPECT_TRUE(world_->DisableCamera(1, -1));
    // A disabled camera cannot be selected.
    EXPECT_FALSE(world_->SelectCamera(1, -1, false));
    // An unknown zone number is refused.
    EXPECT_FALSE(world_->EnableCameraZone(99, -1));
    EXPECT_TRUE(world_->DisableCameraZone(2, -1));
}

TEST_F(LevelWorldTest, ShadeRectanglesAreKeptByIdAfterInit) {
    CIntRect rect(1, 2, 30, 40);
    EXPECT_TRUE(world_->AddShadeRect(5, rect, 128));
    CIntRect read;
    ASSERT_TRUE(world_->GetShadeRect(5, read));
    EXPECT_EQ(read, rect);
    EXPECT_TRUE(world_->RemoveShadeRect(5));
    // Removing the same id again fails, and so does reading it, which shows that the first removal
    // left no entry behind.
    EXPECT_FALSE(world_->RemoveShadeRect(5));
    EXPECT_FALSE(world_->GetShadeRect(5, read));
}

// ---- timers ----

class LevelWorldTimerTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        now_ = 100.0;
        // The clock captures this fixture, so it reads now_ whenever the world asks for the time.
        // It must be taken out again before the fixture is destroyed.
        host::SetTestClock([this] { return now_; });
    }
    void TearDown() override {
        // Resetting the clock first means that destroying the world already runs on the normal
        // one.
        host::SetTestClock({});
        LevelWorldTest::TearDown();
    }
    void At(double seconds) { now_ = seconds; }

    double now_ = 100.0;
};

TEST_F(LevelWorldTimerTest, ARunningTimerCountsMillisecondsAndAStoppedOneKeepsItsTotal) {
    ASSERT_TRUE(world_->CreateTimer(3));
    // An id in use is refused, so the existing timer cannot be replaced by accident.
    EXPECT_FALSE(world_->CreateTimer(3));
    EXPECT_TRUE(world_->StartTimer(3));
    At(101.25);
    // Started at 100.0 and read at 101.25, the timer shows 1.25 seconds, or 1250 ms, while still
    // running.
    EXPECT_EQ(world_->GetTimerMs(3), 1250u);
    EXPECT_TRUE(world_->StopTimer(3));
    At(105.0);
    EXPECT_EQ(world_->GetTimerMs(3), 1250u);
    EXPECT_FALSE(world_->IsTimerRunning(3));
    // An unknown timer reads as 0, the same as one that never ran; only the result of StartTimer
    // tells them apart.
    EXPECT_EQ(world_->GetTimerMs(77), 0u);
    EXPECT_FALSE(world_->StartTimer(77));
}

// A timer can be held by the script and by the world independently, and it counts only while
// neither holds it. The calls with false are the script's side.
TEST_F(LevelWorldTimerTest, AScriptPauseOutlastsAWorldPauseAndResume) {
    ASSERT_TRUE(world_->CreateTimer(1));
    ASSERT_TRUE(world_->StartTimer(1));
    At(102.0);
    // From 100 to 102 the timer ran for 2000 ms, and that total must stand until both holds are
    // gone.
    ASSERT_TRUE(world_->PauseTimer(1, false));
    world_->Pause();
    At(103.0);
    // With the world paused a script resume does not restart the count.
    ASSERT_TRUE(world_->ResumeTimer(1, false));
    At(104.0);
    EXPECT_EQ(world_->GetTimerMs(1), 2000u);
    ASSERT_TRUE(world_->PauseTimer(1, false));
    // Now the world lets go while the script holds, the opposite of the case above, and the total
    // still reads 2000 at 106.
    world_->Resume();
    At(106.0);
    EXPECT_EQ(world_->GetTimerMs(1), 2000u);
    EXPECT_TRUE(world_->IsTimerPaused(1));
    ASSERT_TRUE(world_->ResumeTimer(1, false));
    At(107.5);
    // Counting starts again at 106, so 2000 + 1500 = 3500 ms. None of the four seconds between 102
    // and 106 is included.
    EXPECT_EQ(world_->GetTimerMs(1), 3500u);
}

TEST_F(LevelWorldTimerTest, StoppingAPausedTimerOrStoppingTwiceAddsOnlyTheTimeItRan) {
    ASSERT_TRUE(world_->CreateTimer(2));
    ASSERT_TRUE(world_->StartTimer(2));
    At(101.0);
    ASSERT_TRUE(world_->PauseTimer(2, false));
    At(110.0);
    // The span from 100 to 101 was added when the pause came. Stopping at 110 must not add the
    // nine paused seconds, and stopping again at 120 must add nothing either.
    ASSERT_TRUE(world_->StopTimer(2));
    EXPECT_EQ(world_->GetTimerMs(2), 1000u);
    At(120.0);
    ASSERT_TRUE(world_->StopTimer(2));
    EXPECT_EQ(world_->GetTimerMs(2), 1000u);
}

TEST_F(LevelWorldTimerTest, RepeatedPausesAndResumesOfOneSourceCountEachSpanOnce) {
    ASSERT_TRUE(world_->CreateTimer(4));
    ASSERT_TRUE(world_->StartTimer(4));
    At(101.0);
    ASSERT_TRUE(world_->PauseTimer(4, false));
    At(102.0);
    // The second pause must not add the second from 101 to 102, as that span was already closed.
    // Pauses are not counted up either: the single resume below is enough to start the timer
    // again.
    ASSERT_TRUE(world_->PauseTimer(4, false));
    EXPECT_EQ(world_->GetTimerMs(4), 1000u);
    ASSERT_TRUE(world_->ResumeTimer(4, false));
    At(103.0);
    // A resume of a source that holds nothing does not restart the span begun at 102.
    ASSERT_TRUE(world_->ResumeTimer(4, false));
    At(104.0);
    // 1000 ms up to the pause plus 2000 from 102 to 104. If the extra resume at 103 had restarted
    // the span, the second before it would be lost and the total would be 2000.
    EXPECT_EQ(world_->GetTimerMs(4), 3000u);
}

// ---- the "Eng" section ----

class LevelWorldSaveTest : public LevelWorldTest {
protected:
    // Save is checked with EXPECT so that the archive is closed even when it fails. The tests open
    // slot 3 again for reading, which needs the writing side finished.
    void WriteSave(CLevelWorld &world) {
        ASSERT_TRUE(test_support::BeginGameSave(3));
        EXPECT_TRUE(world.Save());
        ASSERT_TRUE(CloseSaveArchive());
    }
};

TEST_F(LevelWorldSaveTest, TheEngSectionHoldsPlayerTargetAndTheThreeRecordsInOrder) {
    EnterWithPlayer(*world_);
    ASSERT_GE(world_->Update(), 0);
    WriteSave(*world_);

    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
    // Reading depends on the position in the archive: first the section, then its two keys, then
    // the objects that follow them.
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    SaveValue values[1] = {};
    int32_t count = 0;
    ASSERT_TRUE(SaveReadKey("Player", "d", values, count));
    EXPECT_EQ(static_cast<int32_t>(values[0]), 425);
    ASSERT_TRUE(SaveReadKey("Target", "d", values, count));
    EXPECT_EQ(static_cast<int32_t>(values[0]), 425);
    std::vector<std::string> classes;
    CStr className;
    uint32_t id = 0;
    // Each object's block must be skipped to get to the next header, since its contents are not
    // read here.
    while (SaveNextObject(false, className, id)) {
        classes.push_back(className.Text());
        ASSERT_TRUE(SaveSkipBlock());
    }
    // The vector comparison checks the order as well as the names, so swapping two of the records
    // when saving fails here.
    EXPECT_EQ(classes, (std::vector<std::string>{"DecMan", "ObjMan", "Tracker"}));
    CloseCurrentSave();
}

// The landscape is loaded but no player or target exists. Both keys are written all the same, with
// -1, so that a reader can tell "none" from a missing key.
TEST_F(LevelWorldSaveTest, WithoutATargetTheSectionSaysMinusOne) {
    ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
    WriteSave(*world_);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
    SaveValue values[1] = {};
    int32_t count = 0;
    // Each key is looked up by section and name, so here Target can be read ahead of Player.
    ASSERT_TRUE(SaveReadSectionKey("Eng", "Target", "d", values, count));
    EXPECT_EQ(static_cast<int32_t>(values[0]), -1);
    ASSERT_TRUE(SaveReadSectionKey("Eng", "Player", "d", values, count));
    EXPECT_EQ(static_cast<int32_t>(values[0]), -1);
    CloseCurrentSave();
}

TEST_F(LevelWorldSaveTest, RestoreIntoAFreshWorldGivesTheSameAreaModuleAndTarget) {
    WalkingDouble *player = EnterWithPlayer(*world_);
    auto *guide =
        new WalkingDouble(world_->decMan, "Guide", 424, tools::kDemoAreaId, tools::kDemoModuleNumber);
    guide->PlaceAt(Vec3(0.0f, 0.0f, 100.0f));
    world_->objMan->AddCharacter(guide);
    // The target is deliberately not the player. A restore that merely fell back to the player
    // would give the wrong pointer at the end.
    ASSERT_TRUE(world_->SetTrackerTarget(424));
    ASSERT_GE(world_->Update(), 0);
    (void)player;
    WriteSave(*world_);

    // The loading side: the adventure engine has entered the saved area and built its entities.
    auto restored = NewWorld();
    // Restore does not create the entities: the new world gets its own player and guide first,
    // with the saved ids, so that they can be found. At this point the tracker follows the player,
    // so its later target can come only from the save.
    WalkingDouble *newPlayer = EnterWithPlayer(*restored);
    auto *newGuide =
        new WalkingDouble(restored->decMan, "Guide", 424, tools::kDemoAreaId, tools::kDemoModuleNumber);
    restored->objMan->AddCharacter(newGuide);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
    ASSERT_TRUE(restored->Restore());
    CloseCurrentSave();

    int32_t area = -1, module = -1;
    ASSERT_TRUE(restored->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(restored->decMan->GetCurrentModuleId(module));
    EXPECT_EQ(area, tools::kDemoAreaId);
    EXPECT_EQ(module, tools::kDemoModuleNumber);
    EXPECT_EQ(restored->GetPlayerId(), 425);
    // The target must be the guide of the new world, found by its id, and not the object of the
    // world that was saved.
    EXPECT_EQ(restored->tracker->GetTarget(), newGuide);
    EXPECT_EQ(restored->tracker->currentModule, world_->tracker->currentModule);
    (void)newPlayer;
}

TEST_F(LevelWorldSaveTest, ATargetThatNoLongerExistsFallsBackToThePlayer) {
    EnterWithPlayer(*world_);
    auto *guide =
        new WalkingDouble(world_->decMan, "Guide", 424, tools::kDemoAreaId, tools::kDemoModuleNumber);
    world_->objMan->AddCharacter(guide);
    ASSERT_TRUE(world_->SetTrackerTarget(424));
    WriteSave(*world_);

    auto restored = NewWorld();
    // The second world has a player but no guide, so the saved target 424 cannot be found there.
    WalkingDouble *newPlayer = EnterWithPlayer(*restored);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
    // The missing target does not make Restore fail; the tracker ends up on the new world's
    // player.
    ASSERT_TRUE(restored->Restore());
    CloseCurrentSave();
    EXPECT_EQ(restored->tracker->GetTarget(), newPlayer);
}

TEST_F(LevelWorldSaveTest, RestoreFailsWhenTheSectionLacksItsKeys) {
    ASSERT_TRUE(test_support::BeginGameSave(4));
    SaveWriteSection("Eng");
    // Only the first of the keys is written. The section is found, but Target and the three
    // records are missing, and Restore must report that by returning false.
    SaveWriteInt("Player", 425);
    ASSERT_TRUE(CloseSaveArchive());
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 4, 'C', false));
    EXPECT_FALSE(world_->Restore());
    CloseCurrentSave();
}

} // namespace
