// Scenario events and the event server without a world: the trigger roll and delay, the update's
// comment line, the server's pass and focus, lookups, forcing, scope changes, the kinds' common
// values, and the "Event" and "SrvEvt" records.
#include "adventure/events/event_server.h"
#include "adventure/events/evt_give_use.h"
#include "framework/random.h"
#include "framework/save_archive.h"
#include "tests/adventure/event_doubles.h"
#include "tests/support/save_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs events and the event server with null in place of the world, so that statuses, rolls,
// requests and records are tested without animations. Offer updates one event directly, while Add
// and Pass go through a server, which picks an event of the current area and keeps it as Current
// until it completes. TestEvent takes scripted rolls, counts its rolls and sequences, and moves on
// when a test calls OnAnimEnd. The record tests save one server and load into a second one, where
// the events must already be registered, because loading fills in existing events.
const CEventSelection kNoSelection;

// Returns the update's result bits: kEventBusy while the event is running or its comment line
// still lasts, 0 when it lets go.
int32_t Offer(Event &event, float dt = 0.1f, bool actionKey = false) {
    return event.Update(nullptr, nullptr, nullptr, dt, actionKey, false, kNoSelection);
}

// Gives nullptr when the server refuses the event, as it does for an id repeated in one scope; the
// refused pointer is not used again.
TestEvent *Add(CEventServer &server, int32_t level, int32_t id, int32_t area, CEventValues values = {}) {
    auto *event = new TestEvent(level, id, area, values);
    return server.InsertEvent(event, kAdvNone, kAdvNone, kAdvNone, 0) ? event : nullptr;
}

// One server frame with no action key, no skip to the next line and no object offered (-1, -1).
int32_t Pass(CEventServer &server, float dt = 0.1f) {
    return server.Update(nullptr, nullptr, dt, false, false, -1, -1);
}

struct RollCase {
    int32_t chance, roll;
    bool passes;
};

TEST(EventTrigger, RollPassesWhenItsPercentIsWithinTheChance) {
    // The percent is the roll times 100 over 32768, rounded down, and it passes when it is not
    // above the chance. 327 gives 0 and 328 gives 1, so a chance of 0 still passes the lowest
    // rolls; 16711 gives 50 and 16712 gives 51; 32767 gives 99.
    const RollCase cases[] = {{0, 0, true},      {0, 327, true},    {0, 328, false},
                              {99, 32767, true}, {50, 16711, true}, {50, 16712, false}};
    for (const RollCase &c : cases) {
        CEventValues values;
        values.Chance = c.chance;
        TestEvent event(0, 1, 1, values);
        event.rolls = {c.roll};
        EXPECT_EQ(event.TriggerTest(nullptr, -1), c.passes) << c.chance << " " << c.roll;
        // One roll is drawn whether the test passes or fails.
        EXPECT_EQ(event.rollCount, 1);
    }
}

TEST(EventTrigger, EachTestDrawsExactlyOneValueFromTheGenerator) {
    TestEvent event(0, 1);
    // With the same seed, two trigger tests must leave the generator where two plain draws leave
    // it. A test that drew no value, or two, would shift the third number and with it every later
    // random result.
    EngineSrand(77);
    event.TriggerTest(nullptr, -1);
    event.TriggerTest(nullptr, -1);
    const int32_t third = EngineRand();
    EngineSrand(77);
    EngineRand();
    EngineRand();
    EXPECT_EQ(EngineRand(), third);
}

