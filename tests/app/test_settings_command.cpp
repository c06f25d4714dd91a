// `tbotool settings` over generated installations: what start-up reads from TAMBOATH.INI, the
// registry and the language folders.
#include "install_fixture.h"
#include "support/demo_cache.h"
#include "tools/commands.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using app_test::Installation;

// One language folder to generate: which parts it has and the text of its locale file. A null
// localeIni is passed on as empty text.
struct LanguageFolder {
    const char *folder;
    bool catalogs;
    bool voices;
    const char *localeIni;
};

// One row of the table: the settings text, the languages installed beside it, and the lines that
// must appear. Other output and the order of the lines are left open, so a row lists just what it
// is about.
struct SettingsCase {
    const char *name;
    const char *ini; // null: no settings file at all
    std::vector<LanguageFolder> languages;
    std::vector<std::string> expected; // whole lines of the output
};

const char kFullLocale[] = "[Language]\nType=full\n";

// GoogleTest finds this by argument lookup in the type's own namespace and prints the case name in
// failures. Without it the parameter would show up as raw bytes.
void PrintTo(const SettingsCase &c, std::ostream *os) {
    *os << c.name;
}

std::string Describe(const ::testing::TestParamInfo<SettingsCase> &info) {
    // The name becomes part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    return info.param.name;
}

