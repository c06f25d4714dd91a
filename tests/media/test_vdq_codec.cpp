/*
 * Checks the VDQ ADPCM decoder from single nibbles up to whole streams, mostly on files made by
 * the test writer. A stream is opened from a header in memory, then decoded piece by piece through
 * a write pointer that the decoder advances, while the stream data carries the remaining count and
 * the decoding state between calls. The library must be initialised with its own version number
 * first, and that state belongs to the process, so the refusal of a wrong version is tested in a
 * process of its own.
 */
#include "media/codec/vdq_adpcm.h"
#include "tools/vdq_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class VdqCodec : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), 0); }

    // Decodes frames at once from a whole file.
    std::vector<int16_t> DecodeAll(const std::string &file, int pieceFrames) {
        // The stream reads straight from the string's bytes, so the file has to outlive the loop
        // below.
        AdpcmStreamData stream;
        EXPECT_EQ(Adpcm_OpenStream(file.data(), &stream), 0);
        const int channels = stream.fStereo ? 2 : 1;
        // The total counts frames, so it is multiplied by the channels to get samples. The eight
        // extra samples leave room behind the expected end and are cut off again before returning.
        std::vector<int16_t> out(size_t(stream.total) * size_t(channels) + 8, int16_t(0x5A5A));
        int16_t *write = out.data();
        while (stream.remaining > 0) {
            // The last piece may ask for more frames than are left. That is no error, so the loop
            // needs no special size for it.
            int missing = -1;
            EXPECT_EQ(Adpcm_DecodeStream(&write, &stream, pieceFrames, &missing), 0);
        }
        EXPECT_EQ(write - out.data(), ptrdiff_t(stream.total) * channels);
        out.resize(size_t(write - out.data()));
        return out;
    }
};

// The decoder's own rule on the first step of a stream.
TEST_F(VdqCodec, NibbleSevenFromPredictorZeroGivesElevenAndMovesToStepSixteen) {
    // With step 7, nibble 7 adds 7/8 + 7/4 + 7/2 + 7 in whole numbers, 0 + 1 + 3 + 7 = 11. It also
    // raises the index by 8, and the table's entry 8 is 16.
    int32_t predictor = 0, index = 0, step = 7;
    EXPECT_EQ(AdpcmDecodeNibble(7, predictor, index, step), 11);
    EXPECT_EQ(index, 8);
    EXPECT_EQ(step, 16);
    EXPECT_EQ(kAdpcmStepTable[88], 32767);
}

TEST_F(VdqCodec, PredictorPastTheSixteenBitRangeWrapsInsteadOfSaturating) {
    // The difference is 2 + 4 + 8 + 16 = 30, so the predictor becomes 32790. Only the returned
    // sample is cut to 16 bits, 32790 - 65536 = -32746; the predictor keeps the unwrapped value
    // for the next nibble.
    int32_t predictor = 32760, index = 8, step = 16;
    EXPECT_EQ(AdpcmDecodeNibble(7, predictor, index, step), -32746);
    EXPECT_EQ(predictor, 32790);
}

// One header and the code that both entry points must return for it; the text names the case in a
// failure message.
struct HeaderCase {
    const char *what;
    std::string header;
    int code;
};

class VdqHeader : public VdqCodec, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(VdqHeader, IsCheckedByInfoAndOpen) {
    const HeaderCase &c = GetParam();
    int size = 0, rate = 0, stereo = 0;
    EXPECT_EQ(Adpcm_GetInfo(c.header.data(), &size, &rate, &stereo), c.code) << c.what;
    AdpcmStreamData stream;
    EXPECT_EQ(Adpcm_OpenStream(c.header.data(), &stream), c.code) << c.what;
}

// Each bad header differs from the good one in one respect, so the code can be traced to that
// field. In the overflow case 0x20000000 stereo frames of 4 bytes make 0x80000000 bytes, one more
// than a signed 32-bit size can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, VdqHeader,
    ::testing::Values(HeaderCase{"good", tools::VdqHeaderBytes(10, 22050, false), 0},
                      HeaderCase{"version 1.50", tools::VdqHeaderBytes(10, 22050, false, 0, 0, "ZARN_VDQ", "1.50"),
                                 kAdpcmBadFileVersion},
                      HeaderCase{"last magic byte", tools::VdqHeaderBytes(10, 22050, false, 0, 0, "ZARN_VDX"),
                                 kAdpcmNotVdq},
                      HeaderCase{"negative count", tools::VdqHeaderBytes(-1, 22050, false), kAdpcmNotVdq},
                      HeaderCase{"count whose PCM size overflows",
                                 tools::VdqHeaderBytes(0x20000000, 22050, true), kAdpcmNotVdq},
                      HeaderCase{"rate 0", tools::VdqHeaderBytes(10, 0, false), kAdpcmNotVdq}));

