/*
 * Checks how Tracker picks a camera for a moving target, shows that camera's warp, turns the
 * camera, and writes and reads its save record. The fixture writes warps to a data folder and
 * builds camera sets, one per module, whose zones and cameras are paired by id. A tracker gets its
 * sets, a view, a module and a target; a typical test then moves the target, calls Update and
 * looks at the current camera, zone and module, the view's warp or the blend factor. The save
 * tests use slot 1 and read the record back as text or through Restore.
 */
#include "world/tracker.h"

#include "entities/automaton.h"
#include "entities/entite.h"
#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "support/test_support.h"
#include "tests/support/polytope_fixture.h"
#include "tests/support/save_fixture.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"
#include "warp/warp_view.h"
#include "world/dec_area.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kHall = 1; // module ids
constexpr int32_t kYard = 2;

using test_support::UnitBoxPlanes;

// A cube zone of half-size 10 centred at (x, 0, 0).
CTriggerPolytope *Zone(int32_t id, float x, int32_t module) {
    // The frame's scale stretches the unit box, so the planes themselves need no change: a zone at
    // x = 100 covers 90 to 110.
    CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), Vec3(x, 0.0f, 0.0f));
    frame.SetScale(CFrame3D::WorldFrame(), 10.0f);
    char name[8];
    std::snprintf(name, sizeof name, "Z%02d", id);
    auto *zone = new CTriggerPolytope(name, id, frame, module, 0);
    zone->planes = UnitBoxPlanes();
    return zone;
}

// Camera c of a module stands at (x, 0, -50) facing +z.
GCamera *Camera(int32_t id, float x, int32_t module) {
    char name[8];
    std::snprintf(name, sizeof name, "C%02d", id);
    return new GCamera(name, Vec3(x, 0.0f, -50.0f), Quaternion(), module);
}

// Reads the view's frame in world axes, the same frame the tracker turns.
Quaternion Orientation(GCamera *camera) {
    Quaternion q;
    camera->view.frame.GetOrientation(q, CFrame3D::WorldFrame());
    return q;
}

// q and -q are the same rotation, so the sign of the dot product is dropped: equal ones give 1,
// negated ones -1, and both pass. This holds for unit quaternions only.
bool SameRotation(const Quaternion &a, const Quaternion &b, float tolerance) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) < tolerance;
}

// Hall: camera 1 over zone 1 around x = 0, camera 2 over zone 2 around x = 100. Yard: camera 1
// over zone 1 around x = 200. Each warp's centre is its camera's place.
class TrackerTest : public ::testing::Test {
protected:
    // The warps must be on disk before a test makes a tracker switch cameras, since the switch is
    // what loads them. Their names are the set's name followed by the camera's number.
    void SetUp() override {
        PutWarp("Hall01", 0.0f);
        PutWarp("Hall02", 100.0f);
        PutWarp("Yard01", 200.0f);
        CIntRect rect(0, 0, 799, 599);
        view_ = std::make_unique<CWarpView>("Warps\\", CPixelFormat(), 1, 0, &rect, 512, 512);
        // Id 42 is what the save record shows as Target. The target starts in the hall's module,
        // and that decides which set's zones can match it.
        target_ = std::make_unique<Entite>(nullptr, "Hero", 42, nullptr, nullptr, 0, kHall, 100, 0.0f, 0.0f,
                                           0.0f, -1, 0);
    }

    // Must return void, because a failing ASSERT_TRUE leaves the function with a plain return.
    void PutWarp(const std::string &name, float x) {
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", name, x, 0.0f, -50.0f, error)) << error;
    }

