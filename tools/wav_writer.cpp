/*
 * Builds a RIFF/WAVE file as bytes in memory. The encoders append little-endian fields and wrap
 * each chunk body with its id and size; the RIFF header goes in front last, since its size is
 * known only once the chunks are joined. The writers then put the finished bytes into the file in
 * one go.
 */
#include "tools/wav_writer.h"

#include <algorithm>
#include <fstream>

namespace tools {

namespace {

void PutU16(std::string &out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void PutU32(std::string &out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutChunk(std::string &out, const std::string &id, const std::string &body) {
    out += id.substr(0, 4);
    out.append(4 - std::min<size_t>(4, id.size()), ' ');
    PutU32(out, uint32_t(body.size()));
    out += body;
}

bool WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace

std::string EncodeWav(const WavFormat &wav, const std::string &data) {
    // 16-bit stereo gives 2 * 2 = 4 bytes a frame, so 22050 Hz means 88200 bytes a second.
    const uint32_t blockAlign = uint32_t(wav.channels) * (wav.bits / 8u);
    std::string format;
    PutU16(format, wav.formatTag);
    PutU16(format, wav.channels);
    PutU32(format, wav.rate);
    PutU32(format, wav.rate * blockAlign);
    PutU16(format, blockAlign);
    PutU16(format, wav.bits);
    if (wav.formatChunkSize >= 18)
        PutU16(format, 0);
    // The six fields fill 16 bytes; a larger declared size is made up with zeros, so that the
    // chunk has the length asked for.
    format.resize(wav.formatChunkSize, '\0');

    std::string body = "WAVE";
    PutChunk(body, "fmt ", format);
    for (const WavChunk &chunk : wav.chunksBeforeData)
        PutChunk(body, chunk.id, chunk.body);
    PutChunk(body, "data", data);

    std::string out = "RIFF";
    // Counts "WAVE" and the chunks but not these eight header bytes: 100 data bytes after a
    // 16-byte format give 4 + 24 + 108 = 136.
    PutU32(out, uint32_t(body.size()));
    return out + body;
}

std::string EncodeWav16(const WavFormat &wav, const std::vector<int16_t> &samples) {
    std::string data;
    data.reserve(samples.size() * 2);
    for (int16_t s : samples)
        PutU16(data, uint16_t(s));
    return EncodeWav(wav, data);
}

bool WriteWav(const std::string &path, const WavFormat &wav, const std::string &data) {
    return WriteBytes(path, EncodeWav(wav, data));
}

bool WriteWav16(const std::string &path, const WavFormat &wav, const std::vector<int16_t> &samples) {
    return WriteBytes(path, EncodeWav16(wav, samples));
}

std::vector<int16_t> ConstantSamples(size_t count, int16_t value) {
    return std::vector<int16_t>(count, value);
}

} // namespace tools
