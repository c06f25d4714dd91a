/*
 * Checks reading of named entries from a packed archive, first through a channel and its entry
 * handles, then through a standard input stream made by that channel. The base fixture writes a
 * small archive to a temporary folder and opens a channel on it before each test; the derived
 * fixture adds a stream and the buffer behind it. Stream tests open an entry by path on the buffer
 * and then read through the stream, so both work on one position. Lookups that walk into folders
 * must leave the archive's current folder at the root.
 */
#include "framework/bigfile.h"
#include "test_bigfile_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using bftest::Archive;
using bftest::TempDir;

class BigFileChannel : public ::testing::Test {
protected:
    void SetUp() override {
        // "a.wav" stands both in Sound and at the root with different data, so a lookup that loses
        // the folder part gives a visibly wrong result.
        path_ = dir_.Put("TBO_DD.BF", Archive({{"Sound\\a.wav", "0123456789"},
                                               {"top.txt", "top"},
                                               {"Models\\Deep\\m.db", "model-bytes"},
                                               {"a.wav", "root-a"}}));
        channel_ = std::make_unique<CBigFile::CChannel>(path_.c_str(), 1);
    }
    // Declared before the channel, so it is destroyed after it: the folder is removed only when
    // the channel object is gone.
    TempDir dir_;
    std::string path_;
    std::unique_ptr<CBigFile::CChannel> channel_;
};

TEST_F(BigFileChannel, IsANamedObjectOnTheArchivePathWithTheRootAsId) {
    EXPECT_STREQ(channel_->GetName(), path_.c_str());
    EXPECT_EQ(channel_->id, 1);
    EXPECT_EQ(channel_->key, 0);
}

TEST_F(BigFileChannel, AnArchiveThatDoesNotOpenThrows) {
    std::string missing = dir_.Path() + "/TBO_CD.BF";
    try {
        CBigFile::CChannel channel(missing.c_str(), 1);
        FAIL() << "no exception";
    } catch (const std::domain_error &e) {
        std::string text = e.what();
        // rfind with position 0 matches only at the start of the text, so this is a prefix test.
        EXPECT_EQ(text.rfind("CBigFile::CChannel::CChannel(): open() failed...", 0), 0u) << text;
        EXPECT_NE(text.find(missing), std::string::npos) << text;
    }
    // This file exists but is only 20 bytes long: 16 of opening text and 4 of 0xFF.
    std::string damaged = dir_.Put("bad.bf", "ZarnBF - 2.01.0\x1A" + std::string(4, '\xFF'));
    EXPECT_THROW(CBigFile::CChannel(damaged.c_str(), 0), std::domain_error);
}

TEST_F(BigFileChannel, ReadingMoreThanRemainsFailsAfterReadingWhatRemained) {
    CBigFile::EntryHandle *entry = channel_->OpenEntry("SOUND\\A.WAV");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(channel_->GetEntrySize(entry), 10u);
    // Position 7 of 10 leaves three bytes. The request for eight then stores "789", sets the count
    // to 3, returns false and leaves the position at 10, so a false result does not mean that
    // nothing was read.
    ASSERT_TRUE(channel_->Seek(entry, 7, 0));
    char buf[8] = {};
    uint32_t got = 0;
    EXPECT_FALSE(channel_->Read(entry, buf, 8, &got));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(channel_->Tell(entry), 10u);
    channel_->CloseEntry(entry);
    EXPECT_EQ(channel_->OpenEntry("Sound\\none.wav"), nullptr);
}

TEST_F(BigFileChannel, ExistsTellsFilesFromFolders) {
    EXPECT_TRUE(channel_->Exists("sound\\a.wav", false));
    EXPECT_FALSE(channel_->Exists("sound\\a.wav", true));
    EXPECT_TRUE(channel_->Exists("Models\\DEEP", true));
    EXPECT_FALSE(channel_->Exists("Models\\DEEP", false));
    EXPECT_FALSE(channel_->Exists("Models\\Shallow", true));
    EXPECT_EQ(channel_->GetArchive()->GetCurrentDir(), channel_->GetArchive()->GetRootDir());
}

TEST_F(BigFileChannel, FindEntryGivesTheRecordOfAFileOnly) {
    CBigFile::EntryRecord record;
    ASSERT_TRUE(channel_->FindEntry("Models\\Deep\\M.DB", record));
    EXPECT_EQ(record.size, 11u);
    EXPECT_EQ(record.reserved, 0u);
    EXPECT_EQ(record.zero, 0u);
    // Straight from the archive file at offset + 32.
    host::File &file = channel_->GetArchiveFile();
    ASSERT_EQ(file.Seek(record.offset + 32, host::File::kBegin), record.offset + 32);
    std::string bytes(11, '\0');
    ASSERT_EQ(file.Read(bytes.data(), 11), 11u);
    EXPECT_EQ(bytes, "model-bytes");

    ASSERT_TRUE(channel_->FindEntry("top.txt", record));
    EXPECT_EQ(record.size, 3u);
    // A folder's path is no match here, although Exists can find it.
    EXPECT_FALSE(channel_->FindEntry("Models\\Deep", record));
    // A folder that is not there does not fall back to a root file of that name.
    EXPECT_FALSE(channel_->FindEntry("Nowhere\\a.wav", record));
    EXPECT_EQ(channel_->GetArchive()->GetCurrentDir(), channel_->GetArchive()->GetRootDir());
}

