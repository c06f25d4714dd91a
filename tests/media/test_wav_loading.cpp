/*
 * Checks which WAV files a sound buffer accepts and what it holds after a load. The files are
 * built in memory, some are then patched at fixed offsets, and the fixture puts them in its
 * directory under the buffer's name before loading. Readable files must give the same format and
 * sample bytes whatever their chunk layout; unreadable ones must fail with no data and no open
 * file. Both groups run as tables, so a new layout or defect needs only one more row.
 */
#include "media/sound_bank.h"
#include "sound_fixture.h"

#include <cstring>

namespace {

using soundtest::SoundFixture;
using tools::WavChunk;
using tools::WavFormat;

// Four stereo 16-bit frames.
const std::vector<int16_t> kSamples = {1, -1, 2, -2, 300, -300, 32767, -32768};

// Gives the samples as they lie in the file, low byte first: -2 is 0xFFFE and becomes FE FF. The
// cast to unsigned keeps the sign out of the shift.
std::string Bytes16(const std::vector<int16_t> &samples) {
    std::string out(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = char(uint16_t(samples[i]) & 0xFF);
        out[2 * i + 1] = char(uint16_t(samples[i]) >> 8);
    }
    return out;
}

WavFormat Stereo16() {
    WavFormat wav;
    wav.rate = 11025;
    wav.channels = 2;
    return wav;
}

// Replaces the four characters at that offset.
std::string Patch(std::string bytes, size_t at, const char *text) {
    // Copies exactly four bytes without the terminating zero, so the text needs at least four
    // characters and the file keeps its length.
    std::memcpy(bytes.data() + at, text, 4);
    return bytes;
}

// Overwrites a 32-bit field, lowest byte first: 12 is stored as 0C 00 00 00.
std::string PatchU32(std::string bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

class WavFiles : public SoundFixture {
protected:
    // Loads Sound\<name>.wav into a fresh buffer.
    bool Load(const std::string &bytes, CSndBuffer &buffer) {
        // The file is named after the buffer, because Load finds it by that name. The true below
        // keeps expected failures from raising a warning.
        dir_.Put(std::string("Sound/") + buffer.GetName() + ".wav", bytes);
        return buffer.Load("Sound\\", true);
    }
};

// The name becomes part of the test's name, so it may hold only letters and digits and must be
// unique in its table.
struct GoodCase {
    const char *name;
    std::string bytes;
};

class ReadableWavFiles : public WavFiles, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(ReadableWavFiles, LoadTheDataChunkWithItsFormat) {
    CSndBuffer buffer("good", -1);
    ASSERT_TRUE(Load(GetParam().bytes, buffer));
    EXPECT_TRUE(buffer.IsLoaded());
    EXPECT_FALSE(buffer.file.IsOpen());
    const SoundRecord &data = *buffer.record;
    EXPECT_EQ(data.format.rate, 11025u);
    EXPECT_EQ(data.format.bits, 16);
    EXPECT_EQ(data.format.channels, 2);
    // Compares only dataSize bytes, the extent of the sound itself, so bytes after the data chunk
    // must not be counted in it.
    EXPECT_EQ(std::string(data.data.begin(), data.data.begin() + data.dataSize), Bytes16(kSamples));
}

WavFormat WithFormatChunk(uint32_t size) {
    WavFormat wav = Stereo16();
    wav.formatChunkSize = size;
    return wav;
}

WavFormat WithChunkBeforeData() {
    WavFormat wav = Stereo16();
    wav.chunksBeforeData = {WavChunk{"LIST", "INFOtext"}, WavChunk{"fact", std::string(4, '\0')}};
    return wav;
}

// With a 16-byte format chunk the data chunk's name stands at 12 + 8 + 16 = 36, which is the
// offset patched in the mixed-case row.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadableWavFiles,
    ::testing::Values(
        GoodCase{"FormatChunkOf16Bytes", tools::EncodeWav16(WithFormatChunk(16), kSamples)},
        GoodCase{"FormatChunkOf18Bytes", tools::EncodeWav16(WithFormatChunk(18), kSamples)},
        GoodCase{"LongerFormatChunkIsSkipped", tools::EncodeWav16(WithFormatChunk(40), kSamples)},
        GoodCase{"ChunksBeforeTheDataAreSkipped", tools::EncodeWav16(WithChunkBeforeData(), kSamples)},
        GoodCase{
            "ChunkNamesInAnyCase",
            Patch(Patch(Patch(tools::EncodeWav16(Stereo16(), kSamples), 0, "riff"), 8, "wave"), 36, "DATA")},
        GoodCase{"TrailingBytesAfterTheData",
                 tools::EncodeWav16(Stereo16(), kSamples) + std::string(7, 'x')}),
    [](const ::testing::TestParamInfo<GoodCase> &info) { return std::string(info.param.name); });

struct BadCase {
    const char *name;
    std::string bytes;
};

class UnreadableWavFiles : public WavFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(UnreadableWavFiles, FailToLoadAndLeaveNothingOpen) {
    CSndBuffer buffer("bad", -1);
    EXPECT_FALSE(Load(GetParam().bytes, buffer));
    EXPECT_FALSE(buffer.IsLoaded());
    EXPECT_FALSE(buffer.file.IsOpen());
    EXPECT_TRUE(buffer.record->data.empty());
}

// Built from kSamples while the program starts. Objects in one source file are initialised in the
// order of their definitions, so kSamples has to stay above it.
const std::string kGood = tools::EncodeWav16(Stereo16(), kSamples);

// The offsets are those of the plain layout: 12 the format chunk's name, 16 its size, 36 the data
// chunk's name and 40 its size. The data takes 16 bytes, so a size of 17 is just one too many. In
// the last row offset 40 is the size of the LIST chunk; 0xFFFFFFF8 read as signed is -8, which
// cancels the 8-byte chunk header and would lead a reader back to the same chunk forever.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableWavFiles,
    ::testing::Values(
        BadCase{"Empty", ""}, BadCase{"NotRiff", Patch(kGood, 0, "RIFX")},
        BadCase{"NotWave", Patch(kGood, 8, "AVI ")}, BadCase{"FormatNotFirst", Patch(kGood, 12, "LIST")},
        BadCase{"FormatChunkTooShort", PatchU32(kGood, 16, 12)},
        BadCase{"FormatChunkPastTheEnd", PatchU32(kGood, 16, 0xFFFFFFF0u)},
        BadCase{"NoDataChunk", Patch(kGood, 36, "junk")},
        BadCase{"DataLongerThanTheFile", PatchU32(kGood, 40, uint32_t(kSamples.size() * 2 + 1))},
        BadCase{"DataSizeHuge", PatchU32(kGood, 40, 0xFFFFFFFFu)},
        BadCase{"ChunkSizeThatWouldStepBack",
                tools::EncodeWav16(WithChunkBeforeData(), kSamples).replace(40, 4, "\xF8\xFF\xFF\xFF")}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return std::string(info.param.name); });

