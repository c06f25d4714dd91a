#pragma once
// Writes small PCM .wav files for the tests and the demo installation: a RIFF header, a format
// chunk, optional chunks before the data, then the data chunk.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct WavChunk {
    std::string id; // four characters
    std::string body;
};

struct WavFormat {
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t channels = 1;
    uint16_t formatTag = 1; // PCM
    // 16, or 18 with an extra-size word of 0.
    uint32_t formatChunkSize = 16;
    // Written between the format chunk and the data chunk.
    std::vector<WavChunk> chunksBeforeData;
};

// The bytes of a .wav file holding the data as it is (interleaved samples of the wav's format).
std::string EncodeWav(const WavFormat &wav, const std::string &data);
// 16-bit samples, interleaved by the caller when the wav has two channels.
std::string EncodeWav16(const WavFormat &wav, const std::vector<int16_t> &samples);

// False when the file cannot be written.
bool WriteWav(const std::string &path, const WavFormat &wav, const std::string &data);
bool WriteWav16(const std::string &path, const WavFormat &wav, const std::vector<int16_t> &samples);

// count samples of one constant value: a signal whose level in a mix is easy to read.
std::vector<int16_t> ConstantSamples(size_t count, int16_t value);

} // namespace tools
