// What the game task asks of the adventure engine for its built-in sequences: a dialog line held
// until it is over, and an event switched on or off by its id.
#include "adventure/aengine.h"
#include "adventure/events/event_server.h"
#include "tests/adventure/event_doubles.h"
#include "tests/support/demo_world.h"
#include "tools/demo_prologue.h"

#include <gtest/gtest.h>

namespace {

TEST(EnableEvent, SwitchesTheFirstEventWithThatIdThroughItsOwnSetActive) {
    CEventServer server(nullptr);
    auto *first = new TestEvent(2, 5, 1);
    auto *second = new TestEvent(2, 5, 2);
    ASSERT_TRUE(server.InsertEvent(first, kAdvNone, kAdvNone, kAdvNone, 0));
    ASSERT_TRUE(server.InsertEvent(second, kAdvNone, kAdvNone, kAdvNone, 0));
    EXPECT_TRUE(server.EnableEvent(5, false));
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(second->IsActive());
    EXPECT_TRUE(server.EnableEvent(5, true));
    EXPECT_TRUE(first->IsActive());
    // An event filming with its camera goes off only once the camera is released.
    first->CameraOn = true;
    EXPECT_TRUE(server.EnableEvent(5, false));
    EXPECT_TRUE(first->IsActive());
    EXPECT_TRUE(first->DeactivatePending);
}

TEST(EnableEvent, AnUnknownIdIsRefused) {
    CEventServer server(nullptr);
    ASSERT_TRUE(server.InsertEvent(new TestEvent(2, 5, 1), kAdvNone, kAdvNone, kAdvNone, 0));
    EXPECT_FALSE(server.EnableEvent(6, true));
    EXPECT_FALSE(CEventServer(nullptr).EnableEvent(5, true));
}

class DialogLineTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), false, 100);
        // The prologue's area, with a character the camera follows: only then are requests handled.
        ASSERT_TRUE(engine_->SetQuest(tools::kDemoPrologueQuest, false, false));
        ASSERT_TRUE(engine_->SetArea(tools::kDemoPrologueArea));
        engine_->OpenChapter(1);
        ASSERT_TRUE(engine_->LoadCharacter(kScopeChapter, 425, 11, 0, kAdvNone, kAdvNone, true, true, true));
        world_->SetPlayer(425);
        ASSERT_TRUE(world_->SetTrackerTarget(425));
        Update(0.1);
        ASSERT_TRUE(world_->HasCurrentCamera());
    }
    void TearDown() override {
        engine_.reset();
        DemoWorldTest::TearDown();
    }
    void Update(double seconds) {
        now_ += seconds;
        engine_->Update();
    }

    std::unique_ptr<CAEngine> engine_;
};

TEST_F(DialogLineTest, QueuesAWhiteLineThatIsHeldUntilItIsOver) {
    engine_->EventServer.Requests.Clear();
    engine_->EventServer.Requests.Insert(new CAdvRequest(ReqAutosave));
    engine_->QueueDialogLine(22);
    ASSERT_EQ(engine_->EventServer.Requests.GetCount(), 2);
    const auto *request = static_cast<const CAdvRequest *>(engine_->EventServer.Requests.GetTail());
    EXPECT_EQ(request->Kind(), ReqVoiceLine);
    EXPECT_EQ(request->Arg0, 22);
    EXPECT_EQ(request->Arg1, 0xFFFFFF);
    EXPECT_EQ(request->Arg2, 1);
    EXPECT_EQ(engine_->VoiceLine, kAdvNone);
    Update(0.1);
    EXPECT_EQ(engine_->VoiceLine, 22);
    Update(4.0);
    EXPECT_EQ(engine_->VoiceLine, 22);
    Update(1.0);
    Update(0.1);
    EXPECT_EQ(engine_->VoiceLine, kAdvNone);
}

} // namespace
