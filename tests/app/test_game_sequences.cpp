// The prologue's set-up and steps on the demo's prologue world.
#include "test_game_sequences_fixture.h"

#include "adventure/combat.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/evt_action.h"
#include "adventure/events/evt_give_use.h"
#include "adventure/events/evt_pick.h"
#include "adventure/perso.h"

#include <string>
#include <vector>

namespace app_test {
namespace {

// Checks the prologue in two halves: first what SetupPrologue leaves behind (quest, cast, events,
// fight, conversation, locks and timers), then how StepPrologue moves it on. The expected set-up
// sits in tables that are compared row by row with the engine's own objects. The stepping tests
// advance a test clock in small frames, each an engine update followed by one step, and read the
// game's fields and the spoken line after each frame. To reach a late stage without playing up to
// it, they write the game's state directly: the step, the click, prologueRunning, an event's Count
// or a dialog entry's Once. SetUp builds a fresh prologue for each test, so such writes do not
// carry over.
constexpr int32_t N = kAdvNone;

// One expected character. The area, the scope level and the empty AccessG are the same for the
// whole cast, so the test states them once instead of giving them columns; right is compared with
// AccessD.
struct CastRow {
    int32_t id;
    int32_t box;
    int32_t right;
    bool active, visible, collideDecor, collideObjects;
};

// Every character of the prologue: its box, what it holds and its flags.
const CastRow kCast[] = {
    {425, 11, N, true, true, true, true},     {424, 16, 1194, true, true, true, true},
    {427, 4, N, true, true, false, true},     {428, 3, N, true, true, false, true},
    {429, 5, N, true, true, false, true},     {572, 9, N, false, false, false, false},
    {573, 10, N, false, false, false, false}, {574, 6, N, false, false, false, false},
    {599, 17, N, false, false, false, false},
};

// The class an event is expected to have, as KindOf reports it.
enum class Kind { Pick, Explore, Action, Give, Dialog };

// One expected event. N marks a value the event does not have: a pick row whose gainObject is N
// must have an empty Gains list. The last three columns are read only for events that cast to
// EvtPick or EvtGive, so they have no effect on the action and dialog rows.
struct EventRow {
    int32_t id;
    Kind kind;
    bool active;
    bool action;
    int32_t comment;
    int32_t zoneOrDistance;
    bool byDistance;
    int32_t entity;
    int32_t orient;
    int32_t object; // the pick's object, the give's object
    int32_t gainObject;
    int32_t gainInventory;
};

// The events of area 0 in the order they were registered, with what each was given.
const EventRow kEvents[] = {
    {1, Kind::Pick, false, true, N, 130, true, 427, 2, 427, 145, 0},
    {2, Kind::Pick, false, true, N, 130, true, 428, 2, 428, 144, 0},
    {3, Kind::Explore, true, true, 31, 130, true, 427, 2, N, N, N},
    {4, Kind::Explore, true, true, 32, 130, true, 428, 2, N, N, N},
    {7, Kind::Explore, true, true, 39, 200, true, 429, 2, N, N, N},
    {21, Kind::Action, false, true, N, 200, true, 429, 2, N, N, N},
    {5, Kind::Explore, true, true, 33, 1, false, 572, 2, N, 88, 1},
    {6, Kind::Explore, true, true, 33, 2, false, 573, 2, N, 87, 1},
    {15, Kind::Explore, false, true, 34, 1, false, 572, 2, N, 88, 1},
    {16, Kind::Explore, false, true, 34, 2, false, 573, 2, N, 87, 1},
    {17, Kind::Explore, false, true, 36, 1, false, 572, 2, N, 88, 1},
    {18, Kind::Explore, false, true, 35, 2, false, 573, 2, N, 87, 1},
    {19, Kind::Explore, false, true, 38, 1, false, N, 0, N, 88, 1},
    {20, Kind::Explore, false, true, 37, 2, false, N, 0, N, 87, 1},
    {8, Kind::Give, true, false, N, 130, true, 424, 2, 145, N, N},
    {9, Kind::Give, true, false, N, 130, true, 424, 2, 144, N, N},
    {14, Kind::Dialog, false, false, N, 200, true, 424, 0, N, N, N},
};

// Sorts an event by its run-time type. The order of the casts matters: an event that passes both
// the explore and the pick cast counts as an explore.
Kind KindOf(const Event *event) {
    if (event->IsDialog())
        return Kind::Dialog;
    if (dynamic_cast<const EvtExplore *>(event))
        return Kind::Explore;
    if (dynamic_cast<const EvtPick *>(event))
        return Kind::Pick;
    if (dynamic_cast<const EvtAction *>(event))
        return Kind::Action;
    // Give is what remains when nothing above matched, so a new event class would be reported as a
    // give until it gets its own test here.
    return Kind::Give;
}

// Collects an area's events in the order the scope tree yields them, which the caller compares
// with the order of registration. The pointers still belong to the server. An unknown area gives
// an empty list, which the caller's size check turns into a failure.
std::vector<Event *> EventsOfArea(CEventServer &server, int32_t area) {
    std::vector<Event *> out;
    CAreaNode *node = server.FindArea(area);
    if (!node)
        return out;
    // Neither tree call takes a cursor, so the walk has to be put back to its start before the
    // first ScopeTreeNext.
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root))
        out.push_back(static_cast<Event *>(object));
    return out;
}

