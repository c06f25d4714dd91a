// The sound library on the null device: errors and their texts, the library open with its
// version check and device list, the buffer pool and instances, 3D (in hardware and in software)
// and the front end over them. Mixed samples are read from the device.
#include "media/sound_bank.h"
#include "sound_fixture.h"

#include <cmath>
#include <deque>

namespace {

using soundtest::ConstantWav;
using soundtest::SoundFixture;

// ---- Error texts -------------------------------------------------------------------------------------

struct ErrorTextCase {
    // Codes shorter than four characters are padded on the left, so -7 is printed with two extra
    // spaces while -1010 is printed as it is.
    int32_t code;
    // Some texts show this in parentheses, in hexadecimal for -1030, where 0x1f prints as 1f. A
    // code without a text of its own prints "Undefined error." and drops the detail.
    int32_t detail;
    const char *text;
};

class SoundErrorTexts : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(SoundErrorTexts, BeginWithTheCodeThenTheTableText) {
    EXPECT_EQ(GetSoundErrorText(GetParam().code, GetParam().detail), GetParam().text);
}

// -1360 is raised for a refused argument, yet it has no text of its own. Which argument was
// refused is learned from GetLastErrorDetail, not from the message.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundErrorTexts,
    ::testing::Values(
        ErrorTextCase{-1010, 0, "SoundManager Error -1010\tSound Manager already Opened. Can't open twice."},
        ErrorTextCase{-1360, 2, "SoundManager Error -1360\tUndefined error."},
        ErrorTextCase{-1090, 5, "SoundManager Error -1090\tUndefined error."},
        ErrorTextCase{-1520, 1, "SoundManager Error -1520\tUndefined error."},
        ErrorTextCase{-7, 0, "SoundManager Error   -7\tUndefined error."},
        ErrorTextCase{-1030, 0x1f, "SoundManager Error -1030\tcannot create direct sound object (1f)."},
        ErrorTextCase{-1510, 0, "SoundManager Error -1510\tGiven instance is now unavailable (0)."}));

// ---- The library open ----------------------------------------------------------------------------------

class SoundLibraryOpen : public ::testing::Test {
protected:
    // These overrides are set through free functions and outlive the manager, so a later test
    // would inherit them. The device list is also a vector local to a test body, already destroyed
    // when this runs.
    void TearDown() override {
        host::SetSoundSystemVersionForTests(nullptr);
        host::SetSoundDevicesForTests(nullptr);
        host::SetBoxLog("");
    }
    CSoundManager manager_;
};

struct VersionCase {
    const char *text;
    // What Open returns: 1 with code and detail both 0, or 0 with the reason in code and detail.
    int32_t result;
    int32_t code;
    int32_t detail;
};

class SoundVersions : public SoundLibraryOpen, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SoundVersions, BelowFourPointFiveTheOpenFails) {
    host::SetSoundSystemVersionForTests(GetParam().text);
    EXPECT_EQ(manager_.Open(kSoundLibraryVersion, 1), GetParam().result);
    EXPECT_EQ(manager_.GetLastError(), GetParam().code);
    EXPECT_EQ(manager_.GetLastErrorDetail(), GetParam().detail);
}

// Two numbers are enough, so 4.05 opens, while a lone 4 fails with -1440 and an empty text with
// -1430. 4.04 and 3.9 can be read but are too old and give -1410. Numbers after the fourth do no
// harm, as the last case shows.
INSTANTIATE_TEST_SUITE_P(Table, SoundVersions,
                         ::testing::Values(VersionCase{"4.04.00.0068", 0, -1410, 4}, VersionCase{"4.05", 1, 0, 0},
                                           VersionCase{"4", 0, -1440, 1}, VersionCase{"3.9.1.1", 0, -1410, 0},
                                           VersionCase{"", 0, -1430, 0},
                                           VersionCase{"4.07.00.0700.9.9", 1, 0, 0}));

TEST_F(SoundLibraryOpen, TheVersionIsKeptInFourNumbers) {
    ASSERT_EQ(manager_.Open(kSoundLibraryVersion, 1), 1);
    EXPECT_EQ(manager_.GetVersionText(), "4.07.00.0700");
    const int32_t *numbers = manager_.GetVersionNumbers();
    ASSERT_NE(numbers, nullptr);
    // The parts are read as decimal whatever their leading zeros: "07" gives 7 and "0700" gives
    // 700, not the octal 448.
    EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 4), (std::vector<int32_t>{4, 7, 0, 700}));
    EXPECT_STREQ(manager_.GetBanner(), "Zarn Sound Library Version 1.08.1 (DX7 SDK compiled)");
}