// Adds a stream on the base fixture's channel. The stream belongs to the derived class, so it is
// destroyed before the channel that made it.
class BigFileStream : public BigFileChannel {
protected:
    void SetUp() override {
        BigFileChannel::SetUp();
        stream_.reset(channel_->CreateIStream());
        // The cast reaches Open, Close and GetHandle, which std::streambuf lacks. A null result is
        // a fatal failure in SetUp, and the test body is then not run.
        buf_ = dynamic_cast<CBigFileStreamBuf *>(stream_->rdbuf());
        ASSERT_NE(buf_, nullptr);
    }
    std::unique_ptr<std::istream> stream_;
    CBigFileStreamBuf *buf_ = nullptr;
};

TEST_F(BigFileStream, ReadsAnEntryLikeAFile) {
    EXPECT_FALSE(buf_->IsOpen());
    ASSERT_EQ(buf_->Open("Sound\\a.wav", std::ios::in | std::ios::binary), buf_);
    EXPECT_EQ(stream_->get(), '0');
    EXPECT_EQ(stream_->peek(), '1');
    char block[4];
    stream_->read(block, 4);
    EXPECT_EQ(std::string(block, 4), "1234");
    // One character from get and four from read make 5; peek does not move the position.
    EXPECT_EQ(stream_->tellg(), 5);
    stream_->seekg(-3, std::ios::end);
    EXPECT_EQ(stream_->tellg(), 7);
    std::string rest;
    *stream_ >> rest;
    // No whitespace follows "789", so the extraction runs into the end of the entry and sets
    // eofbit.
    EXPECT_EQ(rest, "789");
    EXPECT_TRUE(stream_->eof());
}

TEST_F(BigFileStream, PutBackStepsBackInTheEntry) {
    ASSERT_NE(buf_->Open("Sound\\a.wav", std::ios::binary), nullptr);
    stream_->seekg(4);
    EXPECT_EQ(stream_->get(), '4');
    stream_->unget();
    EXPECT_EQ(stream_->get(), '4');
    // The position is 5 here. Two steps back give '4' and then '3', leaving it at 3; putting back
    // 'x' fails because the character before is '2', and the position stays, so the next get gives
    // '3'.
    EXPECT_EQ(buf_->sungetc(), '4');
    EXPECT_EQ(buf_->sungetc(), '3');
    EXPECT_EQ(buf_->sputbackc('x'), std::char_traits<char>::eof());
    EXPECT_EQ(stream_->get(), '3');
}

TEST_F(BigFileStream, OneEntryAtATimeAndReopenableAfterClose) {
    EXPECT_EQ(buf_->Close(), nullptr);
    EXPECT_EQ(buf_->Open("missing.db", std::ios::binary), nullptr);
    EXPECT_EQ(buf_->GetHandle(), -1);
    ASSERT_NE(buf_->Open("top.txt", std::ios::in), nullptr);
    // A second Open is refused while an entry is open and leaves the first one open, as the
    // successful Close after it shows.
    EXPECT_EQ(buf_->Open("a.wav", std::ios::binary), nullptr);
    EXPECT_EQ(buf_->Close(), buf_);
    ASSERT_NE(buf_->Open("a.wav", std::ios::binary), nullptr);
    std::string text;
    *stream_ >> text;
    EXPECT_EQ(text, "root-a");
}

TEST_F(BigFileStream, WritingFailsAtTheFirstCharacter) {
    ASSERT_NE(buf_->Open("top.txt", std::ios::binary), nullptr);
    EXPECT_EQ(buf_->sputc('x'), std::char_traits<char>::eof());
    EXPECT_EQ(buf_->sputn("xyz", 3), 0);
    // The failed writes have not moved the read position: the first character is still next.
    EXPECT_EQ(stream_->get(), 't');
}

TEST_F(BigFileStream, DeletingTheStreamClosesItsEntry) {
    ASSERT_NE(buf_->Open("top.txt", std::ios::binary), nullptr);
    // The handle number is copied out first, because the archive is asked about it after the
    // stream has gone.
    int32_t handle = buf_->GetHandle();
    stream_.reset();
    EXPECT_EQ(channel_->GetArchive()->Tell(handle), -1);
}

} // namespace