class PrologueTest : public GameSequenceTest {
protected:
    void SetUp() override {
        // A failed ASSERT inside the base SetUp only leaves that function. Without this wrapper
        // the next line would go on to use a game_ that may not have been created.
        ASSERT_NO_FATAL_FAILURE(GameSequenceTest::SetUp());
        ASSERT_TRUE(game_->SetupPrologue());
    }
    // Event 14 is the one dialog in kEvents, and the static cast relies on that: it checks nothing
    // at run time.
    EvtDial *Dialog() { return static_cast<EvtDial *>(Engine().EventServer.FindEvent(14)); }
    // The player picks the entry as the conversation would have it chosen.
    void Choose(int32_t kind, int32_t id) {
        SubDial *entry = Dialog()->FindEntry(kind, id);
        ASSERT_NE(entry, nullptr);
        // This flag is all the tests set in place of a played conversation; the next StepPrologue
        // finds it and reacts, as the choice and first conversation tests show.
        entry->Once = true;
    }
};

TEST_F(PrologueTest, OpensQuestTwentyInAreaZeroAtChapterOne) {
    EXPECT_EQ(Engine().Quest, 20);
    EXPECT_EQ(Engine().GetCurrentArea(), 0);
    EXPECT_EQ(Engine().Chapter, 1);
    EXPECT_FALSE(Engine().Paladin);
}

TEST_F(PrologueTest, LoadsEveryCharacterWithItsBoxObjectsAndFlags) {
    for (const CastRow &row : kCast) {
        SCOPED_TRACE(row.id);
        const Perso *perso = Engine().FindPerso(row.id);
        // Stops the test here, since the checks below read through the pointer; the EXPECTs after
        // it let the remaining rows report as well.
        ASSERT_NE(perso, nullptr);
        EXPECT_EQ(perso->Area, 0);
        EXPECT_EQ(perso->Box, row.box);
        EXPECT_EQ(perso->Level(), kScopeChapter);
        EXPECT_EQ(perso->AccessG, N);
        EXPECT_EQ(perso->AccessD, row.right);
        EXPECT_EQ(perso->Active, row.active);
        EXPECT_EQ(perso->Visible, row.visible);
        EXPECT_EQ(perso->ColliD, row.collideDecor);
        EXPECT_EQ(perso->ColliO, row.collideObjects);
        // A character lives in two places under one id, the engine's Perso and the world's entity,
        // and loading must have made both.
        EXPECT_NE(Entities().FindEntity(row.id), nullptr);
    }
    // The guide's target is 599, a character that kCast expects to be inactive and invisible.
    EXPECT_EQ(Engine().FindPerso(424)->AATarget, 599);
    // The player holds inventories 0 and 1 and no third. The events depend on both: the picks put
    // their gain in 0, where the gives look for it, and the explores put theirs in 1.
    EXPECT_TRUE(Engine().HasInventory(425, 0));
    EXPECT_TRUE(Engine().HasInventory(425, 1));
    EXPECT_FALSE(Engine().HasInventory(425, 2));
}

