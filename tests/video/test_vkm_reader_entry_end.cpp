// A movie read from an archive stops at its entry's end: the entry that follows it in the archive
// is never delivered, whether the movie ends inside a read block, inside its header or on a block's
// end. The same movie as a loose file delivers the same bytes.
#include "framework/bf_archive.h"
#include "media/video/vkm_player.h"
#include "media/video/vkm_reader.h"
#include "support/test_support.h"
#include "tools/bf_writer.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace videotest;

namespace {

// Every byte of the entry that follows the movie in the archive.
constexpr char kNextEntryByte = '\xEE';

struct EntryEndCase {
    const char *name;
    size_t length;   // of the movie's entry; 0 for the whole movie
    int32_t blockKB; // the read-ahead's block
};

std::string Movie() {
    std::string bytes = tools::BuildVkmMovie(SquareMovie(512, 32, 3));
    // No whole number of blocks: the last one is short.
    EXPECT_NE(bytes.size() % 1024, 0u);
    return bytes;
}

struct Delivered {
    int32_t openCode = 0;
    uint64_t consumed = 0;
    std::string bytes; // the header as read, then every later read
};

// Opens the movie entry at `stream` as the player does and reads it to its end, in reads of 1000
// bytes.
Delivered ReadEntry(CVkmReader &reader, FILE *stream, uint64_t limit, int32_t blockKB) {
    CVkmSettings settings;
    settings.readBlocks = 3;
    settings.readBlockKB = blockKB;
    Delivered out;
    out.openCode = reader.OpenMovieStream(stream, settings, limit);
    out.bytes.assign(reinterpret_cast<const char *>(reader.header.bytes),
                     std::min<uint64_t>(kVkmHeaderSize, reader.Consumed()));
    if (out.openCode == kVkmOk) {
        std::vector<char> chunk(1000);
        for (;;) {
            uint64_t copied = 0;
            const int32_t code = reader.Read(chunk.data(), chunk.size(), &copied);
            out.bytes.append(chunk.data(), size_t(copied));
            if (code != kVkmOk || copied == 0)
                break;
        }
    }
    out.consumed = reader.Consumed();
    reader.Close();
    return out;
}

class VkmReaderAtAnEntrysEnd : public ::testing::TestWithParam<EntryEndCase> {
protected:
    void SetUp() override {
        const std::string movie = Movie();
        // Longer than the cuts and a block of 1 KB, shorter than a block of 64 KB.
        ASSERT_GT(movie.size(), 1500u);
        ASSERT_LT(movie.size(), 64u * 1024);
        entry_ = GetParam().length ? movie.substr(0, GetParam().length) : movie;
        std::vector<tools::BfNode> root(2);
        root[0].name = "logo.vkm";
        root[0].data = entry_;
        root[1].name = "next.bin";
        root[1].data = std::string(64 * 1024, kNextEntryByte);
        archivePath_ = dir_.Path() + "/TBO_CD.BF";
        std::string error;
        ASSERT_TRUE(tools::WriteBfArchive(archivePath_, root, error)) << error;
        loosePath_ = dir_.Path() + "/logo.vkm";
        std::ofstream(loosePath_, std::ios::binary) << entry_;
    }

    // The movie's entry as the player opens it: its own handle on the archive file at the entry's
    // data, and the entry's size.
    FILE *OpenEntry(uint64_t &size) {
        CBfArchive archive(4);
        archive.Init(kBfVersion);
        EXPECT_TRUE(archive.Open(archivePath_.c_str()));
        const BfFileRecord *record = archive.FindFile("logo.vkm");
        EXPECT_NE(record, nullptr);
        if (!record)
            return nullptr;
        size = record->size;
        FILE *stream = std::fopen(archivePath_.c_str(), "rb");
        if (stream && std::fseek(stream, long(archive.GetDataBase() + record->offset), SEEK_SET) != 0) {
            std::fclose(stream);
            return nullptr;
        }
        return stream;
    }

    test_support::TempDir dir_{"tbo_vkm_entry"};
    std::string entry_;
    std::string archivePath_;
    std::string loosePath_;
};

TEST_P(VkmReaderAtAnEntrysEnd, NoReadDeliversAByteOfTheNextEntry) {
    uint64_t size = 0;
    FILE *stream = OpenEntry(size);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(size, entry_.size());
    CVkmReader reader;
    const Delivered got = ReadEntry(reader, stream, size, GetParam().blockKB);
    std::fclose(stream);
    EXPECT_LE(got.consumed, entry_.size());
    EXPECT_EQ(got.bytes.find(kNextEntryByte), std::string::npos);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char *>(reader.header.bytes), kVkmHeaderSize).find(kNextEntryByte),
        std::string::npos);
    ASSERT_LE(got.bytes.size(), entry_.size());
    EXPECT_EQ(got.bytes, entry_.substr(0, got.bytes.size()));
    if (entry_.size() >= kVkmHeaderSize) {
        // A movie that opens delivers its whole entry, as it does from a loose file.
        EXPECT_EQ(got.openCode, kVkmOk);
        EXPECT_EQ(got.bytes, entry_);
    } else {
        EXPECT_EQ(got.openCode, kVkmNotPlayable);
    }
}

TEST_P(VkmReaderAtAnEntrysEnd, TheLooseFileDeliversItsWholeLength) {
    CVkmReader reader;
    CVkmSettings settings;
    settings.readBlocks = 3;
    settings.readBlockKB = GetParam().blockKB;
    const int32_t code = reader.OpenMovieFile(loosePath_.c_str(), settings);
    std::string bytes(reinterpret_cast<const char *>(reader.header.bytes),
                      std::min<uint64_t>(kVkmHeaderSize, reader.Consumed()));
    if (entry_.size() < kVkmHeaderSize) {
        EXPECT_EQ(code, kVkmNotPlayable);
    } else {
        ASSERT_EQ(code, kVkmOk);
        std::vector<char> chunk(1000);
        for (;;) {
            uint64_t copied = 0;
            const int32_t read = reader.Read(chunk.data(), chunk.size(), &copied);
            bytes.append(chunk.data(), size_t(copied));
            if (read != kVkmOk || copied == 0)
                break;
        }
    }
    reader.Close();
    EXPECT_EQ(bytes, entry_);
}

INSTANTIATE_TEST_SUITE_P(Entries, VkmReaderAtAnEntrysEnd,
                         ::testing::Values(EntryEndCase{"ShorterThanABlock", 100, 8},
                                           EntryEndCase{"ShorterThanAHeader", 40, 8},
                                           EntryEndCase{"CutInsideAFrame", 1500, 1},
                                           EntryEndCase{"WholeMovieEndingInsideABlock", 0, 1},
                                           EntryEndCase{"WholeMovieInOneBlock", 0, 64}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
