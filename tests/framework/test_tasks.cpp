/*
 * Drives the task system from outside: starting and removing tasks, the frame pass, nested modal
 * loops and the busy mouse cursor. Recording tasks write lines such as "run game" into the
 * fixture's log, and the tests compare those lines with the expected order after RunTask or
 * OnFrame. The registry, the draw list, the modal stack, gTasksActivated and the display state are
 * global, so a test prepares them before the call it checks. Where start-up lines would get in the
 * way, the log is cleared after the setup.
 */
#include "task_test_util.h"

#include "app/startup.h"
#include "framework/task_registry.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tasktest::Log;
using tasktest::RecordingTask;
using Lines = std::vector<std::string>;

class Tasks : public tasktest::TaskFixture {};

// Walks from the tail, the direction in which drawing goes, so the keys come out in drawing order
// with the lowest first.
std::vector<int32_t> DrawKeys() {
    std::vector<int32_t> keys;
    for (CNamedObject *entry = GetDrawList().tail; entry; entry = entry->previous)
        keys.push_back(entry->key);
    return keys;
}

// Walks from the head, which is the order in which the tasks are run.
Lines RegistryNames() {
    Lines names;
    for (CNamedObject *node = GetTaskRegistry().head; node; node = node->next)
        names.push_back(node->name);
    return names;
}

TEST_F(Tasks, AutomaticIdsStartAt21AndSkipOnlyRegisteredIds) {
    RecordingTask *a = Make("a");
    RecordingTask *b = Make("b");
    EXPECT_EQ(a->id, 21);
    EXPECT_EQ(b->id, 22);
    // Registers the id 24. The next task is only made, not started, so its id 25 stays unknown to
    // the registry.
    RunTask(Make("fixed", 0, 0, 24), false, false, false);
    Make("unregistered", 0, 0, 25);
    EXPECT_EQ(Make("c")->id, 23);
    EXPECT_EQ(Make("d")->id, 25); // 24 is registered; the unregistered 25 is not looked at
    // An id given by the caller is kept, even below the automatic range.
    EXPECT_EQ(Make("fixed2", 0, 0, 7)->id, 7);
}

TEST_F(Tasks, FindTaskIgnoresCaseButWantsTheWholeName) {
    RecordingTask *mouse = Make("Mouse");
    RunTask(mouse, true, false, false);
    RunTask(Make("Mouse"), false, false, false);
    EXPECT_EQ(FindTask("mouse"), mouse);
    EXPECT_EQ(FindTask("MOUSE"), mouse);
    // The second argument is the task after which the search goes on. Two tasks share the name, so
    // searching past the first must find the other one.
    EXPECT_NE(FindTask("mouse", mouse), nullptr);
    EXPECT_NE(FindTask("mouse", mouse), mouse);
    EXPECT_EQ(FindTask("Mous"), nullptr);
    EXPECT_EQ(FindTask("MouseX"), nullptr);
    EXPECT_EQ(FindTaskById(mouse->id), mouse);
    // No second task has this id, so the search past the first comes back empty.
    EXPECT_EQ(FindTaskById(mouse->id, mouse), nullptr);
    // The task is registered but was not started as modal, and this search covers modal tasks.
    EXPECT_EQ(FindModalTask(mouse->id), nullptr);
}

TEST_F(Tasks, RegistryRunsByPriorityEqualPrioritiesInStartOrder) {
    // Started in an order that differs from the expected one, so the priorities must do the
    // sorting; mid1 and mid2 share 100 and keep the order of their starts.
    RunTask(Make("low", 10), false, false, false);
    RunTask(Make("high", 500), false, false, false);
    RunTask(Make("mid1", 100), false, false, false);
    RunTask(Make("mid2", 100), false, false, false);
    EXPECT_EQ(RegistryNames(), (Lines{"high", "mid1", "mid2", "low"}));
}

TEST_F(Tasks, NonModalStartInitialisesDrawsAndListens) {
    RecordingTask *t = Make("t", 0, 150);
    // The three flags ask for a background task, a modal start, and quitting the program when the
    // init is refused. A start that is not modal returns 1 on success and 0 on refusal.
    EXPECT_EQ(RunTask(t, true, false, false), 1);
    EXPECT_EQ(log.lines, (Lines{"init t"}));
    EXPECT_EQ(t->background, 1);
    EXPECT_EQ(t->listener.enabled, 1);
    ASSERT_EQ(GetDrawList().count, 1);
    // The draw list holds an entry of its own for the task, with the task's id and name and the
    // draw order as key.
    EXPECT_EQ(GetDrawList().head->id, t->id);
    EXPECT_EQ(GetDrawList().head->key, 150);
    EXPECT_STREQ(GetDrawList().head->name, "t");
}

