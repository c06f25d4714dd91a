/*
 * Follows DirectDraw from enumeration to release. CDirectDraw::EnumDrivers fills DriverList,
 * CDirectDraw::Driver opens one entry and fills DeviceList and DisplayModeList, and
 * CDirect3D::SelectDevice then fills ZBufferFormatList. These lists, the current driver and device
 * and the open objects are globals, and ReleaseDirectX takes the objects down again. Cases shape
 * the host's drivers before the first enumeration, because its result is kept, and read the call
 * log to check the order of creation and release.
 */
#include "dx_fixture.h"
#include "framework/exceptions.h"

#include <cstdio>
#include <iterator>

namespace {

using dxtest::CallLog;
using dxtest::CountCalls;
using dxtest::MakeGuid;

class DriverEnumeration : public dxtest::DisplayDeviceTest {};

// Copies the first default driver with its devices and modes, so a case states just what differs.
// No guid stands for the primary driver, and creatable false makes a driver that is reported but
// cannot be opened.
host::DriverSetup Driver(std::optional<host::Guid> guid, const char *name, bool creatable = true) {
    host::DriverSetup setup = host::DefaultDisplayDeviceConfig().drivers[0];
    setup.guid = guid;
    setup.name = name;
    setup.description = std::string("driver ") + name;
    setup.creatable = creatable;
    return setup;
}

TEST_F(DriverEnumeration, ListsTheDriversThatCanBeCreated) {
    host::DisplayDeviceSettings().drivers = {Driver(std::nullopt, "primary"), Driver(MakeGuid(2), "second"),
                                             Driver(MakeGuid(3), "broken", false)};
    // Enumeration tries to create each driver, so "broken" is reported by the host but dropped
    // from the list.
    ASSERT_EQ(std::distance(CDirectDraw::EnumDrivers(), CDirectDraw::DriversEnd()), 2);
    const CDirectDrawDriverInfo &primary = DriverList->front();
    const CDirectDrawDriverInfo &second = DriverList->back();
    EXPECT_EQ(primary.name, "primary");
    // The primary driver has no guid, which the record keeps as a null pointer. Code that reads
    // guid must check it first.
    EXPECT_EQ(primary.guid, nullptr);
    EXPECT_EQ(second.description, "driver second");
    ASSERT_NE(second.guid, nullptr);
    EXPECT_EQ(*second.guid, MakeGuid(2));
    EXPECT_EQ(second.hardware.caps2, host::DDCAPS2_CANRENDERWINDOWED);
    // The objects made to read the capabilities are given back at once, one for each listed
    // driver.
    EXPECT_EQ(CountCalls("Release DirectDraw"), 2);
}

TEST_F(DriverEnumeration, EnumeratesOnceWhateverTheFirstCallFound) {
    host::DisplayDeviceSettings().libraryPresent = false;
    EXPECT_EQ(CDirectDraw::EnumDrivers(), CDirectDraw::DriversEnd());
    host::DisplayDeviceSettings().libraryPresent = true;
    // An empty result is remembered too: the library is present now, but the second call does not
    // look again.
    EXPECT_EQ(CDirectDraw::EnumDrivers(), CDirectDraw::DriversEnd());

    // Drops the remembered result, so the next call enumerates afresh.
    dxtest::ForgetDirectX();
    CDirectDraw::EnumDrivers();
    // CountCalls accepts the start of an entry: "DirectDrawCreate display" counts for
    // "DirectDrawCreate".
    long created = CountCalls("DirectDrawCreate");
    EXPECT_EQ(created, 2);
    EXPECT_EQ(CDirectDraw::EnumDrivers()->name, "display");
    EXPECT_EQ(CountCalls("DirectDrawCreate"), created);
}

TEST_F(DriverEnumeration, DefaultDriversAreTheDisplayAndTheSoftwareOne) {
    CDirectDraw::EnumDrivers();
    ASSERT_EQ(DriverList->size(), 2u);
    EXPECT_EQ(DriverList->back().name, "software");
    ASSERT_NE(DriverList->back().guid, nullptr);
    EXPECT_EQ(*DriverList->back().guid, host::kSoftwareDriverGuid);

    CDirectDraw::Driver(DriverList->back());
    // The software driver offers display modes but no 3D device, so DeviceList->front() is not
    // valid after opening it.
    EXPECT_TRUE(DeviceList->empty());
    EXPECT_EQ(DisplayModeList->size(), 3u);

    // Opening the other driver replaces both lists, and nothing of the software driver's remains.
    CDirectDraw::Driver(DriverList->front());
    ASSERT_EQ(DeviceList->size(), 1u);
    EXPECT_EQ(DeviceList->front().name, "Direct3D HAL");
    const CPixelFormat r5g6b5 = CPixelFormat().SetFromCode(138);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const CDisplayModeInfo &mode : *DisplayModeList) {
        sizes.emplace_back(mode.width, mode.height);
        EXPECT_EQ(mode.format, r5g6b5);
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{640, 480}, {800, 600}, {1024, 768}}));
}

