// The packed demo (tbotool mkdemo --bigfile) with its hard disk's archive damaged in the header or
// the table: the program ends at once with code 1 and a message naming the archive by its path on
// this machine, instead of reading every entry shifted and failing later on a script.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace damaged_archive_e2e {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutU32(std::string &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

struct ArchiveDamage {
    const char *name;
    void (*damage)(std::string &bytes);
};

const ArchiveDamage kDamages[] = {
    {"DataBaseZero", [](std::string &b) { PutU32(b, 28, 0); }},
    {"TableInsideTheHeader", [](std::string &b) { PutU32(b, 24, 16); }},
    {"TableCutShort", [](std::string &b) { b.resize(b.size() - 5); }},
    // A table of its own after the old one: one file whose bytes would lie past the archive's end.
    {"EntryPastTheEnd",
     [](std::string &b) {
         const uint32_t table = uint32_t(b.size());
         std::string block(4 + 4 + 5 + 4 + 12, '\0');
         PutU32(block, 0, 1);
         PutU32(block, 4, 5);
         block.replace(8, 5, "x.txt");
         PutU32(block, 13, 2);
         PutU32(block, 17, 10);
         PutU32(block, 25, table + uint32_t(block.size()));
         b += block;
         PutU32(b, 24, table);
     }},
};

class DamagedArchiveE2E : public e2e::DemoCopySuite<DamagedArchiveE2E>,
                          public ::testing::WithParamInterface<ArchiveDamage> {
protected:
    static void SetUpTestSuite() {
        tools::DemoOptions packed;
        packed.bigfile = true;
        CopyDemo("damaged_archive", packed);
    }
};

TEST_P(DamagedArchiveE2E, EndsAtOnceNamingTheArchive) {
    // This case's installation: the demo's files linked, its registry naming its own disc, the
    // damaged archive a file of its own.
    const fs::path install = *folder_ + "/" + GetParam().name;
    e2e::LinkTree(Demo(), install.string());
    const fs::path config = install.string() + "_config";
    fs::create_directories(config);
    std::ofstream(config / "registry.ini", std::ios::binary)
        << tools::DemoPseudoCdRegistryText((install / tools::kDemoDiscFolder).string());
    const fs::path archive = install / "TBO_DD.BF";
    std::string bytes = ReadBytes(Demo() + "/TBO_DD.BF");
    ASSERT_GT(bytes.size(), 32u);
    GetParam().damage(bytes);
    fs::remove(archive);
    std::ofstream(archive, std::ios::binary) << bytes;

    const std::string boxLog = install.string() + "_box.log";
    const e2e::RunResult run =
        e2e::Run(TAMBOATH_BIN, {"--install", install.string(), "--config-dir", config.string(), "--headless",
                                "--frames", "300", "--fixed-step", "40", "--box-log", boxLog});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string boxes = e2e::ReadFile(boxLog);
    const std::string named = archive.string() + ": the archive file cannot be read";
    EXPECT_NE(boxes.find(named), std::string::npos) << boxes << run.output;
    EXPECT_EQ(boxes.find('\\'), std::string::npos) << boxes;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedArchiveE2E, ::testing::ValuesIn(kDamages),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace damaged_archive_e2e