TEST(EventTrigger, ADelayTestsAtMostOnceInItsSecondsAndAFailedRollRestartsTheWait) {
    CEventValues values;
    // A roll of 32767 is 99 percent and fails a chance of 0, so the event stays idle and rollCount
    // shows just when the waits run out.
    values.Chance = 0;
    values.Delay = 3;
    TestEvent event(0, 1, 1, values);
    event.rolls = {32767, 32767, 32767};
    std::vector<int32_t> rollsAfter;
    for (int frame = 0; frame < 8; ++frame) {
        Offer(event, 1.0f);
        rollsAfter.push_back(event.rollCount);
    }
    // The first update starts the clock; 3 s later the first roll, 3 s after it the second.
    EXPECT_EQ(rollsAfter, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(event.Status, kStatusIdle);
}

TEST(EventUpdate, WithoutTriggerOrActionKeyAnEventStartsInItsFirstFrame) {
    TestEvent event(0, 1);
    EXPECT_EQ(Offer(event), kEventBusy);
    EXPECT_EQ(event.Status, kStatusStarted);
    // The trigger test is made, and a roll drawn, even for an event declared without a chance of
    // its own.
    EXPECT_EQ(event.rollCount, 1);
}

TEST(EventUpdate, AnActionEventWaitsForTheActionKey) {
    CEventValues values;
    values.NeedsAction = true;
    TestEvent event(0, 1, 1, values);
    // Without the key the event reports 0 and its sequence is not entered, so it does not hold up
    // others. The same event starts in the next update, when the key is down.
    EXPECT_EQ(Offer(event), 0);
    EXPECT_EQ(event.sequences, 0);
    EXPECT_EQ(Offer(event, 0.1f, true), kEventBusy);
}

TEST(EventUpdate, ACommentWithoutVoiceKeepsTheBusyBitForFiveSecondsAfterCompletion) {
    CEventValues values;
    values.CommentText = 40;
    TestEvent event(0, 1, 1, values);
    // A dt of 0 starts the line without using up any of its time. The five updates of 1 s that
    // follow then end at exactly 5 s: busy after 1, 2, 3 and 4, free at 5.
    Offer(event, 0.0f);
    ASSERT_EQ(event.Requests.GetCount(), 1); // the line starts
    auto *line = static_cast<CAdvRequest *>(event.Requests.GetHead());
    EXPECT_EQ(line->Kind(), ReqVoiceLine);
    EXPECT_EQ(line->Arg0, 40);
    // Requests pile up in the list until someone takes them, so it is emptied to let the later
    // counts show new requests alone.
    event.Requests.Clear();
    event.OnAnimEnd(1);
    // The event is done here and has been counted, yet the busy bit stays: completion and the end
    // of the line are separate, and the line is what holds the focus now.
    EXPECT_EQ(Offer(event, 1.0f), kEventBusy); // completes, still speaking
    EXPECT_EQ(event.Status, kStatusDone);
    EXPECT_EQ(event.Count, 1u);
    for (int second = 2; second < 5; ++second)
        EXPECT_EQ(Offer(event, 1.0f), kEventBusy) << second;
    EXPECT_EQ(event.Requests.GetCount(), 0);
    EXPECT_EQ(Offer(event, 1.0f), 0);
    // The second request carries kAdvNone in place of a text number, which ends the line shown.
    ASSERT_EQ(event.Requests.GetCount(), 1);
    EXPECT_EQ(static_cast<CAdvRequest *>(event.Requests.GetHead())->Arg0, kAdvNone);
}

TEST(EventCamera, ADeactivationWhileTheCameraIsHeldWaitsForTheNextUpdate) {
    CEventValues values;
    values.Camera = 4;
    TestEvent event(0, 1, 1, values);
    EXPECT_EQ(Offer(event), kEventBusy);
    ASSERT_TRUE(event.CameraOn);
    // With the camera held, this merely notes the wish: IsActive stays true until an update has
    // let the camera go. That update returns 0.
    event.SetActive(false);
    EXPECT_TRUE(event.IsActive());
    EXPECT_TRUE(event.DeactivatePending);
    // Kept to show that the update which carries out the deactivation does not also run the
    // event's sequence.
    const int32_t sequences = event.sequences;
    EXPECT_EQ(Offer(event), 0);
    EXPECT_FALSE(event.IsActive());
    EXPECT_FALSE(event.CameraOn);
    EXPECT_FALSE(event.DeactivatePending);
    EXPECT_EQ(event.sequences, sequences);
    EXPECT_EQ(event.Status, kStatusStarted); // keeps its status
    // Without a held camera a deactivation is immediate.
    event.SetActive(true);
    event.SetActive(false);
    EXPECT_FALSE(event.IsActive());
}

TEST(EventCamera, APersistentEventLetsItsCameraGoWhenItsTriggerNoLongerHolds) {
    CEventValues values;
    values.Camera = 4;
    values.Persist = true;
    // Against a chance of 50 a roll of 0 holds and 32767, or 99 percent, fails, so the scripted
    // rolls decide each test.
    values.Chance = 50;
    TestEvent event(0, 1, 1, values);
    event.rolls = {0, 0}; // camera test, start
    Offer(event);
    event.OnAnimEnd(1);
    event.rolls = {0, 0}; // camera test (held), completion, release test (held)
    EXPECT_EQ(Offer(event), 0);
    // A persistent event goes back to idle on completing, not to done, so it can start again; the
    // run is still counted.
    EXPECT_EQ(event.Status, kStatusIdle);
    EXPECT_EQ(event.Count, 1u);
    EXPECT_TRUE(event.CameraOn); // the completing frame kept the trigger
    // Every test of the next frame fails: the camera test, the kind's start, the release test.
    event.rolls = {32767, 32767, 32767};
    EXPECT_EQ(Offer(event), 0);
    EXPECT_FALSE(event.CameraOn);
    // The sum of the three scripted lists: 2 + 2 + 3. A trigger test added or dropped in the
    // update changes this number.
    EXPECT_EQ(event.rollCount, 7);
}

TEST(EventCamera, AForcedEventTakesItsCameraWithoutATriggerTest) {
    CEventValues values;
    values.Camera = 4;
    // A chance of 0 could still pass on a low roll, so the busy result alone would prove little.
    // The roll count of 0 at the end shows that the trigger was not asked.
    values.Chance = 0;
    TestEvent event(0, 1, 1, values);
    EXPECT_EQ(event.ForcedUpdate(nullptr, nullptr, nullptr, 0.1f, 0, true), kEventBusy);
    EXPECT_TRUE(event.CameraOn);
    EXPECT_TRUE(event.Forced);
    EXPECT_EQ(event.rollCount, 0);
}

TEST(EventServerPass, OnlyTheFirstReadyEventRunsAndKeepsTheFocusUntilItCompletes) {
    CEventServer server(nullptr);
    TestEvent *first = Add(server, 0, 1, 5);
    TestEvent *second = Add(server, 0, 2, 5);
    server.SetArea(5);
    EXPECT_EQ(Pass(server), kEventBusy);
    EXPECT_EQ(server.Current, first);
    EXPECT_EQ(Pass(server), kEventBusy);
    EXPECT_EQ(second->sequences, 0);
    // Time is -1 until an event's first update, which makes it a sign of whether the server
    // reached the event at all.
    EXPECT_EQ(second->Time, -1.0f); // not even updated
    // Stands for the callback at the end of an animation; without it the event would wait in its
    // started status and keep the focus.
    first->OnAnimEnd(1);
    EXPECT_EQ(Pass(server), 0); // completes and releases the focus
    EXPECT_EQ(server.Current, nullptr);
    EXPECT_EQ(first->Count, 1u);
    // The next frame starts from the first event again, which is done: the second takes over.
    EXPECT_EQ(Pass(server), kEventBusy);
    EXPECT_EQ(server.Current, second);
    // The three are the starting, the waiting and the completing frame.
    EXPECT_EQ(first->sequences, 3); // a done event runs no sequence
}

TEST(EventServerPass, ForcedEventRunsAloneAndReportsItsEnd) {
    CEventServer server(nullptr);
    TestEvent *first = Add(server, 0, 1, 5);
    TestEvent *forced = Add(server, 0, 2, 5);
    server.SetArea(5);
    // Forcing switches the other event off and leaves the forced one on, which is why the first
    // event has run no sequence by the end.
    ASSERT_TRUE(server.ForceEvent(2, 9));
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(forced->IsActive());
    EXPECT_EQ(Pass(server), kEventBusy);
    forced->OnAnimEnd(1);
    // Masked, since the completing frame may carry other bits as well. From the next pass on the
    // done bit comes alone, and it is still reported after the event has ended.
    EXPECT_EQ(Pass(server) & kEventForcedDone, kEventForcedDone);
    EXPECT_EQ(Pass(server), kEventForcedDone);
    EXPECT_EQ(first->sequences, 0);
    // An id that no event has is refused.
    EXPECT_FALSE(server.ForceEvent(99, 0));
}

TEST(EventServerAreas, LeavingDuringADialogPostsOneHudRequestAndDropsTheFocus) {
    CEventServer server(nullptr);
    TestEvent *talk = Add(server, 0, 1, 5);
    // The server asks the event whether it is a dialog; this flag makes the plain double answer
    // yes.
    talk->dialog = true;
    server.SetArea(5);
    Pass(server);
    ASSERT_EQ(server.Current, talk);
    server.SetArea(6);
    EXPECT_EQ(server.Current, nullptr);
    ASSERT_EQ(server.Requests.GetCount(), 1);
    EXPECT_EQ(static_cast<CAdvRequest *>(server.Requests.GetHead())->Kind(), ReqHudTarget);
    // Leaving the area takes the focus away but does not reset the event, which keeps the status
    // it had.
    EXPECT_EQ(talk->Status, kStatusStarted);
}

TEST(EventServerLookups, AnIdInTwoAreasIsFoundInTheAreaCreatedFirst) {
    CEventServer server(nullptr);
    // This call creates area 6 before area 5, so a search by id alone meets area 6 first. The
    // order of creation decides, not the area's number.
    TestEvent *inSix = Add(server, 0, 7, 6);
    TestEvent *inFive = Add(server, 0, 7, 5);
    EXPECT_EQ(server.FindEvent(7), inSix);
    EXPECT_EQ(server.FindEventInArea(7, 5), inFive);
    EXPECT_EQ(server.FindEventInArea(7, 4), nullptr);
    EXPECT_EQ(server.FindEvent(8), nullptr);
    // The event was added at level 0, and a lookup at level 1 does not fall back to it.
    EXPECT_EQ(server.FindEventAtLevel(1, 7), nullptr);
}

TEST(EventServerRegistration, TheSameIdTwiceInOneScopeKeepsTheFirst) {
    CEventServer server(nullptr);
    server.SetQuest(3);
    server.SetChapter(2);
    TestEvent *first = Add(server, 2, 7, 5);
    EXPECT_EQ(Add(server, 2, 7, 5), nullptr);
    // Level 3 is refused; the levels used in these tests are 0 for the game, 1 for the quest and 2
    // for the chapter.
    EXPECT_EQ(Add(server, 3, 8, 5), nullptr);
    // A chapter event belongs to the chapter current when it is added, so the same id and area are
    // free again under chapter 4. Chapter 2's event stays registered and is still the one found.
    server.SetChapter(4);
    EXPECT_NE(Add(server, 2, 7, 5), nullptr);
    EXPECT_EQ(server.FindEvent(7), first);
    // CloseChapter works on the current chapter, so chapter 2 has to be current again before its
    // events can go.
    server.SetChapter(2);
    server.CloseChapter();
    // From here on the pointer is compared by its address alone, as the event's scope has been
    // closed.
    EXPECT_NE(server.FindEvent(7), first);
    // Closing the quest takes its remaining chapters along: the event added under chapter 4 is no
    // longer found either.
    server.CloseQuest();
    EXPECT_EQ(server.FindEvent(7), nullptr);
}

TEST(EventServerAreas, ClosingTheScopeOfTheForcedEventEndsTheForcing) {
    struct Case {
        const char *name;
        int32_t level;
        bool closeChapter, cleared;
    };
    // The forcing ends when the closed scope contains the event. A quest contains its chapters, so
    // closing it also ends the forcing of a chapter event, while closing a chapter leaves a quest
    // event forced.
    const Case cases[] = {
        {"chapter event, chapter closed", 2, true, true}, {"quest event, quest closed", 1, false, true},
        {"chapter event, quest closed", 2, false, true},  {"quest event, chapter closed", 1, true, false},
        {"game event, quest closed", 0, false, false},
    };
    for (const Case &c : cases) {
        CEventServer server(nullptr);
        server.SetQuest(3);
        server.SetChapter(7);
        TestEvent *event = Add(server, c.level, 5, 1);
        server.SetArea(1);
        ASSERT_TRUE(server.ForceEvent(5, 0));
        c.closeChapter ? server.CloseChapter() : server.CloseQuest();
        // Forced must not go on pointing to an event whose scope has been closed, because the next
        // pass would run it.
        EXPECT_EQ(server.Forced == nullptr, c.cleared) << c.name;
        if (!c.cleared) {
            EXPECT_EQ(server.Forced, event) << c.name;
            EXPECT_EQ(Pass(server), kEventBusy) << c.name;
        } else {
            // The result is 0 and not kEventForcedDone: a forcing cut off by its scope is dropped,
            // not reported as finished.
            EXPECT_EQ(Pass(server), 0) << c.name; // nothing left to run
        }
    }
}

// A dialog stand-in that records what the server forwards to it.
class DialogDouble : public TestEvent {
public:
    // The dialog flag is what lets the server forward calls here; an event without it is refused
    // even when id and area match.
    DialogDouble(int32_t level, int32_t id, int32_t area) : TestEvent(level, id, area) { dialog = true; }
    bool ApplyOp(int32_t code, int32_t index, int32_t value) override {
        last = {code, index, value};
        return true;
    }
    // Records the value of out as it came in before replacing it, so a test can see both that the
    // caller's number arrives and that the answer gets back.
    bool Query(int32_t code, int32_t id, int32_t &out) override {
        last = {code, id, out};
        out = 42;
        return true;
    }
    bool AttachEntry(SubDial *entry) override {
        attached = entry;
        return true;
    }
    std::vector<int32_t> last;
    SubDial *attached = nullptr;
};

TEST(EventServerDialogs, OperationsReachOnlyADialogFoundByIdAndArea) {
    CEventServer server(nullptr);
    // The dialog below is a quest event (level 1), so a quest is set before it is inserted.
    server.SetQuest(3);
    Add(server, 0, 14, 5); // the same id, not a dialog, in the area created first
    auto *talk = new DialogDouble(1, 14, 6);
    ASSERT_TRUE(server.InsertEvent(talk, kAdvNone, kAdvNone, kAdvNone, 0));
    Add(server, 0, 15, 6);

    EXPECT_TRUE(server.ApplyDialogOp(14, 6, 38, 2, 1));
    EXPECT_EQ(talk->last, (std::vector<int32_t>{38, 2, 1}));
    EXPECT_FALSE(server.ApplyDialogOp(14, 5, 38, 0, 0)); // not a dialog
    EXPECT_FALSE(server.ApplyDialogOp(15, 6, 38, 0, 0));
    EXPECT_FALSE(server.ApplyDialogOp(14, 7, 38, 0, 0));     // no such area
    EXPECT_FALSE(server.ApplyDialogOpAnyArea(14, 39, 0, 0)); // the first area's 14 is no dialog
    EXPECT_FALSE(server.ApplyDialogOpAnyArea(99, 39, 0, 0));

    int32_t out = 3;
    EXPECT_TRUE(server.QueryDialog(14, 6, 16, 8, out));
    EXPECT_EQ(talk->last, (std::vector<int32_t>{16, 8, 3}));
    EXPECT_EQ(out, 42);
    // Set anew to show that a refused query leaves the caller's value as it was.
    out = 5;
    EXPECT_FALSE(server.QueryDialog(15, 6, 1, 8, out));
    EXPECT_FALSE(server.QueryDialogAnyArea(14, 1, 8, out));
    EXPECT_EQ(out, 5);

    auto *entry = reinterpret_cast<SubDial *>(&out);    // never dereferenced by the server
    EXPECT_FALSE(server.AddSubDialog(0, 14, 6, entry)); // wrong scope level
    EXPECT_FALSE(server.AddSubDialog(1, 14, 5, entry)); // no dialog there
    EXPECT_FALSE(server.AddSubDialog(1, 14, 9, entry)); // no such area
    EXPECT_EQ(talk->attached, nullptr);
    // Level, id and area must all agree; each of the three calls above differs from this one in
    // one of them.
    EXPECT_TRUE(server.AddSubDialog(1, 14, 6, entry));
    EXPECT_EQ(talk->attached, entry);
}

TEST(EventServerDialogs, TheAnyAreaFormsTakeTheFirstAreaHoldingTheId) {
    CEventServer server(nullptr);
    auto *first = new DialogDouble(0, 14, 6);
    // Area 5 is created second and so is not asked, although its dialog has the same id. The
    // search also stops at the first holder of the id when that holder is no dialog, as the test
    // before this shows.
    auto *second = new DialogDouble(0, 14, 5);
    ASSERT_TRUE(server.InsertEvent(first, kAdvNone, kAdvNone, kAdvNone, 0));
    ASSERT_TRUE(server.InsertEvent(second, kAdvNone, kAdvNone, kAdvNone, 0));
    EXPECT_TRUE(server.ApplyDialogOpAnyArea(14, 39, 0, 0));
    EXPECT_EQ(first->last, (std::vector<int32_t>{39, 0, 0}));
    EXPECT_TRUE(second->last.empty());
}

TEST(EventServerRegistration, EachKindPassesItsCommonValues) {
    // Each field is given a value unlike its neutral one, so that a field dropped by a kind can be
    // told from one passed on.
    CEventValues declared;
    declared.Camera = 4;
    declared.NeedsAction = true;
    declared.CommentText = 5;
    declared.Sound = "s.wav";
    declared.Fx = 6;
    declared.JournalEntry = 7;
    declared.DocEntry = 8;
    declared.Persist = true;
    declared.Chance = 30;
    declared.Delay = 2;
    struct Case {
        EEventKind kind;
        int32_t camera;
        bool action;
        int32_t comment, fx, journal;
        bool persist;
        int32_t chance, delay;
    };
    const int32_t N = kAdvNone;
    // kAdvNone, false, a chance of 100 and a delay of 0 mean that the kind drops the declared
    // value. Explore, for example, keeps the delay of 2 but turns the chance of 30 into 100, while
    // Comment keeps both and drops the camera and the effect.
    const Case cases[] = {
        {EEventKind::Pick, 4, true, 5, 6, 7, true, 100, 0},
        {EEventKind::Explore, 4, true, 5, 6, 7, true, 100, 2},
        {EEventKind::Give, 4, false, 5, 6, 7, true, 100, 0},
        {EEventKind::SubUse, N, false, 5, 6, 7, true, 100, 0},
        {EEventKind::GiveM, 4, false, N, N, N, true, 100, 0},
        {EEventKind::Action, 4, true, 5, N, 7, true, 100, 0},
        {EEventKind::Comment, N, true, 5, N, 7, true, 30, 2},
        {EEventKind::Save, N, false, N, N, N, true, 100, 0},
        {EEventKind::Talk, 4, false, N, N, N, false, 100, 0},
    };
    for (const Case &c : cases) {
        const CEventValues v = KindValues(c.kind, declared);
        EXPECT_EQ(v.Camera, c.camera) << static_cast<int>(c.kind);
        EXPECT_EQ(v.NeedsAction, c.action) << static_cast<int>(c.kind);
        EXPECT_EQ(v.CommentText, c.comment) << static_cast<int>(c.kind);
        EXPECT_EQ(v.Fx, c.fx) << static_cast<int>(c.kind);
        EXPECT_EQ(v.JournalEntry, c.journal) << static_cast<int>(c.kind);
        EXPECT_EQ(v.Persist, c.persist) << static_cast<int>(c.kind);
        EXPECT_EQ(v.Chance, c.chance) << static_cast<int>(c.kind);
        EXPECT_EQ(v.Delay, c.delay) << static_cast<int>(c.kind);
    }
}

class EventRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder of the save slot has to exist before an archive is begun in it.
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    }

    // The archive is closed before its text is read back, so the text returned is that of the
    // finished file.
    std::string WriteSave(CEventServer &server) {
        EXPECT_TRUE(test_support::BeginGameSave(1));
        SaveWriteSection("Adv");
        EXPECT_TRUE(server.Save());
        EXPECT_TRUE(CloseSaveArchive());
        return test_support::GameSaveText(root_, 1);
    }
    // Opens the save at the server's object and checks its class, which is where Load expects to
    // begin. After a success the caller ends with CloseCurrentSave.
    bool OpenSave() {
        CStr className;
        uint32_t id = 0;
        // Text may be null, and a std::string must not be built from a null pointer.
        return test_support::OpenGameSaveObject(1, "Adv", false, className, id) &&
               std::string(className.Text() ? className.Text() : "") == "SrvEvt";
    }

    test_support::DataRootFolder root_{"tbo_events"};
};

