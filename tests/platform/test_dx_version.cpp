// The version probe and the driver report on the debug stream.
#include "dx_fixture.h"
#include "framework/debug_stream.h"
#include "platform/dx_version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lives as long as the program, so SetUp has to empty it or a test would see the text of the one
// before.
std::string &Report() {
    static std::string text;
    return text;
}
void Collect(const char *line) {
    Report() += line;
}

class DriverReport : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        saved_ = DebugOutput;
        DebugOutput = &Collect;
        Report().clear();
    }
    // The saved output goes back first, so nothing written while the base class tears down is
    // collected.
    void TearDown() override {
        DebugOutput = saved_;
        DisplayDeviceTest::TearDown();
    }
    DebugOutputFunction saved_ = nullptr;
};

TEST(DirectXVersion, TheHostOffersVersionSeven) {
    uint32_t version = 0;
    ProbeDirectXVersion(version);
    EXPECT_EQ(version, 0x700u);
    EXPECT_EQ(DirectXVersion, 0x700u);
}

TEST_F(DriverReport, ListsTheDriverAndItsModes) {
    ASSERT_TRUE(SelectDisplayDriver("software"));
    EXPECT_EQ(Report(), "Driver Direct Draw : Host software display - software\n"
                        "Resolutions disponibles : \n"
                        "640x480 r5g6b5\n800x600 r5g6b5\n1024x768 r5g6b5\n");
    EXPECT_EQ(CurrentDriver->name, "software");
}

TEST_F(DriverReport, ListsTheDeviceAndItsDepthFormats) {
    ASSERT_TRUE(SelectDisplayDriverAndDevice("display", "Direct3D HAL"));
    EXPECT_NE(Report().find("Driver Direct Draw : Host display - display\n"), std::string::npos);
    EXPECT_NE(Report().find("\n800x600 r5g6b5\n"), std::string::npos);
    EXPECT_NE(Report().find("Device Direct 3D : Direct3D HAL - Direct3D HAL\n"
                            "Formats disponibles pour le ZBuffer : \nd16\nd32\n"),
              std::string::npos);
    // The current device is the list's own element, not a copy, so it is valid only as long as the
    // list is.
    EXPECT_EQ(CurrentDevice, &DeviceList->front());
}

// An unknown driver fails before anything is reported. An unknown device fails later, when the
// driver has already been opened.
TEST_F(DriverReport, NamesAreExactLetterCaseIncluded) {
    EXPECT_FALSE(SelectDisplayDriver("Software"));
    EXPECT_EQ(Report(), "");
    EXPECT_FALSE(SelectDisplayDriverAndDevice("display", "direct3d hal"));
    EXPECT_EQ(Report().find("Device Direct 3D"), std::string::npos);
    EXPECT_NE(DirectDraw, nullptr) << "the driver stays open";
}

TEST_F(DriverReport, AModeAtTwoRefreshRatesIsReportedTwice) {
    auto &modes = host::DisplayDeviceSettings().drivers.back().modes;
    // The braces copy both elements before the assignment replaces the list. The two modes then
    // differ only in refresh rate, which the report leaves out, so the same line appears twice.
    modes = {modes[1], modes[1]};
    modes[1].refreshRate = 75;
    ASSERT_TRUE(SelectDisplayDriver("software"));
    EXPECT_NE(Report().find("\n800x600 r5g6b5\n800x600 r5g6b5\n"), std::string::npos);
}

using DriverReportDeathTest = DriverReport;

// The block runs in a child process, so lowering DirectXVersion there doesn't reach the other
// tests. The "threadsafe" style starts the test program afresh for that child.
TEST_F(DriverReportDeathTest, BelowVersionSixTheProgramEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DirectXVersion = 0x500;
            SelectDisplayDriver("software");
        },
        ::testing::ExitedWithCode(1), "Requires Direct X 6.0...");
}

} // namespace
