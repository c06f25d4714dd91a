// A device whose output is pulled (the speakers) keeps what each pull got in a .wav file, written
// as it is pulled; a device on the engine's clock keeps only what its clock mixed, however often it
// is pulled besides, written a block at a time. At every write the file's header counts what it
// holds, so a run that never closes the device still leaves a valid file.
#include "host/clock.h"
#include "host/sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SoundRecord : public ::testing::Test {
protected:
    void SetUp() override {
        path_ =
            (fs::path(::testing::TempDir()) / ("sound_record_" + std::to_string(getpid()) + ".wav")).string();
        fs::remove(path_);
        device_ = host::OpenSoundDevice(host::ListSoundDevices().front());
        ASSERT_TRUE(device_);
        // A looping ramp, so that every pull hears other samples.
        std::vector<int16_t> ramp;
        for (int i = 0; i < 50; ++i)
            ramp.push_back(int16_t(i * 100 - 2500));
        const uint32_t bytes = uint32_t(ramp.size() * 2);
        host::SoundBuffer *b = device_->CreateBuffer(host::SoundFormat{22050, 16, 1}, bytes, false);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->Write(0, ramp.data(), bytes));
        b->Play(true);
    }
    void TearDown() override {
        device_.reset();
        host::SetTestClock({});
        fs::remove(path_);
    }
    std::vector<int16_t> Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        device_->MixInto(out.data(), frames);
        return out;
    }
    // The samples of the file as it is now, after its 44-byte header; false without a file or when
    // its header does not count exactly what it holds.
    bool Written(std::vector<int16_t> &samples) { return ReadWav(path_, samples); }

    static uint32_t U32(const std::string &bytes, size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    }
    static bool ReadWav(const std::string &path, std::vector<int16_t> &samples) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
            bytes.compare(36, 4, "data") != 0)
            return false;
        EXPECT_EQ(U32(bytes, 4), bytes.size() - 8) << "the RIFF size";
        EXPECT_EQ(U32(bytes, 40), bytes.size() - 44) << "the data size";
        if (U32(bytes, 4) != bytes.size() - 8 || U32(bytes, 40) != bytes.size() - 44)
            return false;
        samples.clear();
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
        return true;
    }

    std::string path_;
    double now_ = 0.0;
    std::unique_ptr<host::SoundDevice> device_;
};

TEST_F(SoundRecord, EachPullIsInTheFileAsSoonAsItIsMixed) {
    Pull(7); // before the recording starts: not kept
    device_->RecordOutput(path_);
    std::vector<int16_t> expected = Pull(64);
    std::vector<int16_t> samples;
    ASSERT_TRUE(Written(samples)) << "nothing written at the first pull";
    EXPECT_EQ(samples, expected);
    const std::vector<int16_t> second = Pull(33);
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_TRUE(Written(samples));
    EXPECT_EQ(samples, expected);
    device_.reset();
    ASSERT_TRUE(Written(samples)) << "no file";
    EXPECT_EQ(samples, expected);
}

TEST_F(SoundRecord, ADeviceOnTheEngineClockKeepsOnlyWhatItsClockMixed) {
    double now = 0.0;
    host::SetTestClock([&now] { return now; });
    device_->FollowEngineClock(path_);
    Pull(64);
    now = 10.0 / 22050.0;
    Pull(0);
    device_.reset();
    std::vector<int16_t> samples;
    ASSERT_TRUE(Written(samples)) << "no file";
    EXPECT_EQ(samples.size(), 2u * 10u);
}

// An hour of play is no hour in memory: the file holds the clock's mix but the last block of it.
TEST_F(SoundRecord, ADeviceOnTheEngineClockWritesItsMixWhileItPlays) {
    // The fixture's own, since the device reads the clock as it closes after a failed assertion.
    host::SetTestClock([this] { return now_; });
    device_->FollowEngineClock(path_);
    for (int second = 1; second <= 10; ++second) {
        now_ = second;
        Pull(0);
        std::vector<int16_t> samples;
        ASSERT_TRUE(Written(samples)) << "nothing written after " << second << " s";
        EXPECT_GT(samples.size() * 2 + host::WavFileWriter::kBlockBytes, size_t(second) * 22050 * 4)
            << "after " << second << " s";
    }
    device_.reset();
    std::vector<int16_t> samples;
    ASSERT_TRUE(Written(samples)) << "no file";
    EXPECT_EQ(samples.size(), 10u * 22050u * 2u);
}

// Appends of these lengths, in samples, each followed by a flush or not.
struct WriterCase {
    const char *name;
    std::vector<size_t> appends;
    bool flushEach;
};

class WavFileWriterHeader : public SoundRecord, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WavFileWriterHeader, CountsEverythingAppendedAfterEachFlushAndAtTheClose) {
    device_.reset();
    const host::SoundFormat format{11025, 16, 2};
    host::WavFileWriter writer;
    writer.Start(path_, format);
    std::vector<int16_t> all;
    int16_t next = -7000;
    for (size_t count : GetParam().appends) {
        std::vector<int16_t> part(count);
        for (int16_t &sample : part)
            sample = next += 37;
        writer.Append(part.data(), part.size());
        all.insert(all.end(), part.begin(), part.end());
        if (GetParam().flushEach) {
            writer.Flush();
            std::vector<int16_t> samples;
            ASSERT_TRUE(Written(samples)) << "after a flush";
            EXPECT_EQ(samples, all) << "after a flush";
        }
    }
    writer.Close();
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u) << "no file";
    EXPECT_EQ(U32(bytes, 16), 16u);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1) << "PCM";
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2) << "channels";
    EXPECT_EQ(U32(bytes, 24), 11025u) << "rate";
    EXPECT_EQ(U32(bytes, 28), 11025u * 4) << "bytes per second";
    EXPECT_EQ(bytes[32] | bytes[33] << 8, 4) << "block";
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 16) << "bits";
    std::vector<int16_t> samples;
    ASSERT_TRUE(Written(samples));
    EXPECT_EQ(samples, all);
}

const size_t kBlockSamples = host::WavFileWriter::kBlockBytes / 2;

INSTANTIATE_TEST_SUITE_P(
    Appends, WavFileWriterHeader,
    ::testing::Values(WriterCase{"Nothing", {}, false}, WriterCase{"LessThanABlock", {2, 44, 1000}, false},
                      WriterCase{"SeveralBlocks", {kBlockSamples - 2, 6, 3 * kBlockSamples + 10}, false},
                      WriterCase{"FlushedAfterEach", {2, 44, kBlockSamples + 4, 0, 8}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SoundRecord, ARecordingGivenUpBeforeItsFirstWriteLeavesTheFileAlone) {
    std::ofstream(path_, std::ios::binary) << "someone's file";
    device_->RecordOutput(path_);
    device_->RecordOutput({});
    Pull(64);
    device_.reset();
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "someone's file");
}

TEST_F(SoundRecord, AFileThatCannotBeMadeIsGivenUpQuietly) {
    device_->RecordOutput(path_ + ".missing/heard.wav");
    Pull(64);
    Pull(64);
    device_.reset();
    EXPECT_FALSE(fs::exists(path_ + ".missing"));
}

} // namespace