TEST_F(DriverEnumeration, ModeAtTwoRatesGivesTwoEqualRecords) {
    host::DisplayModeSetup mode{800, 600, 60, host::DefaultDisplayDeviceConfig().drivers[0].modes[0].format};
    host::DriverSetup setup = Driver(std::nullopt, "display");
    setup.modes = {mode, mode};
    // The records compared below show no trace of the rate, and equal ones are not merged, so
    // 800x600 at 60 and 75 is listed twice.
    setup.modes[1].refreshRate = 75;
    host::DisplayDeviceSettings().drivers = {setup};
    CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
    ASSERT_EQ(DisplayModeList->size(), 2u);
    EXPECT_EQ(DisplayModeList->front().width, 800u);
    EXPECT_EQ(DisplayModeList->front().height, DisplayModeList->back().height);
    EXPECT_EQ(DisplayModeList->front().format, DisplayModeList->back().format);
}

TEST_F(DriverEnumeration, NullDeviceEndsTheDeviceList) {
    host::DriverSetup setup = Driver(std::nullopt, "display");
    host::DeviceSetup hal = setup.devices[0];
    host::DeviceSetup null = hal, rgb = hal;
    null.guid = host::kNullDeviceGuid;
    rgb.guid = MakeGuid(9);
    rgb.name = "RGB";
    // The null device stops the enumeration instead of being skipped, so "RGB" behind it is not
    // listed although it is a full copy of the HAL.
    setup.devices = {hal, null, rgb};
    host::DisplayDeviceSettings().drivers = {setup};
    CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
    ASSERT_EQ(DeviceList->size(), 1u);
    EXPECT_EQ(DeviceList->front().name, "Direct3D HAL");
}

TEST_F(DriverEnumeration, OpeningADriverAgainRecreatesItAndRefillsItsLists) {
    // A reference into DriverList stays usable because later calls do not rebuild the list. The
    // current driver is compared by this address below.
    CDirectDrawDriverInfo &display = *CDirectDraw::EnumDrivers();
    CDirectDraw::Driver(display);
    CDirect3D::SelectDevice(DeviceList->front());
    CallLog().clear();
    CDirectDraw::Driver(display);
    // Direct3D goes before the DirectDraw object it came from, and both go before the new pair is
    // made.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"Release 3D", "Release DirectDraw",
                                                   "DirectDrawCreate display", "QueryDirect3D display"}));
    // Three modes and not six: the lists are emptied before they are filled again.
    EXPECT_EQ(DisplayModeList->size(), 3u);
    EXPECT_EQ(DeviceList->size(), 1u);
    // The selected device belonged to the old list, so the caller must select one again.
    EXPECT_EQ(CDirect3D::GetCurrentDevice(), nullptr);
    EXPECT_EQ(CDirectDraw::GetCurrentDriver(), &display);
}

TEST_F(DriverEnumeration, DriverThatCannotBeCreatedThrowsAndStaysCurrent) {
    host::DisplayDeviceSettings().drivers = {Driver(std::nullopt, "display"), Driver(MakeGuid(4), "late")};
    CDirectDraw::EnumDrivers();
    CDirectDraw::Driver(DriverList->front());
    // Changed after enumeration, so the driver is listed but fails when it is opened.
    host::DisplayDeviceSettings().drivers[1].creatable = false;
    try {
        CDirectDraw::Driver(DriverList->back());
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_NODIRECTDRAWHW) : CDirectDraw::Driver\n");
    }
    // The failed driver stays current while both objects are null. A current driver is therefore
    // no proof that DirectDraw is open.
    EXPECT_EQ(CDirectDraw::GetCurrentDriver(), &DriverList->back());
    EXPECT_EQ(DirectDraw, nullptr);
    EXPECT_EQ(Direct3D, nullptr);
}

TEST_F(DriverEnumeration, DriverWithoutDirect3DThrowsFromInitialize) {
    host::DriverSetup setup = Driver(std::nullopt, "flat");
    setup.direct3d = false;
    host::DisplayDeviceSettings().drivers = {setup};
    try {
        CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_NO3D) : CDirect3D::Initialize\n");
    }
    // A failure in the Direct3D step does not undo the DirectDraw object made before it.
    EXPECT_NE(DirectDraw, nullptr);
}