TEST_F(Tasks, RefusedInitTakesTheTaskOutAgain) {
    RecordingTask *t = Make("t", 0, 150);
    t->initResult = false;
    EXPECT_EQ(RunTask(t, false, false, false), 0);
    // Nothing of the start may stay behind: no registry node, no draw entry and no enabled
    // listener.
    EXPECT_EQ(GetTaskRegistry().count, 0);
    EXPECT_EQ(GetDrawList().count, 0);
    EXPECT_EQ(t->listener.enabled, 0);
}

TEST_F(Tasks, RefusedInitQuitsWithCodeOneWhenAsked) {
    RecordingTask *t = Make("t");
    t->initResult = false;
    // The statement runs in a child process, so the exit ends the child and this process keeps its
    // own task lists.
    EXPECT_EXIT(RunTask(t, false, false, true), ::testing::ExitedWithCode(1), "");
}

TEST_F(Tasks, SetTaskDrawOrderMovesTheEntryAfterEqualOrders) {
    RecordingTask *a = Make("a", 0, 100);
    RecordingTask *b = Make("b", 0, 150);
    RecordingTask *c = Make("c", 0, 200);
    RunTask(a, false, false, false);
    RunTask(b, false, false, false);
    RunTask(c, false, false, false);
    // The return value is the order the entry had before. The move changes the draw list entry
    // alone; the task's own drawOrder stays at 100.
    EXPECT_EQ(SetTaskDrawOrder(a, 200), 100);
    EXPECT_EQ(a->drawOrder, 100);
    // The entry goes after c in the list; drawing walks from the tail, so of two equal orders the
    // one placed last draws first.
    Lines order;
    for (CNamedObject *e = GetDrawList().tail; e; e = e->previous)
        order.push_back(e->name);
    EXPECT_EQ(order, (Lines{"b", "a", "c"}));
    // The second call answers 200, so the old order is taken from the list entry and not from the
    // task.
    EXPECT_EQ(SetTaskDrawOrder(a, 200), 200);
}

TEST_F(Tasks, RemoveTaskOfANeverDrawnTaskOnlyLeavesTheRegistry) {
    RecordingTask *drawn = Make("drawn", 0, 100);
    RunTask(drawn, false, false, false);
    RecordingTask *bare = Make("bare");
    // Put into the registry directly, without RunTask, so it has no draw entry. Removing it must
    // leave the entry of the other task alone.
    GetTaskRegistry().Insert(bare);
    RemoveTask(bare);
    EXPECT_EQ(GetTaskRegistry().count, 1);
    EXPECT_EQ(GetDrawList().count, 1);
    RemoveTask(drawn);
    EXPECT_EQ(GetTaskRegistry().count, 0);
    EXPECT_EQ(GetDrawList().count, 0);
}

