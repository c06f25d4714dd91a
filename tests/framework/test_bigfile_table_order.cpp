// Each folder of an archive is sorted once its table block is read, whatever order the table lists
// it in; two entries of one kind and name in a folder are refused wherever they stand.
#include "framework/bf_archive.h"
#include "test_bigfile_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Leaves the directory flag at its default; only Folder sets it.
tools::BfNode File(const std::string &name, const std::string &data) {
    tools::BfNode node;
    node.name = name;
    node.data = data;
    return node;
}

tools::BfNode Folder(const std::string &name, std::vector<tools::BfNode> children) {
    tools::BfNode node;
    node.name = name;
    node.directory = true;
    node.children = std::move(children);
    return node;
}

// Builds an archive from a tree in a chosen table order, opens it with the library and lists the
// names it ends up with.
class TableOrder : public ::testing::Test {
protected:
    // Returns the result of Open, so a test can expect a refusal and then ask archive_ for the
    // error. Each call makes a new archive object, and nothing is carried over from the table
    // before.
    bool Load(const std::vector<tools::BfNode> &root) {
        const std::string path = dir_.Path() + "/order.bf";
        // The stream is a temporary, closed at the end of this statement, so the whole file is
        // written before Open reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << tools::BuildBfArchive(root);
        archive_ = std::make_unique<CBfArchive>(4);
        archive_->Init(kBfVersion);
        return archive_->Open(path.c_str());
    }
    // Lists the current folder in enumeration order. Folders get a trailing "/", which tells
    // "SAME/" from a file of the same name.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        BfEnumeration e;
        for (bool more = archive_->EnumFirst(e); more; more = archive_->EnumNext(e))
            names.push_back(e.entry->name + (e.entry->flags == kBfDirectory ? "/" : ""));
        return names;
    }
    bftest::TempDir dir_;
    std::unique_ptr<CBfArchive> archive_;
};

TEST_F(TableOrder, AscendingDescendingAndShuffledTablesGiveOneSortedFolder) {
    std::vector<tools::BfNode> nodes;
    std::vector<std::string> sorted;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // Three padded digits make text order equal number order ("e002" before "e010"), so the
        // list built here is already the sorted one. The data is the number without padding.
        std::snprintf(name, sizeof name, "e%03d.dat", i);
        nodes.push_back(File(name, std::to_string(i)));
        sorted.push_back(name);
    }
    std::vector<std::vector<tools::BfNode>> orders = {nodes, nodes, nodes};
    std::reverse(orders[1].begin(), orders[1].end());
    // The fixed seed repeats the same shuffle on each run.
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    for (const auto &order : orders) {
        ASSERT_TRUE(Load(order));
        EXPECT_EQ(Names(), sorted);
        EXPECT_EQ(archive_->GetFileCount(), 300u);
        int32_t handle = -1;
        // The upper-case name must find e123.dat, whose data "123" proves that sorting kept each
        // name with its own record.
        ASSERT_TRUE(archive_->OpenFile("E123.DAT", &handle, kBfBinary));
        char bytes[3] = {};
        uint32_t got = 0;
        EXPECT_TRUE(archive_->Read(handle, bytes, 3, &got));
        EXPECT_EQ(std::string(bytes, got), "123");
    }
}

TEST_F(TableOrder, AFileAndAFolderOfOneNameKeepTheirTableOrder) {
    // Names compare without case, so the folder SAME and the file same are equal in the sort and
    // keep the order of the table.
    ASSERT_TRUE(Load({File("z", "1"), Folder("SAME", {File("in", "2")}), File("a", "3"), File("same", "4")}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "SAME/", "same", "z"}));
}

// A duplicate with an entry of the other kind of that name between them in the table or after
// sorting.
TEST_F(TableOrder, ADuplicateIsRefusedWhereverItStands) {
    // In the first two tables the duplicates have an equal name of the other kind between them
    // even after sorting, so comparing neighbours alone would miss them. In the third, b and B
    // meet only after sorting; the fourth has its duplicate inside a subfolder.
    const std::vector<std::vector<tools::BfNode>> tables = {
        {File("a", "1"), Folder("A", {}), File("A", "2")},
        {Folder("x", {}), File("x", "1"), Folder("X", {File("f", "2")})},
        {File("b", "1"), File("c", "2"), File("B", "3")},
        {Folder("d", {File("f", "1"), File("F", "2")})},
    };
    for (size_t i = 0; i < tables.size(); ++i) {
        EXPECT_FALSE(Load(tables[i])) << i;
        EXPECT_EQ(archive_->GetLastError(), BF_ERR_READ) << i;
        EXPECT_EQ(archive_->GetErrorDetail(), 3) << i;
        EXPECT_FALSE(archive_->IsOpen()) << i;
    }
}

} // namespace