TEST_F(PrologueTest, RegistersTheEventsInOrderWithTheirArguments) {
    const std::vector<Event *> events = EventsOfArea(Engine().EventServer, 0);
    // Has to be fatal, because the loop indexes kEvents by position in the list. Matching by
    // position is also what checks the order: event 7 is registered before event 5, so sorting by
    // id would fail.
    ASSERT_EQ(events.size(), std::size(kEvents));
    for (size_t i = 0; i < events.size(); ++i) {
        const EventRow &row = kEvents[i];
        const Event *event = events[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(event->id, row.id);
        EXPECT_EQ(event->Level(), kScopeChapter);
        EXPECT_EQ(KindOf(event), row.kind);
        EXPECT_EQ(event->IsActive(), row.active);
        EXPECT_EQ(event->NeedsAction, row.action);
        EXPECT_EQ(event->CommentText, row.comment);
        EXPECT_EQ(event->Camera, N);
        ASSERT_NE(event->Trigger, nullptr);
        EXPECT_EQ(event->Trigger->ZoneOrDistance, row.zoneOrDistance);
        EXPECT_EQ(event->Trigger->ByDistance, row.byDistance);
        EXPECT_EQ(event->Trigger->Entity, row.entity);
        EXPECT_EQ(event->Trigger->Orient, row.orient);
        // Goes by the object's own type and not by row.kind, so an explore that is also an EvtPick
        // has its object, height and gains checked too.
        if (const auto *pick = dynamic_cast<const EvtPick *>(event)) {
            EXPECT_EQ(pick->Object, row.object);
            EXPECT_EQ(pick->Height, 2);
            if (row.gainObject == N) {
                EXPECT_TRUE(pick->Gains.empty());
            } else {
                ASSERT_EQ(pick->Gains.size(), 1u);
                EXPECT_EQ(pick->Gains[0].Object, row.gainObject);
                EXPECT_EQ(pick->Gains[0].Inventory, row.gainInventory);
            }
        }
        // The gives match the picks: event 1 gains object 145 into inventory 0, and event 8 takes
        // 145 from inventory 0 when the player is near character 424.
        if (const auto *give = dynamic_cast<const EvtGive *>(event)) {
            EXPECT_EQ(give->Object, row.object);
            EXPECT_EQ(give->Inventory, 0);
            EXPECT_EQ(give->Height, 2);
        }
    }
    // The explores of the two watchers persist and wait a little; the wrestler's challenge waits
    // for the player at rest.
    EXPECT_TRUE(events[2]->Persist);
    // The indexes are positions in kEvents, not ids: 2 is event 3, 4 is event 7 and 5 is event 21.
    // Inserting a row above them shifts all three.
    EXPECT_EQ(events[2]->Delay, 10);
    EXPECT_FALSE(events[4]->Persist);
    const auto *challenge = dynamic_cast<const EvtAction *>(events[5]);
    ASSERT_NE(challenge, nullptr);
    EXPECT_TRUE(challenge->Persist);
    EXPECT_TRUE(challenge->WaitStandby);
    EXPECT_EQ(challenge->AnimEvent, N);
}

TEST_F(PrologueTest, AddsTheFightAgainstTheWrestler) {
    auto *combat = static_cast<CCombat *>(Engine().Combats.Find(0, 1));
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(combat->Level(), kScopeChapter);
    // The fight has its own camera, aimed at 574, another character that kCast expects to be
    // inactive and invisible.
    EXPECT_EQ(combat->Camera, 8);
    EXPECT_EQ(combat->CameraTarget, 574);
    // Must hold before the list is walked, because the second combatant is reached through the
    // first one's next pointer.
    ASSERT_EQ(combat->Combatants.GetCount(), 2);
    const auto *player = static_cast<const CCombatant *>(combat->Combatants.GetHead());
    const auto *wrestler = static_cast<const CCombatant *>(player->next);
    EXPECT_EQ(player->id, 425);
    // The player fights from box 7, not from box 11 where the cast places him, while the wrestler
    // keeps his box 5.
    EXPECT_EQ(player->Box(), 7);
    EXPECT_STREQ(player->State.Text(), "combat 29");
    EXPECT_STREQ(player->Sound.Text(), "cb29");
    EXPECT_EQ(player->Volume, 100);
    EXPECT_FALSE(player->Dies);
    EXPECT_EQ(wrestler->id, 429);
    EXPECT_EQ(wrestler->Box(), 5);
    EXPECT_STREQ(wrestler->State.Text(), "combat 29");
    // Only the player's side carries the fight's sound; the wrestler has an empty name and volume
    // 0.
    EXPECT_EQ(wrestler->Sound.Length(), 0);
    EXPECT_EQ(wrestler->Volume, 0);

    auto *group = static_cast<CCombatGroup *>(Engine().Groups.Find(0, 1));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Entries.GetCount(), 1);
    const auto *entry = static_cast<const CCombatEntry *>(group->Entries.GetHead());
    EXPECT_EQ(entry->id, 0);
    // The group refers to the fight by number: its single entry names combat 1, the one found
    // above.
    EXPECT_EQ(entry->Combat(), 1);
    EXPECT_EQ(entry->Weapon, N);
}