    // The lists keep the order of insertion and the tests depend on it: the first matching zone
    // wins, the fallback takes the first active camera, and the save record follows the same
    // order. Camera 1 and zone 1 exist in both sets, so an id means nothing without its module.
    static CObjList *Sets(bool withYard = true) {
        auto *sets = new CObjList();
        auto *hall = new CCameraSet("Hall", kHall);
        hall->cameras.Insert(Camera(1, 0.0f, kHall));
        hall->cameras.Insert(Camera(2, 100.0f, kHall));
        hall->zones.Insert(Zone(1, 0.0f, kHall));
        hall->zones.Insert(Zone(2, 100.0f, kHall));
        sets->Insert(hall);
        if (withYard) {
            auto *yard = new CCameraSet("Yard", kYard);
            yard->cameras.Insert(Camera(1, 200.0f, kYard));
            yard->zones.Insert(Zone(1, 200.0f, kYard));
            sets->Insert(yard);
        }
        return sets;
    }

    // The tracker gets plain pointers to view_ and target_, which the fixture owns and which
    // outlive a tracker local to a test. There is no current camera until the first Update or
    // selection.
    std::unique_ptr<Tracker> MakeTracker(CObjList *sets) {
        auto tracker = std::make_unique<Tracker>(sets, view_.get(), 640, 480);
        tracker->SetModule(kHall);
        tracker->SetTarget(target_.get());
        return tracker;
    }

    // The cameras stand at z = -50, so the default z = 0 puts the target 50 in front of them. The
    // zones limit z too, to -10 .. 10.
    void MoveTarget(float x, float z = 0.0f) {
        target_->GetFrame()->SetPosition(CFrame3D::WorldFrame(), Vec3(x, 0.0f, z));
    }

    std::string Warp() const { return view_->current ? view_->current->GetName() : ""; }
    // Searches by pointer and not by id, because the hall and the yard both have a camera 1.
    static CCameraSet *SetOf(GCamera *camera, Tracker &tracker) {
        for (CNamedObject *s = tracker.cameraSets->GetHead(); s; s = s->next)
            for (CNamedObject *c = static_cast<CCameraSet *>(s)->cameras.GetHead(); c; c = c->next)
                if (c == camera)
                    return static_cast<CCameraSet *>(s);
        return nullptr;
    }

    // Declared first, so the folder is there before the view is made and is destroyed after the
    // view and the target.
    test_support::DataRootFolder root_{"tbo_tracker"};
    std::unique_ptr<CWarpView> view_;
    std::unique_ptr<Entite> target_;
};

// The tail is the yard's set, which is not current: cameras get the viewport whether or not they
// are in use. The view's edges are inclusive, so a width of 640 ends at 639.
TEST_F(TrackerTest, LayoutGivesEveryCameraTheTrackersViewport) {
    auto tracker = MakeTracker(Sets());
    auto *camera =
        static_cast<GCamera *>(static_cast<CCameraSet *>(tracker->cameraSets->GetTail())->cameras.GetHead());
    EXPECT_EQ(camera->width, 640);
    EXPECT_EQ(camera->height, 480);
    EXPECT_FLOAT_EQ(camera->view.centreX, 320.0f);
    EXPECT_FLOAT_EQ(camera->view.centreY, 240.0f);
    EXPECT_EQ(camera->view.viewBottom, 479);
    EXPECT_EQ(camera->view.viewRight, 639);
    EXPECT_NEAR(camera->view.fieldOfView, 76.0f * 3.14159265f / 180.0f, 1e-5f);
}

TEST_F(TrackerTest, TheZoneHoldingTheTargetChoosesTheCameraAndItsWarp) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    ASSERT_NE(tracker->currentCamera, nullptr);
    EXPECT_EQ(tracker->currentCamera->id, 1);
    EXPECT_EQ(tracker->currentZone->id, 1);
    EXPECT_EQ(Warp(), "Hall01");

    MoveTarget(100.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 2);
    EXPECT_EQ(Warp(), "Hall02");
    // A switch leaves the new camera with no blend; the factor builds up again in later updates.
    EXPECT_EQ(tracker->blendFactor, 0.0f);
}

