/*
 * Tests how a CDecMan moves between a landscape and its interior areas, calls its listeners,
 * answers queries about the current area, and saves and restores its position. The fixture writes
 * a script and three models into a data folder; most tests then call LoadLandscape and drive the
 * manager through EnterArea or the exit methods. Listener subclasses append text to the global
 * gCalls, which tests compare with an expected sequence. The save tests write an archive and close
 * it, and those that check Restore reopen it inside the DecMan object first.
 */
#include "world/dec_man.h"

#include "entities/entite.h"
#include "framework/clock.h"
#include "framework/save_archive.h"
#include "geometry/frame.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "tests/support/decor_fixture.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/db_writer.h"
#include "world/dec_area.h"
#include "world/dec_module.h"
#include "world/decor_script.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Landscape 1: landscape area 1 (one module), interior areas 5 (two modules, an exit to area 6 in
// its first) and 6 (one module), both children of area 1; LAND 5 only lends its REGION to area 5.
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
                            "[def, 1]\n"
                            "NAME \"Lande\"\n"
                            "REGION \"Nord\"\n"
                            "ICON \"lande\"\n"
                            "[mod, 1]\n"
                            "FILE \"land\"\n"
                            "IN 1 1 0\n"
                            "SECTION END\n"
                            "SECTION ZINTER\n"
                            "[def, 0]\n"
                            "ID 5\n"
                            "[def, 1]\n"
                            "NAME \"Cave\"\n"
                            "PARENT 1\n"
                            "REGION \"\"\n"
                            "ICON \"cave\"\n"
                            "[mod, 1]\n"
                            "FILE \"hall\"\n"
                            "IN 1 1 0\n"
                            "TOZI 1 1 6 1 1\n"
                            "[mod, 2]\n"
                            "FILE \"room\"\n"
                            "IN 3 1 0\n"
                            "SECTION END\n"
                            "SECTION ZINTER\n"
                            "[def, 0]\n"
                            "ID 6\n"
                            "[def, 1]\n"
                            "PARENT 1\n"
                            "[mod, 1]\n"
                            "FILE \"room\"\n"
                            "IN 1 1 0\n"
                            "SECTION END\n"
                            "SECTION LAND\n"
                            "[def, 0]\n"
                            "ID 5\n"
                            "[def, 1]\n"
                            "REGION \"Sud\"\n"
                            "SECTION END\n";

// Builds a model with one camera, one box node and, on request, one trigger node. SetUp asks for
// the trigger for "hall" alone, the one module whose script block has a TOZI line.
tools::DbFile Model(bool withTrigger) {
    tools::DbFile file;
    DbCamera camera;
    camera.name = "C01";
    camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    file.cameras.push_back({"C01", 11, camera});
    DbNode box;
    box.name = "P001";
    file.nodes.push_back({"P001", 11, box});
    if (withTrigger) {
        DbNode trigger;
        trigger.name = "T01";
        file.nodes.push_back({"T01", 11, trigger});
    }
    return file;
}

// A record of every listener call, in order.
std::vector<std::string> gCalls;

// Records a call as "label:area,box". It hands itself to the base class as the owner object, so
// Call can check that the manager passes the same pointer back. With the default filter of -1 it
// hears whichever area is entered; a filter such as 99 keeps it silent in area 1.
class EnterRecord : public CAreaEnterListener {
public:
    EnterRecord(const std::string &label, int32_t key, bool permanent, int32_t filter = -1,
                bool *deleted = nullptr)
        : CAreaEnterListener(key, this, permanent, filter), label_(label), deleted_(deleted) {}
    ~EnterRecord() override {
        if (deleted_)
            *deleted_ = true;
    }
    void Call(int32_t areaId, int32_t lastEntryBox, void *ownerObject) override {
        EXPECT_EQ(ownerObject, this);
        gCalls.push_back(label_ + ":" + std::to_string(areaId) + "," + std::to_string(lastEntryBox));
    }

private:
    std::string label_;
    bool *deleted_;
};

// Records "label:box" with no area number, since this kind of listener is not told one. It
// registers a null owner object, so Call ignores that argument.
class LandRecord : public CLandscapeEnterListener {
public:
    LandRecord(const std::string &label, int32_t key, bool permanent)
        : CLandscapeEnterListener(key, nullptr, permanent), label_(label) {}
    void Call(int32_t lastEntryBox, void *) override {
        gCalls.push_back(label_ + ":" + std::to_string(lastEntryBox));
    }

private:
    std::string label_;
};