// Device indexes have no holes. With the second of three devices not creatable, "third" moves from
// position 2 to index 1, together with its own caps. Indexes outside the list, 2 and -1 here, give
// null instead of a record.
TEST_F(SoundLibraryOpen, ADeviceThatCannotBeMadeIsDroppedAndTheNextTakesItsPlace) {
    std::vector<host::SoundDeviceInfo> devices(3);
    devices[0].description = "first";
    devices[1].description = "second";
    devices[1].creatable = false;
    devices[2].description = "third";
    devices[2].hardware3DBuffers = 4;
    devices[2].caps = kSndCapsPrimaryStereo;
    host::SetSoundDevicesForTests(&devices);
    ASSERT_EQ(manager_.Open(kSoundLibraryVersion, 1), 1);
    ASSERT_EQ(manager_.GetDeviceCount(), 2);
    EXPECT_EQ(manager_.GetDevice(0)->description, "first");
    EXPECT_EQ(manager_.GetDevice(1)->description, "third");
    ASSERT_NE(manager_.GetDevice(1)->caps, nullptr);
    EXPECT_EQ(manager_.GetDevice(1)->caps->hardware3DBuffers, 4u);
    EXPECT_EQ(manager_.GetDevice(1)->caps->flags, kSndCapsPrimaryStereo);
    EXPECT_EQ(manager_.GetDevice(2), nullptr);
    EXPECT_EQ(manager_.GetDevice(-1), nullptr);
}

TEST_F(SoundLibraryOpen, AnotherHeaderVersionWarnsOnceAndStillOpens) {
    test_support::TempDir dir("tbo_sndbox");
    // Message boxes are written to this file instead of being shown, which lets the test compare
    // their text.
    host::SetBoxLog(dir.Path() + "/boxes.log");
    ASSERT_EQ(manager_.Open(108000, 1), 1);
    std::ifstream in(dir.Path() + "/boxes.log", std::ios::binary);
    const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(boxes, "[WARNING...] ZARNSND.H reports to be at version 108017\nand LIBRARY indicates version "
                     "108000.\nCheck out for updated library\nat technical direction offices.\n");
    CSoundManager same;
    // Opening with the matching version adds no box, so the log read again must equal the first
    // reading.
    ASSERT_EQ(same.Open(kSoundLibraryVersion, 1), 1);
    std::ifstream again(dir.Path() + "/boxes.log", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), boxes);
}

// The device goes through its states in order: closing before any open gives -1020, a second open
// gives -1010, and a close after a good open succeeds. The refused opens in between must leave it
// closed, or the valid open that follows them would fail.
TEST_F(SoundLibraryOpen, DevicesOpenOnceCloseOnceAndTakeOneMode) {
    ASSERT_EQ(manager_.Open(kSoundLibraryVersion, 1), 1);
    SoundDeviceRecord *device = manager_.GetDevice(0);
    EXPECT_EQ(manager_.CloseDevice(), 0);
    EXPECT_EQ(manager_.GetLastError(), -1020);
    EXPECT_EQ(manager_.OpenDevice(host::HeadlessSoundWindow(), device, kSndOpen2D | kSndOpen3D), 0);
    EXPECT_EQ(manager_.GetLastError(), -1360);
    // With -1360 the detail is the position of the refused argument, counted from 1: the flags are
    // the third argument here, and the null device below is the second.
    EXPECT_EQ(manager_.GetLastErrorDetail(), 3);
    EXPECT_EQ(manager_.OpenDevice(host::HeadlessSoundWindow(), nullptr, kSndOpen2D), 0);
    EXPECT_EQ(manager_.GetLastErrorDetail(), 2);
    ASSERT_EQ(manager_.OpenDevice(host::HeadlessSoundWindow(), device, kSndOpen3D), 1);
    EXPECT_EQ(manager_.GetHostDevice()->CooperativeLevel(), 3);
    EXPECT_EQ(manager_.GetHostDevice()->PrimaryFormat().rate, 22050u);
    EXPECT_EQ(manager_.GetSoftwareBuffers(), 1) << "mixing buffers and none streams";
    EXPECT_EQ(manager_.OpenDevice(host::HeadlessSoundWindow(), device, kSndOpen3D), 0);
    EXPECT_EQ(manager_.GetLastError(), -1010);
    EXPECT_EQ(manager_.CloseDevice(), 1);
    EXPECT_EQ(manager_.Close(), 0) << "no device was open";
}

TEST_F(SoundLibraryOpen, WithoutAnArchiveTheIOProcedureOpensNothing) {
    SoundIOInfo info;
    // The file name travels as a pointer cast to an integer argument. With no archive to look in,
    // the open message answers kSndIOOpenFailed, while a message number the procedure does not
    // know answers -1.
    EXPECT_EQ(ArchiveIOProc(&info, kSndIOOpen, reinterpret_cast<intptr_t>("Sound\\a.ZBFM+wav"), 0),
              kSndIOOpenFailed);
    EXPECT_EQ(ArchiveIOProc(&info, 99, 0, 0), -1);
    EXPECT_EQ(manager_.InstallArchiveIOProc(), 1);
}

