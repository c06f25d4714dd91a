// The engine's decor state by area on the demo hall: doors, decor switches (links), effects placed
// at boxes and scenario sounds, switched at once in the current area, stored elsewhere, applied
// again on entering their area, deleted with their scope and written as save records.
#include "adventure/adv_objects.h"
#include "adventure/aengine.h"
#include "adventure/links.h"
#include "adventure/perso.h"

#include "entities/objman.h"
#include "framework/save_archive.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "support/sound_support.h"
#include "platform/input_state.h"
#include "tests/support/demo_world.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Drives the engine's scenario calls on doors, links, placed effects and sounds, then compares two
// places: the record that a linker keeps under an area and an id, and the live element in the
// decor or entity manager. The tests differ mainly in whether the call comes before or after
// EnterHall. Loading the landscape does not carry the records over to the live world, so tests
// that start outside the hall must then call ApplyDecorLinks, MovePlacedFX or MoveDecorSoundVoices
// themselves. The last test needs no world and reads one link back from a save.
constexpr int32_t kHall = tools::kDemoAreaId;
// No landscape is loaded for this area, so whatever is filed under it stays a record without a
// live element.
constexpr int32_t kOtherArea = 7;
constexpr int32_t kDoor = 1;
constexpr int32_t kGate = 1; // the hall's collision object
// An id the hall has no element for: records can be filed under it, but a live call finds nothing
// to switch.
constexpr int32_t kMissing = 99;

// The engine is made before the hall is entered, so the hall starts as "another area".
class LinksTest : public test_support::DemoWorldTest {
protected:
    // The base builds world_, whose raw pointer the engine takes, so it runs first. A fatal
    // failure inside it only returns from that function; ASSERT_NO_FATAL_FAILURE is what stops
    // this one as well.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), true, 100);
    }
    void TearDown() override {
        // The engine was built on a raw pointer to the world, so it is released before the base's
        // teardown.
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    // ASSERT_TRUE returns from this helper only: after a failed load the test is marked as failed
    // but still runs on.
    void EnterHall() { ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true)); }
    ObjMan &Objects() { return *world_->objMan; }
    CDecMan &Decor() { return *world_->decMan; }

    std::unique_ptr<CAEngine> engine_;
};

// The seven switches with their linkers.
struct LinkKind {
    const char *name;
    // Takes scope, id, area and the flag. The id comes before the area here, while CLinker::Find
    // wants the area first.
    bool (CAEngine::*set)(int32_t, int32_t, int32_t, bool);
    CLinker CAEngine::*linker;
    bool exit;
};

// Each name must equal what ClassName() returns for the links in that linker, as the first link
// test compares them. A row added here is picked up by every test that loops over the table.
const LinkKind kLinkKinds[] = {
    {"LinkColliObj", &CAEngine::SetCollisionLinkActive, &CAEngine::CoLinker, false},
    {"LinkObjDec", &CAEngine::SetObjectDecorLinkActive, &CAEngine::ODLinker, false},
    {"LinkDecSnd", &CAEngine::SetDecorSoundLinkActive, &CAEngine::SDLinker, false},
    {"LinkExitZI", &CAEngine::SetExitZILinkActive, &CAEngine::EZILinker, true},
    {"LinkExitMod", &CAEngine::SetExitModLinkActive, &CAEngine::EMoLinker, true},
    {"LinkExitTel", &CAEngine::SetExitTelLinkActive, &CAEngine::ETeLinker, true},
    {"LinkExitLand", &CAEngine::SetExitLandLinkActive, &CAEngine::ELaLinker, true},
};

// The cast is unchecked and relies on the table's linkers holding LinkObjects. When nothing is
// filed, the null from Find comes back as null.
const LinkObject *FindLink(const CAEngine &engine, const LinkKind &kind, int32_t area, int32_t id) {
    return static_cast<const LinkObject *>((engine.*kind.linker).Find(area, id));
}

TEST_F(LinksTest, OutsideItsAreaALinkStoresTheSwitchAndCarriesItsClass) {
    for (const LinkKind &kind : kLinkKinds) {
        SCOPED_TRACE(kind.name);
        // unique_ptr has no ->* operator, hence get(). The outer parentheses are needed because a
        // call binds tighter than ->*.
        ASSERT_TRUE((engine_.get()->*kind.set)(kScopeGame, 5, kOtherArea, false));
        const LinkObject *link = FindLink(*engine_, kind, kOtherArea, 5);
        ASSERT_NE(link, nullptr);
        EXPECT_STREQ(link->ClassName(), kind.name);
        EXPECT_FALSE(link->IsActive());
        // Switched again, the same link takes the new value.
        ASSERT_TRUE((engine_.get()->*kind.set)(kScopeGame, 5, kOtherArea, true));
        // The same pointer shows that the second switch changed the existing record; a second one
        // for the same id would leave two answers for one element.
        EXPECT_EQ(FindLink(*engine_, kind, kOtherArea, 5), link);
        EXPECT_TRUE(link->IsActive());
    }
}

