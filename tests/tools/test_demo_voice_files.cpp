// Every .vdq file of the demo installation is a voice file the engine's codec opens and decodes
// to its last sample, whatever plays it (or copies it) and wherever it lies.
#include "media/codec/vdq_adpcm.h"
#include "tests/support/demo_cache.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool IsVdq(const fs::path &file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".vdq";
}

// Empty when the whole file decodes; otherwise what is wrong.
std::string DecodeProblem(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Adpcm_OpenStream receives a bare pointer with no length, so both size checks have to pass
    // before it is called.
    if (bytes.size() < kVdqHeaderSize)
        return "shorter than its header";
    Adpcm_Init(kAdpcmLibraryVersion);
    AdpcmStreamData stream;
    if (const int code = Adpcm_CheckFileSize(bytes.data(), bytes.size()); code != kAdpcmOk)
        return "cut short (code " + std::to_string(code) + ")";
    if (const int code = Adpcm_OpenStream(bytes.data(), &stream); code != kAdpcmOk)
        return "not a voice file (code " + std::to_string(code) + ")";
    if (stream.total <= 0)
        return "no sample";
    // One frame holds one sample in mono and two in stereo: a stereo stream whose total is 1000
    // needs 2000 entries.
    std::vector<int16_t> pcm(size_t(stream.total) * (stream.fStereo ? 2 : 1));
    int16_t *out = pcm.data();
    int missing = 0;
    Adpcm_DecodeStream(&out, &stream, stream.total, &missing);
    // The decoder moves out forward as it writes, so out must end exactly at the buffer's end.
    // That catches a short decode even if missing stays 0.
    if (missing != 0 || out != pcm.data() + pcm.size())
        return std::to_string(missing) + " frames missing";
    return "";
}

TEST(DemoVoiceFiles, EveryVdqOfTheInstallationDecodesWhole) {
    test_support::TempDir root("tbo_demo_vdq");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(root.Path(), error)) << error;
    int files = 0;
    bool copies = false;
    for (const auto &entry : fs::recursive_directory_iterator(root.Path())) {
        if (!entry.is_regular_file() || !IsVdq(entry.path()))
            continue;
        ++files;
        copies = copies || entry.path().filename() == "copie1.vdq";
        EXPECT_EQ(DecodeProblem(entry.path()), "") << entry.path().string();
    }
    // The loop also passes when it meets no voice file at all, so these two checks prove that the
    // walk found some.
    EXPECT_TRUE(copies) << "the voice copy's files are among them";
    EXPECT_GE(files, 3);
}

} // namespace