// ---- Sounds loaded from memory -----------------------------------------------------------------------------

// A mono 16-bit sound of `frames` samples of one value, read through the load callbacks.
struct MemorySound {
    uint32_t frames = 0;
    int16_t value = 0;
    uint32_t rate = 22050;
    // Counts the calls of Close, so that a test can tell which loads reached the closing step.
    int closes = 0;

    static int32_t Info(const char *, uint32_t *size, uint32_t *rate, uint32_t *bits, uint32_t *channels,
                        void *user) {
        // The user pointer is the MemorySound given to LoadSoundUser, handed back unchanged to
        // each callback. The size is reported in bytes, two for each mono 16-bit frame.
        auto *self = static_cast<MemorySound *>(user);
        *size = self->frames * 2;
        *rate = self->rate;
        *bits = 16;
        *channels = 1;
        return 1;
    }
    static int32_t Read(void *destination, uint32_t count, void *user) {
        auto *self = static_cast<MemorySound *>(user);
        auto *out = static_cast<int16_t *>(destination);
        // The count is in bytes and a sample takes two, so a sound of 4 frames asks for 8 bytes
        // and gets 4 samples.
        for (uint32_t i = 0; i < count / 2; ++i)
            out[i] = self->value;
        return 1;
    }
    static int32_t Close(void *user) {
        ++static_cast<MemorySound *>(user)->closes;
        return 1;
    }
};

// The clock the manager sees through TestTimer. Tests move it by hand, which makes the age of a
// buffer exact and independent of how fast the test runs.
uint32_t gMilliseconds = 0;
uint32_t TestTimer() {
    return gMilliseconds;
}

class SoundLibrary : public SoundFixture {
protected:
    // The base set-up comes first because the manager must exist before it can take the timer. The
    // clock is a global, so it is put back to 1000 for each test.
    void SetUp() override {
        SoundFixture::SetUp();
        gMilliseconds = 1000;
        TheSoundManager->SetTimer(&TestTimer);
    }
    CSoundManager &M() { return *TheSoundManager; }
    // Records live as long as the fixture: closing the device at tear-down still writes to them.
    SoundRecord &NewSound() { return records_.emplace_back(); }
    // A deque keeps references to its elements valid when it grows at the end. Tests hold several
    // references from NewSound at once, and a vector could move the earlier records.
    std::deque<SoundRecord> records_;
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Load(SoundRecord &sound, MemorySound &source, const char *name) {
        ASSERT_EQ(M().LoadSoundUser(name, &sound, MemorySound::Info, MemorySound::Read, MemorySound::Close, &source,
                                    0),
                  1);
    }
    // This uses EXPECT because ASSERT cannot be used in a function that returns a value. The error
    // text goes into the message, so a failed play shows its reason.
    int32_t Play(SoundRecord &sound, uint32_t flags = 0) {
        int32_t instance = -1;
        EXPECT_EQ(M().PlaySound2D(&sound, flags, &instance), 1) << M().GetErrorText();
        return instance;
    }
};

// The steps fail one at a time: arguments first, then Info with -1370, then Read with -1380. Close
// is due only once Info has succeeded, so the count is 1 after the failed read and 2 after the
// good load.
TEST_F(SoundLibrary, LoadingChecksItsArgumentsAndClosesAfterTheRead) {
    SoundRecord &sound = NewSound();
    MemorySound source{4, 7};
    EXPECT_EQ(M().LoadSoundUser(nullptr, &sound, MemorySound::Info, MemorySound::Read, MemorySound::Close, &source, 0),
              0);
    EXPECT_EQ(M().GetLastErrorDetail(), 1);
    EXPECT_EQ(M().LoadSoundUser("a", &sound, MemorySound::Info, nullptr, MemorySound::Close, &source, 0), 0);
    EXPECT_EQ(M().GetLastError(), -1360);
    EXPECT_EQ(M().GetLastErrorDetail(), 4);
    // A lambda that captures nothing converts to a plain function pointer, which is what the
    // callback parameters take.
    auto failingInfo = [](const char *, uint32_t *, uint32_t *, uint32_t *, uint32_t *, void *) -> int32_t {
        return 0;
    };
    EXPECT_EQ(M().LoadSoundUser("a", &sound, failingInfo, MemorySound::Read, MemorySound::Close, &source, 0), 0);
    EXPECT_EQ(M().GetLastError(), -1370);
    auto failingRead = [](void *, uint32_t, void *) -> int32_t { return 0; };
    EXPECT_EQ(M().LoadSoundUser("a", &sound, MemorySound::Info, failingRead, MemorySound::Close, &source, 0), 0);
    EXPECT_EQ(M().GetLastError(), -1380);
    EXPECT_EQ(M().GetLastErrorDetail(), 2);
    EXPECT_EQ(source.closes, 1);
    Load(sound, source, "a");
    EXPECT_EQ(source.closes, 2);
    EXPECT_EQ(sound.size, kSoundRecordSize);
    EXPECT_EQ(sound.dataSize, 8u);
    EXPECT_EQ(M().FreeSound(&sound), 1);
    // A size of 0 marks the record as freed. That is how the second FreeSound can refuse it with
    // -1360 instead of freeing twice.
    EXPECT_EQ(sound.size, 0u);
    EXPECT_EQ(M().FreeSound(&sound), 0);
    EXPECT_EQ(M().GetLastError(), -1360);
}

