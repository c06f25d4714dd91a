#pragma once
// An installation folder made at test time (its settings file, language folders and catalogs),
// a registry file of its own, and the start-up values reset around each test.
#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/installation.h"
#include "app/languages.h"
#include "framework/data_roots.h"
#include "framework/system_drives.h"
#include "host/clock.h"
#include "host/drives.h"
#include "host/message_box.h"
#include "host/options.h"
#include "host/registry_file.h"
#include "support/test_support.h"
#include "tools/catalog_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace app_test {

inline void ResetStartupValues() {
    SetBigFileMode(false);
    ClearDataRoots();
    for (CStr &folder : AppFolders)
        folder = "";
    AppFolders[kFolderSystem] = "System";
    for (LanguageEntry &entry : LanguageTable)
        entry = LanguageEntry();
    for (FontSetting &font : FontSettings)
        font = FontSetting();
    CurrentLanguage = 1;
    CurrentUser = 1;
    InstallType = kInstallFlat;
    UseBigFiles = false;
    AutoEject = true;
    DataMediumReady = false;
    InstallFolder = "";
    CdFolder = "";
    CloseVolume();
    CloseVwin32();
}

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = host::GetOptions();
        host::GetOptions().configDir = dir_.Path() + "/config";
        host::GetOptions().install = Install();
        host::ResetDriveTable();
        host::ClearBoxAnswers();
        host::SetBoxLog(dir_.Path() + "/box.log");
        // Every read of the clock moves it on by a tenth of a second, so waits end at once.
        host::SetTestClock([this] { return now_ += 0.1; });
        ResetStartupValues();
    }
    void TearDown() override {
        ResetStartupValues();
        host::SetTestClock({});
        host::SetBoxLog("");
        host::ClearBoxAnswers();
        host::GetOptions() = saved_;
        host::ResetDriveTable();
    }

    std::string Install() const { return dir_.Path() + "/install"; }
    std::string InstallRoot() const { return Install() + "\\"; }
    // The settings file, with the [Paths] the tests' languages live under.
    void Settings(const std::string &text) { dir_.Put("install/System/TAMBOATH.INI", text); }
    // A language folder below "Locale": its catalogs folder, voices folder and locale file.
    void Language(const std::string &folder, bool catalogs, bool voices, const std::string &localeIni = "",
                  const std::string &under = "install/Locale/") {
        if (catalogs)
            dir_.Put(under + folder + "/Catalogs/.keep", "");
        if (voices)
            dir_.Put(under + folder + "/Voices/.keep", "");
        if (!localeIni.empty())
            dir_.Put(under + folder + "/locale.ini", localeIni);
    }
    void InstallCatalog(const std::vector<tools::CatalogText> &texts) {
        ASSERT_TRUE(tools::WriteCatalog(dir_.Path() + "/install/Locale/english/Catalogs/Install.cat", texts,
                                        tools::CatalogEncoding::Utf16));
    }
    // The registry file's pseudo CD drive D: over a folder of the test, with a label.
    void PseudoCd(const std::string &folder, const std::string &label) {
        auto put = [](const char *name, const std::string &text) {
            host::RegistryValue value;
            value.type = host::kRegString;
            value.data.assign(text.begin(), text.end());
            value.data.push_back(0);
            ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Pseudo CD", name, value));
        };
        put("Folder", dir_.Path() + "/" + folder);
        put("Label", label);
        host::ResetDriveTable();
    }
    std::vector<std::string> Roots() const {
        std::vector<std::string> roots;
        for (int32_t i = 0; i < GetDataRootCount(); ++i)
            roots.push_back(GetDataRootPath(i).Text());
        return roots;
    }
    std::string BoxLog() const {
        std::ifstream in(dir_.Path() + "/box.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::TempDir dir_{"tbo_install"};
    host::Options saved_;
    double now_ = 0.0;
};

// Settings with the demo's folder names for the languages and a given [Install] section.
inline std::string SettingsWithInstall(const std::string &install, const std::string &more = "") {
    return "[Paths]\nLocale=Locale\n[Install]\n" + install + "\n" + more;
}

} // namespace app_test