// The call answers true although nothing live was switched, so its result only says that the link
// was filed. Doors differ: LockDoor on a missing door answers false.
TEST_F(LinksTest, InTheCurrentAreaASwitchOfAMissingElementLeavesTheFlagOff) {
    EnterHall();
    for (const LinkKind &kind : kLinkKinds) {
        SCOPED_TRACE(kind.name);
        // Made in the area, the link starts from the live state (none: off); exit links start off.
        ASSERT_TRUE((engine_.get()->*kind.set)(kScopeGame, kMissing, kHall, true));
        const LinkObject *link = FindLink(*engine_, kind, kHall, kMissing);
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->IsActive());
    }
}

// Off and on again, with the live gate checked after each call. The second call finds a link
// already filed and must still reach the decor.
TEST_F(LinksTest, InTheCurrentAreaTheLiveElementIsSwitchedAtOnce) {
    EnterHall();
    ASSERT_TRUE(Decor().IsCollisionObjectActive(kGate));
    ASSERT_TRUE(engine_->SetCollisionLinkActive(kScopeGame, kGate, kHall, false));
    EXPECT_FALSE(Decor().IsCollisionObjectActive(kGate));
    EXPECT_FALSE(engine_->CoLinker.Find(kHall, kGate)->IsActive());
    ASSERT_TRUE(engine_->SetCollisionLinkActive(kScopeGame, kGate, kHall, true));
    EXPECT_TRUE(Decor().IsCollisionObjectActive(kGate));
}

TEST_F(LinksTest, ACollisionObjectDisabledElsewhereIsDisabledOnEntry) {
    ASSERT_TRUE(engine_->SetCollisionLinkActive(kScopeGame, kGate, kHall, false));
    EnterHall();
    // The decor comes fresh from its script.
    ASSERT_TRUE(Decor().IsCollisionObjectActive(kGate));
    // This has to follow the load: the landscape has just set the gate active again although its
    // link says off, and only this call brings the two together.
    engine_->ApplyDecorLinks(kHall);
    EXPECT_FALSE(Decor().IsCollisionObjectActive(kGate));
    // The linker's own entry step, for an area without objects, does nothing.
    EXPECT_FALSE(engine_->CoLinker.ApplyArea(kOtherArea));
}

TEST_F(LinksTest, ADoorOpenedElsewhereOpensAtOnceOnEntry) {
    // Nothing is filed for the door yet, and a door without a record counts as unlocked.
    EXPECT_FALSE(engine_->IsDoorLocked(kDoor, kHall));
    ASSERT_TRUE(engine_->OpenDoor(kScopeGame, kDoor, kHall, false));
    const auto *door = static_cast<const CAdvDoor *>(engine_->DLinker.Find(kHall, kDoor));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->Closed);
    EnterHall();
    ASSERT_FALSE(Objects().IsDoorOpen(kDoor));
    engine_->ApplyDecorLinks(kHall);
    // Open without a frame of animation: the door moved at once.
    EXPECT_TRUE(Objects().IsDoorOpen(kDoor));
}

// The calls come in the order open, lock, yet the door ends up closed. Entry therefore does not
// replay the calls in order: were the opening applied first, the door would stand open and then be
// locked.
TEST_F(LinksTest, OnEntryTheLockComesFirstSoALockedDoorStaysClosed) {
    ASSERT_TRUE(engine_->OpenDoor(kScopeGame, kDoor, kHall, true));
    ASSERT_TRUE(engine_->LockDoor(kScopeGame, kDoor, kHall, true));
    EXPECT_TRUE(engine_->IsDoorLocked(kDoor, kHall));
    EnterHall();
    engine_->ApplyDecorLinks(kHall);
    EXPECT_FALSE(Objects().IsDoorOpen(kDoor));
}

