// A device whose output is pulled (the speakers) keeps what each pull got and writes it as a .wav
// when it closes; a device on the engine's clock keeps only what its clock mixed, however often it
// is pulled besides.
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
    // The samples of the written file, after its 44-byte header; false without a file.
    bool Written(std::vector<int16_t> &samples) {
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            return false;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
            return false;
        samples.clear();
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
        return true;
    }

    std::string path_;
    std::unique_ptr<host::SoundDevice> device_;
};

TEST_F(SoundRecord, ThePulledOutputIsWrittenWhenTheDeviceCloses) {
    Pull(7); // before the recording starts: not kept
    device_->RecordOutput(path_);
    std::vector<int16_t> expected = Pull(64);
    const std::vector<int16_t> second = Pull(33);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_FALSE(fs::exists(path_)) << "written before the device closed";
    device_.reset();
    std::vector<int16_t> samples;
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

} // namespace
