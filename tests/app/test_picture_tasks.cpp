// The picture task (its files, fades, click and ending) and the voice copy task (discs, questions,
// copies and results) on the started demo, with the pseudo CD drive swapped at each question.
#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/installation.h"
#include "app/pictures.h"
#include "app_start_fixture.h"
#include "disc_swapper.h"
#include "framework/task_registry.h"
#include "gfx2d/surface.h"
#include "host/clock.h"
#include "host/drives.h"
#include "platform/display_setup.h"
#include "ui/copy_voices.h"
#include "ui/couv.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using app_test::DemoStart;
using app_test::DiscSwapper;
namespace fs = std::filesystem;

// Fixture that starts the demo and hands the host clock over to now_, so a fade moves on when a
// test changes the time and not with the speed of the machine.
class PictureTask : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        // The lambda holds this and reads now_ at each call, so setting the member is enough to
        // move the time. It must be taken out before the fixture is destroyed.
        host::SetTestClock([this] { return now_; });
    }
    void TearDown() override {
        // An empty function takes the fixture's clock out, before the base class shuts down and
        // the lambda's pointer to the fixture goes stale.
        host::SetTestClock({});
        DemoStart::TearDown();
    }
    void FillScreen(uint16_t value) {
        CSurfaceLockScope lock(BackBufferSurface, kSurfaceLockWrite);
        // Once data is cast to 16-bit pixels, the row step is used as a count of pixels, not
        // bytes. It may differ from the width, so rows are reached through pitch.
        auto *pixels = reinterpret_cast<uint16_t *>(BackBufferSurface.data);
        for (int32_t y = 0; y < BackBufferSurface.height; ++y)
            for (int32_t x = 0; x < BackBufferSurface.width; ++x)
                pixels[y * BackBufferSurface.pitch + x] = value;
    }
    uint16_t ScreenAt(int32_t x, int32_t y) {
        CSurfaceLockScope lock(BackBufferSurface, kSurfaceLockRead);
        return reinterpret_cast<uint16_t *>(BackBufferSurface.data)[y * BackBufferSurface.pitch + x];
    }
    // Draws at the given time.
    void DrawAt(CCouv &couv, double seconds) {
        // The time is set first because Draw reads the clock to work out the state of the fade.
        now_ = seconds;
        couv.Draw();
    }

    double now_ = 0.0;
};

TEST_F(PictureTask, ThePackedPictureWinsOverTheTgaAndAMissingOneRefusesTheStart) {
    // The demo's 800 x 600 folder holds Couv.tgp (the full-screen title) and a smaller Couv.tga.
    CCouv couv(PictureFolder().c_str(), "Couv", false, false, false);
    EXPECT_STREQ(couv.GetName(), "Couv");
    EXPECT_EQ(couv.key, 100);
    EXPECT_EQ(couv.drawOrder, 100);
    ASSERT_TRUE(couv.Init());
    // The size tells which file was read: the .tga in the same folder is smaller than 800 x 600.
    EXPECT_EQ(couv.picture.width, 800);
    EXPECT_EQ(couv.picture.height, 600);

    // Constructing a task for a picture that does not exist succeeds; it is Init that reports the
    // failure.
    CCouv missing(PictureFolder().c_str(), "NoSuchPicture", false, false, false);
    EXPECT_FALSE(missing.Init());
}

TEST_F(PictureTask, WithoutFadingThePictureIsDrawnEveryFrame) {
    CCouv couv(PictureFolder().c_str(), "Couv", false, false, false);
    ASSERT_TRUE(couv.Init());
    // The pixel is read in a lambda called on the spot, so its lock on the picture is released
    // before Draw uses the same surface.
    const uint16_t corner = [&] {
        CSurfaceLockScope lock(couv.picture, kSurfaceLockRead);
        return reinterpret_cast<uint16_t *>(couv.picture.data)[0];
    }();
    // Were the corner equal to the fill value, the checks below would pass even if nothing was
    // drawn.
    ASSERT_NE(corner, 0x1234);
    for (int frame = 0; frame < 2; ++frame) {
        // Filling again in both passes wipes the picture, so the second check proves a second
        // drawing and not a leftover of the first.
        FillScreen(0x1234);
        couv.Draw();
        EXPECT_EQ(ScreenAt(0, 0), corner) << frame;
        EXPECT_EQ(couv.Run(), 1);
    }
    EXPECT_FALSE(couv.OnLButtonUp(5, 5, 0)) << "the click goes on to the other tasks";
    EXPECT_FALSE(couv.clicked) << "clicks do not end this one";
    EXPECT_EQ(couv.ended, 0);
}

