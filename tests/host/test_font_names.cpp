// The font names of the game's data open the project's own faces, whatever the system's font
// configuration would give for them; other names still follow that configuration.
#include "host/text.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The system's configuration, then rules that give each of those names another of the installed
// families, bound strongly: what a machine with other fonts installed can prefer.
const char kDecoyRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family" qual="any"><string>Times</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family" qual="any"><string>Times New Roman</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" qual="any"><string>Arial</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Serif</string></edit>
  </match>
  <match target="pattern">
    <test name="family" qual="any"><string>Courier New</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Serif</string></edit>
  </match>
  <match target="pattern">
    <test name="family" qual="any"><string>Decoy Family</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>
</fontconfig>
)";

// What the configuration in force gives for a family name.
std::string ConfiguredFamily(const char *name) {
    // A null configuration here and in the calls below means the current one, which is the decoy
    // once the suite is set up. FcConfigSubstitute applies the rules whose target is "pattern",
    // the kind kDecoyRules holds, and FcDefaultSubstitute then fills in what is still unset;
    // FcFontMatch expects a pattern that has been through both, in that order.
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string family;
    // The string stays owned by the matched pattern, so it is copied into family before that
    // pattern is destroyed. With no match the result is an empty string.
    FcChar8 *value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char *>(value);
    if (match)
        FcPatternDestroy(match);
    return family;
}

// Swaps the process-wide current configuration once for the whole suite and puts the former one
// back afterwards, so each test here runs under the decoy rules.
class FontNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(FcInit(), FcTrue);
        // Takes a reference of its own on the current configuration; without it, making the decoy
        // current could free the one to be restored.
        saved_ = FcConfigReference(nullptr);
        FcConfig *decoy = FcConfigCreate();
        // The system's default configuration is loaded first, so the decoy rules come after it and
        // edit the names last.
        ASSERT_EQ(FcConfigParseAndLoad(decoy, nullptr, FcTrue), FcTrue);
        ASSERT_EQ(FcConfigParseAndLoadFromMemory(decoy, reinterpret_cast<const FcChar8 *>(kDecoyRules), FcTrue),
                  FcTrue);
        // The configuration's font set has to be built before matching can find any installed font
        // through it.
        ASSERT_EQ(FcConfigBuildFonts(decoy), FcTrue);
        ASSERT_EQ(FcConfigSetCurrent(decoy), FcTrue);
        FcConfigDestroy(decoy); // the current configuration holds it
    }
    static void TearDownTestSuite() {
        // Still null when FcInit failed and setup stopped before taking the reference.
        if (!saved_)
            return;
        FcConfigSetCurrent(saved_);
        // Gives back the reference taken in SetUpTestSuite; the current configuration keeps its
        // own.
        FcConfigDestroy(saved_);
        saved_ = nullptr;
    }
    void SetUp() override {
        // Fontconfig answers with the nearest font when a family is absent, so only getting the
        // same name back shows that it is installed.
        if (ConfiguredFamily("Liberation Serif") != "Liberation Serif")
            GTEST_SKIP() << "fonts-liberation2 is not installed";
    }
    static FcConfig *saved_;
};
FcConfig *FontNames::saved_ = nullptr;

// The file and family a request opens.
struct Opened {
    // The name without its folder, since fonts are installed in different places on different
    // systems.
    std::string file;
    std::string family;
};
// A font that cannot be opened gives two empty strings, so the caller's comparison fails with a
// readable message instead of a crash.
Opened Open(const char *face, bool bold, bool italic) {
    host::FontRequest request;
    request.face = face;
    request.height = 18;
    request.bold = bold;
    request.italic = italic;
    host::TextFont *font = host::OpenFont(request);
    if (!font)
        return {};
    // Both strings are copied out while the font is still open.
    Opened opened{std::filesystem::path(host::GetFontFile(font)).filename().string(), host::GetFontFamily(font)};
    host::CloseFont(font);
    return opened;
}

TEST_F(FontNames, TheGamesNamesOpenTheLiberationFacesOfTheirStyle) {
    struct Case {
        const char *face;
        bool bold, italic;
        const char *file;
    };
    // The spellings vary in letter case as well as style, so "TIMES NEW ROMAN" must reach the same
    // faces as "Times New Roman".
    const Case cases[] = {
        {"Times", false, false, "LiberationSerif-Regular.ttf"},
        {"Times", true, false, "LiberationSerif-Bold.ttf"},
        {"Times", false, true, "LiberationSerif-Italic.ttf"},
        {"Times", true, true, "LiberationSerif-BoldItalic.ttf"},
        {"Times New Roman", false, false, "LiberationSerif-Regular.ttf"},
        {"TIMES NEW ROMAN", true, true, "LiberationSerif-BoldItalic.ttf"},
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"arial", true, false, "LiberationSans-Bold.ttf"},
        {"Arial", false, true, "LiberationSans-Italic.ttf"},
        {"Courier New", false, false, "LiberationMono-Regular.ttf"},
        {"courier new", true, true, "LiberationMono-BoldItalic.ttf"},
    };
    // The configuration would give other families for these names.
    EXPECT_EQ(ConfiguredFamily("Times"), "Liberation Mono");
    EXPECT_EQ(ConfiguredFamily("Arial"), "Liberation Serif");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.face) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        EXPECT_EQ(Open(c.face, c.bold, c.italic).file, c.file);
    }
}

// This family appears only in a decoy rule that turns it into Liberation Mono, so that answer
// shows the current configuration was consulted.
TEST_F(FontNames, OtherNamesFollowTheFontConfiguration) {
    EXPECT_EQ(Open("Decoy Family", false, false).family, "Liberation Mono");
}

} // namespace