TEST_F(TrackerTest, ASwitchTurnsTheNewCameraTowardTheTargetAtOnce) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(30.0f, 0.0f); // outside every zone: the first camera is the fallback
    ASSERT_TRUE(tracker->Update());
    ASSERT_NE(tracker->currentCamera, nullptr);
    // From camera 1 at (0, 0, -50) to the target at (30, 0, 0) the direction is (30, 0, 50). Up is
    // negative y, hence the second vector.
    const Quaternion expected = Quaternion::LookRotation(Vec3(30.0f, 0.0f, 50.0f), Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(SameRotation(Orientation(tracker->currentCamera), expected, 1e-5f));
}

TEST_F(TrackerTest, OverlappingZonesKeepTheCurrentCameraThenTheFirstZoneWins) {
    auto *sets = new CObjList();
    auto *hall = new CCameraSet("Hall", kHall);
    hall->cameras.Insert(Camera(1, 0.0f, kHall));
    hall->cameras.Insert(Camera(2, 100.0f, kHall));
    hall->zones.Insert(Zone(1, 0.0f, kHall));  // -10 .. 10
    hall->zones.Insert(Zone(2, 15.0f, kHall)); // 5 .. 25
    sets->Insert(hall);
    auto tracker = MakeTracker(sets);

    MoveTarget(20.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 2);
    MoveTarget(7.0f); // in both
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 2);
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 1);
    MoveTarget(7.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 1);

    // With no current camera the first zone in list order wins.
    tracker->currentCamera = nullptr;
    tracker->currentZone = nullptr;
    MoveTarget(20.0f);
    ASSERT_TRUE(tracker->Update());
    MoveTarget(7.0f);
    // Only the camera is cleared; currentZone is still zone 2 from the update at x = 20. Zone 1
    // wins all the same, so a leftover zone gives no preference.
    tracker->currentCamera = nullptr;
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 1);
}

TEST_F(TrackerTest, AZoneWhoseCameraIsInactiveNeverSelectsIt) {
    auto *sets = new CObjList();
    auto *hall = new CCameraSet("Hall", kHall);
    hall->cameras.Insert(Camera(1, 0.0f, kHall));
    hall->cameras.Insert(Camera(2, 100.0f, kHall));
    hall->zones.Insert(Zone(1, 0.0f, kHall));
    hall->zones.Insert(Zone(2, 5.0f, kHall));
    sets->Insert(hall);
    auto tracker = MakeTracker(sets);
    // Zone 2 spans -5 to 15, so both zones hold x = 0 and zone 1 would win as the first in the
    // list. With camera 1 off, zone 1 is passed over and the search goes on to zone 2.
    ASSERT_TRUE(tracker->SetCameraActive(1, kHall, false));
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 2);
    EXPECT_EQ(tracker->currentZone->id, 2);
    EXPECT_EQ(Warp(), "Hall02");
}

// The tracker is still on the hall when the target is already in the yard. Update has to follow
// the target's module and bring its set to the head of the list.
TEST_F(TrackerTest, AZoneOfAnotherModulesSetMakesThatModuleCurrentFirst) {
    auto tracker = MakeTracker(Sets());
    target_->SetModule(kYard);
    MoveTarget(200.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentModule, kYard);
    EXPECT_EQ(tracker->cameraSets->GetHead()->id, kYard);
    EXPECT_EQ(SetOf(tracker->currentCamera, *tracker)->id, kYard);
    EXPECT_EQ(Warp(), "Yard01");
}

TEST_F(TrackerTest, AZoneOfTheTargetsModuleOnlyMatches) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(200.0f); // inside the yard's zone, but the target stands in the hall
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentModule, kHall);
    EXPECT_EQ(Warp(), "Hall01"); // the fallback, the first active camera of the first set
    // The fallback also sets the zone that goes with its camera, here zone 1, although the target
    // is far outside it. A non-null currentZone therefore does not mean that the target is inside.
    EXPECT_EQ(tracker->currentZone,
              static_cast<CCameraSet *>(tracker->cameraSets->GetHead())->zones.GetHead());
}

