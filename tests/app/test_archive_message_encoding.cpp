// An archive that cannot be opened is named in the fatal box by its path on this machine. The path
// is the system's UTF-8 and the rest of the engine's messages Windows-1252: both come out of the
// error hook's box spelt as they are, a folder with accents included.
#include "fatal_box.h"
#include "app/startup.h"
#include "framework/bigfile.h"
#include "host/message_box.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// "Téléchargements" as the system spells it.
const char kAccentedFolder[] = "T\xC3\xA9l\xC3\xA9"
                               "chargements";

std::string ChannelError(const std::string &archivePath) {
    try {
        CBigFile::CChannel channel(archivePath.c_str(), 0);
    } catch (const std::exception &error) {
        return error.what();
    }
    return std::string();
}

struct ArchiveMessageCase {
    const char *name;
    // The exception's text and what the box must show of it (UTF-8), made in the folder given.
    std::function<std::pair<std::string, std::string>(const fs::path &folder)> make;
};

void PrintTo(const ArchiveMessageCase &c, std::ostream *out) {
    *out << c.name;
}

using test_support::BoxesShownFor;

class ArchiveMessageDeathTest : public ::testing::TestWithParam<ArchiveMessageCase> {};

TEST_P(ArchiveMessageDeathTest, NamesTheFolderAsItIsSpelt) {
    test_support::TempDir dir("tbo_archive_text");
    const auto [text, expected] = GetParam().make(fs::path(dir.Path()));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(BoxesShownFor(text, dir.Path() + "/box.log"),
              "[Error] Run-Time Exception:\n\n" + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ArchiveMessageDeathTest,
    ::testing::Values(
        ArchiveMessageCase{"ADamagedArchiveInAnAccentedFolder",
                           [](const fs::path &folder) {
                               const fs::path archive = folder / kAccentedFolder / "CD" / "TBO_CD.BF";
                               fs::create_directories(archive.parent_path());
                               std::ofstream(archive, std::ios::binary) << "not an archive, not at all";
                               return std::make_pair(ChannelError(archive.string()),
                                                     "CBigFile::CChannel::CChannel(): open() failed...\n" +
                                                         archive.string() +
                                                         ": the file is not a big-file archive");
                           }},
        ArchiveMessageCase{"AMissingArchiveInAnAccentedFolder",
                           [](const fs::path &folder) {
                               fs::create_directories(folder / kAccentedFolder);
                               const fs::path archive = folder / kAccentedFolder / "TBO_DD.BF";
                               return std::make_pair(ChannelError(archive.string()),
                                                     "CBigFile::CChannel::CChannel(): open() failed...\n" +
                                                         archive.string() +
                                                         ": the archive file cannot be opened");
                           }},
        // The engine's own words stay Windows-1252 up to the box.
        ArchiveMessageCase{"AnAccentedMessageOfTheEngine",
                           [](const fs::path &) {
                               return std::make_pair(
                                   std::string("CIntBaseDoc::Restore(): archive corrompue\n(section "
                                               "'BDoc' introuvable, fichier tronqu\xE9)"),
                                   std::string("CIntBaseDoc::Restore(): archive corrompue\n(section "
                                               "'BDoc' introuvable, fichier tronqu\xC3\xA9)"));
                           }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