TEST_F(DriverEnumeration, SelectingADeviceListsItsDepthFormats) {
    CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
    CDirect3D::SelectDevice(DeviceList->front());
    EXPECT_EQ(CDirect3D::GetCurrentDevice(), &DeviceList->front());
    ASSERT_EQ(ZBufferFormatList->size(), 2u);
    EXPECT_EQ(ZBufferFormatList->front(), CPixelFormat().SetFromCode(161));
    EXPECT_EQ(ZBufferFormatList->back(), CPixelFormat().SetFromCode(165));
}

TEST(WorkingDeviceDesc, HardwareWhenItsFlagsAreSetElseEmulation) {
    CDirect3DDeviceInfo device;
    device.hardware = {0, 0x200};
    device.emulation = {5, 0x1000};
    // The flags decide and not the capabilities: hardware has 0x200 but flags 0, so emulation is
    // chosen. The result refers into the device record and must not outlive it.
    EXPECT_EQ(&WorkingDeviceDesc(device), &device.emulation);
    device.hardware.flags = 1;
    EXPECT_EQ(&WorkingDeviceDesc(device), &device.hardware);
}

class DirectXRelease : public dxtest::DisplayDeviceTest {};

TEST_F(DirectXRelease, WithNothingOpenChangesNothing) {
    CDirectDraw::EnumDrivers();
    // Enumeration has logged its own short-lived objects, which are already released by now.
    CallLog().clear();
    ReleaseDirectX();
    EXPECT_TRUE(CallLog().empty());
    EXPECT_EQ(DriverList->size(), 2u);
}

TEST_F(DirectXRelease, ReleasesEachObjectBeforeItsMakerAndNullsEverySlot) {
    OpenDisplayDriver();
    // Made by hand and placed in the global slots. From here ReleaseDirectX owns them, and the
    // test must not delete them.
    D3DDevice = new host::D3DDeviceObject;
    Viewport = new host::D3DViewportObject;
    CDirectDrawDriverInfo *driver = CurrentDriver;
    ReleaseDirectX();
    // The order is the reverse of creation, so no object outlives the one it was made from.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"Release viewport", "Release 3D device", "Release 3D",
                                                   "Release DirectDraw"}));
    EXPECT_EQ(Viewport, nullptr);
    EXPECT_EQ(D3DDevice, nullptr);
    EXPECT_EQ(Direct3D, nullptr);
    EXPECT_EQ(DirectDraw, nullptr);
    EXPECT_EQ(CurrentDevice, nullptr);
    // The driver choice and the lists survive, while the selected device is cleared.
    EXPECT_EQ(CurrentDriver, driver);
    EXPECT_EQ(DeviceList->size(), 1u);
    CallLog().clear();
    // The slots are null now, so a second release makes no host call.
    ReleaseDirectX();
    EXPECT_TRUE(CallLog().empty());
}

TEST(DirectDrawInit, AnotherGuardOnlyCounts) {
    // Other guards already exist, so the count is compared with its starting value and not with
    // zero.
    int32_t guards = CDirectDrawInit::GuardCount();
    CDriverList *drivers = DriverList;
    {
        CDirectDrawInit guard;
        EXPECT_EQ(CDirectDrawInit::GuardCount(), guards + 1);
        // A further guard must not build the lists again, or pointers into them would dangle.
        EXPECT_EQ(DriverList, drivers);
    }
    EXPECT_EQ(CDirectDrawInit::GuardCount(), guards);
    EXPECT_EQ(DriverList, drivers);
}

// Says when the objects are given back at the end of the process.
struct ReportingViewport : host::D3DViewportObject {
    // Written to stderr because a death test matches its pattern against that stream.
    ~ReportingViewport() override { std::fputs("viewport released\n", stderr); }
};
struct ReportingDevice : host::D3DDeviceObject {
    ~ReportingDevice() override { std::fputs("device released\n", stderr); }
};

TEST(DirectDrawInitDeathTest, LastGuardReleasesEverythingAtTheEnd) {
    // The body runs in a child process. std::exit destroys the static objects there, and the last
    // guard to go releases what is still open, the viewport before the device.
    EXPECT_EXIT(
        {
            CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
            D3DDevice = new ReportingDevice;
            Viewport = new ReportingViewport;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "viewport released\ndevice released\n");
}

} // namespace