// Both walks start at the game level but end differently. Applying runs through all records, so
// the quest's close follows the game's open and the door is shut. A lookup stops at the first
// record found, so the game's "unlocked" hides the quest's "locked".
TEST_F(LinksTest, TheDeeperScopeOfADoorIsAppliedLastAndTheGameLevelAnswers) {
    engine_->Quest = 3;
    engine_->Chapter = 7;
    ASSERT_TRUE(engine_->OpenDoor(kScopeGame, kDoor, kHall, false));
    ASSERT_TRUE(engine_->CloseDoor(kScopeQuest, kDoor, kHall, false));
    EnterHall();
    engine_->ApplyDecorLinks(kHall);
    EXPECT_FALSE(Objects().IsDoorOpen(kDoor));
    // Two objects for one door: the game level is found first.
    ASSERT_TRUE(engine_->LockDoor(kScopeGame, kMissing, kOtherArea, false));
    ASSERT_TRUE(engine_->LockDoor(kScopeQuest, kMissing, kOtherArea, true));
    EXPECT_FALSE(engine_->IsDoorLocked(kMissing, kOtherArea));
}

TEST_F(LinksTest, DoorsOfTheCurrentAreaMoveAtOnceAndUnknownDoorsAnswerFalse) {
    EnterHall();
    ASSERT_TRUE(engine_->OpenDoor(kScopeGame, kDoor, kHall, true));
    EXPECT_TRUE(Objects().IsDoorOpen(kDoor));
    ASSERT_TRUE(engine_->CloseDoor(kScopeGame, kDoor, kHall, true));
    EXPECT_FALSE(Objects().IsDoorOpen(kDoor));
    // A door the decor lacks: the object is still made, and the live call fails.
    EXPECT_FALSE(engine_->LockDoor(kScopeGame, kMissing, kHall, true));
    // A false result does not mean that nothing changed: the record is made before the live call
    // fails, and it already says locked.
    EXPECT_NE(engine_->DLinker.Find(kHall, kMissing), nullptr);
    EXPECT_TRUE(engine_->IsDoorLocked(kMissing, kHall));
    // Records are found by area and id together, so the lock filed in the hall says nothing about
    // the same id elsewhere.
    EXPECT_FALSE(engine_->IsDoorLocked(kMissing, kOtherArea));
    // A scope the trees do not have is refused.
    EXPECT_FALSE(engine_->OpenDoor(3, kDoor, kHall, true));
    EXPECT_FALSE(engine_->SetCollisionLinkActive(-1, kGate, kHall, true));
}

TEST_F(LinksTest, EachLinkerDropsTheObjectsOfAClosedChapterOrQuest) {
    // Set before anything is filed, because quest and chapter records go under the numbers current
    // at that moment; DeleteChapter(3, 7) and DeleteQuest(3) look for them there.
    engine_->Quest = 3;
    engine_->Chapter = 7;
    for (const LinkKind &kind : kLinkKinds) {
        SCOPED_TRACE(kind.name);
        // Each scope gets an id of its own. With a shared id, Find would stop at the first scope
        // holding it and could not show which records survived.
        for (int32_t scope : {kScopeGame, kScopeQuest, kScopeChapter})
            ASSERT_TRUE((engine_.get()->*kind.set)(scope, 10 + scope, kOtherArea, true));
        CLinker &linker = engine_.get()->*kind.linker;
        // The chapter goes first because deleting the quest would take its chapters' records
        // along, as the door below shows, and hide a DeleteChapter that did nothing.
        linker.DeleteChapter(3, 7);
        EXPECT_EQ(linker.Find(kOtherArea, 10 + kScopeChapter), nullptr);
        EXPECT_NE(linker.Find(kOtherArea, 10 + kScopeQuest), nullptr);
        linker.DeleteQuest(3);
        EXPECT_EQ(linker.Find(kOtherArea, 10 + kScopeQuest), nullptr);
        EXPECT_NE(linker.Find(kOtherArea, 10 + kScopeGame), nullptr);
    }
    // No DeleteChapter here: the chapter's record lies below quest 3 and must go with it.
    ASSERT_TRUE(engine_->OpenDoor(kScopeChapter, kDoor, kHall, false));
    engine_->DLinker.DeleteQuest(3);
    EXPECT_EQ(engine_->DLinker.Find(kHall, kDoor), nullptr);
}