// One expected entry of the conversation, found by kind and id together, since id 1 occurs under
// three kinds. Each pair is one talk group, the player's line first and the other character's
// second.
struct EntryRow {
    int32_t kind;
    int32_t id;
    std::vector<std::pair<int32_t, int32_t>> lines;
};

TEST_F(PrologueTest, BuildsTheGuidesConversationWithItsSevenEntries) {
    EvtDial *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Character, 424);
    ASSERT_NE(dialog->SecondTrigger, nullptr);
    EXPECT_EQ(dialog->SecondTrigger->ZoneOrDistance, 130);
    EXPECT_EQ(dialog->SecondTrigger->Orient, 3);
    // The ids tie the entries to the events: subjects 87 and 88 are the objects the explores gain,
    // and gives 145 and 144 are the objects the picks gain.
    const EntryRow rows[] = {
        {kDialStand, 1, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}},
        {kDialFin, 1, {{13, 14}}},
        {kDialRetour, 1, {{15, 16}}},
        {kDialSujet, 87, {{19, 21}}},
        {kDialSujet, 88, {{19, 20}}},
        {kDialGive, 145, {{17, 18}}},
        {kDialGive, 144, {{17, 18}}},
    };
    // The entries are spread over several lists. A total of 7, together with each of the seven
    // rows being found below, leaves no room for an unexpected entry.
    int32_t total = 0;
    for (const CObjList &list : dialog->Entries)
        total += list.GetCount();
    EXPECT_EQ(total, 7);
    for (const EntryRow &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.kind << " " << row.id);
        SubDial *entry = dialog->FindEntry(row.kind, row.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Type(), row.kind);
        EXPECT_TRUE(entry->IsActive());
        EXPECT_EQ(entry->VoiceName.Length(), 0);
        std::vector<std::pair<int32_t, int32_t>> lines;
        for (CNamedObject *node = entry->Groups.GetHead(); node; node = node->next) {
            const auto *group = static_cast<const CTalkGroup *>(node);
            lines.emplace_back(group->PlayerLine, group->NpcLine);
            EXPECT_TRUE(group->Pairs.empty());
        }
        EXPECT_EQ(lines, row.lines);
        // Starts at a value no entry has, so that the 2 expected below for a give must have been
        // written by the call.
        int32_t height = -1;
        EXPECT_EQ(entry->GetGiveHeight(height), row.kind == kDialGive);
        if (row.kind == kDialGive) {
            EXPECT_EQ(height, 2);
        }
    }
}

TEST_F(PrologueTest, LeavesThePlayerLockedWithTheTimersRunning) {
    EXPECT_EQ(Entities().GetPlayer()->id, 425);
    // The id -1 belongs to no character, so reading 425 afterwards shows that the call filled it
    // in.
    int32_t target = -1;
    EXPECT_TRUE(World().GetTrackerTargetId(target));
    EXPECT_EQ(target, 425);
    EXPECT_TRUE(Entities().IsLocked(425));
    EXPECT_TRUE(World().IsTimerRunning(0));
    EXPECT_TRUE(World().IsTimerRunning(1));
    EXPECT_EQ(game_->prologueRunning, 1);
    EXPECT_EQ(game_->step, 0);
    EXPECT_EQ(game_->nextLine, 22);
    EXPECT_EQ(game_->currentLine, N);
    EXPECT_EQ(game_->buttonsLocked, 1);
    EXPECT_EQ(game_->clicked, 0);
}