// One record can sound several times at once, and each play gets an instance of its own. The data
// is counted once, 64 frames of 2 bytes making 128, and the three voices add up to 3 × 1000 on
// both channels.
TEST_F(SoundLibrary, ASoundPlayedThreeTimesAtOnceHasThreeBuffersAndInstances) {
    OpenDriver(false);
    SoundRecord &sound = NewSound();
    MemorySound source{64, 1000};
    Load(sound, source, "hum");
    const int32_t a = Play(sound), b = Play(sound), c = Play(sound);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(Device()->BufferCount(), 3u);
    EXPECT_EQ(sound.useCount, 3);
    EXPECT_EQ(M().GetBufferBytes(), 128) << "the duplicates share the first buffer's data";
    EXPECT_EQ(Mix(1), Stereo(1, 3000, 3000));
}

TEST_F(SoundLibrary, AnEndedInstanceIsUnavailableAndItsBufferServesTheNextPlay) {
    OpenDriver(false);
    SoundRecord &sound = NewSound();
    MemorySound source{4, 1000};
    Load(sound, source, "tick");
    const int32_t first = Play(sound);
    // Eight frames are twice the length of the sound, so it has surely ended before the instance
    // is used again.
    Mix(8);
    EXPECT_EQ(M().PauseInstance(first), 0);
    EXPECT_EQ(M().GetLastError(), -1510);
    EXPECT_EQ(M().GetInstanceBuffer(first)->flags & (kSndBufHeld | kSndBufHeld2), 0u) << "released";
    // The same number comes back because the ended buffer is taken up again, and the device still
    // has one buffer. An old instance number can therefore come to mean a newer play.
    EXPECT_EQ(Play(sound), first);
    EXPECT_EQ(Device()->BufferCount(), 1u);
    // The buffer count is the first number past the table, so it is refused as a bad argument, not
    // as an ended instance.
    EXPECT_EQ(M().IsInstancePlaying(M().GetBufferCount()), 0);
    EXPECT_EQ(M().GetLastError(), -1360);
    EXPECT_EQ(M().GetLastErrorDetail(), 1);
}

// Of 8 frames, 2 are heard before the pause and exactly 6 after it. Mixing while paused must not
// move the play position, or the tail would come out shorter.
TEST_F(SoundLibrary, PausingKeepsThePlaceAndResumingGoesOn) {
    OpenDriver(false);
    SoundRecord &sound = NewSound();
    MemorySound source{8, 500};
    Load(sound, source, "tick");
    const int32_t instance = Play(sound);
    Mix(2);
    ASSERT_EQ(M().PauseInstance(instance), 1);
    // The pause leaves a short fade in the output, which has to pass before silence can be
    // expected.
    MixTheFade();
    EXPECT_EQ(Mix(2), Stereo(2, 0, 0));
    EXPECT_EQ(M().IsInstancePlaying(instance), 0) << "paused, still held";
    ASSERT_EQ(M().ResumeInstance(instance), 1);
    EXPECT_EQ(M().ResumeInstance(instance), 0);
    EXPECT_EQ(M().GetLastError(), -1470);
    EXPECT_EQ(Mix(6), Stereo(6, 500, 500));
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
}

// Only buffers that are neither playing nor paused may be given to another sound. The clock makes
// a's buffer the oldest, so a choice by age alone would take it and lose the paused place.
TEST_F(SoundLibrary, AtTwoMegabytesTheOldestFreeBufferIsReclaimedNeverAPausedOne) {
    OpenDriver(false);
    const uint32_t frames = 400000; // 800 000 bytes each
    MemorySound sources[3] = {{frames, 10}, {frames, 20}, {frames, 30}};
    SoundRecord &a = NewSound(), &b = NewSound(), &c = NewSound();
    Load(a, sources[0], "a");
    Load(b, sources[1], "b");
    Load(c, sources[2], "c");
    gMilliseconds = 1000;
    const int32_t ia = Play(a);
    ASSERT_EQ(M().PauseInstance(ia), 1); // the oldest, but paused
    gMilliseconds = 2000;
    const int32_t ib = Play(b);
    ASSERT_EQ(M().StopInstance(ib), 1);
    gMilliseconds = 3000;
    // 1.6 MB of buffers and 0.8 MB more reach the threshold: b's free buffer is taken.
    const int32_t ic = Play(c);
    // The new play takes over b's slot, so the number is the same and the device still has two
    // buffers. b is told of the loss: its use count falls to 0 and its entry becomes -1, so it
    // cannot reach the slot any more.
    EXPECT_EQ(ic, ib);
    EXPECT_EQ(Device()->BufferCount(), 2u);
    EXPECT_EQ(M().GetInstanceSound(ic), &c);
    EXPECT_EQ(b.useCount, 0);
    EXPECT_EQ(b.bufferIndex, (std::vector<int32_t>{-1}));
    EXPECT_EQ(M().GetInstanceSound(ia), &a);
    // Two buffers of 400000 frames at 2 bytes each, 1 600 000 bytes: the reclaimed buffer is no
    // longer counted.
    EXPECT_EQ(M().GetBufferBytes(), int32_t(2 * frames * 2));
}

