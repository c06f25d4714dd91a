/*
 * Gives each test its own install folder, settings folder and box log under one temporary
 * directory, then runs AppStart against them. SetUp redirects the host options and the debug hook;
 * a test may change settings with Ini, call Start, and read the outcome from BoxLog and
 * DebugLines. TearDown shuts the application down before it puts the process-wide state back, so
 * the exit still runs on the test's folders.
 */
#pragma once
// The demo installation written at test time and the application started on it in-process, with
// the debug stream's lines caught and the start-up values reset around each test.
#include "app/installation.h"
#include "app/startup.h"
#include "framework/debug_stream.h"
#include "framework/ini_file.h"
#include "framework/system_process.h"
#include "framework/task_registry.h"
#include "host/clock.h"
#include "host/drives.h"
#include "host/message_box.h"
#include "host/options.h"
#include "install_fixture.h"
#include "support/demo_cache.h"
#include "support/test_support.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace app_test {

// Static because the debug hook is a plain function that can't carry a fixture pointer; the list
// therefore outlives each test and SetUp has to clear it.
inline std::vector<std::string> &DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Null text is kept as an empty line, and one trailing newline at most is dropped: "ready\n" is
// stored as "ready".
inline void CatchDebugLine(const char *text) {
    std::string line = text ? text : "";
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    DebugLines().push_back(line);
}

class DemoStart : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy of the whole structure, taken before any field changes, so TearDown can restore
        // it in one assignment.
        saved_ = host::GetOptions();
        std::string error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Install(), error)) << error;
        host::GetOptions().install = Install();
        host::GetOptions().configDir = dir_.Path() + "/config";
        // The single-instance mark of this test only.
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        host::ResetDriveTable();
        host::ClearBoxAnswers();
        host::SetBoxLog(dir_.Path() + "/box.log");
        host::SetFixedStep(0.02);
        ResetStartupValues();
        ResetTasksForTests();
        savedDebug_ = DebugOutput;
        DebugOutput = &CatchDebugLine;
        DebugLines().clear();
    }
    void TearDown() override {
        // Comes first, while the debug hook and box log are still the test's own, so what the exit
        // reports is caught too.
        AppExit();
        ResetTasksForTests();
        ResetStartupValues();
        DebugOutput = savedDebug_;
        host::SetFixedStep(0.0);
        host::SetBoxLog("");
        host::ClearBoxAnswers();
        host::GetOptions() = saved_;
        host::ResetDriveTable();
        // A quit message left in the queue would otherwise reach the next test.
        test_support::DrainQuitMessages();
        // A test that stopped half-way may still hold the single-instance mark.
        CloseInstanceMapping();
    }

    std::string Install() const { return dir_.Path() + "/install"; }
    std::string IniFile() const { return Install() + "\\System\\TAMBOATH.INI"; }
    // A failed write is recorded, but the assertion leaves only this method: the calling test goes
    // on.
    void Ini(const char *section, const char *key, const std::string &value) {
        ASSERT_TRUE(WriteIniString(IniFile().c_str(), section, key, value.c_str()));
    }
    // The application object lasts only for this call; the matching AppExit is left to TearDown.
    bool Start() {
        CApplication application;
        return AppStart(application);
    }
    // Gives an empty string when the log file doesn't exist.
    std::string BoxLog() const {
        std::ifstream in(dir_.Path() + "/box.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::TempDir dir_{"tbo_appstart"};
    host::Options saved_;
    DebugOutputFunction savedDebug_ = nullptr;
};

} // namespace app_test