// Watches VoiceLine for changes. A change away from a line ends it and a change to a line starts
// one, so a direct switch from one line to the next would record both at the same time.
TEST_F(PrologueTest, SpeaksTheVoiceOverOneSecondAfterEachLine) {
    std::vector<int32_t> lines;
    std::vector<double> starts, ends;
    int32_t previous = N;
    const double setUp = now_;
    // Stops as soon as the sixth line starts, so ends holds five times for six starts. The
    // comparison below needs no more, as it pairs start i with end i - 1.
    while (now_ < setUp + 60.0 && lines.size() < 6) {
        PrologueFrame();
        const int32_t line = Engine().VoiceLine;
        if (line != previous) {
            if (previous != N)
                ends.push_back(now_);
            if (line != N) {
                lines.push_back(line);
                starts.push_back(now_);
            }
            previous = line;
        }
    }
    ASSERT_EQ(lines, (std::vector<int32_t>{22, 23, 24, 25, 26, 27}));
    EXPECT_GT(starts[0] - setUp, 1.0);
    // Time is seen in frames of 0.05 s, so a pause of one second shows up slightly late; the
    // margin of 0.15 s allows three frames.
    EXPECT_LE(starts[0] - setUp, 1.15);
    for (size_t i = 1; i < starts.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_GT(starts[i] - ends[i - 1], 1.0);
        EXPECT_LE(starts[i] - ends[i - 1], 1.15);
    }
    EXPECT_EQ(game_->nextLine, N);
}

// A left click during the opening walk, by the step it comes at.
struct ClickCase {
    int32_t step;
    bool skips;
};

// The cases sit on both sides of the window in which a click skips: steps 1 and 12 do, steps 0 and
// 13 do not.
class PrologueClickTest : public PrologueTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(PrologueClickTest, SkipsTheOpeningOnlyDuringTheWalk) {
    const ClickCase c = GetParam();
    PrologueFrame();
    // Forces the step directly, so no walk has to be played to reach it.
    game_->step = c.step;
    game_->clicked = 1;
    // Skipping the walk does not finish the prologue, so false is expected in both outcomes. True
    // comes later, after the line of the chosen side.
    EXPECT_FALSE(game_->StepPrologue());
    EXPECT_EQ(game_->prologueRunning, c.skips ? 0 : 1);
    EXPECT_EQ(Dialog()->IsActive(), c.skips);
    EXPECT_EQ(game_->buttonsLocked, c.skips ? 0 : 1);
    // For example, a click at step 13 changes nothing. Step 1 would skip on a click, so the
    // sequence still running after the second call shows that the first one consumed it.
    if (!c.skips) {
        // The click is spent: the walk that follows is not skipped by it.
        game_->step = 1;
        game_->StepPrologue();
        EXPECT_EQ(game_->prologueRunning, 1);
        return;
    }
    // A skip must leave the player where the conversation can begin: at box 19, standing and
    // unlocked, with camera 4 free. Height is not compared, only x and z.
    const Vec3 at = EntityPosition(425);
    const Vec3 box = BoxPosition(19);
    EXPECT_NEAR(at.x, box.x, 1.0f);
    EXPECT_NEAR(at.z, box.z, 1.0f);
    CStr state;
    EXPECT_TRUE(Entities().GetAutomatonState(425, state));
    EXPECT_STREQ(state.Text(), "pause");
    EXPECT_FALSE(Entities().IsLocked(425));
    EXPECT_TRUE(World().IsCurrentCamera(4));
    EXPECT_FALSE(World().IsCameraHeld());
}

INSTANTIATE_TEST_SUITE_P(Steps, PrologueClickTest,
                         ::testing::Values(ClickCase{0, false}, ClickCase{1, true}, ClickCase{5, true},
                                           ClickCase{12, true}, ClickCase{13, false}, ClickCase{14, false}),
                         [](const ::testing::TestParamInfo<ClickCase> &info) {
                             // The step makes each name unique, as GoogleTest requires within a
                             // suite.
                             return "AtStep" + std::to_string(info.param.step);
                         });