TEST_F(WavFiles, EveryTruncationOfAFileFailsCleanly) {
    const std::string whole = tools::EncodeWav16(WithChunkBeforeData(), kSamples);
    // Runs from the empty file to one that lacks just its last byte, so the cut falls once at
    // every place in the headers, the skipped chunks and the samples.
    for (size_t length = 0; length < whole.size(); ++length) {
        CSndBuffer buffer("cut", -1);
        EXPECT_FALSE(Load(whole.substr(0, length), buffer)) << "length " << length;
    }
}

TEST_F(WavFiles, AMissingFileFailsWithTheWarningUnlessQuiet) {
    CSndBuffer quiet("absent", -1);
    EXPECT_FALSE(quiet.Load("Sound\\", true));
    // Still empty after the quiet load, so the text compared below comes from the second load
    // alone.
    EXPECT_EQ(Boxes(), "");
    CSndBuffer loud("absent", -1);
    EXPECT_FALSE(loud.Load("Sound\\", false));
    EXPECT_EQ(Boxes(),
              "[Warning] Echec CSndBuffer[absent]::Load (Sound\\) :\nfichier introuvable ou invalide...\n\n");
}

TEST_F(WavFiles, TheFormatTagIsNotChecked) {
    WavFormat wav = Stereo16();
    // Only the tag changes; rate, channels and samples stay as in the good files, and the load
    // must still succeed.
    wav.formatTag = 0x55;
    CSndBuffer buffer("tagged", -1);
    EXPECT_TRUE(Load(tools::EncodeWav16(wav, kSamples), buffer));
}

} // namespace
