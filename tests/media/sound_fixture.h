#pragma once
// A data root in a fresh folder, the box log, and the null sound device opened the way start-up
// opens a driver (2D or 3D), with the front end's flags to match.
#include "support/test_support.h"
#include "framework/data_roots.h"
#include "host/message_box.h"
#include "host/sound.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "support/sound_support.h"
#include "tools/wav_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace soundtest {

class TempDir : public test_support::TempDir {
public:
    TempDir() : test_support::TempDir("tbo_snd") {}
};

// count mono 16-bit samples of one value at 22050 Hz, the output rate: one sample per mixed frame.
inline std::string ConstantWav(size_t count, int16_t value) {
    return tools::EncodeWav16(tools::WavFormat{}, tools::ConstantSamples(count, value));
}

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDataRoots();
        ASSERT_TRUE(AddDataRoot((dir_.Path() + "\\").c_str()));
        boxLog_ = dir_.Path() + "/boxes.log";
        host::SetBoxLog(boxLog_);
        ASSERT_TRUE(sound_support::OpenTestLibrary());
    }
    void TearDown() override {
        CloseDriver();
        host::SetBoxLog("");
        ClearDataRoots();
    }

    // What the front end does when it opens a driver, on the null device.
    void OpenDriver(bool with3D, uint32_t hardware3DBuffers = 32) {
        ASSERT_TRUE(sound_support::OpenTestSound(with3D, hardware3DBuffers != 0));
    }
    // Closes the device and the library.
    void CloseDriver() {
        sound_support::CloseTestSound();
        SoundDefaultMaxDistance = 30.0f;
        SoundDefaultRolloff = 1.0f;
    }
    CSoundManager *M() { return TheSoundManager; }
    host::SoundDevice *Device() { return TheSoundManager ? TheSoundManager->GetHostDevice() : nullptr; }

    // Stereo frames of the device's output.
    std::vector<int16_t> Mix(size_t frames) { return sound_support::MixTestSound(frames); }
    // A sound stopped or paused while it plays fades out over a few milliseconds of output.
    void MixTheFade() { Mix(kFadeFrames); }
    static constexpr size_t kFadeFrames = 22050 * 6 / 1000;
    std::vector<int16_t> Stereo(size_t frames, int16_t left, int16_t right) {
        std::vector<int16_t> out;
        for (size_t i = 0; i < frames; ++i) {
            out.push_back(left);
            out.push_back(right);
        }
        return out;
    }

    std::string Boxes() const {
        std::ifstream in(boxLog_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempDir dir_;
    std::string boxLog_;
};

} // namespace soundtest