TEST_F(EventRecordTest, TheRecordsAreWrittenAsTheFormatSays) {
    CEventServer server(nullptr);
    server.SetQuest(3);
    server.SetChapter(2);
    TestEvent *event = Add(server, 0, 12, 5);
    event->Status = 1;
    event->Count = 4;
    server.SetArea(5);
    const std::string text = WriteSave(server);
    // The event's keys are padded to six characters ("ID    "), the server's are not, and the
    // event's block is indented one step further. A search is used because the section's own text
    // surrounds this part.
    EXPECT_NE(text.find("        Class\t\t\"SrvEvt\"\r\n"
                        "        Quest\t\t3\r\n"
                        "        Chapt\t\t2\r\n"
                        "        Area\t\t5\r\n"
                        "\r\n        {\r\n"
                        "            Class \t\t\"Event\"\r\n"
                        "            ID    \t\t12\r\n"
                        "            Status\t\t1\r\n"
                        "            Count \t\t4\r\n"
                        "            Active\t\ttrue\r\n"
                        "        }\r\n"),
              std::string::npos)
        << text;
}

TEST_F(EventRecordTest, AnEventSavedWhileWaitingForItsCallbackGoesOnAfterLoading) {
    CEventServer saved(nullptr);
    TestEvent *running = Add(saved, 0, 3, 5);
    // Bit n of the mask says that status n waits for a callback.
    running->waitMask = 1u << kStatusStarted;
    saved.SetArea(5);
    Pass(saved);
    ASSERT_EQ(running->Status, kStatusStarted);
    WriteSave(saved);

    CEventServer loaded(nullptr);
    TestEvent *event = Add(loaded, 0, 3, 5);
    // The mask must be in place before Load, which consults it: a running animation is not in the
    // record, so its callback would not come after loading and the event would wait for ever. Load
    // therefore puts the event at the status that the callback would have set.
    event->waitMask = 1u << kStatusStarted;
    ASSERT_TRUE(OpenSave());
    ASSERT_TRUE(loaded.Load());
    CloseCurrentSave();
    EXPECT_EQ(loaded.Area, 5);
    EXPECT_EQ(event->Status, kStatusFirstDone);
    // A single pass completes the event from there, without any OnAnimEnd.
    EXPECT_EQ(Pass(loaded), 0);
    EXPECT_EQ(event->Status, kStatusDone);
    EXPECT_EQ(event->Count, 1u);
    EXPECT_EQ(loaded.Current, nullptr);
}

