// The sounds of the interfaces on the null device, mixed by hand: a click that has started plays
// to its end although its button and its screen are deleted in the click's frame, and the
// interface system lets it go once it has ended.
#include "support/sound_support.h"
#include "tools/wav_writer.h"
#include "ui/button.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class InterfaceSounds : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(sound_support::OpenTestSound(false));
        // A click of 600 samples of one level at the output's rate: one sample a mixed frame.
        root_.Put("Interface/Sounds/click.wav",
                  tools::EncodeWav16(tools::WavFormat{}, tools::ConstantSamples(kClickLength, 8000)));
        PutTemplate("snd", {"MAIN m 0 0 200 100", "BOUTON b 1 10 10 50 20 SOUND click 100", "END"});
    }
    void TearDown() override {
        ShutdownInterfaces();
        sound_support::CloseTestSound();
        UiFixture::TearDown();
    }
    // Frames of the mix that carry sound.
    static size_t Heard(const std::vector<int16_t> &mix) {
        size_t frames = 0;
        for (size_t i = 0; i + 1 < mix.size(); i += 2)
            frames += mix[i] != 0 || mix[i + 1] != 0;
        return frames;
    }
    static constexpr size_t kClickLength = 600;
};

TEST_F(InterfaceSounds, AClickThatClosesItsScreenPlaysToItsEnd) {
    auto screen = std::make_unique<CWidgetInterface>("snd");
    ASSERT_TRUE(screen->Init());
    ASSERT_NE(screen->GetSoundBank(), nullptr);
    screen->OnMouseMove(20, 15, 0);
    screen->OnLButtonDown(20, 15, 0);
    screen->OnLButtonUp(20, 15, 0);
    // The screen goes in the frame of its click, before anything is mixed.
    screen.reset();
    EXPECT_EQ(KeptSoundCount(), 1);
    const std::vector<int16_t> mix = sound_support::MixTestSound(2 * kClickLength);
    EXPECT_EQ(Heard(mix), kClickLength) << "the whole click, and nothing after it";
    ReleaseEndedSounds();
    EXPECT_EQ(KeptSoundCount(), 0) << "kept after it ended";
}

TEST_F(InterfaceSounds, ASoundThatHasNotStartedOrHasEndedIsNotKept) {
    for (const bool played : {false, true}) {
        auto screen = std::make_unique<CWidgetInterface>("snd");
        ASSERT_TRUE(screen->Init());
        if (played) {
            screen->OnMouseMove(20, 15, 0);
            screen->OnLButtonDown(20, 15, 0);
            screen->OnLButtonUp(20, 15, 0);
            sound_support::MixTestSound(2 * kClickLength);
        }
        screen.reset();
        EXPECT_EQ(KeptSoundCount(), 0) << played;
    }
}

} // namespace
