// The render-state record's Init over made-up device descriptions: which capability bits it
// takes, which lines it reports and which states it gives the device, in order.
#include "framework/debug_stream.h"
#include "host/device3d.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Kept in a function-local static because the debug hook is a plain function pointer and cannot
// carry a fixture with it. The list outlives each test, so SetUp empties it before use.
std::vector<std::string> &Lines() {
    static std::vector<std::string> lines;
    return lines;
}
void CollectLine(const char *text) {
    Lines().emplace_back(text);
}

// Points the globals that Init works through at this fixture's own device, description and line
// collector, and puts the earlier values back afterwards, so no global is left pointing at a
// destroyed fixture.
class RenderStateInit : public ::testing::Test {
protected:
    void SetUp() override {
        savedDevice_ = D3DDevice;
        savedInfo_ = CurrentDevice;
        savedOutput_ = DebugOutput;
        D3DDevice = &device_;
        CurrentDevice = &info_;
        DebugOutput = &CollectLine;
        Lines().clear();
        // A nonzero value makes Init read the hardware description; with zero it takes the
        // emulation one. Tests that fill in hardware fields depend on this.
        info_.hardware.flags = 1;
    }
    void TearDown() override {
        D3DDevice = savedDevice_;
        CurrentDevice = savedInfo_;
        DebugOutput = savedOutput_;
    }
    // (state, value) of every render state set, in order.
    static std::vector<std::pair<uint64_t, uint64_t>> RenderStates(const host::D3DDeviceObject &device) {
        std::vector<std::pair<uint64_t, uint64_t>> states;
        for (const host::Device3DCall &call : device.Calls())
            if (call.kind == "SetRenderState")
                states.emplace_back(call.a, call.b);
        return states;
    }
    bool HasState(uint64_t state, uint64_t value) const { return HasState(device_, state, value); }
    // Takes the device as an argument because the w-buffer test makes a fresh one for each case.
    static bool HasState(const host::D3DDeviceObject &device, uint64_t state, uint64_t value) {
        for (const auto &s : RenderStates(device))
            if (s == std::make_pair(state, value))
                return true;
        return false;
    }
    // Reported lines end with a newline, which is added here so that callers can pass the bare
    // text. The match is on the whole line, not on a part of it.
    bool HasLine(const std::string &line) const {
        for (const std::string &l : Lines())
            if (l == line + "\n")
                return true;
        return false;
    }

    host::D3DDeviceObject device_;
    CDirect3DDeviceInfo info_;
    CD3DRenderState state_;
    host::D3DDeviceObject *savedDevice_ = nullptr;
    CDirect3DDeviceInfo *savedInfo_ = nullptr;
    DebugOutputFunction savedOutput_ = nullptr;
};

TEST_F(RenderStateInit, WithoutADeviceCapsStayZeroAndNothingIsSet) {
    D3DDevice = nullptr;
    // A stale nonzero value, so that the zero expected below has to come from Init itself.
    state_.caps = 7;
    state_.Init(0);
    EXPECT_EQ(state_.caps, 0u);
    EXPECT_TRUE(device_.Calls().empty());
}

TEST_F(RenderStateInit, HardwareFlagsZeroTakesTheEmulationDescription) {
    info_.hardware = host::D3DDEVICEDESC{};
    // A decoy: were the hardware description read despite its zero flags, the alpha bit would show
    // up and caps would be 3 instead of 2. Once the flags are 1, the same field does give 3.
    info_.hardware.triAlphaCmpCaps = 0xFF;
    info_.emulation.flags = 1;
    state_.Init(0);
    EXPECT_EQ(state_.caps, 2u); // the emulation description has no alpha comparison
    info_.hardware.flags = 1;
    state_.Init(0);
    EXPECT_EQ(state_.caps, 3u);
}

// The capability bit alone is not enough: at width 256 it is neither taken nor reported, at 512 it
// is both.
TEST_F(RenderStateInit, ModulateTwiceNeedsTexturesWiderThan256) {
    const struct {
        uint32_t width;
        bool bit;
    } cases[] = {{256, false}, {512, true}};
    for (const auto &c : cases) {
        Lines().clear();
        info_.hardware.textureOpCaps = 0x10;
        info_.hardware.maxTextureWidth = c.width;
        state_.Init(0);
        EXPECT_EQ((state_.caps & D3DSTATE_MODULATE2X) != 0, c.bit) << c.width;
        EXPECT_EQ(HasLine("D3DTEXOPCAPS_MODULATE2X"), c.bit) << c.width;
    }
}

TEST_F(RenderStateInit, AlphaComparisonLessSetsGreaterThan63) {
    info_.hardware.triAlphaCmpCaps = 0x2;
    state_.Init(0);
    // In Direct3D numbering state 25 is the alpha function, with 5 for "greater", and state 24 is
    // the reference value. An alpha of 64 therefore passes and 63 does not.
    EXPECT_TRUE(HasState(25, 5));
    EXPECT_TRUE(HasState(24, 63));
    EXPECT_EQ(state_.caps & D3DSTATE_ALPHA_TEST, 1u);
    EXPECT_TRUE(HasState(22, 1)); // cull none, always
}