// The fade's last level comes at 32/31 of its 1000 ms (its levels run 0 to 31 over the duration).
TEST_F(PictureTask, TheFadeInEndsAfterItsSecondAndTheTaskStaysShownWithoutAClick) {
    FillScreen(0);
    CCouv couv(PictureFolder().c_str(), "Couv", true, false, true);
    ASSERT_TRUE(couv.Init());
    // The fade counts from its first draw, not from Init: the clock stood at 0 during Init, and at
    // 10.0 the fade is still at its start.
    DrawAt(couv, 10.0);
    EXPECT_EQ(couv.state, CCouv::kFadingIn);
    // The last level is due 1000 * 32 / 31, about 1032 ms, after the first draw. 10.999 is 999 ms
    // in and still fading; 11.04 is 1040 ms in and past it.
    DrawAt(couv, 10.999);
    EXPECT_EQ(couv.state, CCouv::kFadingIn);
    DrawAt(couv, 11.04);
    EXPECT_EQ(couv.state, CCouv::kShown);
    couv.OnLButtonUp(5, 5, 0);
    couv.Run();
    DrawAt(couv, 20.0);
    EXPECT_EQ(couv.state, CCouv::kShown) << "clicks do not end it";
    EXPECT_EQ(couv.ended, 0);
}

TEST_F(PictureTask, AClickDuringTheFadeInFadesOutRightAfterItAndEndsWithOne) {
    FillScreen(0);
    // The fourth argument is the one difference from the task of the test above, and it is what
    // lets a click end this one.
    CCouv couv(PictureFolder().c_str(), "Couv", true, true, true);
    ASSERT_TRUE(couv.Init());
    DrawAt(couv, 0.0);
    now_ = 0.5;
    // The click is remembered in clicked and acted on later by Run. False is returned here too, so
    // the click still reaches the other tasks.
    EXPECT_FALSE(couv.OnLButtonUp(5, 5, 0));
    EXPECT_TRUE(couv.clicked);
    couv.Run();
    EXPECT_EQ(couv.state, CCouv::kFadingIn) << "the fade-in goes on";
    DrawAt(couv, 1.04);
    ASSERT_EQ(couv.state, CCouv::kShown);
    // Draw finishes the fade-in, but it takes a Run to see the remembered click and turn kShown
    // into kFadingOut.
    couv.Run();
    EXPECT_EQ(couv.state, CCouv::kFadingOut);
    DrawAt(couv, 1.05);
    DrawAt(couv, 1.55);
    EXPECT_NE(ScreenAt(400, 300), 0) << "half-way out";
    // Counted from the draw at 1.05, this is 950 ms, short of the 1032 ms that the last level
    // needs; the draw at 2.1 is 1050 ms and past it.
    DrawAt(couv, 2.0);
    EXPECT_EQ(couv.state, CCouv::kFadingOut);
    DrawAt(couv, 2.1);
    EXPECT_EQ(couv.state, CCouv::kFadedOut);
    EXPECT_EQ(ScreenAt(400, 300), 0) << "faded back to the saved (black) screen";
    EXPECT_EQ(couv.ended, 0);
    // Reaching kFadedOut in Draw does not end the task. The next Run sets ended and the result.
    couv.Run();
    EXPECT_EQ(couv.ended, 1);
    EXPECT_EQ(couv.result, 1);
}