// At 200 bytes for each sound the total stays far below the threshold. The free buffer is then
// left with the sound that made it, and the other sound gets a new one.
TEST_F(SoundLibrary, BelowTwoMegabytesNewBuffersAreMade) {
    OpenDriver(false);
    MemorySound small[2] = {{100, 1}, {100, 2}};
    SoundRecord &a = NewSound(), &b = NewSound();
    Load(a, small[0], "a");
    Load(b, small[1], "b");
    const int32_t ia = Play(a);
    M().StopInstance(ia);
    gMilliseconds += 1000;
    EXPECT_NE(Play(b), ia);
    EXPECT_EQ(Device()->BufferCount(), 2u);
}

// A record remembers its buffers by index, and a reopened device hands the indexes out again from
// an empty table. If closing did not clear them, a would find b's buffer under its old index and
// play 200 instead of 100.
TEST_F(SoundLibrary, AfterADeviceReopenNoSoundPlaysAnotherSoundsBuffer) {
    OpenDriver(false);
    MemorySound sources[2] = {{16, 100}, {16, 200}};
    SoundRecord &a = NewSound(), &b = NewSound();
    Load(a, sources[0], "a");
    Load(b, sources[1], "b");
    const int32_t first = Play(a);
    M().StopInstance(first);
    ASSERT_EQ(M().CloseDevice(), 1);
    EXPECT_TRUE(a.bufferIndex.empty());
    EXPECT_EQ(a.useCount, 0);
    OpenDriver(false);
    const int32_t ib = Play(b);
    M().StopInstance(ib);
    // Without this wait the fade of b would be added to the first frame of a.
    MixTheFade();
    const int32_t ia = Play(a);
    EXPECT_NE(ia, ib);
    EXPECT_EQ(M().GetInstanceSound(ia), &a);
    EXPECT_EQ(Mix(1), Stereo(1, 100, 100));
}

// Both voices end up holding the same instance number, so the number alone does not prove
// ownership. Calls on door must notice that the slot now plays another sound and do nothing.
TEST_F(SoundLibrary, AVoiceWhoseSlotWentToAnotherSoundLeavesThatSoundAlone) {
    dir_.Put("Sound/door.wav", ConstantWav(64, 1000));
    dir_.Put("Sound/bell.wav", ConstantWav(64, 200));
    CSndBank bank("Sound\\", "");
    CSndVoice *door = bank.CreateVoice("door", 1, true);
    CSndVoice *bell = bank.CreateVoice("bell", 2, true);
    OpenDriver(false);
    ASSERT_TRUE(door->Play(1));
    ASSERT_EQ(M().CloseDevice(), 1);
    OpenDriver(false);
    ASSERT_TRUE(bell->Play(1));
    ASSERT_EQ(bell->instance, door->instance) << "the slot is reused";
    EXPECT_FALSE(door->Stop());
    EXPECT_FALSE(door->Pause());
    EXPECT_FALSE(door->IsPlaying());
    // There is no result to check here. The full level of 200 mixed below shows that bell was not
    // turned down.
    door->SetVolume(0);
    EXPECT_TRUE(bell->IsPlaying());
    EXPECT_EQ(Mix(1), Stereo(1, 200, 200));
}

// The bank is destroyed after the driver and library are closed, so freeing its buffers must work
// without a manager. The test has no check for that last step: it passes by running through to the
// end.
TEST_F(SoundLibrary, ABufferOutlivesTheLibraryAndFreesItsRecordAlone) {
    dir_.Put("Sound/door.wav", ConstantWav(64, 1000));
    auto bank = std::make_unique<CSndBank>("Sound\\", "");
    CSndVoice *door = bank->CreateVoice("door", 1, true);
    OpenDriver(false);
    ASSERT_TRUE(door->Play(1));
    CloseDriver();
    EXPECT_FALSE(door->Stop());
    bank.reset();
}

// ---- Mixed samples on both 3D paths ----------------------------------------------------------------------