TEST_F(PrologueTest, AClickStopsTheVoiceOverLineBeingSpoken) {
    ASSERT_TRUE(
        RunUntil([this] { return game_->StepPrologue(); }, [this] { return Engine().VoiceLine == 22; }, 5.0));
    game_->step = 5;
    game_->clicked = 1;
    game_->StepPrologue();
    // Updates without moving the clock, so the line ends because of the click and not because its
    // time ran out.
    Engine().Update();
    EXPECT_EQ(Engine().VoiceLine, N);
}

// Records each step that is still current at the end of a frame, starting with the one
// SetupPrologue left. A step entered and left within one frame does not appear.
TEST_F(PrologueTest, TheOpeningWalkEndsWithTheGuidesGreeting) {
    std::vector<int32_t> steps{game_->step};
    bool greeted = false;
    const double limit = now_ + 120.0;
    while (now_ < limit && game_->prologueRunning) {
        PrologueFrame();
        if (steps.back() != game_->step)
            steps.push_back(game_->step);
        greeted = greeted || Engine().VoiceLine == 28;
    }
    // Step 5 lasts no frame: the second walk's callback sets it during the update, the step leaves it.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 13, 14, 15, 16}));
    EXPECT_TRUE(greeted);
    EXPECT_EQ(game_->prologueRunning, 0);
    EXPECT_TRUE(Dialog()->IsActive());
    EXPECT_EQ(game_->buttonsLocked, 0);
    EXPECT_FALSE(Entities().IsLocked(425));
    EXPECT_TRUE(Entities().IsDoorOpen(1));
}

struct SideCase {
    int32_t given; // the object handed to the guide
    int32_t line;
    int32_t aimedAt;
    int32_t side;
};

class PrologueChoiceTest : public PrologueTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(PrologueChoiceTest, SpeaksTheSidesLineAimsAtItsFigureAndEndsAfterIt) {
    const SideCase c = GetParam();
    // Puts the sequence past its opening walk, the stage at which it answers to the conversation.
    game_->prologueRunning = 0;
    Choose(kDialGive, c.given);
    auto step = [this] { return game_->StepPrologue(); };
    // The first frame only takes note of the choice and closes the dialog; the line is queued more
    // than two seconds later.
    EXPECT_FALSE(Frame(step));
    EXPECT_FALSE(Dialog()->IsActive());
    EXPECT_FALSE(game_->choiceLineQueued);
    const double chosen = now_;
    ASSERT_TRUE(RunUntil(
        step, [this] { return game_->choiceLineQueued != 0; }, 5.0));
    EXPECT_GT(now_ - chosen, 2.0);
    int32_t target = -1;
    EXPECT_TRUE(World().GetTrackerTargetId(target));
    EXPECT_EQ(target, c.aimedAt);
    EXPECT_TRUE(World().IsCameraHeld());
    EXPECT_EQ(game_->buttonsLocked, 1);
    // The line is queued by the step, which runs after that frame's engine update, so it takes one
    // more frame before the engine speaks it.
    Frame(step);
    EXPECT_EQ(Engine().VoiceLine, c.line);
    ASSERT_TRUE(RunUntil(
        step, [this] { return Engine().VoiceLine == N; }, 10.0));
    const double lineOver = now_;
    bool ended = false;
    // The time limit keeps a sequence that never ends from hanging the test; the ASSERT below then
    // reports it.
    while (!ended && now_ < lineOver + 5.0)
        ended = Frame(step);
    ASSERT_TRUE(ended);
    EXPECT_GT(now_ - lineOver, 1.5);
    EXPECT_LE(now_ - lineOver, 1.65);
    EXPECT_EQ(game_->side, c.side);
}

INSTANTIATE_TEST_SUITE_P(Sides, PrologueChoiceTest,
                         ::testing::Values(SideCase{145, 30, 573, 1}, SideCase{144, 29, 572, 0}),
                         [](const ::testing::TestParamInfo<SideCase> &info) {
                             return info.param.side == 1 ? std::string("Paladin") : std::string("Celte");
                         });