// Records the destination and its kind, as in "any:5,zi" or "any:1,land". The filter is compared
// with the area being left, not with the destination. The key is 0 for all of them, so the key
// does not order one before another.
class ExitRecord : public CAreaExitListener {
public:
    ExitRecord(const std::string &label, int32_t filter)
        : CAreaExitListener(0, nullptr, true, filter), label_(label) {}
    void Call(int32_t destination, bool toLandscape, void *) override {
        gCalls.push_back(label_ + ":" + std::to_string(destination) + (toLandscape ? ",land" : ",zi"));
    }

private:
    std::string label_;
};

// Has no label: tests tell permanent and one-shot instances apart by how many "trigger:" entries
// they leave in gCalls.
class TriggerRecord : public CTriggerListener {
public:
    explicit TriggerRecord(bool permanent) : CTriggerListener(0, nullptr, permanent) {}
    void Call(int32_t targetBox, void *) override {
        gCalls.push_back("trigger:" + std::to_string(targetBox));
    }
};

// Makes an exit trigger that belongs to no area, so a test can pick a target the script does not
// offer. The caller owns the result. The id is worth choosing with care, because the error text of
// ReturnToLandscape quotes it.
CExitTrigger *NewExit(int32_t id, int32_t targetArea, int32_t targetBox) {
    CTriggerPolytope volume("T", id,
                            CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f),
                                                       Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.0f),
                            0, 1);
    auto *exit = new CExitTrigger(volume, false);
    exit->targetArea = targetArea;
    exit->targetBox = targetBox;
    return exit;
}

// Gives each test its own data folder and its own manager with nothing loaded yet; a test must
// call LoadLandscape before it can enter an area.
class DecManTest : public ::testing::Test {
protected:
    void SetUp() override {
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
        host::SetBoxLog((fs::path(root_.Path()) / "boxes.log").string());
        root_.Put("Q001.sdc", kScript);
        fs::create_directories(fs::path(root_.Path()) / "Decor");
        PutModel("land", Model(false));
        PutModel("hall", Model(true));
        PutModel("room", Model(false));
        // gCalls is a global and outlives the fixture object, so entries from an earlier test
        // would otherwise show up in this one.
        gCalls.clear();
    }
    void TearDown() override { host::SetBoxLog(""); }

    // ASSERT_TRUE returns from this helper only, so SetUp carries on after a failed write.
    // GoogleTest still skips the test body, because the failure counts as fatal.
    void PutModel(const std::string &name, const tools::DbFile &file) {
        ASSERT_TRUE(test_support::PutDecorModel(root_.Path(), name, file));
    }
    // Uses EXPECT because ASSERT macros need a function returning void. On failure the result
    // stays -1, which matches none of the script's module ids.
    int32_t ModuleId() const {
        int32_t id = -1;
        EXPECT_TRUE(dec_.GetCurrentModuleId(id));
        return id;
    }

    // Declared before dec_, and members are destroyed in reverse order, so the manager is gone
    // before the folder object is.
    test_support::DataRootFolder root_{"tbo_decman"};
    CDecMan dec_{"", "Decor\\"};
};

// ---- transitions ----

struct TransitionError {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char *name;
    std::function<void(CDecMan &)> run;
    // Compared byte for byte, with \xE9 as a single byte. In the table the literal is split right
    // after that escape: the next letter is an "e", a hex digit, which the compiler would
    // otherwise read as part of the escape.
    const char *message;
};

class TransitionErrorTest : public DecManTest, public ::testing::WithParamInterface<TransitionError> {};

