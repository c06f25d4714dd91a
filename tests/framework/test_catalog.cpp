/*
 * Checks the loading of text catalogs, in which a mark line is followed by lines holding a number
 * and a quoted text, and the lookup of those texts by number. A test writes its lines into a
 * temporary data root, loads the file by its bare name and compares the UTF-16 strings it gets
 * back. A missing file or mark makes Load return false, while a malformed entry line makes it
 * throw.
 */
#include "framework/catalog.h"
#include "framework/data_roots.h"
#include "tools/catalog_writer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tools::CatalogEncoding;

// Each case runs on an 8-bit catalog and on its UTF-16 twin.
class Catalog : public ::testing::TestWithParam<CatalogEncoding> {
protected:
    void Write(const std::string &name, const std::vector<std::string> &lines) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(tools::WriteCatalogLines((dir_ / name).string(), lines, GetParam()));
    }
    static std::u16string Get(const CCatalog &catalog, int32_t number, bool expected = true) {
        // Starts with other text so that a failed lookup must be seen to clear the string, not
        // just leave it alone.
        CWStr text(u"stale");
        EXPECT_EQ(catalog.GetString(number, text), expected) << number;
        return text.Text();
    }
    // Must stay before dir_, which is initialised from its path.
    test_support::DataRootFolder root_{"tbo_catalog"};
    fs::path dir_ = root_.Path();
};

TEST_P(Catalog, EntriesLoadWithTheirLineBreaks) {
    Write("Tales.cat", {"// made by hand", "", "ZARN_CATALOG 1.0", "0 \"\"", "1 \"one|two|three\"",
                        "ident \"not an entry\"", "7\t\"Caf\xc3\xa9 \xe2\x82\xac 100%\"", "5 \"five\"",
                        "5 \"five again\"", "  // comment", "3 \"a\" trailing"});
    CCatalog catalog;
    ASSERT_TRUE(catalog.Load("tales.CAT"));
    // The six are 0, 1, 7, both lines numbered 5, and 3. A repeated number is counted although
    // lookup gives its first text, and gaps are not counted, so the count says nothing about the
    // highest number.
    EXPECT_EQ(catalog.GetEntryCount(), 6);
    EXPECT_EQ(catalog.GetHighestNumber(), 7);
    EXPECT_EQ(Get(catalog, 0), u"");
    EXPECT_EQ(Get(catalog, 1), u"one\ntwo\nthree");
    EXPECT_EQ(Get(catalog, 7), u"Caf\u00e9 \u20ac 100%");
    EXPECT_EQ(Get(catalog, 5), u"five") << "a repeated number is never reached";
    EXPECT_EQ(Get(catalog, 3), u"a");
}

TEST_P(Catalog, AGapANegativeOrTooHighNumberGivesFalseAndAnEmptyString) {
    Write("g.cat", {"ZARN_CATALOG", "2 \"two\"", "4 \"four\""});
    CCatalog catalog;
    ASSERT_TRUE(catalog.Load("g.cat"));
    // 3 is a gap between entries, 0 lies below the lowest number and 5 just above the highest.
    EXPECT_EQ(Get(catalog, 3, false), u"");
    EXPECT_EQ(Get(catalog, 0, false), u"");
    EXPECT_EQ(Get(catalog, -1, false), u"");
    EXPECT_EQ(Get(catalog, 5, false), u"");
}

TEST_P(Catalog, ALineBeginningWithADigitWithoutQuotedTextIsASyntaxError) {
    Write("bad.cat", {"// first", "ZARN_CATALOG", "", "1 \"fine\"", "2 missing quotes"});
    CCatalog catalog;
    std::string message;
    try {
        catalog.Load("bad.cat");
    } catch (const std::domain_error &e) {
        message = e.what();
    }
    // Lines are counted from 1 with comments and blank lines included, which makes the bad line
    // the fifth. If Load did not throw, the message would still be empty and fail here.
    EXPECT_EQ(message, "Catalog bad.cat,\n\n[ligne 5]: Erreur de syntaxe.");
}

TEST_P(Catalog, ANumberAloneOnItsLineIsASyntaxError) {
    Write("alone.cat", {"ZARN_CATALOG", "12"});
    CCatalog catalog;
    EXPECT_THROW(catalog.Load("alone.cat"), std::domain_error);
}

TEST_P(Catalog, WithoutTheMarkOrTheFileLoadFails) {
    Write("nomark.cat", {"// only comments", "zarn_catalog", "1 \"x\""});
    CCatalog catalog;
    EXPECT_FALSE(catalog.Load("nomark.cat")) << "the mark is compared with its case";
    EXPECT_FALSE(catalog.Load("absent.cat"));
    Write("empty.cat", {"// nothing"});
    EXPECT_FALSE(catalog.Load("empty.cat"));
}

TEST_P(Catalog, ASecondLoadReplacesTheEntries) {
    Write("a.cat", {"ZARN_CATALOG", "9 \"nine\""});
    Write("b.cat", {"ZARN_CATALOG", "1 \"one\""});
    CCatalog catalog("a.cat");
    ASSERT_TRUE(catalog.Load(nullptr));
    ASSERT_TRUE(catalog.Load("b.cat"));
    EXPECT_EQ(catalog.GetEntryCount(), 1);
    // 9 was only in a.cat, so finding it would mean that the old entries had been kept.
    EXPECT_EQ(Get(catalog, 9, false), u"");
    EXPECT_EQ(Get(catalog, 1), u"one");
}

INSTANTIATE_TEST_SUITE_P(Encodings, Catalog, ::testing::Values(CatalogEncoding::Ansi, CatalogEncoding::Utf16),
                         [](const ::testing::TestParamInfo<CatalogEncoding> &info) {
                             // Test names may hold only letters, digits and underscores, hence no
                             // hyphen in "Utf16".
                             return info.param == CatalogEncoding::Ansi ? std::string("Ansi")
                                                                        : std::string("Utf16");
                         });

} // namespace