TEST_F(PrologueTest, TheFirstConversationSwitchesTheEvents) {
    game_->prologueRunning = 0;
    Choose(kDialStand, 1);
    Frame([this] { return game_->StepPrologue(); });
    EXPECT_EQ(game_->eventsEnabled, 1);
    CEventServer &server = Engine().EventServer;
    // Compared with kEvents, picks 1 and 2 come on, explores 3 to 6 go off, and 17 and 18 take
    // over zones 1 and 2 from 5 and 6 with the same gains. Events 15 and 16 were already off and
    // must stay so.
    for (const auto &[id, on] : std::initializer_list<std::pair<int32_t, bool>>{{1, true},
                                                                                {2, true},
                                                                                {3, false},
                                                                                {4, false},
                                                                                {5, false},
                                                                                {6, false},
                                                                                {15, false},
                                                                                {16, false},
                                                                                {17, true},
                                                                                {18, true}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(server.FindEvent(id)->IsActive(), on);
    }
}

TEST_F(PrologueTest, CluesAndTheWrestlersChallengeSwitchTheirFollowers) {
    game_->prologueRunning = 0;
    CEventServer &server = Engine().EventServer;
    // Raising Count stands in for the player having triggered the event.
    server.FindEvent(5)->Count = 1;
    server.FindEvent(7)->Count = 1;
    Frame([this] { return game_->StepPrologue(); });
    EXPECT_EQ(game_->clue5Seen, 1);
    EXPECT_EQ(game_->clue6Seen, 0);
    // Clue 5 changes the explore of the other zone: in zone 2, event 6 with comment 33 gives way
    // to event 16 with comment 34.
    EXPECT_FALSE(server.FindEvent(6)->IsActive());
    EXPECT_TRUE(server.FindEvent(16)->IsActive());
    EXPECT_EQ(game_->event7Seen, 1);
    EXPECT_FALSE(server.FindEvent(7)->IsActive());
    EXPECT_TRUE(server.FindEvent(21)->IsActive());
}

TEST_F(PrologueTest, TheChallengeStartsTheFightWhoseEndIsRemarked) {
    game_->prologueRunning = 0;
    CEventServer &server = Engine().EventServer;
    // Event 21 is registered inactive and is normally switched on through event 7, so the test
    // enables it by hand.
    server.EnableEvent(21, true);
    server.FindEvent(21)->Count = 1;
    auto step = [this] { return game_->StepPrologue(); };
    Frame(step);
    EXPECT_EQ(game_->fightRunning, 1);
    // The count is remembered when the fight starts. At the end of the test Count is still 1 and
    // equals it, so no second fight begins although event 21 is active again.
    EXPECT_EQ(game_->lastFightCount, 1);
    EXPECT_FALSE(server.FindEvent(21)->IsActive());
    ASSERT_TRUE(RunUntil(
        step, [this] { return game_->fightRunning == 0; }, 30.0));
    EXPECT_TRUE(server.FindEvent(21)->IsActive());
    Frame(step);
    EXPECT_EQ(Engine().VoiceLine, 40);
    // The same count does not challenge again.
    ASSERT_TRUE(RunUntil(
        step, [this] { return Engine().VoiceLine == kAdvNone; }, 10.0));
    Frame(step);
    EXPECT_EQ(game_->fightRunning, 0);
}

// Calls the arrival callback directly, since its effect depends on the current step: at 0 it marks
// the first arrival, at 4 it moves on to step 5, and at 9 it marks the second arrival.
TEST_F(PrologueTest, WalkArrivalsFollowTheStep) {
    game_->step = 0;
    EXPECT_EQ(game_->OnPrologueGoto(), 1);
    EXPECT_EQ(game_->firstArrival, 1);
    game_->step = 4;
    game_->OnPrologueGoto();
    EXPECT_EQ(game_->step, 5);
    EXPECT_EQ(game_->secondArrival, 0);
    game_->step = 9;
    game_->OnPrologueGoto();
    EXPECT_EQ(game_->secondArrival, 1);
}

} // namespace
} // namespace app_test