class SoundPaths : public SoundFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Each test runs twice: with true the device offers 32 hardware 3D buffers, with false none,
    // which forces the software path.
    void SetUp() override {
        SoundFixture::SetUp();
        dir_.Put("Sound/hum.wav", ConstantWav(256, 10000));
        bank_ = std::make_unique<CSndBank>("Sound\\", "");
        OpenDriver(true, GetParam() ? 32 : 0);
    }
    // The bank goes first, while the fixture it was built on is still up.
    void TearDown() override {
        bank_.reset();
        SoundFixture::TearDown();
    }
    std::unique_ptr<CSndBank> bank_;
};

TEST_P(SoundPaths, PanOneHundredSilencesTheLeftAndWithInvertTheRight) {
    CSndVoice *voice = bank_->CreateVoice("hum", 1, true);
    voice->pan = 100;
    ASSERT_TRUE(voice->Play(1));
    EXPECT_EQ(Mix(1), Stereo(1, 0, 10000));
    ASSERT_TRUE(voice->Stop());
    // Played again at once, the new start is heard over the old sound's fade: let that pass.
    MixTheFade();
    // The inversion is set between two plays, and the second play picks it up with the voice's pan
    // still at 100.
    SetSoundStereoInvert(true);
    ASSERT_TRUE(voice->Play(1));
    std::vector<int16_t> out = Mix(1);
    EXPECT_EQ(out, Stereo(1, 10000, 0));
}