// The game (100) and an interface (150) are deactivated once when a modal screen starts and
// reactivated once when it ends; the nested modal draws above its parent.
TEST_F(Tasks, ModalTasksNestDrawAboveTheirParentAndSwitchActivation) {
    RecordingTask *game = Make("game", 10, 100);
    RecordingTask *iface = Make("iface", 20, 150);
    RecordingTask *bar = Make("bar", 5, 30150);
    RunTask(game, false, false, false);
    RunTask(iface, false, false, false);
    RunTask(bar, true, false, false);
    // Marks the tasks as already activated, as a frame pass would have done, so that the modal
    // start has active tasks to deactivate.
    gTasksActivated = 1;

    RecordingTask *outer = Make("outer", 0, 0);
    RecordingTask *inner = Make("inner", 0, 0);
    std::vector<int32_t> keysDuringInner;
    int innerRuns = 0;
    // Called from inside the inner modal loop; the lists are inspected here because the modal
    // entries are gone once RunTask returns.
    inner->onRun = [&] {
        keysDuringInner = DrawKeys();
        EXPECT_EQ(GetModalTop(), inner);
        EXPECT_EQ(inner->modalTop, 1);
        EXPECT_EQ(outer->modalTop, 0);
        EXPECT_EQ(FindModalTask(outer->id), outer);
        // Two passes, then `ended` stops the loop and `result` becomes the return value of
        // RunTask.
        if (++innerRuns == 2) {
            inner->result = 7;
            inner->ended = 1;
        }
        return 1;
    };
    int outerRuns = 0;
    uint8_t innerResult = 0;
    outer->onRun = [&] {
        // The inner screen is started from within the outer one's first run, and that call returns
        // only when the inner loop has ended. The second run takes place after that and ends the
        // outer loop.
        if (++outerRuns == 1) {
            // The modal task asked for draw order 0 and was given 1000: above the game and the
            // interface, below the bar at 30150. The inner one gets the next number, 1001.
            EXPECT_EQ(DrawKeys(), (std::vector<int32_t>{100, 150, 1000, 30150}));
            innerResult = static_cast<uint8_t>(RunTask(inner, false, true, false));
        } else {
            outer->result = 3;
            outer->ended = 1;
        }
        return 1;
    };
    log.lines.clear();
    EXPECT_EQ(RunTask(outer, false, true, false), 3);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(keysDuringInner, (std::vector<int32_t>{100, 150, 1000, 1001, 30150}));

    // Starting the outer screen deactivates iface before game, since priority 20 comes before 10,
    // and starting the inner one deactivates the outer. The background bar stays active. On the
    // way back the outer comes first.
    EXPECT_EQ(log.With("deactivate"), (Lines{"deactivate iface", "deactivate game", "deactivate outer"}));
    EXPECT_EQ(log.With("activate"), (Lines{"activate outer", "activate iface", "activate game"}));
    // Only the background task and the modal top run; the others wait.
    EXPECT_TRUE(log.With("run game").empty());
    EXPECT_TRUE(log.With("run iface").empty());
    // One run in the outer loop's first pass, two in the inner loop and one in the outer loop's
    // second pass.
    EXPECT_EQ(log.With("run bar").size(), 4u);
    // Drawing goes in ascending order through the modal entries.
    auto draws = log.With("draw");
    ASSERT_GE(draws.size(), 5u);
    // These five come from the inner loop's first pass: the outer loop is still inside its run and
    // has not drawn yet.
    EXPECT_EQ(Lines(draws.begin(), draws.begin() + 5),
              (Lines{"draw game", "draw iface", "draw outer", "draw inner", "draw bar"}));

    // Afterwards the modal tasks are gone from every list and stop listening.
    EXPECT_EQ(GetModalStack().count, 0);
    EXPECT_EQ(DrawKeys(), (std::vector<int32_t>{100, 150, 30150}));
    EXPECT_EQ(outer->listener.enabled, 0);
    EXPECT_EQ(outer->inModalLoop, 0);
    EXPECT_EQ(FindTaskById(outer->id), nullptr);
}

// A fatal error inside nested modal screens: on the way out every screen leaves the modal stack
// and the draw list, so that nothing names a screen its caller has already destroyed.
TEST_F(Tasks, AFatalErrorInAModalLoopLeavesNoScreenOnTheModalStack) {
    RecordingTask *game = Make("game", 10, 100);
    RunTask(game, false, false, false);
    gTasksActivated = 1;
    RecordingTask *outer = Make("outer", 0, 0);
    RecordingTask *inner = Make("inner", 0, 0);
    inner->onRun = []() -> int { throw std::domain_error("fatal"); };
    // The exception rises through two nested modal loops before it reaches the test, so each of
    // them has to clean up on its way out.
    outer->onRun = [&] { return RunTask(inner, false, true, false); };
    log.lines.clear();
    // The error must still arrive with its own type; cleaning up may not swallow it.
    EXPECT_THROW(RunTask(outer, false, true, false), std::domain_error);
    EXPECT_EQ(GetModalStack().count, 0);
    EXPECT_EQ(GetModalTop(), nullptr);
    EXPECT_EQ(DrawKeys(), (std::vector<int32_t>{100}));
    EXPECT_EQ(inner->inModalLoop, 0);
    EXPECT_EQ(outer->inModalLoop, 0);
    EXPECT_EQ(outer->listener.enabled, 0);
    EXPECT_EQ(log.With("activate game"), (Lines{"activate game"})) << "the game is active again";
}