TEST_P(TransitionErrorTest, IsFatalWithItsMessage) {
    // Each case starts in landscape area 1, so the error comes from the transition under test and
    // not from having no area.
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    try {
        GetParam().run(dec_);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DecMan, TransitionErrorTest,
    ::testing::Values(TransitionError{"MissingInteriorArea",
                                      [](CDecMan &d) {
                                          int32_t box = 0;
                                          d.ExitToZI(9, -1, box);
                                      },
                                      "CDecMan::ExitToZI():\nZI destination (#9) inexistante..."},
                      TransitionError{"MissingInteriorEntry",
                                      [](CDecMan &d) {
                                          int32_t box = 0;
                                          // Area 5 has entry boxes 1 and 3, so the area itself is
                                          // found and the failure is about box 7 alone.
                                          d.ExitToZI(5, 7, box);
                                      },
                                      "Sortie vers ZI #5:\nentr\xE9"
                                      "e #7 dans ZI dest inexistante..."},
                      TransitionError{"MissingLandscapeEntry",
                                      [](CDecMan &d) {
                                          int32_t box = 0;
                                          d.ExitToLandscape(1, 9, box);
                                      },
                                      "Boite entr\xE9"
                                      "e #9 dans landscape #1 inexistante..."},
                      TransitionError{"MissingReturnEntry",
                                      [](CDecMan &d) {
                                          int32_t box = 0;
                                          // Goes inside first, so that there is a parent landscape
                                          // to return to. The trigger then names box 9, which area
                                          // 1 lacks. The "#4" in the expected text is the
                                          // trigger's id, not an area number.
                                          d.ExitToZI(5, -1, box);
                                          std::unique_ptr<CExitTrigger> back(NewExit(4, 0, 9));
                                          d.ReturnToLandscape(back.get(), box);
                                      },
                                      "Retour landscape #4:\nentr\xE9"
                                      "e #9 dans dest inexistante..."}),
    [](const ::testing::TestParamInfo<TransitionError> &info) { return std::string(info.param.name); });

TEST_F(DecManTest, AKeptAreaReenteredByExitToZIIsTheSameObjectWithItsTriggerStates) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    int32_t box = 0;
    // An entry box of -1 asks for the area's first one. The number really used comes back through
    // box: here 1, from the "IN 1 1 0" line of the first module.
    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    EXPECT_EQ(box, 1);
    DecArea *cave = dec_.area.get();
    // Marks the current area to be kept when it is left. Without this the next exit would drop it,
    // and the cave and hall pointers used below would dangle.
    ASSERT_TRUE(dec_.SetAreaKept(true));
    // Switching the trigger off leaves a trace that a freshly loaded area would not have, since
    // its triggers start active. Finding it still off later shows that the area was reused, not
    // rebuilt.
    ASSERT_TRUE(dec_.EnableExitToZITrigger(1, false));
    CDecModule *hall = cave->CurrentModule();
    ASSERT_TRUE(hall->IsActive());

    ASSERT_TRUE(dec_.ExitToZI(6, -1, box));
    EXPECT_EQ(dec_.keptAreas.GetCount(), 1);
    EXPECT_FALSE(hall->IsActive());

    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    EXPECT_EQ(dec_.area.get(), cave);
    // The area moved out of the kept list and back into dec_.area. Area 6 was not marked as kept,
    // so it did not take its place there.
    EXPECT_EQ(dec_.keptAreas.GetCount(), 0);
    EXPECT_FALSE(dec_.IsExitToZITriggerActive(1));
    // Already first, yet activated again.
    EXPECT_EQ(cave->CurrentModule(), hall);
    EXPECT_TRUE(hall->IsActive());
}

TEST_F(DecManTest, ExitToZIFromAnInteriorAreaKeepsTheLandscapeAsParent) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    int32_t box = 0;
    // Box 3 belongs to the second module, so arriving there also makes module 2 current. The entry
    // box decides the module; no separate SelectModule call is needed.
    ASSERT_TRUE(dec_.ExitToZI(5, 3, box));
    EXPECT_EQ(dec_.parentAreaId, 1);
    EXPECT_EQ(ModuleId(), 2);
    EXPECT_EQ(dec_.LastInBox, 3);
    // This exit starts from another interior area, yet the parent stays 1 and does not become 5.
    // ReturnToLandscape needs that to find its way out.
    ASSERT_TRUE(dec_.ExitToZI(6, -1, box));
    EXPECT_EQ(dec_.parentAreaId, 1);
    EXPECT_EQ(dec_.areaKind, CDecMan::kInteriorArea);

    // The target area is 0 but the arrival below is area 1, so a return takes only the box from
    // the trigger and the area from elsewhere.
    std::unique_ptr<CExitTrigger> back(NewExit(2, 0, 1));
    // Area 6's single entry box is also number 1. Clearing the variable makes sure that the 1
    // checked next was written by ReturnToLandscape.
    box = 0;
    ASSERT_TRUE(dec_.ReturnToLandscape(back.get(), box));
    EXPECT_EQ(box, 1);
    int32_t areaId = 0;
    ASSERT_TRUE(dec_.GetCurrentAreaId(areaId));
    EXPECT_EQ(areaId, 1);
    EXPECT_EQ(dec_.areaKind, CDecMan::kLandscapeArea);
    EXPECT_TRUE(dec_.area->IsLandscape());
    EXPECT_TRUE(dec_.area->CurrentModule()->IsActive());
    EXPECT_EQ(dec_.LastInBox, 1);
}