class SettingsTable : public Installation, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTable, PrintsWhatStartUpReads) {
    const SettingsCase &c = GetParam();
    // Putting any file creates the folder above it, so the installation exists even for a row with
    // neither settings nor languages.
    dir_.Put("install/.keep", "");
    if (c.ini)
        Settings(c.ini);
    for (const LanguageFolder &l : c.languages)
        Language(l.folder, l.catalogs, l.voices, l.localeIni ? l.localeIni : "");
    // The command runs inside the test process, and its output and errors come back as text
    // together with the exit code.
    test_support::CommandOutput r = test_support::CaptureCommand(&tools::RunSettings, {Install()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> printed;
    // The output is cut into lines so that expected text has to match a whole line. A plain search
    // for "InstallType 1" would also accept "InstallType 10".
    for (std::string line; std::getline(lines, line);)
        printed.push_back(line);
    for (const std::string &line : c.expected)
        EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << line << "\n" << r.out;
}

// Both languages come with catalogs and voices. The number printed for a language is fixed and
// does not depend on which folders exist: english is 0 and french is 1, even where french is
// alone.
const std::vector<LanguageFolder> kEnglish = {{"english", true, true, kFullLocale}};
const std::vector<LanguageFolder> kEnglishAndFrench = {{"english", true, true, kFullLocale},
                                                       {"french", true, true, kFullLocale}};

// The rows show that the two kinds of flag differ: FullScreen=2 counts as on, while UseBIF and
// Auto-Eject are on for 1 and off for 2. Driver is compared with its case, so "Default" is taken
// as a driver's name, but Type is not. A preset that is out of range or not installed falls back
// to an installed language, and a language is picked by its catalogs, not its voices. In a Font
// line the size for 640 comes first: DocDBSize640=14 gives "14 18" and leaves the second size at
// its default.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsTable,
    ::testing::Values(
        SettingsCase{"TypeCdInAnyCaseIsACdInstallation", "[Install]\nType=cd\n", kEnglish, {"InstallType 1"}},
        SettingsCase{"TypeDvdIsTheDvdType", "[Install]\nType=DVD\n", kEnglish, {"InstallType 2"}},
        SettingsCase{"TypeVolatile", "[Install]\nType=Volatile\n", kEnglish, {"InstallType 3"}},
        SettingsCase{"AnUnknownTypeKeepsFlat", "[Install]\nType=floppy\n", kEnglish, {"InstallType 0"}},
        SettingsCase{"DriverDefaultWithACapitalIsADriverName",
                     "[Display]\nDriver=Default\n",
                     kEnglish,
                     {"DisplayDriver Default"}},
        SettingsCase{"DriverDefaultWithoutARegistryValueIsDisplay",
                     "[Display]\nDriver=default\n",
                     kEnglish,
                     {"DisplayDriver display"}},
        SettingsCase{"FullScreenTwoIsFullScreen", "[Display]\nFullScreen=2\n", kEnglish, {"FullScreen 1"}},
        SettingsCase{"FullScreenZeroIsAWindow", "[Display]\nFullScreen=0\n", kEnglish, {"FullScreen 0"}},
        SettingsCase{"UseBifTwoIsOff",
                     "[Install]\nUseBIF=2\nAuto-Eject=2\n",
                     kEnglish,
                     {"UseBigFiles 0", "AutoEject 0"}},
        SettingsCase{"UseBifOneIsOn",
                     "[Install]\nUseBIF=1\nAuto-Eject=1\n",
                     kEnglish,
                     {"UseBigFiles 1", "AutoEject 1"}},
        SettingsCase{"PresetFifteenFallsBackToTheFirstLanguage",
                     "[Paths]\nLocale=Locale\n[Locale]\nPreset=15\n",
                     kEnglishAndFrench,
                     {"Language 0 english"}},
        SettingsCase{"PresetOfAnInstalledLanguageIsTaken",
                     "[Paths]\nLocale=Locale\n[Locale]\nPreset=1\n",
                     kEnglishAndFrench,
                     {"Language 1 french"}},
        SettingsCase{"PresetOfAMissingLanguageFallsBack",
                     "[Paths]\nLocale=Locale\n[Locale]\nPreset=1\n",
                     kEnglish,
                     {"Language 0 english"}},
        SettingsCase{"OnlyFrenchCatalogsChooseFrench",
                     "[Paths]\nLocale=Locale\n",
                     {{"english", false, true, kFullLocale}, {"french", true, false, kFullLocale}},
                     {"Language 1 french"}},
        SettingsCase{"NoLanguageChoosesLanguageZero", "[Paths]\nLocale=Locale\n", {}, {"Language 0 english"}},
        SettingsCase{"ALocaleWithoutFontsTakesTheSettingsFonts",
                     "[Paths]\nLocale=Locale\n[Fonts]\nDocDBSize640=14\nInterfName=Gentium\n",
                     kEnglish,
                     {"Font 0 arial 14 18", "Font 2 Gentium 18 0", "Font 3 arial 18 0"}},
        SettingsCase{
            "ALocalesFontsComeFirst",
            "[Paths]\nLocale=Locale\n",
            {{"english", true, true, "[Fonts]\nDocDBName=Gentium\nDocDBSize640=20\nInterfName=_UNDEF_\n"}},
            {"Font 0 Gentium 20 18", "Font 2 arial 18 0"}},
        SettingsCase{"EmptyPathsGiveBareNamesAndLanguagesAtTheTop",
                     "[Paths]\n",
                     {},
                     {"Folder Modules_Decor", "Folder Locale", "Folder System System", "Language 0 english"}},
        SettingsCase{"ASettingsFileWithNothingKnownGivesTheDefaults",
                     "; nothing here\n",
                     {},
                     {"InstallType 0", "UseBigFiles 0", "AutoEject 1", "DisplayDriver display",
                      "FullScreen 1", "Language 0 english", "Folder Archive", "Font 0 arial 18 18",
                      "Font 3 arial 18 0"}}),
    Describe);

// Every value has a default, but without its settings file an installation's folders are all
// wrong: start-up refuses it, naming it, and so does the command.
class SettingsFileRefused : public Installation, public ::testing::WithParamInterface<const char *> {};

TEST_P(SettingsFileRefused, IsNamedWithCodeOne) {
    dir_.Put("install/.keep", "");
    // "Missing" matches neither branch and leaves the folder without a settings file. For
    // "AFolder", a file put below TAMBOATH.INI turns that name into a folder.
    if (std::string(GetParam()) == "Empty")
        dir_.Put("install/System/TAMBOATH.INI", "");
    else if (std::string(GetParam()) == "AFolder")
        dir_.Put("install/System/TAMBOATH.INI/inside", "");
    test_support::CommandOutput r = test_support::CaptureCommand(&tools::RunSettings, {Install()});
    EXPECT_EQ(r.code, 1);
    // Nothing is printed before the refusal, so a caller does not get a list of defaults that
    // looks like a result.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tbotool settings: System\\TAMBOATH.INI:\nthe settings file is missing, empty or unreadable...\n");
}

// The test compares these strings to choose what to create, so a new one needs its own branch or
// it will act like "Missing".
INSTANTIATE_TEST_SUITE_P(Files, SettingsFileRefused, ::testing::Values("Missing", "Empty", "AFolder"));

TEST_F(Installation, TheRegistrysDriverReplacesDefault) {
    // Lower-case "default" is the word that lets the registry decide; with a capital it would be
    // kept as a driver's name.
    Settings("[Display]\nDriver=default\n");
    host::RegistryValue value;
    value.type = host::kRegString;
    // The registry holds the text as bytes with its closing zero, so the zero is part of the data.
    value.data = {'s', 'o', 'f', 't', 0};
    ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Options", "display drv", value));
    test_support::CommandOutput r = test_support::CaptureCommand(&tools::RunSettings, {Install()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The line breaks on both sides make the search match the whole line, so a longer driver name
    // would not pass.
    EXPECT_NE(r.out.find("\nDisplayDriver soft\n"), std::string::npos) << r.out;
}

TEST_F(Installation, TheProfileNumberComesFromTheRegistry) {
    Settings("[Paths]\n");
    // The first run has no registry value to read and shows the default profile, 1. The command
    // works in this process, so the globals it sets can be read afterwards.
    test_support::CaptureCommand(&tools::RunSettings, {Install()});
    EXPECT_EQ(CurrentUser, 1);
    host::RegistryValue value;
    value.type = host::kRegDword;
    // A registry number is four bytes, low byte first, so this is 3.
    value.data = {3, 0, 0, 0};
    ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Current profile", "user", value));
    // The settings are read afresh at each run, so the new value replaces the 1 left by the run
    // before.
    test_support::CaptureCommand(&tools::RunSettings, {Install()});
    EXPECT_EQ(CurrentUser, 3);
    EXPECT_EQ(DisplayWidth, 800);
    EXPECT_EQ(DisplayHeight, 600);
}

TEST_F(Installation, LanguagesWithoutPathsAreFoundAtTheTopOfTheRoot) {
    Settings("[Paths]\n");
    // The last argument puts the folder straight under the installation. With no Locale path in
    // the settings, that is where languages are looked for.
    Language("french", true, false, kFullLocale, "install/");
    test_support::CommandOutput r = test_support::CaptureCommand(&tools::RunSettings, {Install()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nLanguage 1 french\n"), std::string::npos) << r.out;
}

TEST_F(Installation, AHalfLanguageBorrowsTheVoicesItNames) {
    Settings("[Paths]\nLocale=Locale\n");
    // English has catalogs but no voices of its own, and is still the language chosen.
    Language("english", true, false, "[Language]\nType=half\nVoicesLang=French\n");
    Language("french", true, true, kFullLocale);
    test_support::CommandOutput r = test_support::CaptureCommand(&tools::RunSettings, {Install()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nLanguage 0 english\n"), std::string::npos) << r.out;
    EXPECT_TRUE(LanguageTable[0].half);
    // The name in VoicesLang is turned into the number of a language. "French" finds the folder
    // "french", so case does not matter.
    EXPECT_EQ(LanguageTable[0].voicesLanguage, 1);
}

TEST_F(Installation, TheDemoInstallationIsFlatWithItsOwnSettings) {
    std::string error;
    // Works on a copy, which leaves the shared demo untouched by the test.
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir_.Path() + "/demo", error)) << error;
    test_support::CommandOutput r =
        test_support::CaptureCommand(&tools::RunSettings, {dir_.Path() + "/demo"});
    ASSERT_EQ(r.code, 0) << r.err;
    // AutoEject and FullScreen are 1 by default, so their zeros prove that the demo's own settings
    // file was read.
    for (const char *line : {"InstallType 0\n", "UseBigFiles 0\n", "AutoEject 0\n", "FullScreen 0\n",
                             "Language 0 english\n", "Folder Modules_Decor Modules\n", "Font 2 arial 16 0\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

TEST_F(Installation, TheCommandRefusesAMissingFolder) {
    // Without a folder argument the answer is 64, the usual exit code for wrong usage, and not the
    // 1 of a folder that does not exist.
    EXPECT_EQ(test_support::CaptureCommand(&tools::RunSettings, {}).code, 64);
    test_support::CommandOutput r =
        test_support::CaptureCommand(&tools::RunSettings, {dir_.Path() + "/no_such_folder"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not a folder"), std::string::npos) << r.err;
}

} // namespace