TEST_F(Tasks, ModalLoopStopsRegistryRunsAtZeroAndStopsDrawingAtFalse) {
    RecordingTask *first = Make("first", 50, 10);
    RecordingTask *second = Make("second", 40, 20);
    RunTask(first, true, false, false);
    RunTask(second, true, false, false);
    // Zero ends the registry's runs for the pass, so second does not run, yet the modal task still
    // gets its turn.
    first->runResult = 0;
    // Drawing starts at the lowest order, here first with 10. Its false stops the drawing before
    // second and the modal task.
    first->drawResult = false;
    gTasksActivated = 1;
    RecordingTask *modal = Make("modal");
    modal->onRun = [&] {
        // Ends the loop after a single pass, so the log holds one round of runs and draws.
        modal->ended = 1;
        return 0;
    };
    log.lines.clear();
    RunTask(modal, false, true, false);
    EXPECT_EQ(log.With("run"), (Lines{"run first", "run modal"}));
    EXPECT_EQ(log.With("draw"), (Lines{"draw first"}));
}

int gPumpCalls = 0;
// Counts the passes of the modal loop: the first call takes the display away and the third gives
// it back, so the loop sees two passes without it and two with it.
int TogglingPump(CTimedEvent &) {
    ++gPumpCalls;
    if (gPumpCalls == 1)
        host::GetDisplay().SetActive(false);
    if (gPumpCalls == 3)
        host::GetDisplay().SetActive(true);
    return 0;
}

TEST_F(Tasks, LosingTheDisplayInAModalLoopBlocksInputAndDeactivatesOnce) {
    RecordingTask *bar = Make("bar", 5, 30150);
    RecordingTask *game = Make("game", 10, 100);
    RunTask(bar, true, false, false);
    RunTask(game, false, false, false);
    gTasksActivated = 1;
    gPumpCalls = 0;
    // The callback has to be in place before the modal start, because RunTask does not return
    // until the loop is over.
    MessagePumpEvent.updateCallback = CEventCallback(&TogglingPump);
    RecordingTask *modal = Make("modal");
    std::vector<uint8_t> blockedAtRun;
    int runs = 0;
    modal->onRun = [&] {
        // Records whether input is blocked while the task runs. No run happens without the
        // display, so both recorded values come from after its return.
        blockedAtRun.push_back(gInputBlocked);
        if (++runs == 2)
            modal->ended = 1;
        return 1;
    };
    log.lines.clear();
    RunTask(modal, false, true, false);
    EXPECT_EQ(gPumpCalls, 4); // two passes drawn, two passes without the display
    // The game is deactivated by the modal start, bar and modal by the loss of the display. The
    // game is not deactivated a second time.
    EXPECT_EQ(log.With("deactivate"), (Lines{"deactivate game", "deactivate bar", "deactivate modal"}));
    // The returning display reactivates bar and modal; the game waits until the modal task has
    // ended.
    EXPECT_EQ(log.With("activate"), (Lines{"activate bar", "activate modal", "activate game"}));
    EXPECT_EQ(blockedAtRun, (std::vector<uint8_t>{0, 0}));
}

TEST_F(Tasks, OnFrameActivatesOnceRunsAndDrawsInOrder) {
    RecordingTask *game = Make("game", 10, 100);
    RecordingTask *cursor = Make("cursor", 100, 30200);
    RecordingTask *iface = Make("iface", 10, 150);
    RunTask(game, false, false, false);
    RunTask(cursor, true, false, false);
    RunTask(iface, false, false, false);
    // A hidden task keeps running and being activated; it is just left out of the drawing.
    iface->hidden = 1;
    log.lines.clear();
    // Two frames with one round of activation: the first frame activates the tasks, the second
    // finds them active.
    OnFrame(FrameEvent);
    OnFrame(FrameEvent);
    EXPECT_EQ(log.With("activate"), (Lines{"activate cursor", "activate game", "activate iface"}));
    EXPECT_EQ(log.With("run"),
              (Lines{"run cursor", "run game", "run iface", "run cursor", "run game", "run iface"}));
    EXPECT_EQ(log.With("draw"), (Lines{"draw game", "draw cursor", "draw game", "draw cursor"}));

    host::GetDisplay().SetActive(false);
    log.lines.clear();
    // Two frames without the display give one deactivation, background task included, and nothing
    // runs while input is blocked.
    OnFrame(FrameEvent);
    OnFrame(FrameEvent);
    EXPECT_EQ(log.With("deactivate"), (Lines{"deactivate cursor", "deactivate game", "deactivate iface"}));
    EXPECT_TRUE(log.With("run").empty());
    EXPECT_EQ(gInputBlocked, 1);
    host::GetDisplay().SetActive(true);
    OnFrame(FrameEvent);
    EXPECT_EQ(gInputBlocked, 0);
}

