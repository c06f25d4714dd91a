#pragma once
// A data root in a fresh folder, the box log, and the null sound device opened the way start-up
// opens a driver (2D or 3D), with the front end's flags to match.
#include "support/test_support.h"
#include "framework/data_roots.h"
#include "host/message_box.h"
#include "host/sound.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/sound_output.h"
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
    }
    void TearDown() override {
        CloseDriver();
        host::SetBoxLog("");
        ClearDataRoots();
    }

    // What the front end does when it opens a driver, on the null device.
    void OpenDriver(bool with3D, uint32_t hardware3DBuffers = 32) {
        host::SoundDeviceInfo info = host::ListSoundDevices().front();
        info.hardware3DBuffers = hardware3DBuffers;
        ASSERT_TRUE(soundout::Open(info, with3D));
        SoundIsOpen = 1;
        Sound3DEnabled = with3D;
        Sound3DSoftware = hardware3DBuffers == 0;
        if (with3D) {
            soundout::SetRolloffFactor(SoundDefaultRolloff);
            soundout::Commit3D();
        }
    }
    void CloseDriver() {
        soundout::Close();
        SoundIsOpen = 0;
        Sound3DEnabled = 0;
        Sound3DSoftware = 0;
        SoundDefaultMaxDistance = 30.0f;
        SoundDefaultRolloff = 1.0f;
    }

    // Stereo frames of the device's output.
    std::vector<int16_t> Mix(size_t frames) {
        std::vector<int16_t> out(frames * 2, 0);
        soundout::Device()->MixInto(out.data(), frames);
        return out;
    }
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