// Comparing ids alone would see 1 before and after the move and leave Hall01 on view, so the set
// has to count as well.
TEST_F(TrackerTest, TheSameCameraIdInAnotherModulesSetIsAnotherCamera) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    ASSERT_EQ(Warp(), "Hall01");
    // The yard's camera 1 has the id of the current camera but shows another warp.
    target_->SetModule(kYard);
    MoveTarget(200.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(SetOf(tracker->currentCamera, *tracker)->id, kYard);
    EXPECT_EQ(Warp(), "Yard01");
}

TEST_F(TrackerTest, ALockedCameraStaysWhateverTheZonesSay) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    // Selecting a camera locks it, so zone 1, which holds the target, cannot take over until the
    // lock is released.
    ASSERT_TRUE(tracker->SelectCamera(2, kHall, false));
    EXPECT_TRUE(tracker->IsCameraLocked());
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 2);
    EXPECT_EQ(Warp(), "Hall02");
    ASSERT_TRUE(tracker->SetCameraLocked(false));
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera->id, 1);
}

TEST_F(TrackerTest, AFixedCameraDoesNotTurnWhileTheBlendFactorStillChanges) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    ASSERT_TRUE(tracker->SetCameraFixed(true));
    EXPECT_TRUE(tracker->IsCameraFixed());
    // Still inside zone 1, so no switch turns the camera. The direction to the target does change,
    // from (0, 0, 50) to (8, 0, 45).
    MoveTarget(8.0f, -5.0f);
    const Quaternion before = Orientation(tracker->currentCamera);
    target_->animated = 1; // moving
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(tracker->Update());
    // Five moving frames of 0.005 each. The orientations below are compared exactly, because a
    // fixed camera must not be turned even by a rounding error.
    EXPECT_NEAR(tracker->blendFactor, 0.025f, 1e-6f);
    const Quaternion after = Orientation(tracker->currentCamera);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(after.w, before.w);
}

// The first Update is the switch and leaves the factor at 0, so counting starts after it: frame 1
// gives 0.005, frame 20 gives 0.1, and frames 21 to 25 stay there.
TEST_F(TrackerTest, BlendFactorRisesBy0005To01WhileTheTargetMovesAndFallsBackTo0In20Frames) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    target_->animated = 1;
    for (int frame = 1; frame <= 25; ++frame) {
        ASSERT_TRUE(tracker->Update());
        EXPECT_NEAR(tracker->blendFactor, 0.005f * static_cast<float>(frame < 20 ? frame : 20), 1e-6f)
            << frame;
    }
    target_->animated = 0;
    for (int frame = 1; frame <= 19; ++frame)
        ASSERT_TRUE(tracker->Update());
    // After 19 steps down about 0.005 is left. The next step must land on exactly 0, although
    // 0.005 has no exact float value, and the one after must not go below it.
    EXPECT_GT(tracker->blendFactor, 0.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->blendFactor, 0.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->blendFactor, 0.0f);
}

TEST_F(TrackerTest, AGradualAimRaisesTheFactorUntilTheCameraFacesTheTargetThenItDecays) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    MoveTarget(9.0f, 9.0f); // same zone, another direction; the target stands still
    ASSERT_TRUE(tracker->AimCamera(true));
    EXPECT_FALSE(tracker->AimCamera(true)); // one request at a time
    const Quaternion goal = Quaternion::LookRotation(Vec3(9.0f, 0.0f, 59.0f), Vec3(0.0f, -1.0f, 0.0f));

    float previous = 0.0f;
    int frames = 0;
    // The bound keeps an aim that never completes from hanging the test; the assertion after the
    // loop then reports it.
    while (tracker->aimRequest && frames < 2000) {
        ASSERT_TRUE(tracker->Update());
        ++frames;
        // A rising factor is required only while the request is pending, so the frame that
        // completes the aim is not compared.
        if (tracker->aimRequest) {
            EXPECT_GE(tracker->blendFactor, previous);
            previous = tracker->blendFactor;
        }
    }
    ASSERT_EQ(tracker->aimRequest, 0) << "the aim never completed";
    EXPECT_GT(frames, 20);
    EXPECT_TRUE(SameRotation(Orientation(tracker->currentCamera), goal, 1e-4f));
    // The request is over and the target still: the factor falls by 0.005 a frame to 0.
    const float top = tracker->blendFactor;
    ASSERT_TRUE(tracker->Update());
    EXPECT_NEAR(tracker->blendFactor, top - 0.005f, 1e-6f);
    // With the frame above this makes 26 steps of 0.005, enough to bring a factor of up to 0.13
    // down to 0.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->blendFactor, 0.0f);
}

