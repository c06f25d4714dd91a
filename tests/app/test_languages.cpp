// The language table read from the language folders, and the fonts it gives.
#include "install_fixture.h"

#include <gtest/gtest.h>

namespace {

class Languages : public app_test::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        // Load passes a relative path, so the installation has to be registered as a data root
        // before a test calls it.
        AddDataRoot(InstallRoot().c_str());
    }
    void Load() { LoadLanguageTable("Locale\\"); }
};

// Table indexes belong to fixed languages, not to the order of writing: english is 0, french 1,
// german 2, italian 3 and spanish 4.
TEST_F(Languages, ALanguageWithoutCatalogsIsNotLoadedButItsVoicesCanBeBorrowed) {
    Language("english", true, false, "[Language]\nType=HALF\nVoicesLang=german\n");
    Language("german", false, true, "[Language]\nType=full\n");
    Load();
    EXPECT_FALSE(LanguageTable[2].loaded) << "its locale file is not read without catalogs";
    EXPECT_TRUE(LanguageTable[2].ownVoices);
    EXPECT_EQ(LanguageTable[0].voicesLanguage, 2);
    EXPECT_EQ(FindFirstLanguage(false), 0);
    // English only borrows its voices and german, which has some, is not loaded, so neither will
    // do when voices are required.
    EXPECT_EQ(FindFirstLanguage(true), kNoLanguage);
}

TEST_F(Languages, AHalfLanguageNamingALanguageWithoutVoicesGetsTheFirstCompleteOne) {
    Language("french", true, true, "[Language]\nType=Full\n");
    Language("german", true, false, "[Language]\nType=half\nVoicesLang=italian\n");
    Language("italian", true, false, "[Language]\n");
    Load();
    // German asks for italian (3), which has no voices either, so the fix-up replaces 3 with
    // french (1).
    EXPECT_EQ(LanguageTable[2].voicesLanguage, 1);
    EXPECT_TRUE(LanguageTable[1].ownVoices);
    EXPECT_FALSE(LanguageTable[3].ownVoices);
}

TEST_F(Languages, AHalfLanguageWithoutAnyCompleteLanguageHasNoVoices) {
    Language("english", true, true, "[Language]\nType=half\nVoicesLang=default\n");
    Load();
    EXPECT_TRUE(LanguageTable[0].loaded);
    EXPECT_FALSE(LanguageTable[0].ownVoices) << "a text-only language never has voices of its own";
    EXPECT_EQ(LanguageTable[0].voicesLanguage, kNoLanguage);
}

TEST_F(Languages, ACompleteLanguageWithoutVoicesReadsVoicesLangAndKeepsIt) {
    Language("english", true, false, "[Language]\nVoicesLang=SPANISH\n");
    Load();
    // Without a Type line the language counts as complete, not as half.
    EXPECT_FALSE(LanguageTable[0].half);
    EXPECT_FALSE(LanguageTable[0].ownVoices);
    // The folder name matches in any case, and 4 is kept although this test writes no spanish
    // folder.
    EXPECT_EQ(LanguageTable[0].voicesLanguage, 4) << "the voices fix-up only changes text-only languages";
}

TEST_F(Languages, ReadingFlagsTakeTrueInAnyCase) {
    Language("hebrew", true, true, "[Language]\nRTLReading=True\nRTLTrackBar=yes\n");
    Language("chinese", true, true, "[Language]\nRTLTrackBar=TRUE\n");
    Load();
    EXPECT_TRUE(LanguageTable[13].RTLReading);
    // "yes" is not a recognised value and reads as false.
    EXPECT_FALSE(LanguageTable[13].RTLTrackBar);
    EXPECT_FALSE(LanguageTable[12].RTLReading);
    EXPECT_TRUE(LanguageTable[12].RTLTrackBar);
}

TEST_F(Languages, FoldersAreFoundIgnoringCase) {
    // The lookup is tried without calling Load, since it needs only the folder names.
    int32_t index = -1;
    EXPECT_TRUE(FindLanguageByFolder("FRENCH", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(FindLanguageByFolder("us", index));
    EXPECT_EQ(index, 14);
    EXPECT_FALSE(FindLanguageByFolder("klingon", index));
}

TEST_F(Languages, FontsComeFromTheLanguageUnlessItLeavesThemUndefined) {
    FontSettings[kFontSubTitles] = {CStr("arial"), 18, 0};
    FontSettings[kFontMovie] = {CStr("arial"), 16, 17};
    // The subtitles get a face and one size; the movie font gets a size but no face, which leaves
    // it undefined.
    Language("english", true, true, "[Fonts]\nSubTitlesName=Gentium\nSubTitlesSize=22\nMovieSize640=30\n");
    Load();
    CurrentLanguage = 0;
    CStr name;
    int32_t size = 0, size640 = 0, size800 = 0;
    GetFontSetting(kFontSubTitles, name, size);
    EXPECT_STREQ(name.Text(), "Gentium");
    EXPECT_EQ(size, 22);
    GetFontSettings(kFontSubTitles, name, size640, size800);
    EXPECT_EQ(size800, 22) << "one size serves both displays";
    // MovieSize640=30 is dropped because no movie face goes with it: the result is 16 and 17 from
    // the settings, never a mix of both sources.
    GetFontSettings(kFontMovie, name, size640, size800);
    EXPECT_STREQ(name.Text(), "arial");
    EXPECT_EQ(size640, 16) << "an undefined face takes the settings file's sizes too";
    EXPECT_EQ(size800, 17);
}

TEST_F(Languages, ALanguageThatWasNeverReadLeavesTheFontsToTheSettings) {
    FontSettings[kFontDocDB] = {CStr("arial"), 14, 18};
    // No folder was written, so entry 0 is selected without having been read.
    Load();
    CurrentLanguage = 0;
    CStr name;
    int32_t size = 0;
    GetFontSetting(kFontDocDB, name, size);
    EXPECT_STREQ(name.Text(), "arial");
    EXPECT_EQ(size, 14);
}

TEST_F(Languages, TheLocaleFileIsReadThroughTheFirstRoot) {
    Language("english", true, true, "[Language]\nType=half\n");
    Load();
    EXPECT_EQ(std::string(LocaleIniPath.Text()), InstallRoot() + "Locale\\english\\locale.ini");
    EXPECT_TRUE(LanguageTable[0].half);
}

} // namespace