// The statuses at which each kind that plays animations waits for a callback, and where loading
// takes them.
struct WaitCase {
    const char *kind;
    int32_t saved, loaded;
};

TEST_F(EventRecordTest, EachWaitingStatusLoadsAtTheStatusItsCallbackSets) {
    // The same number can mean different things: 5 is where a pick goes on after its first
    // animation, but where a give waits for its own. The mask therefore belongs to the kind of
    // event.
    const WaitCase cases[] = {
        {"pick, first animation", 1, 5},      {"pick, second animation", 6, 7},
        {"corpse search, third", 8, 9},       {"explore with object, third", 8, 9},
        {"give or use, its animation", 5, 6}, {"action with animation", 1, 5},
    };
    for (const WaitCase &c : cases) {
        CEventServer saved(nullptr);
        TestEvent *before = Add(saved, 0, 3, 5);
        // Set by hand, and with no mask on this event: the raw status goes into the record and the
        // change is made on loading.
        before->Status = c.saved;
        WriteSave(saved);
        CEventServer loaded(nullptr);
        TestEvent *after = Add(loaded, 0, 3, 5);
        after->waitMask = 1u << c.saved;
        ASSERT_TRUE(OpenSave());
        ASSERT_TRUE(loaded.Load());
        CloseCurrentSave();
        EXPECT_EQ(after->Status, c.loaded) << c.kind;
    }
}