TEST_F(DecManTest, ExitToZIByTriggerGoesToTheTriggersAreaAndBox) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    // Target area 5 and box 3 lead to module 2, the same arrival as calling ExitToZI with 5 and 3
    // directly.
    std::unique_ptr<CExitTrigger> exit(NewExit(1, 5, 3));
    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZIByTrigger(exit.get(), box));
    EXPECT_EQ(box, 3);
    EXPECT_EQ(dec_.areaId, 5);
    EXPECT_EQ(ModuleId(), 2);
}

TEST_F(DecManTest, EnteringTheCurrentAreaKeepsItAndOnlyResetsTheLastEntryBox) {
    // With false, the landscape's script is loaded without entering its first area, so the
    // EnterArea below is the first entry.
    ASSERT_TRUE(dec_.LoadLandscape(1, false));
    ASSERT_TRUE(dec_.EnterArea(5, false, false));
    EXPECT_EQ(dec_.LastInBox, 1);
    ASSERT_TRUE(dec_.SelectModule(2));
    // 42 is no entry box in the script, so a later value of 3 must have been set by the second
    // EnterArea.
    dec_.LastInBox = 42;
    DecArea *cave = dec_.area.get();

    ASSERT_TRUE(dec_.EnterArea(5, false, false));
    EXPECT_EQ(dec_.area.get(), cave);
    EXPECT_EQ(cave->modules.GetCount(), 2);
    EXPECT_EQ(ModuleId(), 2);
    // The first entry box of the (now first) module 2.
    EXPECT_EQ(dec_.LastInBox, 3);
}

TEST_F(DecManTest, EnterAreaKeepsThePreviousAreaWhenAskedAndReusesIt) {
    ASSERT_TRUE(dec_.LoadLandscape(1, false));
    ASSERT_TRUE(dec_.EnterArea(5, false, false));
    DecArea *cave = dec_.area.get();
    CDecModule *hall = cave->CurrentModule();
    // EnterArea is followed by an explicit selection here, whereas ExitToZI leaves the arrival
    // module active by itself.
    dec_.SelectModule(1);
    ASSERT_TRUE(hall->IsActive());

    // The third argument asks for the area being left to be kept, which does for EnterArea what
    // SetAreaKept does for an exit. The kept area is put to sleep: its module is deactivated but
    // not destroyed.
    ASSERT_TRUE(dec_.EnterArea(6, false, true));
    EXPECT_EQ(dec_.keptAreas.GetCount(), 1);
    EXPECT_FALSE(hall->IsActive());
    EXPECT_EQ(dec_.areaKind, CDecMan::kInteriorArea);

    ASSERT_TRUE(dec_.EnterArea(5, false, false));
    EXPECT_EQ(dec_.area.get(), cave);
    // Area 5 has left the list to become current again, and area 6 was dropped because this call
    // passed false, so the count goes from 1 to 0.
    EXPECT_EQ(dec_.keptAreas.GetCount(), 0);
    // The module deactivated when the area was kept is activated by the next selection.
    dec_.SelectModule(1);
    EXPECT_TRUE(hall->IsActive());
}

TEST_F(DecManTest, AnUnknownAreaIsRefusedAfterThePreviousAreaWasDropped) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    // The script has no area 77. The old area is given up before the new one is looked up, so a
    // failed call leaves the manager with no current area, and callers cannot simply carry on
    // where they were.
    EXPECT_FALSE(dec_.EnterArea(77, false, false));
    int32_t areaId = 0;
    EXPECT_FALSE(dec_.GetCurrentAreaId(areaId));
    EXPECT_EQ(dec_.keptAreas.GetCount(), 0);
}

TEST_F(DecManTest, LoadingTheLoadedLandscapeDoesNotReloadItsScript) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    CDecorScript *script = dec_.script.get();
    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    // With the file gone, a reload would fail. The second LoadLandscape can therefore succeed only
    // by using the script already in memory, which the pointer comparison confirms.
    fs::remove(fs::path(root_.Path()) / "Q001.sdc");

    // Asked to enter, it still goes back to the first area: from area 5 to area 1.
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    EXPECT_EQ(dec_.script.get(), script);
    EXPECT_EQ(dec_.landscape, 1);
    int32_t areaId = 0;
    ASSERT_TRUE(dec_.GetCurrentAreaId(areaId));
    EXPECT_EQ(areaId, 1);

    // Another landscape unloads everything; its missing script leaves none.
    EXPECT_FALSE(dec_.LoadLandscape(2, false));
    EXPECT_EQ(dec_.landscape, -1);
    EXPECT_EQ(dec_.script, nullptr);
    EXPECT_EQ(dec_.area, nullptr);
}