TEST_F(TrackerTest, AGradualAimEndsWhicheverSignTheCamerasOrientationCarries) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    // -q is the same orientation as q; the turn then closes in on -goal.
    const Quaternion q = Orientation(tracker->currentCamera);
    tracker->currentCamera->view.frame.SetOrientation(CFrame3D::WorldFrame(),
                                                      Quaternion(-q.x, -q.y, -q.z, -q.w));
    MoveTarget(9.0f, 9.0f);
    ASSERT_TRUE(tracker->AimCamera(true));
    int frames = 0;
    // An aim that waited for the dot product with the goal to reach +1 would run into the bound
    // here, since the product closes in on -1.
    while (tracker->aimRequest && frames < 2000) {
        ASSERT_TRUE(tracker->Update());
        ++frames;
    }
    EXPECT_EQ(tracker->aimRequest, 0);
    const Quaternion goal = Quaternion::LookRotation(Vec3(9.0f, 0.0f, 59.0f), Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(SameRotation(Orientation(tracker->currentCamera), goal, 1e-4f));
}

TEST_F(TrackerTest, AStaticStateKeepsTheCameraStill) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    target_->automaton = new CAutomaton("hero", "", 0, nullptr);
    // A reference to the state stored in the automaton. currentState points to the same object, so
    // the later change of staticFlag reaches the tracker without another assignment.
    CAutomatonState &idle = target_->automaton->states["idle"];
    idle.name = "idle";
    idle.staticFlag = 1;
    target_->currentState = &idle;
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->blendFactor, 0.0f);
    // The flag is the one thing changed between the two updates. The target is not marked as
    // animated here, so a current state that is not static is enough to raise the factor.
    idle.staticFlag = 0;
    ASSERT_TRUE(tracker->Update());
    EXPECT_NEAR(tracker->blendFactor, 0.005f, 1e-7f);
}

TEST_F(TrackerTest, AnImmediateAimFacesTheTargetAtOnce) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    MoveTarget(-9.0f, 9.0f);
    // No Update follows: the turn happens inside the call and leaves no request pending.
    ASSERT_TRUE(tracker->AimCamera(false));
    EXPECT_EQ(tracker->aimRequest, 0);
    const Quaternion goal = Quaternion::LookRotation(Vec3(-9.0f, 0.0f, 59.0f), Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(SameRotation(Orientation(tracker->currentCamera), goal, 1e-5f));
}

// MakeTracker does not call Update, so there is no current camera yet. Setters and queries alike
// must answer false instead of following the null pointer.
TEST_F(TrackerTest, OperationsOnTheCurrentCameraNeedOne) {
    auto tracker = MakeTracker(Sets());
    EXPECT_FALSE(tracker->AimCamera(false));
    EXPECT_FALSE(tracker->AimCamera(true));
    EXPECT_FALSE(tracker->SetCameraLocked(true));
    EXPECT_FALSE(tracker->SetCameraFixed(true));
    EXPECT_FALSE(tracker->IsCameraFixed());
    EXPECT_FALSE(tracker->IsCameraLocked());
}

