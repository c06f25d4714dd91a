/*
 * Supplies a task that logs the framework calls it overrides, and a fixture that owns such tasks
 * and their shared log. A test makes tasks through the fixture, sets their public result fields,
 * drives the framework and compares the log lines, whose order across tasks is the order of the
 * calls. Setup and teardown both reset global task and input state, so a derived fixture that
 * overrides either must call the base version.
 */
#pragma once
// A task that records what the framework does to it, and a fixture that leaves the task and input
// globals as it found them.
#include "framework/task.h"
#include "framework/task_registry.h"
#include "host/display.h"
#include "host/input.h"
#include "host/process.h"
#include "platform/display_window.h"
#include "platform/input_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tasktest {

struct Log {
    std::vector<std::string> lines;
    void Add(const std::string &line) { lines.push_back(line); }
    // The lines that start with the prefix, in order.
    std::vector<std::string> With(const std::string &prefix) const {
        std::vector<std::string> out;
        // A line shorter than the prefix just compares unequal. "run a" also finds "run ab", so
        // task names should not begin alike.
        for (const std::string &line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
};

// Keeps a reference to the log, so the log must outlive the task.
class RecordingTask : public CTask {
public:
    RecordingTask(Log &log, const char *name, int32_t id = -1, int32_t priority = 0, int32_t drawOrder = 0)
        : CTask(name, id, priority, drawOrder), log_(log) {}

    bool Init() override {
        log_.Add("init " + Name());
        return initResult;
    }
    int Run() override {
        log_.Add("run " + Name());
        // The line is logged first, so anything onRun logs comes after it. A set onRun replaces
        // runResult.
        return onRun ? onRun() : runResult;
    }
    bool Draw() override {
        log_.Add("draw " + Name());
        return drawResult;
    }
    bool Activate(bool active) override {
        log_.Add((active ? "activate " : "deactivate ") + Name());
        return false;
    }
    bool OnKeyUp(int32_t key, int32_t c, uint32_t flags) override { return Input("keyup", key, c, flags); }
    bool OnKeyDown(int32_t key, int32_t c, uint32_t flags) override {
        return Input("keydown", key, c, flags);
    }
    bool OnLButtonDown(int32_t x, int32_t y, uint32_t f) override { return Input("ldown", x, y, f); }
    bool OnMButtonDown(int32_t x, int32_t y, uint32_t f) override { return Input("mdown", x, y, f); }
    bool OnRButtonDown(int32_t x, int32_t y, uint32_t f) override { return Input("rdown", x, y, f); }
    bool OnLButtonUp(int32_t x, int32_t y, uint32_t f) override { return Input("lup", x, y, f); }
    bool OnMButtonUp(int32_t x, int32_t y, uint32_t f) override { return Input("mup", x, y, f); }
    bool OnRButtonUp(int32_t x, int32_t y, uint32_t f) override { return Input("rup", x, y, f); }
    bool OnMouseMove(int32_t x, int32_t y, uint32_t f) override { return Input("move", x, y, f); }

    std::string Name() const { return name ? name : "?"; }

    bool initResult = true;
    int runResult = 1;
    bool drawResult = true;
    bool consume = false;
    std::function<int()> onRun;

private:
    bool Input(const char *what, int32_t a, int32_t b, uint32_t flags) {
        char text[96];
        // Task "a" with ldown at 5, 7 and flags 1 logs "input a ldown 5 7 0x1". A very long name
        // is cut to the buffer and costs the numbers.
        std::snprintf(text, sizeof text, "%s %s %d %d 0x%x", Name().c_str(), what, a, b, flags);
        log_.Add(std::string("input ") + text);
        return consume;
    }
    Log &log_;
};

class TaskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTasksForTests();
        ResetInputStateForTests();
        host::GetInput().Clear();
        DisplayWindow.Open(800, 600);
        // A test may replace the pump's callback, so it is kept here and put back in TearDown.
        savedPump_ = MessagePumpEvent.updateCallback;
        MessagePumpEvent.Unschedule();
    }
    void TearDown() override {
        for (CTask *task : owned_) {
            // Unregister before deleting, so the registry is not left with a pointer to a freed
            // task.
            RemoveTask(task);
            delete task;
        }
        ResetTasksForTests();
        ResetInputStateForTests();
        host::GetInput().Clear();
        host::GetDisplay().SetActive(true);
        MessagePumpEvent.updateCallback = savedPump_;
        MessagePumpEvent.Unschedule();
        DisplayWindow.Close();
        test_support::DrainQuitMessages();
    }
    // A task the fixture deletes at the end.
    RecordingTask *Make(const char *name, int32_t priority = 0, int32_t drawOrder = 0, int32_t id = -1) {
        // The constructor takes the id first, Make takes it last: Make("a", 5) gives priority 5,
        // while RecordingTask(log, "a", 5) gives id 5.
        auto *task = new RecordingTask(log, name, id, priority, drawOrder);
        owned_.push_back(task);
        return task;
    }
    // Hands a task over to code that deletes it.
    void Release(CTask *task) { std::erase(owned_, task); }

    Log log;

private:
    // Tasks that TearDown deletes. One that other code deletes must be taken out with Release, or
    // it is deleted twice.
    std::vector<CTask *> owned_;
    CEventCallback savedPump_;
};

} // namespace tasktest