TEST_F(DecManTest, LoadLandscapeFailsWhenItsFirstAreaCannotBeEntered) {
    std::string script = kScript;
    // Points the landscape's first area at 42, which has no section. The 8 is the length of "AREA
    // 0 1", so just that text is replaced.
    script.replace(script.find("AREA 0 1"), 8, "AREA 0 42");
    root_.Put("Q003.sdc", script);
    EXPECT_FALSE(dec_.LoadLandscape(3, true));
    // The script did load, so the landscape number stays set although the call returned false.
    // This differs from a missing script file, which leaves -1. A false result alone does not tell
    // the two apart.
    EXPECT_EQ(dec_.landscape, 3);
    EXPECT_EQ(dec_.area, nullptr);
    // Without the entry the load itself succeeds.
    EXPECT_TRUE(dec_.LoadLandscape(3, false));
}

TEST_F(DecManTest, EveryTransitionRestartsTheDecorClockAtZero) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    // Entering an area does not start the clock; the first Update does. Later updates leave
    // clockStart alone until a transition clears clockStarted again.
    EXPECT_EQ(dec_.clockStarted, 0);
    EXPECT_TRUE(dec_.Update());
    EXPECT_EQ(dec_.clockStarted, 1);
    const double firstStart = dec_.clockStart;
    EXPECT_TRUE(dec_.Update());
    EXPECT_EQ(dec_.clockStart, firstStart);

    const double before = GetClockSeconds();
    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    EXPECT_EQ(dec_.clockStarted, 0);
    EXPECT_TRUE(dec_.Update());
    // Greater or equal, because two clock readings taken close together may be the same.
    EXPECT_GE(dec_.clockStart, before);
}

// ---- listeners ----

TEST_F(DecManTest, OneShotListenersAreDeletedAfterTheirCallAndTheWalkGoesOn) {
    // The listeners are added out of key order on purpose. They are called from the highest key
    // down (5, 3, 2, 1), and the landscape listener follows after the area listeners.
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    bool oneShotDeleted = false, filteredDeleted = false;
    dec_.AddAreaEnterListener(new EnterRecord("low", 1, true));
    dec_.AddAreaEnterListener(new EnterRecord("once", 3, false, -1, &oneShotDeleted));
    dec_.AddAreaEnterListener(new EnterRecord("high", 5, true));
    dec_.AddAreaEnterListener(new EnterRecord("elsewhere", 3, false, 99, &filteredDeleted));
    dec_.AddAreaEnterListener(new EnterRecord("here", 2, false, 1));
    dec_.AddLandscapeEnterListener(new LandRecord("land", 0, false));

    dec_.NotifyAreaEntered();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"high:1,1", "once:1,1", "here:1,1", "low:1,1", "land:1"}));
    // The manager owns what it is given and deletes a one-shot listener once it has been called.
    // "elsewhere" is one-shot too, but its filter kept it from being called, so it stays
    // registered.
    EXPECT_TRUE(oneShotDeleted);
    EXPECT_FALSE(filteredDeleted);
    // Five were added, and the two called one-shots, "once" and "here", are gone. That leaves
    // "low", "high" and the uncalled "elsewhere".
    EXPECT_EQ(dec_.areaEnterListeners.GetCount(), 3);
    EXPECT_EQ(dec_.landscapeEnterListeners.GetCount(), 0);

    gCalls.clear();
    dec_.NotifyAreaEntered();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"high:1,1", "low:1,1"}));
}

TEST_F(DecManTest, NoEntryBoxMeansNoNotificationAndInteriorsSkipLandscapeListeners) {
    dec_.AddAreaEnterListener(new EnterRecord("area", 0, true));
    dec_.AddLandscapeEnterListener(new LandRecord("land", 0, true));
    dec_.NotifyAreaEntered(); // no area
    // Entering an area does not call the enter listeners by itself: gCalls is still empty below
    // although both are registered by now. NotifyAreaEntered has to be called separately.
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    dec_.LastInBox = -1;
    dec_.NotifyAreaEntered();
    EXPECT_TRUE(gCalls.empty());

    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, 3, box));
    dec_.NotifyAreaEntered();
    // One entry, from the area listener. The landscape listener is permanent and still registered,
    // but area 5 is an interior.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"area:5,3"}));
}