TEST_F(EventRecordTest, AMultiEventSavedWhileASubEventRanIsArmedAgain) {
    struct Case {
        int32_t saved, loaded;
    };
    // 1: a sub-event ran, and sub-events are not saved; 15 and 0 are kept.
    const Case cases[] = {
        {kStatusStarted, kStatusIdle}, {kStatusDone, kStatusDone}, {kStatusIdle, kStatusIdle}};
    for (const Case &c : cases) {
        CEventValues values;
        values.Id = 20;
        values.Area = 5;
        CEventServer saved(nullptr);
        auto *before = new EvtGiveM(nullptr, nullptr, values, 0);
        ASSERT_TRUE(saved.InsertEvent(before, kAdvNone, kAdvNone, kAdvNone, 0));
        before->Status = c.saved;
        before->Count = 2;
        WriteSave(saved);
        CEventServer loaded(nullptr);
        // Saved from a give and loaded into a use: the record names the class just as "Event", so
        // the two kinds share one format.
        auto *after = new EvtUseM(nullptr, nullptr, values);
        ASSERT_TRUE(loaded.InsertEvent(after, kAdvNone, kAdvNone, kAdvNone, 0));
        after->AddSubEvent(new TestEvent(0, 21, 5));
        ASSERT_TRUE(OpenSave());
        ASSERT_TRUE(loaded.Load());
        CloseCurrentSave();
        EXPECT_EQ(after->Status, c.loaded) << c.saved;
        EXPECT_EQ(after->Count, 2u) << c.saved;
        // With status 1 kept, the event would be started with no sub-event running to finish it;
        // going back to idle lets it choose one again. The count of 2 survives in each case.
        EXPECT_EQ(after->Running, nullptr);
    }
}

