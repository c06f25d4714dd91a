/*
 * Checks `cat get` on catalogs that the tools' own writer makes in a temporary folder, and on one
 * from the demo installation. The tests cover the conversion to UTF-8, the exact error texts and
 * the exit codes, where 1 is a failed lookup or read and 64 is a usage error.
 */
#include "tools/catalog_writer.h"
#include "tools/commands.h"
#include "tools/mkdemo.h"

#include "support/demo_cache.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class CatCommand : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::UniqueTempDir("tbo_catcmd"); }
    void TearDown() override { fs::remove_all(dir_); }
    using Output = test_support::CommandOutput;
    Output Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunCat, args);
    }
    fs::path dir_;
};

TEST_F(CatCommand, PrintsTheEntryAsUtf8WithItsLineBreaks) {
    std::string path = (dir_ / "t.cat").string();
    // The bytes C3 A9 are one accented letter in UTF-8. The catalog is stored as Ansi, so the same
    // bytes in the output show that the text was converted back.
    ASSERT_TRUE(tools::WriteCatalog(path, {{3, "Caf\xc3\xa9\nnoir"}}, tools::CatalogEncoding::Ansi));
    Output r = Run({"get", path, "3"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The break inside the entry is kept, and the command ends the output with one more.
    EXPECT_EQ(r.out, "Caf\xc3\xa9\nnoir\n");
}

TEST_F(CatCommand, AMissingEntryEndsWithCodeOneAndNamesTheEntry) {
    std::string path = (dir_ / "t.cat").string();
    ASSERT_TRUE(tools::WriteCatalog(path, {{3, "x"}}, tools::CatalogEncoding::Utf16));
    Output r = Run({"get", path, "4"});
    // A missing entry gives 1 here, while `bf cat` gives 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tbotool cat get: 4: not in " + path + "\n");
}

TEST_F(CatCommand, ASyntaxErrorPrintsTheEnginesFatalText) {
    std::string path = (dir_ / "bad.cat").string();
    // Raw lines are written so that a malformed entry can reach the file; it is the second line,
    // hence `[ligne 2]` in the message.
    ASSERT_TRUE(tools::WriteCatalogLines(path, {"ZARN_CATALOG", "1 oops"}, tools::CatalogEncoding::Ansi));
    Output r = Run({"get", path, "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Catalog " + path + ",\n\n[ligne 2]: Erreur de syntaxe.\n");
}

TEST_F(CatCommand, ABadNumberIsAUsageError) {
    EXPECT_EQ(Run({"get", "x.cat", "abc"}).code, 64);
    EXPECT_EQ(Run({"put"}).code, 64);
}

TEST_F(CatCommand, TheDemoInstallationsCatalogsAreUtf16AndReadable) {
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation((dir_ / "demo").string(), error)) << error;
    std::string path = (dir_ / "demo" / "Locale" / "english" / "Catalogs" / "Install.cat").string();
    std::ifstream in(path, std::ios::binary);
    // Zeroed so that a failed or short read fails the comparison below instead of comparing
    // indeterminate bytes.
    char mark[2] = {};
    in.read(mark, 2);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(std::string(mark, 2), "\xFF\xFE");
    Output r = Run({"get", path, "102"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Please insert\nTamber's Oath CD #1\nin your CD player\n");
}

} // namespace