TEST_F(Tasks, OnFrameRemovesATaskThatAnswersTwoAndGoesOn) {
    RecordingTask *first = Make("first", 30);
    // Created with `new` and not through Make, because the frame pass deletes a task whose run
    // answers 2. The pointer must not be used after OnFrame.
    auto *leaving = new RecordingTask(log, "leaving", -1, 20, 50);
    RecordingTask *last = Make("last", 10);
    RunTask(first, false, false, false);
    RunTask(leaving, false, false, false);
    RunTask(last, false, false, false);
    leaving->runResult = 2;
    log.lines.clear();
    OnFrame(FrameEvent); // deletes `leaving`
    // The last task still runs in the same frame, so the walk through the registry survives the
    // deletion of the node it stands on.
    EXPECT_EQ(log.With("run"), (Lines{"run first", "run leaving", "run last"}));
    EXPECT_EQ(RegistryNames(), (Lines{"first", "last"}));
    EXPECT_EQ(GetDrawList().count, 2);
}

TEST_F(Tasks, OnFrameStopsRunsAtZeroAndSkipsPausedTasks) {
    RecordingTask *paused = Make("paused", 40);
    RecordingTask *stopper = Make("stopper", 30);
    RecordingTask *after = Make("after", 20);
    RunTask(paused, false, false, false);
    RunTask(stopper, false, false, false);
    RunTask(after, false, false, false);
    // A paused task is passed over and does not stop the walk; the zero from stopper does, so
    // after is not reached.
    paused->paused = 1;
    stopper->runResult = 0;
    log.lines.clear();
    OnFrame(FrameEvent);
    EXPECT_EQ(log.With("run"), (Lines{"run stopper"}));
    // Pausing and the early stop affect the runs alone: the three tasks are drawn.
    EXPECT_EQ(log.With("draw").size(), 3u);
}

TEST_F(Tasks, OnFrameQuitsWithCodeOneOnMinusOne) {
    RecordingTask *quitter = Make("quitter");
    RunTask(quitter, false, false, false);
    quitter->runResult = -1;
    // Checked in a child process, which is the one that exits.
    EXPECT_EXIT(OnFrame(FrameEvent), ::testing::ExitedWithCode(1), "");
}

TEST_F(Tasks, MouseBusyRemembersTheShapeAndRestoresIt) {
    auto *mouse = new CMouse;
    RunTask(mouse, true, false, false);
    SetMouseCursor(103);
    EXPECT_EQ(mouse->currentShape, 103);
    SetMouseBusy(true);
    EXPECT_EQ(mouse->currentShape, CMouse::kHourglass);
    // While busy, the requested shape replaces the remembered one, so 104 and not 103 comes back
    // when the busy state ends.
    SetMouseCursor(104); // only remembered while busy
    EXPECT_EQ(mouse->currentShape, CMouse::kHourglass);
    SetMouseBusy(true); // no change of state: nothing
    SetMouseBusy(false);
    EXPECT_EQ(mouse->currentShape, 104);
    EXPECT_FALSE(mouse->busy);
    // Busy is a state and not a counter: two calls with true are undone by a single false.
    SetMouseBusy(true);
    SetMouseBusy(true);
    SetMouseBusy(false);
    EXPECT_EQ(mouse->currentShape, 104);
    // SetCursor answers with the shape that was set before.
    EXPECT_EQ(mouse->SetCursor(105), 104);
    // The task leaves the lists before it is deleted; otherwise they would keep a pointer to freed
    // memory.
    RemoveTask(mouse);
    delete mouse;
}

TEST_F(Tasks, MouseHelpersDoNothingWithoutTheMouseTask) {
    SetMouseCursor(101);
    SetMouseBusy(true);
    // The position is read from these two globals, so it can be asked for without a mouse task.
    MouseX = 12;
    MouseY = 34;
    CScreenPoint point;
    GetMousePos(point);
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 34);
}

} // namespace
