// The registry file read once and kept: whatever changes the file (a hand edit, another process
// replacing it) is seen at the next call, however soon; the lines keep their order through
// changes; and a value set to what it holds leaves the file alone.
#include "host/options.h"
#include "host/registry_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const char kOptions[] = "software\\Zarn\\Tamber's Oath\\Options";

class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = host::GetOptions().configDir;
        host::GetOptions().configDir = dir_.Path();
    }
    void TearDown() override { host::GetOptions().configDir = saved_; }
    fs::path File() const { return fs::path(dir_.Path()) / "registry.ini"; }
    std::string Text() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Rewrites the file where it is, as an editor saving in place does.
    void EditInPlace(const std::string &text) const {
        std::ofstream(File(), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << text;
    }
    static uint32_t Dword(const char *name) {
        uint32_t n = 0xFFFFFFFFu;
        host::RegistryGetDword(kOptions, name, n);
        return n;
    }

    test_support::TempDir dir_{"tbo_registry_file"};
    std::string saved_;
};

std::string OptionsText(uint32_t size) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "[software\\Zarn\\Tamber's Oath\\Options]\n\"display size\"=dword:%08x\n", size);
    return text;
}

// How long after the read the edit comes: at once (within one tick of the file's clock, so that its
// stamp cannot tell the two writes apart: same size, same inode, maybe the same time), or once the
// file has aged.
struct EditCase {
    const char *name;
    int wait_ms;
    bool replace; // written beside and renamed over, as another process writing it safely does
};

void PrintTo(const EditCase &c, std::ostream *out) {
    *out << c.name;
}

class RegistryFileEdit : public RegistryFile, public ::testing::WithParamInterface<EditCase> {};

TEST_P(RegistryFileEdit, IsSeenAtTheNextCall) {
    const EditCase &c = GetParam();
    EditInPlace(OptionsText(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.wait_ms));
    EXPECT_EQ(Dword("display size"), 1u);
    for (uint32_t value = 2; value < 6; ++value) {
        if (c.replace) {
            std::ofstream(File().string() + ".new", std::ios::binary) << OptionsText(value);
            fs::rename(File().string() + ".new", File());
        } else {
            EditInPlace(OptionsText(value));
        }
        EXPECT_EQ(Dword("display size"), value);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.wait_ms));
        EXPECT_EQ(Dword("display size"), value);
    }
    fs::remove(File());
    EXPECT_EQ(Dword("display size"), 0xFFFFFFFFu) << "a removed file holds nothing";
}