TEST_F(DecManTest, AreaExitListenersHearTheDestinationWhenTheirAreaIsLeft) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    dec_.AddAreaExitListener(new ExitRecord("any", -1));
    dec_.AddAreaExitListener(new ExitRecord("from1", 1));
    dec_.AddAreaExitListener(new ExitRecord("from5", 5));
    int32_t box = 0;
    // Unlike the enter listeners, the exit listeners are called by the transition itself. "from5"
    // stays silent because the area being left is 1, even though 5 is the destination.
    ASSERT_TRUE(dec_.ExitToZI(5, -1, box));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"any:5,zi", "from1:5,zi"}));
    gCalls.clear();
    ASSERT_TRUE(dec_.ExitToLandscape(1, -1, box));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"any:1,land", "from5:1,land"}));
}

TEST_F(DecManTest, TriggerListenersHearTheTargetBox) {
    // No landscape is loaded: the box number comes from the trigger passed in, not from an area.
    dec_.AddTriggerListener(new TriggerRecord(true));
    dec_.AddTriggerListener(new TriggerRecord(false));
    std::unique_ptr<CExitTrigger> teleport(NewExit(3, 0, 12));
    dec_.NotifyTrigger(teleport.get());
    dec_.NotifyTrigger(teleport.get());
    // The first notification reaches both listeners and the second just the permanent one, which
    // makes three entries and leaves one listener registered.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"trigger:12", "trigger:12", "trigger:12"}));
    EXPECT_EQ(dec_.triggerListeners.GetCount(), 1);
}

// ---- queries ----

TEST_F(DecManTest, QueriesWithoutAnAreaAnswerNothing) {
    // The manager is used as constructed, with no landscape loaded. The queries must cope with
    // having no area and answer false, null or zero.
    int32_t value = 0;
    float factor = 0.0f;
    uint32_t angle = 0;
    EXPECT_FALSE(dec_.GetCurrentAreaId(value));
    EXPECT_FALSE(dec_.GetCurrentModuleId(value));
    EXPECT_FALSE(dec_.ClearColGroups());
    EXPECT_FALSE(dec_.SetAreaKept(true));
    EXPECT_FALSE(dec_.SelectModule(1));
    EXPECT_EQ(dec_.BuildCameraSets(), nullptr);
    EXPECT_EQ(dec_.FirstEntryBox(), nullptr);
    EXPECT_EQ(dec_.GetDecorObjects(), nullptr);
    EXPECT_EQ(dec_.GetDoors(), nullptr);
    EXPECT_EQ(dec_.GetWaypointGraph(), nullptr);
    EXPECT_EQ(dec_.GetColGroup(), nullptr);
    EXPECT_FALSE(dec_.GetModuleRolloff(factor));
    EXPECT_FALSE(dec_.GetModuleDoorAngle(-1, angle));
    EXPECT_EQ(dec_.GetModuleSoundEnvironment(-1), 0);
    EXPECT_FALSE(dec_.IsModuleLinked(1, -1));
}

TEST_F(DecManTest, QueriesForwardToTheCurrentAreasModules) {
    ASSERT_TRUE(dec_.LoadLandscape(1, false));
    ASSERT_TRUE(dec_.EnterArea(5, false, false));
    int32_t module = 0;
    EXPECT_TRUE(dec_.GetEntryBoxModule(3, module));
    EXPECT_EQ(module, 2);
    EXPECT_FALSE(dec_.GetEntryBoxModule(8, module));
    ASSERT_NE(dec_.FindEntryBox(3), nullptr);
    // The second argument limits the search to one module. Box 3 exists in the area but belongs to
    // module 2, so searching module 1 finds nothing.
    EXPECT_EQ(dec_.FindEntryBox(3, 1), nullptr);
    EXPECT_EQ(dec_.FirstEntryBox(2)->id, 3);
    int32_t parent = 0;
    EXPECT_TRUE(dec_.GetAreaParent(parent));
    EXPECT_EQ(parent, 1);
    EXPECT_TRUE(dec_.IsModuleLinked(1, 1));
    EXPECT_FALSE(dec_.IsModuleLinked(2, 1));
    EXPECT_TRUE(dec_.IsExitToZITriggerActive(1));
    // Trigger id 1 exists in this area, but as an exit to an interior area. Ids are looked up by
    // kind, so no teleport trigger is found to enable.
    EXPECT_FALSE(dec_.EnableTeleportTrigger(1, true));
    EXPECT_EQ(dec_.FindVirtualTrigger(1), nullptr);
    // The caller owns the returned list, hence the unique_ptr. It holds two sets, matching the
    // area's two modules.
    std::unique_ptr<CObjList> sets(dec_.BuildCameraSets());
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->GetCount(), 2);
    EXPECT_TRUE(dec_.ClearColGroups());
}