TEST_F(TrackerTest, SelectCameraSwitchesLocksAndMayAskForAnAim) {
    auto tracker = MakeTracker(Sets());
    EXPECT_FALSE(tracker->SelectCamera(9, kHall, false)); // no such camera
    EXPECT_FALSE(tracker->SelectCamera(1, 7, false));     // no such module
    EXPECT_FALSE(tracker->SelectCamera(1, -2, false));    // only -1 names the first set
    ASSERT_TRUE(tracker->SelectCamera(1, kYard, true));
    EXPECT_EQ(Warp(), "Yard01");
    EXPECT_EQ(SetOf(tracker->currentCamera, *tracker)->id, kYard);
    EXPECT_EQ(tracker->currentZone->id, 1);
    EXPECT_TRUE(tracker->IsCameraLocked());
    EXPECT_EQ(tracker->aimRequest, 1);

    // -1 still means the hall: selecting the yard's camera above changed the view but did not move
    // the yard's set to the front. The yard has no camera 2, so a changed order would make this
    // call fail.
    ASSERT_TRUE(tracker->SelectCamera(2, -1, false));
    EXPECT_EQ(Warp(), "Hall02");
    ASSERT_TRUE(tracker->SetCameraActive(1, -1, false));
    EXPECT_FALSE(tracker->SelectCamera(1, -1, false)); // inactive
    EXPECT_EQ(tracker->currentCamera->id, 2);
}

// A damaged warp is a fatal error naming its file; the switch it stops leaves the view as it was.
TEST_F(TrackerTest, ADamagedWarpStopsTheSwitchAndChangesNothing) {
    fs::resize_file(fs::path(root_.Path()) / "Warps" / "Hall02ft.tga", 100); // rows cut short
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    GCamera *current = tracker->currentCamera;
    EXPECT_THROW(tracker->SelectCamera(2, kHall, false), std::exception);
    EXPECT_EQ(tracker->currentCamera, current);
    // `current` is camera 1, which stays in use. The lock that comes with a selection must not end
    // up on it when the switch to camera 2 fails.
    EXPECT_FALSE(current->locked);
    EXPECT_EQ(Warp(), "Hall01");
}

TEST_F(TrackerTest, AFallbackWhoseWarpIsDamagedStopsWithItsError) {
    fs::resize_file(fs::path(root_.Path()) / "Warps" / "Hall01ft.tga", 100); // rows cut short
    auto tracker = MakeTracker(Sets());
    MoveTarget(50.0f); // in no zone
    // There is no earlier camera to keep, so the error has to reach the caller with currentCamera
    // still null. The fallback must not hide it by going on to camera 2, whose warp is intact.
    EXPECT_THROW(tracker->FallbackCamera(), std::exception);
    EXPECT_EQ(tracker->currentCamera, nullptr);
}

TEST_F(TrackerTest, FallbackKeepsAStandingCameraAndOtherwiseTakesTheFirstActiveOne) {
    auto tracker = MakeTracker(Sets());
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    // False stands for two cases: here the current camera may stay, and at the end of the test no
    // active camera is left. True means that a camera was taken.
    EXPECT_FALSE(tracker->FallbackCamera()); // current, active, with its zone
    ASSERT_TRUE(tracker->SetCameraActive(1, kHall, false));
    EXPECT_TRUE(tracker->FallbackCamera());
    // The fallback goes by list order and not by place: the target is still in zone 1, yet camera
    // 2 and its zone are taken.
    EXPECT_EQ(tracker->currentCamera->id, 2);
    EXPECT_EQ(tracker->currentZone->id, 2);
    ASSERT_TRUE(tracker->SetCameraActive(2, kHall, false));
    // The yard's camera is still active, but the search does not go beyond the first set.
    EXPECT_FALSE(tracker->FallbackCamera()); // none left in the first set
}