INSTANTIATE_TEST_SUITE_P(Edits, RegistryFileEdit,
                         ::testing::Values(EditCase{"InPlaceAtOnce", 0, false},
                                           EditCase{"InPlaceWhenAged", 250, false},
                                           EditCase{"ReplacedAtOnce", 0, true},
                                           EditCase{"ReplacedWhenAged", 250, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistryFile, AnEditAfterTheProgramsOwnWriteIsSeen) {
    host::RegistryValue one{host::kRegDword, {1, 0, 0, 0}};
    ASSERT_TRUE(host::RegistrySetValue(kOptions, "display size", one));
    const std::string written = Text();
    std::string edited = written;
    edited.replace(edited.find("00000001"), 8, "00000007");
    EditInPlace(edited);
    EXPECT_EQ(Dword("display size"), 7u);
}

TEST_F(RegistryFile, LinesKeepTheirOrderThroughChanges) {
    EditInPlace("[software\\B]\n\"z\"=dword:00000001\n\"a\"=sz:\"x\"\n\"m\"=dword:00000002\n"
                "[software\\A]\n@=hex(3):01,02\n[software\\B\\C]\n\"k\"=dword:00000003\n"
                "[software\\b]\n\"Z\"=dword:00000009\n");
    host::RegistryValue five{host::kRegDword, {5, 0, 0, 0}};
    ASSERT_TRUE(host::RegistrySetValue("software\\b", "A", five));
    ASSERT_TRUE(host::RegistrySetValue("software\\D\\E", "new", five));
    ASSERT_TRUE(host::RegistryDeleteValue("software\\B", "m"));
    EXPECT_FALSE(host::RegistryDeleteKey("software\\B")) << "it has a subkey";
    ASSERT_TRUE(host::RegistryDeleteKey("SOFTWARE\\b\\c"));
    EXPECT_TRUE(host::RegistryDeleteKey("software\\A"));
    EXPECT_EQ(Text(), "; tamboath registry: the current user's keys\n"
                      "\n[software\\B]\n\"z\"=dword:00000009\n\"a\"=dword:00000005\n"
                      "\n[software]\n"
                      "\n[software\\D]\n"
                      "\n[software\\D\\E]\n\"new\"=dword:00000005\n");
    EXPECT_TRUE(host::RegistryKeyExists("software\\d"));
    EXPECT_FALSE(host::RegistryKeyExists("software\\B\\C"));
    EXPECT_TRUE(host::RegistryDeleteKey("software\\B"));
}

TEST_F(RegistryFile, AValueSetToWhatItHoldsLeavesTheFileAlone) {
    const std::string keys = "[software]\n[software\\Zarn]\n[software\\Zarn\\Tamber's Oath]\n";
    const std::string text = "; a note of the user's\n" + keys + OptionsText(1);
    EditInPlace(text);
    host::RegistryValue one{host::kRegDword, {1, 0, 0, 0}};
    ASSERT_TRUE(host::RegistrySetValue(kOptions, "DISPLAY SIZE", one));
    EXPECT_EQ(Text(), text);
    host::RegistryValue two{host::kRegDword, {2, 0, 0, 0}};
    ASSERT_TRUE(host::RegistrySetValue(kOptions, "display size", two));
    EXPECT_EQ(Text(), "; tamboath registry: the current user's keys\n\n[software]\n\n[software\\Zarn]\n\n"
                      "[software\\Zarn\\Tamber's Oath]\n\n" +
                          OptionsText(2));
}

// One key of a hundred thousand levels ("[a\\a\\...\\x]", 200 KB on one line), none of the levels
// above it written but the first: it loads, answers, is written back whole, and keeps the key at
// its top from being deleted while it is there.
TEST_F(RegistryFile, AKeyOfAHundredThousandLevelsLoadsAndAnswers) {
    std::string deep = "a";
    for (int i = 2; i < 100000; ++i)
        deep += "\\a";
    deep += "\\x";
    EditInPlace("[a]\n\"top\"=dword:00000001\n[" + deep + "]\n\"v\"=dword:00000002\n");
    uint32_t n = 0;
    EXPECT_TRUE(host::RegistryGetDword(deep, "v", n));
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(host::RegistryKeyExists(deep));
    EXPECT_FALSE(host::RegistryKeyExists(deep.substr(0, deep.size() - 2))) << "its parent was never written";
    EXPECT_FALSE(host::RegistryDeleteKey("A")) << "a key with subkeys was deleted";
    host::RegistryValue three{host::kRegDword, {3, 0, 0, 0}};
    ASSERT_TRUE(host::RegistrySetValue(deep, "w", three));
    EXPECT_NE(Text().find("[" + deep + "]\n\"v\"=dword:00000002\n\"w\"=dword:00000003\n"), std::string::npos);
    ASSERT_TRUE(host::RegistryDeleteKey(deep));
    EXPECT_TRUE(host::RegistryDeleteKey("a")) << "the key has no subkey left";
    EXPECT_EQ(Text(), "; tamboath registry: the current user's keys\n");
}

// Keys whose paths begin as another's does, without the backslash after it, are no subkeys of it,
// whatever sorts before or after the backslash; one in other letter case is.
TEST_F(RegistryFile, OnlyTheKeysBelowAKeyAreItsSubkeys) {
    EditInPlace("[a\\b]\n[a\\b c]\n[a\\b!]\n[a\\bc]\n[a\\b]]\n[a\\b~\\d]\n[x\\A\\B\\C]\n[x\\a\\b]\n");
    EXPECT_FALSE(host::RegistryDeleteKey("x\\a\\b")) << "it has a subkey, spelt in capitals";
    EXPECT_TRUE(host::RegistryDeleteKey("a\\b"));
    EXPECT_TRUE(host::RegistryKeyExists("a\\b c"));
    EXPECT_TRUE(host::RegistryKeyExists("a\\b~\\d"));
    ASSERT_TRUE(host::RegistryDeleteKey("x\\a\\b\\c"));
    EXPECT_TRUE(host::RegistryDeleteKey("x\\a\\b"));
}

} // namespace