TEST_F(DecManTest, TriggerSearchesLookInTheEntitysModuleOnly) {
    ASSERT_TRUE(dec_.LoadLandscape(1, false));
    ASSERT_TRUE(dec_.EnterArea(5, false, false));
    dec_.SelectModule(1);
    // The exit's volume has no planes: it holds every active position.
    Entite inHall(&dec_, "walker", 30, nullptr, nullptr, 5, 1, 100, 0.0f, 0.0f, 0.0f, 0, 0);
    Entite inRoom(&dec_, "walker", 31, nullptr, nullptr, 5, 2, 100, 0.0f, 0.0f, 0.0f, 0, 0);
    // Both entities are built with the same coordinates and differ in their module, so position
    // alone cannot explain why one finds the exit and the other does not.
    CExitTrigger *exit = dec_.FindExitToZITriggerAt(&inHall);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->id, 1);
    EXPECT_EQ(exit->targetArea, 6);
    EXPECT_EQ(dec_.FindExitToZITriggerAt(&inRoom), nullptr);
    EXPECT_EQ(dec_.FindExitToModuleTriggerAt(&inHall), nullptr);
    EXPECT_EQ(dec_.FindTeleportTriggerAt(&inHall), nullptr);
    // A disabled trigger is passed over by the position search, although the entity has not moved.
    ASSERT_TRUE(dec_.EnableExitToZITrigger(1, false));
    EXPECT_EQ(dec_.FindExitToZITriggerAt(&inHall), nullptr);
}

TEST_F(DecManTest, RegionAndIconComeFromTheInteriorSectionElseTheLandscapeSection) {
    ASSERT_TRUE(dec_.LoadLandscape(1, false));
    // Filled with a marker so that a call which leaves the text alone can be told from one that
    // writes to it.
    CStr region("keep"), icon("keep");
    ASSERT_TRUE(dec_.GetAreaRegionAndIcon(1, region, icon));
    EXPECT_STREQ(region.Text(), "Nord");
    EXPECT_STREQ(icon.Text(), "lande");
    // An empty interior REGION gives way to the landscape section of the same id.
    ASSERT_TRUE(dec_.GetAreaRegionAndIcon(5, region, icon));
    EXPECT_STREQ(region.Text(), "Sud");
    // The fallback works field by field: the region came from the landscape section while the icon
    // is still the interior's own.
    EXPECT_STREQ(icon.Text(), "cave");
    region = "keep";
    // Area 6 has neither REGION nor ICON in its section, and there is no LAND section with id 6 to
    // fall back on. The call fails and leaves the caller's region as it was.
    EXPECT_FALSE(dec_.GetAreaRegionAndIcon(6, region, icon));
    EXPECT_STREQ(region.Text(), "keep");
}

// ---- save ----

class DecManSaveTest : public DecManTest {
protected:
    void SetUp() override {
        DecManTest::SetUp();
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
    }
    // Writes an archive whose "Eng" section holds what the function writes.
    void WriteSave(const std::function<void()> &write) {
        ASSERT_TRUE(test_support::BeginGameSave(7));
        SaveWriteSection("Eng");
        write();
        // The archive has to be closed before a test reads its text or opens it again.
        ASSERT_TRUE(CloseSaveArchive());
    }
    // Opens the archive with the read position inside the first object of "Eng".
    void OpenEngBlock() {
        CStr className;
        uint32_t id = 0;
        ASSERT_TRUE(test_support::OpenGameSaveObject(7, "Eng", false, className, id));
        ASSERT_STREQ(className.Text(), "DecMan");
    }
    std::string SaveText() const { return test_support::GameSaveText(root_, 7); }
    void TearDown() override {
        // Restore tests leave the archive open, and a failed ASSERT may end a test early, so
        // closing happens here, before the base fixture's own teardown.
        CloseCurrentSave();
        DecManTest::TearDown();
    }
};

