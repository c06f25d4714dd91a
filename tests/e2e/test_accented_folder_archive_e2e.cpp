// The packed demo installed in a folder with accents ("Téléchargements"), its hard disk's archive
// damaged: the program ends naming the archive, its folder spelt as on disk, on stderr and in the
// box log alike.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace accented_folder_archive_e2e {

namespace fs = std::filesystem;

class AccentedFolderArchiveE2E : public e2e::DemoCopySuite<AccentedFolderArchiveE2E> {
protected:
    static void SetUpTestSuite() {
        tools::DemoOptions packed;
        packed.bigfile = true;
        CopyDemo("accented_archive", packed);
    }
};

TEST_F(AccentedFolderArchiveE2E, NamesTheDamagedArchiveAsItsFolderIsSpelt) {
    const fs::path install = fs::path(*folder_) /
                             "T\xC3\xA9l\xC3\xA9"
                             "chargements" /
                             "Tamboath";
    e2e::LinkTree(Demo(), install.string());
    const fs::path config = fs::path(*folder_) / "config";
    fs::create_directories(config);
    std::ofstream(config / "registry.ini", std::ios::binary)
        << tools::DemoPseudoCdRegistryText((install / tools::kDemoDiscFolder).string());
    const fs::path archive = install / "TBO_DD.BF";
    fs::remove(archive);
    std::ofstream(archive, std::ios::binary) << "not an archive, not at all";

    const std::string boxLog = *folder_ + "/box.log";
    const e2e::RunResult run =
        e2e::Run(TAMBOATH_BIN, {"--install", install.string(), "--config-dir", config.string(), "--headless",
                                "--frames", "300", "--fixed-step", "40", "--box-log", boxLog});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string named = archive.string() + ": the file is not a big-file archive";
    EXPECT_NE(e2e::ReadFile(boxLog).find(named), std::string::npos) << e2e::ReadFile(boxLog);
    EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
}

} // namespace accented_folder_archive_e2e