TEST_F(TrackerTest, ZoneActivityIsSetInTheModulesSet) {
    auto tracker = MakeTracker(Sets());
    EXPECT_FALSE(tracker->SetZoneActive(5, kHall, false));
    EXPECT_FALSE(tracker->SetCameraActive(5, kHall, false));
    ASSERT_TRUE(tracker->SetZoneActive(1, -3, false)); // any negative module: the first set
    MoveTarget(0.0f);
    ASSERT_TRUE(tracker->Update());
    // The zone no longer holds the target: the camera comes from the fallback, with its zone.
    EXPECT_EQ(tracker->currentCamera->id, 1);
    ASSERT_NE(tracker->currentZone, nullptr);
    EXPECT_FALSE(tracker->currentZone->IsActive());
    ASSERT_TRUE(tracker->SetZoneActive(1, kYard, false));
    target_->SetModule(kYard);
    MoveTarget(200.0f);
    ASSERT_TRUE(tracker->Update());
    // With its zone off, the yard has nothing that holds the target. The tracker therefore stays
    // on the hall even though the target belongs to the yard.
    EXPECT_EQ(tracker->currentModule, kHall);
}

TEST_F(TrackerTest, SetModuleMovesTheSetToTheFront) {
    auto tracker = MakeTracker(Sets());
    // An unknown module is refused and the current one kept.
    EXPECT_FALSE(tracker->SetModule(9));
    EXPECT_EQ(tracker->currentModule, kHall);
    ASSERT_TRUE(tracker->SetModule(kYard));
    EXPECT_EQ(tracker->currentModule, kYard);
    EXPECT_EQ(tracker->cameraSets->GetHead()->id, kYard);
    // New sets arrive in area order; the current module's set is brought to the front again.
    tracker->SetCameraSets(Sets());
    // The old camera belonged to the replaced sets, so it must be dropped, while the module number
    // is kept. SetModule then has to reorder the new list even though the module it is given is
    // already the current one.
    EXPECT_EQ(tracker->currentCamera, nullptr);
    EXPECT_EQ(tracker->currentModule, kYard);
    ASSERT_TRUE(tracker->SetModule(kYard));
    EXPECT_EQ(tracker->cameraSets->GetHead()->id, kYard);
}

// Having no target counts as success, but Update must then neither take a fallback camera nor load
// a warp.
TEST_F(TrackerTest, NoTargetNothingHappens) {
    auto tracker = MakeTracker(Sets());
    tracker->SetTarget(nullptr);
    EXPECT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->currentCamera, nullptr);
    EXPECT_EQ(view_->current, nullptr);
}

// ---- save record ----

class TrackerSaveTest : public TrackerTest {
protected:
    // The base SetUp is called explicitly, since this override replaces it and the tests still
    // need its warps, view and target.
    void SetUp() override {
        TrackerTest::SetUp();
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
    }
    // The archive is closed before the file is read back, so that the text is complete. EXPECT is
    // used because ASSERT does not compile in a function that returns a value. The file stays in
    // slot 1 for the tests that restore from it.
    std::string WriteSave(Tracker &tracker) {
        EXPECT_TRUE(test_support::BeginGameSave(1));
        SaveWriteSection("Eng");
        EXPECT_TRUE(tracker.Save());
        EXPECT_TRUE(CloseSaveArchive());
        return test_support::GameSaveText(root_, 1);
    }
};

// Gives the lines after the first `after`, without blank lines and leading spaces, so indentation
// does not matter; tabs inside a line stay. If the marker is not found the list is empty. A last
// line with no line end runs to the end of the text, and the step of 2 past it then ends the loop.
std::vector<std::string> KeyLines(const std::string &text, const std::string &after) {
    std::vector<std::string> lines;
    size_t at = text.find(after);
    if (at == std::string::npos)
        return lines;
    at += after.size();
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos)
            lines.push_back(line.substr(first));
        at = end + 2;
    }
    return lines;
}