TEST_F(VdqCodec, InfoGivesTheDecodedSizeRateAndStereoFlag) {
    const std::string header = tools::VdqHeaderBytes(1000, 44100, true);
    int size = 0, rate = 0, stereo = 0;
    ASSERT_EQ(Adpcm_GetInfo(header.data(), &size, &rate, &stereo), 0);
    // 1000 frames * 2 channels * 2 bytes = 4000.
    EXPECT_EQ(size, 4000);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(stereo, 1);
    // Each null argument has its own code, so only one pointer is null in a call.
    EXPECT_EQ(Adpcm_GetInfo(header.data(), nullptr, &rate, &stereo), kAdpcmPcmSizeNull);
    EXPECT_EQ(Adpcm_GetInfo(header.data(), &size, nullptr, &stereo), kAdpcmFrequencyNull);
    EXPECT_EQ(Adpcm_GetInfo(header.data(), &size, &rate, nullptr), kAdpcmStereoNull);
    EXPECT_EQ(Adpcm_GetInfo(nullptr, &size, &rate, &stereo), kAdpcmHeaderNull);
    EXPECT_EQ(Adpcm_OpenStream(header.data(), nullptr), kAdpcmStreamNull);
}

TEST_F(VdqCodec, RequestBeyondTheDataDecodesWhatIsLeftAndCountsTheRestMissing) {
    std::vector<int16_t> samples(60, 100);
    const std::string file = tools::EncodeVdq(samples, false, 22050);
    AdpcmStreamData stream;
    ASSERT_EQ(Adpcm_OpenStream(file.data(), &stream), 0);
    std::vector<int16_t> out(100, 0x1234);
    int16_t *write = out.data();
    int missing = 0;
    ASSERT_EQ(Adpcm_DecodeStream(&write, &stream, 100, &missing), 0);
    EXPECT_EQ(write - out.data(), 60);
    EXPECT_EQ(missing, 40);
    EXPECT_EQ(stream.remaining, 0);
    // The sample after the 60th keeps its fill value, so missing frames are counted but not
    // written as silence.
    EXPECT_EQ(out[60], 0x1234);
    // At the end of the data a request still succeeds: all 5 frames are missing and the write
    // pointer stays where it is.
    EXPECT_EQ(Adpcm_DecodeStream(&write, &stream, 5, &missing), 0);
    EXPECT_EQ(missing, 5);
    EXPECT_EQ(write - out.data(), 60);
    // The pointer to the write pointer is valid here, but what it points to is null. This is
    // refused even with no frames left to decode.
    int16_t *none = nullptr;
    EXPECT_EQ(Adpcm_DecodeStream(&none, &stream, 5, &missing), kAdpcmPcmSizeZero);
    EXPECT_EQ(Adpcm_DecodeStream(&write, nullptr, 5, &missing), kAdpcmHeaderNull);
}

TEST_F(VdqCodec, FiveMonoSamplesTakeThreeBytesAndTheLastLowNibbleIsUnused) {
    const std::vector<int16_t> samples = {0, 300, -300, 1000, -1000};
    std::vector<int16_t> rebuilt;
    std::string file = tools::EncodeVdq(samples, false, 22050, &rebuilt);
    // Five nibbles round up to three bytes. The high nibble of a byte comes first, which leaves
    // the low one of the last byte over.
    ASSERT_EQ(file.size(), kVdqHeaderSize + 3);
    EXPECT_EQ(Adpcm_CheckFileSize(file.data(), file.size()), 0);
    EXPECT_EQ(Adpcm_CheckFileSize(file.data(), file.size() - 1), kAdpcmNotVdq);
    // Fills the spare nibble with ones; the output must not change, because decoding stops at the
    // frame count and not at the end of the byte.
    file.back() = char(file.back() | 0x0F);
    EXPECT_EQ(DecodeAll(file, 5), rebuilt);
}

TEST_F(VdqCodec, StereoInOneFramePiecesEqualsOnePiece) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 500; ++i) {
        samples.push_back(int16_t(8000 * std::sin(i * 0.05)));
        samples.push_back(int16_t(-6000 * std::cos(i * 0.13)));
    }
    const std::string file = tools::EncodeVdq(samples, true, 22050);
    EXPECT_EQ(DecodeAll(file, 1), DecodeAll(file, 500));
    // 500 is not a multiple of 7: after 71 full pieces the last one holds 3 frames, so this also
    // covers a short final piece in stereo.
    EXPECT_EQ(DecodeAll(file, 7), DecodeAll(file, 500));
}