TEST_F(LinksTest, PlacedEffectsKeepTheScriptsStateAndUnknownEffectsAnswerFalse) {
    constexpr int32_t kGlow = tools::kDemoGlowFxId;
    // The glow exists in the demo data but is not placed yet, so it is refused just like the
    // missing id: these calls go by the records.
    for (int32_t effect : {kGlow, kMissing}) {
        EXPECT_FALSE(engine_->UnloadFX(effect));
        EXPECT_FALSE(engine_->StartFX(effect));
        EXPECT_FALSE(engine_->StopFX(effect));
        EXPECT_FALSE(engine_->IsFXDone(effect));
        EXPECT_FALSE(engine_->IsFXPaused(effect));
    }
    // Elsewhere the effect is only recorded.
    ASSERT_TRUE(engine_->LoadFXAtBox(kScopeGame, kGlow, 3, kHall, true));
    EXPECT_FALSE(Objects().IsFXLoaded(kGlow));
    ASSERT_TRUE(engine_->StartFX(kGlow));
    ASSERT_TRUE(engine_->PauseFX(kGlow));
    EXPECT_TRUE(engine_->IsFXPaused(kGlow));
    ASSERT_TRUE(engine_->ResumeFX(kGlow));
    EXPECT_FALSE(engine_->IsFXPaused(kGlow));
    auto *fx = static_cast<CAdvFX *>(engine_->FXLinker.Find(kHall, kGlow));
    ASSERT_NE(fx, nullptr);
    // Pausing and resuming left the flag on, and LoadInArea depends on it to start the effect
    // again.
    EXPECT_TRUE(fx->Started);
    // On entry it is loaded at its box and started again.
    EnterHall();
    ASSERT_TRUE(fx->LoadInArea());
    EXPECT_TRUE(Objects().IsFXLoaded(kGlow));
    // Leaving takes the live effect away but keeps Started, so the next LoadInArea can resume it.
    // UnloadFX below drops the record too.
    fx->LeaveArea();
    EXPECT_FALSE(Objects().IsFXLoaded(kGlow));
    EXPECT_TRUE(fx->Started);
    // Unloading a loaded one takes it out of the manager too.
    ASSERT_TRUE(fx->LoadInArea());
    ASSERT_TRUE(engine_->UnloadFX(kGlow));
    EXPECT_FALSE(Objects().IsFXLoaded(kGlow));
    EXPECT_EQ(engine_->FXLinker.Find(kHall, kGlow), nullptr);
}

TEST_F(LinksTest, OnEntryPlacedEffectsOfTheOldAreaGoAndThoseOfTheNewOneAreLoaded) {
    constexpr int32_t kGlow = tools::kDemoGlowFxId;
    constexpr int32_t kAura = tools::kDemoAuraFxId;
    ASSERT_TRUE(engine_->LoadFXAtBox(kScopeGame, kGlow, 3, kHall, true));
    ASSERT_TRUE(engine_->LoadFXAtBox(kScopeGame, kAura, 3, kOtherArea, true));
    EnterHall();
    // Takes the old area, then the new one, and comes after EnterHall because the glow is loaded
    // into the hall's manager. The aura, filed in the old area, was not loaded.
    engine_->MovePlacedFX(kOtherArea, kHall);
    EXPECT_TRUE(Objects().IsFXLoaded(kGlow));
    EXPECT_FALSE(Objects().IsFXLoaded(kAura));
    // Leaving the hall for an area the effect is not in unloads it; it stays filed in the hall.
    engine_->MovePlacedFX(kHall, kOtherArea);
    EXPECT_FALSE(Objects().IsFXLoaded(kGlow));
    EXPECT_NE(engine_->FXLinker.Find(kHall, kGlow), nullptr);
}