TEST_F(RenderStateInit, WBufferOnlyWhenAskedAndPresent) {
    const struct {
        uint32_t rasterCaps;
        uint8_t wanted;
        uint64_t zEnable;
    } cases[] = {{0x40000, 0, 1}, {0x40000, 1, 2}, {0, 1, 1}};
    for (const auto &c : cases) {
        Lines().clear();
        // A new recorder for each case, since HasState searches the whole call history and would
        // also find values set in earlier cases.
        host::D3DDeviceObject device;
        D3DDevice = &device;
        info_.hardware.triRasterCaps = c.rasterCaps;
        state_.Init(c.wanted);
        EXPECT_TRUE(HasState(device, 7, c.zEnable)) << c.rasterCaps << " " << int(c.wanted);
        // The other of the two values: 3 - 1 = 2 and 3 - 2 = 1. Init must not set one depth mode
        // and then change to the other.
        EXPECT_FALSE(HasState(device, 7, 3 - c.zEnable));
        EXPECT_EQ(state_.zEnableValue, static_cast<int32_t>(c.zEnable));
        EXPECT_EQ(HasLine("D3DPRASTERCAPS_WBUFFER"), c.zEnable == 2);
        EXPECT_TRUE(HasState(device, 22, 1));
        // The local device dies at the end of this pass, so the global must stop pointing at it
        // first.
        D3DDevice = &device_;
    }
}

TEST_F(RenderStateInit, TranslucencyCapabilitiesAreReportedInOrderAndChangeNothing) {
    info_.hardware.triSrcBlendCaps = 0x800 | 0x1000 | 0x10 | 0x20;
    info_.hardware.triDestBlendCaps = 0x10 | 0x20;
    info_.hardware.triRasterCaps = 0x80000;
    state_.Init(0);
    const std::vector<std::string> expected = {
        "src D3DBLENDCAPS_BOTHSRCALPHA\n",     "src D3DPBLENDCAPS_BOTHINVSRCALPHA\n",
        "src D3DPBLENDCAPS_SRCALPHA\n",        "src D3DPBLENDCAPS_INVSRCALPHA\n",
        "dest D3DPBLENDCAPS_SRCALPHA\n",       "dest D3DPBLENDCAPS_INVSRCALPHA\n",
        "D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT\n"};
    // Comparing the whole list fixes the order and also rules out extra lines. The source factors
    // come first, with 0x800 and 0x1000 ahead of 0x10 and 0x20, then the destination factors, then
    // the raster capability.
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(state_.caps, 2u);
}

TEST_F(RenderStateInit, DefaultsThenPassDefaultsInOrder) {
    state_.colourCounter = 0x123456;
    state_.Init(0);
    EXPECT_EQ(state_.colourCounter, 0u);
    std::vector<std::string> seen;
    // Writes both kinds of call into one list, so their order relative to each other is checked
    // too. Texture stage entries read stage,state=value; calls of other kinds are skipped.
    for (const host::Device3DCall &call : device_.Calls()) {
        if (call.kind == "SetRenderState")
            seen.push_back("RS " + std::to_string(call.a) + "=" + std::to_string(call.b));
        else if (call.kind == "SetTextureStageState")
            seen.push_back("TSS " + std::to_string(call.a) + "," + std::to_string(call.b) + "=" +
                           std::to_string(call.c));
    }
    // Stage 0 set to pass the diffuse colour and alpha through: both arguments are given first,
    // then the operation 3, which selects the second argument. The sequence is expected twice,
    // once among the defaults and once among the pass defaults.
    const std::vector<std::string> vertexColour = {"TSS 0,2=2", "TSS 0,3=0", "TSS 0,1=3",
                                                   "TSS 0,5=2", "TSS 0,6=0", "TSS 0,4=3"};
    std::vector<std::string> expected = {"RS 22=1", "RS 7=1", "RS 4=1"};
    expected.insert(expected.end(), vertexColour.begin(), vertexColour.end());
    // The repeated entries for states 13 and 14 count: the recorder keeps redundant calls, so
    // leaving one out of Init would fail the comparison.
    for (const char *s : {"TSS 0,16=2", "TSS 0,17=2", "TSS 0,18=3", "TSS 0,13=3", "TSS 0,14=3", "RS 23=4",
                          "TSS 1,1=1", "TSS 0,13=1", "TSS 0,14=1", "TSS 0,13=1", "TSS 0,14=1", "RS 27=0"})
        expected.push_back(s);
    expected.insert(expected.end(), vertexColour.begin(), vertexColour.end());
    expected.push_back("RS 19=2");
    expected.push_back("RS 20=2");
    EXPECT_EQ(seen, expected);
}

} // namespace