TEST_F(TrackerSaveTest, RecordHoldsTargetModuleThenEveryCameraAndZoneSetBySet) {
    auto *sets = Sets();
    auto *hall = static_cast<CCameraSet *>(sets->GetHead());
    // A second volume appended to zone 1 gets a record of its own with the same id, which is why
    // the hall shows two Trigger entries with ID 1. Within a set the cameras come before the
    // zones.
    static_cast<CTriggerPolytope *>(hall->zones.GetHead())->AppendVolume(Zone(1, 30.0f, kHall));
    auto tracker = MakeTracker(sets);
    const std::vector<std::string> lines = KeyLines(WriteSave(*tracker), "[Eng]\r\n");
    const std::vector<std::string> expected = {
        "{",
        "Class\t\t\"Tracker\"",
        "Target\t\t42",
        "Mod\t\t1",
        "{",
        "Class\t\t\"GCamera\"",
        "ID  \t\t1",
        "Active\t\ttrue",
        "Fixed\t\tfalse",
        "Locked\t\tfalse",
        "}",
        "{",
        "Class\t\t\"GCamera\"",
        "ID  \t\t2",
        "Active\t\ttrue",
        "Fixed\t\tfalse",
        "Locked\t\tfalse",
        "}",
        "{",
        "Class\t\t\"Trigger\"",
        "ID  \t\t1",
        "Active\t\ttrue",
        "}",
        "{",
        "Class\t\t\"Trigger\"",
        "ID  \t\t1",
        "Active\t\ttrue",
        "}",
        "{",
        "Class\t\t\"Trigger\"",
        "ID  \t\t2",
        "Active\t\ttrue",
        "}",
        "{",
        "Class\t\t\"GCamera\"",
        "ID  \t\t1",
        "Active\t\ttrue",
        "Fixed\t\tfalse",
        "Locked\t\tfalse",
        "}",
        "{",
        "Class\t\t\"Trigger\"",
        "ID  \t\t1",
        "Active\t\ttrue",
        "}",
        "}",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(TrackerSaveTest, WithoutATargetTheRecordSaysMinusOne) {
    // Built here and not by MakeTracker, so neither SetModule nor SetTarget has run and both
    // values are still -1.
    auto tracker = std::make_unique<Tracker>(Sets(false), view_.get(), 640, 480);
    const std::vector<std::string> lines = KeyLines(WriteSave(*tracker), "[Eng]\r\n");
    // Stops the test on a short record, because the indexes below would read past its end.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Target\t\t-1");
    EXPECT_EQ(lines[3], "Mod\t\t-1");
}

TEST_F(TrackerSaveTest, RestoreMakesTheSavedModuleCurrentAndIgnoresAnUnknownOne) {
    auto saved = MakeTracker(Sets());
    // The target still belongs to the hall, so getting the yard back shows that the record holds
    // the tracker's module and not the target's.
    ASSERT_TRUE(saved->SetModule(kYard));
    WriteSave(*saved);

    auto restored = MakeTracker(Sets());
    CStr className;
    uint32_t id = 0;
    // Opens the object and reads its class and id; Restore then reads its own keys from the object
    // left open.
    ASSERT_TRUE(test_support::OpenGameSaveObject(1, "Eng", false, className, id));
    EXPECT_STREQ(className.Text(), "Tracker");
    EXPECT_TRUE(restored->Restore());
    EXPECT_EQ(restored->currentModule, kYard);
    EXPECT_EQ(restored->cameraSets->GetHead()->id, kYard);

    // A tracker whose sets lack the saved module keeps its own.
    auto other = MakeTracker(Sets(false));
    // Reads the same open object a second time. An unknown module is not an error: Restore returns
    // true and the hall stays current.
    EXPECT_TRUE(other->Restore());
    EXPECT_EQ(other->currentModule, kHall);
    CloseCurrentSave();
}

TEST_F(TrackerSaveTest, RestoreWithoutAModuleKeyFails) {
    auto tracker = MakeTracker(Sets());
    ASSERT_TRUE(test_support::BeginGameSave(1));
    SaveWriteSection("Eng");
    SaveBeginObject();
    SaveWriteString("Class", "Tracker");
    SaveWriteInt("Target", 42);
    SaveEndObject();
    ASSERT_TRUE(CloseSaveArchive());
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(1, "Eng", false, className, id));
    // A missing key, unlike an unknown module, makes Restore fail. The tracker must keep the
    // module it had.
    EXPECT_FALSE(tracker->Restore());
    EXPECT_EQ(tracker->currentModule, kHall);
    CloseCurrentSave();
}

} // namespace