TEST_F(LinksTest, WithoutAPlacedEffectStartLooksInEveryAreaAndStopOnlyInTheCurrentOne) {
    constexpr int32_t kHero = tools::kDemoHeroId;
    constexpr int32_t kGlow = tools::kDemoGlowFxId;
    EnterHall();
    ASSERT_TRUE(
        engine_->LoadCharacter(kScopeGame, kHero, 1, kOtherArea, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(engine_->LoadCharacterFX(kGlow, kHero));
    const Perso *hero = engine_->FindPerso(kHero);
    // No glow is placed, so the search goes on to the characters' own effects. The hero is in area
    // 7 while the hall is current: StartFX finds him there, StopFX does not and leaves his flag
    // on.
    ASSERT_TRUE(engine_->StartFX(kGlow));
    EXPECT_TRUE(hero->OwnFXStarted);
    EXPECT_FALSE(engine_->StopFX(kGlow));
    EXPECT_TRUE(hero->OwnFXStarted);
}

TEST_F(LinksTest, UnloadingASoundPrefersThe3DOneAndUnknownSoundsAnswerFalse) {
    // The unary plus turns each captureless lambda into a plain function pointer, which gives the
    // three one common type for the list.
    for (auto call :
         {+[](CAEngine &e) { return e.UnloadSound(5); },
          +[](CAEngine &e) { return e.PlaySound(5, 80, true); }, +[](CAEngine &e) { return e.StopSound(5); }})
        EXPECT_FALSE(call(*engine_));
    // Without a sound driver there is no bank: the sounds are filed without voices.
    EXPECT_FALSE(engine_->LoadSound2D(kScopeGame, "drip", 5));
    // The 2D load answered false but still filed its sound, so two sounds now share id 5. Three
    // unloads follow: the first takes the 3D sound, the second the 2D one, the third finds none.
    ASSERT_TRUE(engine_->LoadSound3D(kScopeGame, "drip", 5, 3, kOtherArea));
    EXPECT_FALSE(engine_->PlaySound(5, 80, false));
    ASSERT_TRUE(engine_->UnloadSound(5));
    EXPECT_EQ(engine_->DecorSounds.Find(kOtherArea, 5), nullptr);
    EXPECT_NE(engine_->Sounds2D[kScopeGame].FindById(5), nullptr);
    ASSERT_TRUE(engine_->UnloadSound(5));
    EXPECT_FALSE(engine_->UnloadSound(5));
}

TEST_F(LinksTest, A2DSoundHasItsVoiceAtOnceAnd3DSoundsOnlyInTheirArea) {
    // Loading a sound needs the sound library (not a device).
    ASSERT_TRUE(sound_support::OpenTestLibrary());
    // A failed ASSERT returns from the test at once; the destructor closes the sound on that path
    // too.
    struct Closer {
        ~Closer() { sound_support::CloseTestSound(); }
    } closer;
    engine_->GameBank = std::make_unique<CSndBank>((Folder("Modules Decor") + "Sound\\").c_str(), nullptr);
    const CObjList &voices = engine_->GameBank->voices;
    ASSERT_TRUE(engine_->LoadSound2D(kScopeGame, "wind", 5));
    // The count follows the voices: 1 for the wind, 2 once the drip's area is entered, and 0 after
    // the drip's area is left and the wind is unloaded.
    EXPECT_EQ(voices.GetCount(), 1);
    ASSERT_TRUE(engine_->LoadSound3D(kScopeGame, "drip", 6, 3, kHall));
    const auto *drip = static_cast<const CAdvDecorSound *>(engine_->DecorSounds.Find(kHall, 6));
    ASSERT_NE(drip, nullptr);
    EXPECT_EQ(drip->Voice, nullptr);
    EnterHall();
    engine_->MoveDecorSoundVoices(kOtherArea, kHall);
    EXPECT_NE(drip->Voice, nullptr);
    EXPECT_EQ(voices.GetCount(), 2);
    engine_->MoveDecorSoundVoices(kHall, kOtherArea);
    EXPECT_EQ(drip->Voice, nullptr);
    // Unloading takes the sound's own voice out of the bank.
    ASSERT_TRUE(engine_->UnloadSound(5));
    EXPECT_EQ(voices.GetCount(), 0);
}

TEST(LinkRecordTest, ALinkRecordCarriesItsClassIdScopeAreaAndFlag) {
    test_support::DataRootFolder root("tbo_links_save");
    std::filesystem::create_directories(std::filesystem::path(root.Path()) / "Saves" / "USER00");
    LinkExitTel link(kScopeChapter, 12, kOtherArea, nullptr);
    link.SetActive(false);
    ASSERT_TRUE(test_support::BeginGameSave(1));
    SaveWriteSection("Adv");
    ASSERT_TRUE(link.Save());
    // The archive being written is closed before the same save is opened for reading.
    ASSERT_TRUE(CloseSaveArchive());
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(1, "Adv", true, className, id));
    EXPECT_STREQ(className.Text(), "LinkExitTel");
    EXPECT_EQ(id, 12u);
    SaveValue value = 0;
    int32_t count = 0;
    ASSERT_TRUE(SaveReadKey("Scope", "d", &value, count));
    EXPECT_EQ(value, kScopeChapter);
    ASSERT_TRUE(SaveReadKey("Area", "u", &value, count));
    EXPECT_EQ(value, kOtherArea);
    // value still holds 7 from the area, so a 0 below can only come from the record.
    ASSERT_TRUE(SaveReadKey("Active", "b", &value, count));
    EXPECT_EQ(value, 0);
    CloseCurrentSave();
}

} // namespace
