#include "framework/data_roots.h"
#include "framework/task_registry.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "tools/catalog_writer.h"
#include "ui/accueil.h"
#include "ui/bulle.h"
#include "ui/copy_voices.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Interfaces, TheLayoutTakesTheSupportedWidthsAndKeepsItsValueForOthers) {
    const std::pair<int32_t, int32_t> cases[] = {
        {640, 640}, {800, 800}, {1024, 1024}, {700, 1024}, {1280, 1024}};
    for (auto [width, layout] : cases) {
        SetResolution(width);
        EXPECT_EQ(Interfaces.resolution, layout) << width;
    }
    SetRightToLeft(true);
    EXPECT_TRUE(Interfaces.rightToLeft);
    ShutdownInterfaces();
    EXPECT_FALSE(Interfaces.rightToLeft);
    EXPECT_EQ(std::u16string(GetInterfaceText(501).Text()), u"") << "no texts after shut-down";
}

TEST(StandardUiTasks, ThePointerAndTheTooltipHaveTheirNamesPrioritiesAndDrawOrders) {
    CMouse mouse;
    CBulle bulle;
    EXPECT_STREQ(mouse.GetName(), "Mouse");
    EXPECT_EQ(mouse.key, 100);
    EXPECT_EQ(mouse.drawOrder, 30200);
    EXPECT_TRUE(mouse.shown) << "shown when made";
    EXPECT_STREQ(bulle.GetName(), "Bulle");
    EXPECT_EQ(bulle.key, 100);
    EXPECT_EQ(bulle.drawOrder, 30190);
}

class VoiceCopy : public ::testing::Test {
protected:
    std::string Source() const { return dir_.Path() + "\\cd\\Voices\\"; }
    std::string Destination() const { return dir_.Path() + "\\disk\\Voices\\"; }
    test_support::TempDir dir_{"tbo_voices"};
};

TEST_F(VoiceCopy, CopiesEveryFileAndFolderAndAnswersOne) {
    for (int i = 0; i < 20; ++i)
        dir_.Put("cd/Voices/v" + std::to_string(i) + ".vdq", std::string(i + 1, 'x'));
    dir_.Put("cd/Voices/Quest1/q.vdq", "quest");
    fs::create_directories(dir_.Path() + "/disk/Voices");
    CCopyVoicesTask task(Source().c_str(), Destination().c_str(), 42);
    EXPECT_STREQ(task.GetName(), "Copy_Voices_Task");
    ASSERT_TRUE(task.Init());
    int runs = 0;
    while (!task.ended && runs < 100) {
        task.Run();
        ++runs;
    }
    EXPECT_EQ(task.result, 1);
    EXPECT_EQ(runs, 2) << "16 files a frame";
    EXPECT_EQ(task.Progress(), 50);
    std::ifstream copied(dir_.Path() + "/disk/Voices/Quest1/q.vdq");
    std::string text;
    copied >> text;
    EXPECT_EQ(text, "quest");
    EXPECT_TRUE(fs::exists(dir_.Path() + "/disk/Voices/v19.vdq"));
}

TEST_F(VoiceCopy, AMissingSourceDoesNotStartAndAFailedCopyAnswersZero) {
    CCopyVoicesTask missing(Source().c_str(), Destination().c_str(), 1);
    EXPECT_FALSE(missing.Init());

    dir_.Put("cd/Voices/a.vdq", "a");
    // The destination's folder is a file: nothing can be copied into it.
    dir_.Put("disk/Voices", "in the way");
    CCopyVoicesTask blocked(Source().c_str(), Destination().c_str(), 1);
    ASSERT_TRUE(blocked.Init());
    blocked.Run();
    EXPECT_EQ(blocked.ended, 1);
    EXPECT_EQ(blocked.result, 0);
}

TEST(FrontEnd, TheLaunchFlowBuildsTheEnginesOwnFrontEnd) {
    EXPECT_EQ(CreateAccueil, &NewAccueil);
}

} // namespace