// The samples are interleaved, so out[0] is the left and out[1] the right of the first frame. Both
// paths must silence the far side completely, but only the software one marks its buffer with
// kSndBufSoftware3D.
TEST_P(SoundPaths, ASoundOnTheLeftLeavesTheRightSilent) {
    CSndVoice3D *voice = bank_->CreateVoice3D("hum", 1, true);
    ASSERT_NE(voice->record, nullptr);
    ASSERT_TRUE(voice->SetPosition(Vec3(-5.0f, 0.0f, 0.0f), false));
    ASSERT_TRUE(voice->Play(1));
    const std::vector<int16_t> out = Mix(4);
    EXPECT_GT(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(M()->GetInstanceBuffer(voice->instance)->flags & kSndBufSoftware3D,
              GetParam() ? 0u : kSndBufSoftware3D);
}

// The samples of both channels go into one mean. The input must not be empty, since the sum is
// divided by the sample count.
double Rms(const std::vector<int16_t> &samples) {
    double sum = 0.0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// Volume 50 is -602 hundredths of a decibel, and 10^(-602/2000) is about 0.5, so the level halves.
// The ratio may be off by one percent. Each mix covers all 2205 frames, which lets the first play
// end before the second starts.
TEST_P(SoundPaths, VolumeFiftyLowersTheLevelBySixDecibels) {
    std::vector<int16_t> sine(2205);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = int16_t(12000.0 * std::sin(double(i) * 2.0 * M_PI * 441.0 / 22050.0));
    dir_.Put("Sound/sine.wav", tools::EncodeWav16(tools::WavFormat{}, sine));
    CSndVoice *voice = bank_->CreateVoice("sine", 1, true);
    ASSERT_TRUE(voice->Play(0));
    const double full = Rms(Mix(2205));
    // The field is only stored here and takes effect at the next Play.
    voice->volume = 50;
    ASSERT_TRUE(voice->Play(0));
    const double half = Rms(Mix(2205));
    EXPECT_NEAR(half / full, std::pow(10.0, -602.0 / 2000.0), 0.01 * std::pow(10.0, -602.0 / 2000.0));
}

TEST_P(SoundPaths, FrequencyFiftyPlaysAtOneHundredHertz) {
    dir_.Put("Sound/four.wav", ConstantWav(4, 1000));
    CSndBuffer *buffer = bank_->GetBuffer("four", -1, true);
    ASSERT_NE(buffer, nullptr);
    // The arguments are pan, volume, frequency and start position. They apply to a play that
    // passes kSndPlayWithParams.
    M()->SetPlayParams(0, 100, 50, 0);
    int32_t instance = -1;
    ASSERT_EQ(M()->PlaySound2D(buffer->record.get(), kSndPlayWithParams, &instance), 1);
    const std::vector<int16_t> out = Mix(1000);
    // Counts the left samples that are not silent. At a true 50 Hz the sound would last 1764
    // frames and fill all 1000 mixed here, so a count near 882 shows the rate was raised to 100.
    size_t heard = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        heard += out[i] != 0;
    // Four frames at 100 Hz last 4 × 22050 / 100 output frames.
    EXPECT_NEAR(double(heard), 882.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(HardwareAndSoftware3D, SoundPaths, ::testing::Bool());

// ---- Software 3D -------------------------------------------------------------------------------------------

struct Software3DCase {
    Vec3 position;
    int32_t volume;
    // Expected lean to the right in percent. The check below turns a positive value into an
    // attenuation of the left side: 100 leaves 0 percent there, so the buffer's pan must be 10000.
    // Zero expects a centred buffer.
    int32_t pan;
};

class Software3D : public SoundFixture, public ::testing::WithParamInterface<Software3DCase> {};

TEST_P(Software3D, PanAndVolumeComeFromTheListenersView) {
    OpenDriver(true, 0);
    ASSERT_EQ(M()->GetOpenFlags(), kSndOpen3D | kSndOpenSoftware3D);
    ASSERT_EQ(M()->SetListenerPosition(Vec3(0.0f, 0.0f, 0.0f)), 1);
    // The listener looks along +z. Its top is -y because y is flipped on the way to the device.
    ASSERT_EQ(M()->SetListenerOrientation(Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, -1.0f, 0.0f)), 1);
    ASSERT_EQ(M()->Commit3D(), 1);
    dir_.Put("Sound/hum.wav", ConstantWav(64, 1000));
    CSndBuffer buffer("hum", -1);
    ASSERT_TRUE(buffer.Load("Sound\\", true));
    Sound3DParams params;
    // This must come before the setters, which refuse a record whose size field is wrong.
    ASSERT_EQ(M()->Init3DParams(&params), 1);
    M()->Set3DMinDistance(&params, 1.0f);
    M()->Set3DMaxDistance(&params, 100.0f);
    const Vec3 &p = GetParam().position;
    M()->Set3DPosition(&params, p.x, p.y, p.z);
    int32_t instance = -1;
    ASSERT_EQ(M()->PlaySound3D(buffer.record.get(), &params, 0, &instance), 1);
    const host::SoundBuffer *played = M()->GetInstanceBuffer(instance)->buffer;
    EXPECT_EQ(played->Volume(), CSoundManager::PercentToAttenuation(0, 100, GetParam().volume));
    const int32_t pan = GetParam().pan;
    EXPECT_EQ(played->Pan(), pan > 0 ? -CSoundManager::PercentToAttenuation(0, 100, 100 - pan) : 0);
}

// With a minimum distance of 1, a sound 5 away is left with 1/5 of its level, or 20 percent. The
// same distance straight behind gives 19 and no pan. At 0.5 the sound is inside the minimum
// distance and stays at 100.
INSTANTIATE_TEST_SUITE_P(Table, Software3D,
                         ::testing::Values(Software3DCase{Vec3(5.0f, 0.0f, 0.0f), 20, 100},
                                           Software3DCase{Vec3(0.0f, 0.0f, -5.0f), 19, 0},
                                           Software3DCase{Vec3(0.0f, 0.0f, 0.5f), 100, 0}));

TEST_F(SoundLibrary, KindTwoFlipsYAndTheListenerNeeds3D) {
    OpenDriver(false);
    EXPECT_EQ(M().SetListenerPosition(Vec3(1.0f, 2.0f, 3.0f)), 0);
    EXPECT_EQ(M().GetLastError(), -1320);
    CloseDriver();
    OpenDriver(true);
    ASSERT_EQ(M().SetListenerPosition(Vec3(1.0f, 2.0f, 3.0f)), 1);
    const host::SoundVector &stored = M().Listener().params.position;
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, -2.0f);
    EXPECT_EQ(stored.z, 3.0f);
    Sound3DParams params;
    // The size field works as a check on the record: any setter given a record with the wrong size
    // must fail before it writes.
    params.size = 60;
    EXPECT_EQ(M().Set3DPosition(&params, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(M().GetLastError(), -1360);
    params.size = kSound3DParamsSize;
    ASSERT_EQ(M().Set3DConeOutsideVolume(&params, 50), 1);
    // The percentage is stored already converted, 50 becoming -602 hundredths of a decibel.
    EXPECT_EQ(params.params.coneOutsideVolume, -602);
    EXPECT_EQ(M().GetEaxState(), 7u) << "not probed before the first 3D buffer";
}

// The call reports success without reaching the device, which the unchanged commit count shows.
TEST_F(SoundLibrary, ACommitInSoftware3DWithoutBuffersChangesNothing) {
    OpenDriver(true, 0);
    const uint32_t commits = Device()->CommitCount();
    EXPECT_EQ(M().Commit3D(), 1);
    EXPECT_EQ(Device()->CommitCount(), commits);
}

// ---- The front end ------------------------------------------------------------------------------------------

class SoundFrontEnd : public ::testing::Test {
protected:
    // The front end keeps its state in globals, so whatever an earlier test left open is shut down
    // first.
    void SetUp() override { ShutdownSound(); }
    void TearDown() override {
        ShutdownSound();
        SoundStereoInverted = 0;
        SoundDefaultMinDistance = 3.0f;
        SoundDefaultMaxDistance = 30.0f;
        SoundDefaultRolloff = 1.0f;
    }
};

struct OpenCase {
    int32_t driver;
    bool want3D;
    uint32_t flags;
    // This follows the driver, not the request: driver 1 lacks hardware 3D and sets it to 1 even
    // when opened for 2D, where the open flags do not show it.
    uint8_t software;
};

class SoundOpenFlags : public SoundFrontEnd, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SoundOpenFlags, FollowTheDriversHardware3D) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(OpenSoundDriver(nullptr, GetParam().driver, GetParam().want3D));
    EXPECT_EQ(TheSoundManager->GetOpenFlags(), GetParam().flags);
    EXPECT_EQ(Sound3DSoftware, GetParam().software);
    EXPECT_EQ(Sound3DEnabled, GetParam().want3D ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SoundOpenFlags,
                         ::testing::Values(OpenCase{0, true, kSndOpen3D, 0},
                                           OpenCase{1, true, kSndOpen3D | kSndOpenSoftware3D, 1},
                                           OpenCase{0, false, kSndOpen2D, 0}, OpenCase{1, false, kSndOpen2D, 1}));

// A second InitSound keeps the manager and the open driver and stores the new defaults. The
// listener already in use is not touched: its rolloff stays 1.0 although 2.0 was passed.
TEST_F(SoundFrontEnd, InitWithADriverOpenOnlyKeepsTheDefaults) {
    ASSERT_TRUE(InitSound(300 / 100.0f, 3000 / 100.0f, 10 / 10.0f));
    EXPECT_FLOAT_EQ(SoundDefaultMinDistance, 3.0f);
    EXPECT_FLOAT_EQ(SoundDefaultMaxDistance, 30.0f);
    EXPECT_FLOAT_EQ(SoundDefaultRolloff, 1.0f);
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    CSoundManager *manager = TheSoundManager;
    ASSERT_TRUE(InitSound(5.0f, 50.0f, 2.0f));
    EXPECT_EQ(TheSoundManager, manager);
    EXPECT_EQ(SoundIsOpen, 1);
    EXPECT_FLOAT_EQ(SoundDefaultMaxDistance, 50.0f);
    EXPECT_FLOAT_EQ(TheSoundManager->Listener().params.rolloffFactor, 1.0f);
}

// The manager object stays after the failure, so a non-null TheSoundManager does not mean the
// library is open. The text ends with the detail, here the 4 from 4.04.
TEST_F(SoundFrontEnd, AFailedLibraryOpenKeepsItsText) {
    host::SetSoundSystemVersionForTests("4.04.00.0068");
    EXPECT_FALSE(InitSound(3.0f, 30.0f, 1.0f));
    host::SetSoundSystemVersionForTests(nullptr);
    EXPECT_STREQ(SoundErrorText.Text(), "SoundManager Error -1410\tUnsupported DirectSound Version (4).");
    EXPECT_NE(TheSoundManager, nullptr);
    EXPECT_FALSE(OpenSoundDriver(nullptr, 0, true));
}

class SoundBankDeletes : public SoundFixture {};

// Five voices share three buffers, since names match whatever their case. Deleting voice 2 frees
// the door, its last user being gone. Deleting the group frees the gong but not the bell, which
// voice 3 outside the group still uses.
TEST_F(SoundBankDeletes, DeletingVoicesAndGroupsFreesOnlyTheBuffersTheyAloneUsed) {
    dir_.Put("Sound/door.wav", ConstantWav(4, 1));
    dir_.Put("Sound/bell.wav", ConstantWav(4, 2));
    dir_.Put("Sound/gong.wav", ConstantWav(4, 3));
    CSndBank bank("Sound\\", "");
    ASSERT_NE(bank.CreateVoice("door", 1, true), nullptr);
    ASSERT_NE(bank.CreateVoice("DOOR", 2, true), nullptr);
    ASSERT_NE(bank.CreateVoice("bell", 3, true), nullptr);
    ASSERT_TRUE(bank.AddGroup("g", 9));
    ASSERT_NE(bank.CreateGroupVoice(9, "bell", 4, true), nullptr);
    ASSERT_NE(bank.CreateGroupVoice3D(9, "gong", 5, true), nullptr);
    EXPECT_EQ(bank.buffers.GetCount(), 3);
    EXPECT_TRUE(bank.DeleteVoice(1));
    EXPECT_EQ(bank.buffers.GetCount(), 3) << "DOOR still uses the door";
    EXPECT_FALSE(bank.DeleteVoice(4)) << "voices of groups are not searched";
    EXPECT_TRUE(bank.DeleteVoice(2));
    EXPECT_EQ(bank.buffers.GetCount(), 2);
    EXPECT_EQ(bank.buffers.FindByName("door", nullptr, true, true), nullptr);
    EXPECT_TRUE(bank.DeleteGroup(9));
    EXPECT_EQ(bank.buffers.GetCount(), 1);
    EXPECT_NE(bank.buffers.FindByName("bell", nullptr, true, true), nullptr);
    EXPECT_FALSE(bank.DeleteGroup(9));
    EXPECT_FALSE(bank.DeleteVoice(1));
}

} // namespace