// The writer's reconstruction is what the decoder gives, bit for bit, and close to the input.
TEST_F(VdqCodec, WriterRoundTripIsExactToItsReconstructionAndAboveTwentyDecibels) {
    for (const bool stereo : {false, true}) {
        std::vector<int16_t> samples;
        for (int i = 0; i < 22050; ++i) {
            const double t = i / 22050.0;
            samples.push_back(int16_t(12000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1234 * t)));
            if (stereo)
                samples.push_back(int16_t(20000 * std::sin(2 * M_PI * 220 * t)));
        }
        std::vector<int16_t> rebuilt;
        const std::string file = tools::EncodeVdq(samples, stereo, 22050, &rebuilt);
        // 22050 frames in pieces of 4096 give five full pieces and one of 1570.
        const std::vector<int16_t> decoded = DecodeAll(file, 4096);
        ASSERT_EQ(decoded, rebuilt) << stereo;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            signal += double(samples[i]) * samples[i];
            noise += (double(samples[i]) - decoded[i]) * (double(samples[i]) - decoded[i]);
        }
        // 20 dB means that the signal's energy is more than 100 times that of the error. Both
        // channels go into one sum.
        EXPECT_GT(10 * std::log10(signal / noise), 20.0) << stereo;
    }
}

// A movie's later chunks continue the stream without a header: decoding the pieces one after the
// other, the data pointer moved to each, gives what the whole stream gives.
TEST_F(VdqCodec, StreamContinuedWithoutHeaderDecodesPieceByPiece) {
    tools::VdqEncoder encoder(true, 22050);
    std::vector<int16_t> samples;
    for (int i = 0; i < 300; ++i) {
        samples.push_back(int16_t(i * 50));
        samples.push_back(int16_t(-i * 70));
    }
    std::string first, second;
    encoder.Encode(samples.data(), 100, first);
    // The same encoder goes on from its state after the first 100 frames. The offset is 200
    // because the samples are interleaved stereo.
    encoder.Encode(samples.data() + 200, 200, second);
    // The header announces all 300 frames although only 100 follow it. Otherwise the stream would
    // count as finished before the second piece.
    const std::string file = encoder.Header(300) + first;
    AdpcmStreamData stream;
    ASSERT_EQ(Adpcm_OpenStream(file.data(), &stream), 0);
    std::vector<int16_t> out(600);
    int16_t *write = out.data();
    ASSERT_EQ(Adpcm_DecodeStream(&write, &stream, 100, nullptr), 0);
    // Only the data pointer changes. Opening the second piece as a stream would need a header and
    // would lose the predictor and step reached so far.
    stream.pData = reinterpret_cast<const uint8_t *>(second.data());
    ASSERT_EQ(Adpcm_DecodeStream(&write, &stream, 200, nullptr), 0);
    EXPECT_EQ(out, encoder.Reconstruction());
}

// Exits with 3 when a wrong version leaves every later call refused.
// The library's flag is process-wide: the check runs in a fresh process where nothing initialised
// it.
[[noreturn]] void InitWithWrongVersionThenCallEverything() {
    const std::string header = tools::VdqHeaderBytes(10, 22050, false);
    int size = 0, rate = 0, stereo = 0;
    AdpcmStreamData stream;
    int16_t sample = 0;
    int16_t *write = &sample;
    // The operands run from left to right, so the wrong version is offered before the other calls
    // are tried.
    const bool ok = Adpcm_Init(179) == kAdpcmWrongVersion &&
                    Adpcm_GetInfo(header.data(), &size, &rate, &stereo) == kAdpcmNotInitialised &&
                    Adpcm_OpenStream(header.data(), &stream) == kAdpcmNotInitialised &&
                    Adpcm_DecodeStream(&write, &stream, 1, nullptr) == kAdpcmNotInitialised;
    std::exit(ok ? 3 : 4);
}

TEST(VdqCodecInit, WrongVersionLeavesTheLibraryUninitialisedForEveryLaterCall) {
    // In this style the child starts the test program anew instead of continuing a copy of this
    // process, where an earlier test may already have initialised the library.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InitWithWrongVersionThenCallEverything(), ::testing::ExitedWithCode(3), "");
}

TEST(VdqCodecTexts, EveryCodeHasItsTextAndUnknownCodesAreRefused) {
    char text[80];
    EXPECT_EQ(Adpcm_GetErrorText(13, text, sizeof text), 0);
    EXPECT_STREQ(text, "File is not a valid VDQ file.");
    EXPECT_EQ(Adpcm_GetErrorText(16, text, sizeof text), 0);
    EXPECT_STREQ(text, "szOutStr parameter must not be NULL.");
    // 16 is the last code with a text.
    EXPECT_EQ(Adpcm_GetErrorText(17, text, sizeof text), kAdpcmUnknownCode);
    EXPECT_EQ(Adpcm_GetErrorText(0, nullptr, 10), kAdpcmOutStrNull);
    char small[6];
    // A text too long for the buffer is cut and still reported as success: six bytes take five
    // characters and the terminating zero.
    EXPECT_EQ(Adpcm_GetErrorText(0, small, sizeof small), 0);
    EXPECT_STREQ(small, "The r");
}

} // namespace