TEST_F(DecManSaveTest, TheRecordWritesItsKeysPaddedInOrderThenTheAreasRecord) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, 3, box));
    WriteSave([this] { EXPECT_TRUE(dec_.Save()); });
    const std::string text = SaveText();
    // Keys are padded to the longest one in their own object: nine characters in the outer object,
    // for "LastInBox", and five in the inner one, for "Class". The area's record is nested before
    // the outer closing brace. Box 3 lies in module 2, hence the "Mod" value.
    const std::string expected = "    {\r\n"
                                 "        Class    \t\t\"DecMan\"\r\n"
                                 "        LastInBox\t\t3\r\n"
                                 "        AreaID   \t\t\"ZI\"\r\n"
                                 "        Area     \t\t5\r\n"
                                 "        Parent   \t\t1\r\n"
                                 "\r\n"
                                 "        {\r\n"
                                 "            Class\t\t\"DecArea\"\r\n"
                                 "            ID   \t\t5\r\n"
                                 "            New  \t\tfalse\r\n"
                                 "            Mod  \t\t2\r\n"
                                 "        }\r\n"
                                 "    }\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(DecManSaveTest, RestoreReadsTheFieldsAndLetsTheCurrentAreaReadItsRecord) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    int32_t box = 0;
    ASSERT_TRUE(dec_.ExitToZI(5, 3, box));
    WriteSave([this] { dec_.Save(); });

    // A second manager stands for a new session. Its area must be entered before Restore, because
    // the nested DecArea record is read by the area that is current.
    CDecMan fresh("", "Decor\\");
    ASSERT_TRUE(fresh.LoadLandscape(1, false));
    ASSERT_TRUE(fresh.EnterArea(5, false, false));
    // Module, entry box and area kind are set to values other than the saved ones, so the checks
    // below can pass only if Restore changed them.
    fresh.SelectModule(1);
    fresh.LastInBox = 0;
    fresh.areaKind = CDecMan::kLandscapeArea;
    OpenEngBlock();
    EXPECT_TRUE(fresh.Restore());
    EXPECT_EQ(fresh.LastInBox, 3);
    EXPECT_EQ(fresh.areaKind, CDecMan::kInteriorArea);
    EXPECT_EQ(fresh.areaId, 5);
    EXPECT_EQ(fresh.parentAreaId, 1);
    int32_t module = 0;
    ASSERT_TRUE(fresh.GetCurrentModuleId(module));
    EXPECT_EQ(module, 2);
    EXPECT_TRUE(fresh.area->CurrentModule()->IsActive());
    // Entering the area made its first module active; the saved module took over from it.
    EXPECT_FALSE(static_cast<CDecModule *>(fresh.area->modules.FindById(1))->IsActive());
}

struct KindCase {
    const char *text;
    int32_t kind;
};

class DecManAreaKindTest : public DecManSaveTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DecManAreaKindTest, OnlyExactlyLandRestoresALandscapeKind) {
    // Written by hand so that the AreaID text can be varied freely. There is no nested area
    // record, and dec_ has no area to read one, yet Restore succeeds. The lambda captures nothing
    // because GetParam is static.
    WriteSave([] {
        SaveBeginObject();
        SaveWriteString("Class    ", "DecMan");
        SaveWriteInt("LastInBox", 1);
        SaveWriteString("AreaID   ", GetParam().text);
        SaveWriteInt("Area     ", 4);
        SaveWriteInt("Parent   ", -1);
        SaveEndObject();
    });
    dec_.areaKind = 0;
    OpenEngBlock();
    EXPECT_TRUE(dec_.Restore());
    EXPECT_EQ(dec_.areaKind, GetParam().kind);
    // No area 4 exists in the script and none is loaded: Restore takes over the number without
    // looking the area up.
    EXPECT_EQ(dec_.areaId, 4);
    EXPECT_EQ(dec_.parentAreaId, -1);
}

// The comparison is case-sensitive and covers the whole text, so "land" and "LANDS" do not count
// as "LAND". Other text is not refused but restored as an interior area.
INSTANTIATE_TEST_SUITE_P(DecMan, DecManAreaKindTest,
                         ::testing::Values(KindCase{"LAND", CDecMan::kLandscapeArea},
                                           KindCase{"ZI", CDecMan::kInteriorArea},
                                           KindCase{"land", CDecMan::kInteriorArea},
                                           KindCase{"LANDS", CDecMan::kInteriorArea},
                                           KindCase{"", CDecMan::kInteriorArea}));

// Only the "Parent" key is left out, and it would have come last. Restore therefore has to read
// the whole set before it assigns a field: LastInBox was there to be read as 1, yet it must keep
// its initial -1.
TEST_F(DecManSaveTest, ARecordMissingAKeyIsRefusedAndChangesNothing) {
    WriteSave([] {
        SaveBeginObject();
        SaveWriteString("Class    ", "DecMan");
        SaveWriteInt("LastInBox", 1);
        SaveWriteString("AreaID   ", "ZI");
        SaveWriteInt("Area     ", 4);
        SaveEndObject();
    });
    OpenEngBlock();
    EXPECT_FALSE(dec_.Restore());
    EXPECT_EQ(dec_.LastInBox, -1);
    EXPECT_EQ(dec_.areaId, -1);
}

} // namespace
