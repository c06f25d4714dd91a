// The decor manager's transition kind: which of the four transitions began last, already set when
// the area-exit listeners hear of it.
#include "world/dec_man.h"

#include "geometry/frame.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "tests/support/decor_fixture.h"
#include "tests/support/test_support.h"
#include "tools/db_writer.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Landscape 1: landscape areas 1 and 2, interior area 5 (child of area 1); one module each.
const char *const kScript = "SCRIPT_DECOR\n"
                            "SECTION IN\n"
                            "[def, 0]\n"
                            "ID 0\n"
                            "[def, 1]\n"
                            "AREA 0 1\n"
                            "SECTION END\n"
                            "SECTION LAND\n"
                            "[def, 0]\n"
                            "ID 1\n"
                            "[mod, 1]\n"
                            "FILE \"land\"\n"
                            "IN 1 1 0\n"
                            "SECTION END\n"
                            "SECTION LAND\n"
                            "[def, 0]\n"
                            "ID 2\n"
                            "[mod, 1]\n"
                            "FILE \"land\"\n"
                            "IN 1 1 0\n"
                            "SECTION END\n"
                            "SECTION ZINTER\n"
                            "[def, 0]\n"
                            "ID 5\n"
                            "[def, 1]\n"
                            "PARENT 1\n"
                            "[mod, 1]\n"
                            "FILE \"land\"\n"
                            "IN 1 1 0\n"
                            "SECTION END\n";

// Each exit heard, with the kind the decor manager gave its transition at that moment.
class KindRecord : public CAreaExitListener {
public:
    // Keeps references only, so the decor manager and the vector must both be alive whenever an
    // exit is told.
    KindRecord(const CDecMan &dec, std::vector<int32_t> &kinds)
        : CAreaExitListener(0, nullptr, true, -1), dec_(dec), kinds_(kinds) {}
    // Copies the kind during the call. Had the manager set it only after telling its listeners,
    // the list would show the kind of the transition before.
    void Call(int32_t, bool, void *) override { kinds_.push_back(dec_.transitionKind); }

private:
    const CDecMan &dec_;
    std::vector<int32_t> &kinds_;
};

// Holds a decor manager on a small data folder, with a listener that notes the kind at each exit
// it hears.
class TransitionKind : public ::testing::Test {
protected:
    void SetUp() override {
        // These are globals, so they are set here rather than relied on: another test in the same
        // program may have changed them.
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
        host::SetBoxLog((fs::path(root_.Path()) / "boxes.log").string());
        root_.Put("Q001.sdc", kScript);
        fs::create_directories(fs::path(root_.Path()) / "Decor");
        tools::DbFile file;
        DbCamera camera;
        camera.name = "C01";
        camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        // The three modules of the script share the model "land". P001 is the polytope that their
        // IN lines name as entry box.
        file.cameras.push_back({"C01", 11, camera});
        DbNode box;
        box.name = "P001";
        file.nodes.push_back({"P001", 11, box});
        ASSERT_TRUE(test_support::PutDecorModel(root_.Path(), "land", file));
        // Added before any landscape is loaded, so no exit can go by unheard.
        dec_.AddAreaExitListener(new KindRecord(dec_, kinds_));
    }
    // The log path lies in this test's own folder, so it must not stay set for the tests that
    // follow.
    void TearDown() override { host::SetBoxLog(""); }

    // Declared before the decor manager and therefore destroyed after it, so the folder outlives
    // its user.
    test_support::DataRootFolder root_{"tbo_transition_kind"};
    CDecMan dec_{"", "Decor\\"};
    std::vector<int32_t> kinds_;
};

// SetUp has only added a listener, so the value seen is the one the manager is constructed with.
TEST_F(TransitionKind, NoneBeforeTheFirstTransition) {
    EXPECT_EQ(dec_.transitionKind, CDecMan::kNoTransition);
}

// Walks from area 1 to interior 5, back, on to area 2 and by number to area 1 again. The kind is
// checked after each step, and the list the listener made is checked at the end: 2 for the
// interior, 4 for the way back, 3 for the landscape trip.
TEST_F(TransitionKind, EachTransitionSetsItsKindBeforeTheExitIsHeard) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    // Loading with true enters the first area, so it counts as entering an area.
    EXPECT_EQ(dec_.transitionKind, CDecMan::kTransitionEnterArea);
    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    EXPECT_EQ(dec_.transitionKind, CDecMan::kTransitionToInterior);
    // ReturnToLandscape takes an exit trigger, and the script has no BACK line to supply one. The
    // test builds it on a volume at the world's origin, unrotated and at scale 1.
    CTriggerPolytope volume("T", 4,
                            CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f),
                                                       Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.0f),
                            0, 1);
    CExitTrigger back(volume, false);
    back.targetArea = 0;
    // Box 1 is the entry box that the IN line of each module in the script defines.
    back.targetBox = 1;
    ASSERT_TRUE(dec_.ReturnToLandscape(&back, box));
    EXPECT_EQ(dec_.transitionKind, CDecMan::kTransitionBackToLandscape);
    ASSERT_TRUE(dec_.ExitToLandscape(2, -1, box));
    EXPECT_EQ(dec_.transitionKind, CDecMan::kTransitionToLandscape);
    ASSERT_TRUE(dec_.EnterArea(1, false, false));
    EXPECT_EQ(dec_.transitionKind, CDecMan::kTransitionEnterArea);

    // Entering by number tells no exit listener; the three exits each tell theirs. The game
    // takes kind 3 for a landscape trip.
    EXPECT_EQ(kinds_, (std::vector<int32_t>{2, 4, 3}));
}

} // namespace
