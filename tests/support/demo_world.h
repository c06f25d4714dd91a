#pragma once
// A level world on a freshly written demo installation, for the tests that play in the demo's
// landscape: no sound driver unless the test opens one, a test clock the test moves, message boxes logged to
// a private file.
#include "entities/objman.h"
#include "framework/ini_file.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "platform/input_state.h"
#include "tests/support/demo_cache.h"
#include "tests/support/demo_install.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace test_support {

class DemoWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputStateForTests();
        host::SetTestClock([this] { return now_; });
        ASSERT_NO_FATAL_FAILURE(OpenSound());
        std::string error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(root_.Path(), error)) << error;
        host::SetBoxLog((logs_.Path() + "/boxes.log").c_str());
        ASSERT_NO_FATAL_FAILURE(MakeWorld(world_));
    }
    void TearDown() override {
        world_.reset();
        CloseSound();
        ResetInputStateForTests();
        host::SetBoxLog("");
        host::SetTestClock({});
    }

    // No sound driver: a test that listens to the world opens one here, before the world is built.
    virtual void OpenSound() {
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
    }
    virtual void CloseSound() {}

    std::string Folder(const char *key) const { return DemoFolder(root_.Path(), key); }
    // A world on the demo's folders, initialised, as the game (or a loaded game) builds it.
    void MakeWorld(std::unique_ptr<CLevelWorld> &world) const {
        world = std::make_unique<CLevelWorld>(Folder("Script Decor").c_str(), Folder("Modules Decor").c_str(),
                                              Folder("Objets").c_str(), Folder("Warps").c_str(),
                                              Folder("Sound").c_str(), tools::kDemoEventScript, 0, 0, 0);
        ASSERT_TRUE(world->Init());
    }
    // What the message boxes said so far.
    std::string Boxes() const {
        std::ifstream in(logs_.Path() + "/boxes.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The demo's landscape entered and its hero placed in its first area as the player; `area_` is
    // that area.
    void EnterWithTheHero(Entite *&hero) {
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area_));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, -1));
        hero = world_->objMan->GetPlayer();
        ASSERT_NE(hero, nullptr);
    }
    // One frame of the world: the clock moves on, then the world updates.
    int32_t Frame(double seconds = 0.1) {
        now_ += seconds;
        return world_->Update();
    }

    double now_ = 100.0;
    int32_t area_ = -1;
    DataRootFolder root_{"tbo_demo_world"};
    TempDir logs_{"tbo_demo_world_log"};
    std::unique_ptr<CLevelWorld> world_;
};

} // namespace test_support