TEST_F(EventRecordTest, AStatusWaitingOnNothingIsRestoredAsSaved) {
    CEventServer saved(nullptr);
    // The same status 1 as in the tests above, but with no bit in the mask, so Load leaves it
    // alone.
    Add(saved, 0, 3, 5)->Status = kStatusStarted; // a comment or a save at 1
    WriteSave(saved);
    CEventServer loaded(nullptr);
    TestEvent *after = Add(loaded, 0, 3, 5);
    ASSERT_TRUE(OpenSave());
    ASSERT_TRUE(loaded.Load());
    CloseCurrentSave();
    EXPECT_EQ(after->Status, kStatusStarted);
}

TEST_F(EventRecordTest, AnIdUsedInTwoAreasRestoresBothEvents) {
    CEventServer saved(nullptr);
    TestEvent *a = Add(saved, 0, 7, 5);
    TestEvent *b = Add(saved, 0, 7, 6);
    // This event is not registered in the loading server, so its record has no one to take it and
    // must be passed over without failing the load.
    Add(saved, 0, 8, 6)->Count = 9;
    a->Count = 2;
    // An event's record holds its id but no area, so the different counts and active flags are
    // what show that each of the two got its own record back.
    b->Count = 3;
    b->SetActive(false);
    WriteSave(saved);

    CEventServer loaded(nullptr);
    TestEvent *la = Add(loaded, 0, 7, 5);
    TestEvent *lb = Add(loaded, 0, 7, 6);
    ASSERT_TRUE(OpenSave());
    ASSERT_TRUE(loaded.Load());
    CloseCurrentSave();
    EXPECT_EQ(la->Count, 2u);
    EXPECT_TRUE(la->IsActive());
    EXPECT_EQ(lb->Count, 3u);
    EXPECT_FALSE(lb->IsActive());
}

TEST_F(EventRecordTest, ARecordWithoutItsAreaFailsTheLoad) {
    ASSERT_TRUE(test_support::BeginGameSave(1));
    SaveWriteSection("Adv");
    SaveBeginObject();
    // The class name is right so that OpenSave succeeds and the refusal comes from Load itself,
    // when the record ends after the quest.
    SaveWriteString("Class", "SrvEvt");
    SaveWriteUInt("Quest", 1);
    SaveEndObject();
    ASSERT_TRUE(CloseSaveArchive());
    CEventServer loaded(nullptr);
    ASSERT_TRUE(OpenSave());
    EXPECT_FALSE(loaded.Load());
    // The save stays open after a failed Load and still has to be closed.
    CloseCurrentSave();
}

} // namespace