// Three discs in the pseudo CD drive, one at a time: their voice files, and a text file that is
// not one.
class VoiceCopyTask : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        // These come after Start because start-up reads the installation's settings, and the
        // demo's own are for a flat installation without CD.
        InstallType = kInstallCd;
        AutoEject = false;
        CdFolder = "D:\\";
        Disc(1, {"a.vdq", "b.vdq", "notes.txt"});
        // Disc 2 has a Voices folder with nothing in it, so the task must ask for it and go on
        // without copying.
        Disc(2, {});
        Disc(3, {"c.vdq", "d.vdq", "e.vdq"});
        // Disc 1 already lies in the drive when the task starts, which is why the first question
        // is for disc 2.
        host::SetPseudoCdDrive(DiscFolder(1), "TAMBOATH1");
        fs::create_directories(dir_.Path() + "/disk/Voices");
    }
    std::string DiscFolder(int n) const { return dir_.Path() + "/disc" + std::to_string(n); }
    // The text of a file names its disc and itself, so a copy shows where it came from.
    void Disc(int n, const std::vector<std::string> &names) {
        fs::create_directories(DiscFolder(n) + "/Voices");
        for (const std::string &name : names)
            dir_.Put("disc" + std::to_string(n) + "/Voices/" + name,
                     "disc " + std::to_string(n) + " " + name);
    }
    std::string Destination() const { return dir_.Path() + "/disk/Voices\\"; }
    // A file that cannot be opened reads as an empty string, so a missing copy fails the
    // comparison instead of stopping the test.
    std::string Copied(const std::string &name) const {
        std::ifstream in(dir_.Path() + "/disk/Voices/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the task modally with the swapper answering; its result.
    int Copy(CCopyVoicesTask &task, DiscSwapper &swapper) {
        // The swapper has to be running before the modal call, which comes back with the result
        // once the copy task has ended and so leaves no later moment to answer.
        RunTask(&swapper, true, false, false);
        const int result = RunTask(&task, false, true, false);
        // The swapper is a local of the test, so it must leave the task list before the test
        // returns.
        RemoveTask(&swapper);
        return result;
    }
    static std::string Question(int disc) {
        return "Please insert disc " + std::to_string(disc) + "\nand choose OK, or Cancel to give up.";
    }
};

// The question names the buttons it shows, and their tooltips name them too.
TEST_F(VoiceCopyTask, EachQuestionNamesTheButtonsItShows) {
    DiscSwapper swapper(
        {{DiscFolder(2), "TAMBOATH2"}, {DiscFolder(3), "TAMBOATH3"}, {DiscFolder(1), "TAMBOATH1"}});
    CCopyVoicesTask task("D:\\Voices\\", Destination().c_str(), 5);
    EXPECT_EQ(Copy(task, swapper), 1);
    // An assertion and not an expectation, because the loop indexes the lists of the swapper.
    ASSERT_EQ(swapper.questions.size(), 3u);
    for (size_t i = 0; i < swapper.questions.size(); ++i)
        EXPECT_TRUE(app_test::NamesTheButtonsItShows(swapper.questions[i], swapper.buttons[i], true));
}

TEST_F(VoiceCopyTask, CopiesTheVoicesOfTheThreeDiscsOnceAskingAtEachChange) {
    DiscSwapper swapper(
        {{DiscFolder(2), "TAMBOATH2"}, {DiscFolder(3), "TAMBOATH3"}, {DiscFolder(1), "TAMBOATH1"}});
    CCopyVoicesTask task("D:\\Voices\\", Destination().c_str(), 5);
    EXPECT_STREQ(task.GetName(), "Copy_Voices_Task");
    EXPECT_EQ(task.drawOrder, 100);
    EXPECT_EQ(Copy(task, swapper), 1);
    EXPECT_EQ(swapper.questions, std::vector<std::string>({Question(2), Question(3), Question(1)}));
    EXPECT_EQ(swapper.pointerShown, std::vector<bool>({true, true, true})) << "the pointer shows for each";
    EXPECT_FALSE(dynamic_cast<CMouse *>(FindTask("Mouse"))->shown);
    // Two files from disc 1, none from disc 2 and three from disc 3. The return to disc 1 at the
    // end adds nothing.
    EXPECT_EQ(task.copied, 5) << "no file copied twice";
    for (const char *name : {"a.vdq", "b.vdq"})
        EXPECT_EQ(Copied(name), std::string("disc 1 ") + name);
    for (const char *name : {"c.vdq", "d.vdq", "e.vdq"})
        EXPECT_EQ(Copied(name), std::string("disc 3 ") + name);
    EXPECT_FALSE(fs::exists(dir_.Path() + "/disk/Voices/notes.txt"));
    ASSERT_NE(FindTask("CouvBar"), nullptr) << "the backdrop runs while the task lives";
}

TEST_F(VoiceCopyTask, TheBackdropGoesWithTheTask) {
    DiscSwapper swapper(
        {{DiscFolder(2), "TAMBOATH2"}, {DiscFolder(3), "TAMBOATH3"}, {DiscFolder(1), "TAMBOATH1"}});
    {
        CCopyVoicesTask task("D:\\Voices\\", Destination().c_str(), 5);
        // The inner scope destroys the finished task, and its backdrop goes then, not when the
        // copy ends.
        Copy(task, swapper);
    }
    EXPECT_EQ(FindTask("CouvBar"), nullptr);
}

TEST_F(VoiceCopyTask, ARefusedDiscEndsWithZeroAfterAskingForTheFirstDisc) {
    DiscSwapper swapper({});
    swapper.refuseAt = 1;
    CCopyVoicesTask task("D:\\Voices\\", Destination().c_str(), 5);
    EXPECT_EQ(Copy(task, swapper), 0);
    // Disc 3 is left out: after the refusal the task goes straight to asking for disc 1.
    EXPECT_EQ(swapper.questions, std::vector<std::string>({Question(2), Question(1)}));
    EXPECT_EQ(Copied("a.vdq"), "disc 1 a.vdq") << "what was copied stays";
}

TEST_F(VoiceCopyTask, AFailedCopyEndsWithZeroAfterAskingForTheFirstDisc) {
    fs::remove_all(dir_.Path() + "/disk");
    // A plain file takes the name of the destination folder, so no voice file can be created under
    // it.
    dir_.Put("disk/Voices", "a file where the folder should be");
    DiscSwapper swapper({});
    CCopyVoicesTask task("D:\\Voices\\", Destination().c_str(), 5);
    EXPECT_EQ(Copy(task, swapper), 0);
    EXPECT_EQ(swapper.questions, std::vector<std::string>({Question(1)}));
    // The count takes in the file whose copy failed, so 1 does not mean that a file arrived.
    EXPECT_EQ(task.copied, 1);
}

} // namespace
