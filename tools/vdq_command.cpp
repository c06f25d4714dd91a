// tbotool vdq: writes .vdq files from .wav files, and reads them back as the engine does.
#include "media/codec/vdq_adpcm.h"
#include "tools/commands.h"
#include "tools/vdq_writer.h"
#include "tools/wav_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tools {

namespace {

// Wrong arguments end with 64, which sets them apart from the 1 that the commands return when a
// file cannot be read, checked or written.
int Usage() {
    std::fputs("usage: tbotool vdq encode IN.wav OUT.vdq | info FILE | decode IN.vdq OUT.wav\n",
               stderr);
    return 64;
}

// An empty file is a success with empty bytes, so callers must check the size before they index
// into the result.
bool ReadFile(const std::string &path, std::string &bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Little-endian, as RIFF stores its numbers. Each char goes through uint8_t first, since a signed
// char of 0x80 or more would otherwise spread its sign over the higher bytes. The caller makes
// sure that four bytes are there.
uint32_t U32At(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16At(const std::string &s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// A PCM .wav of 8 or 16 bits, one or two channels, as 16-bit samples; the text of what is wrong
// otherwise.
bool ReadWav(const std::string &bytes, std::vector<int16_t> &samples, uint16_t &channels, uint32_t &rate,
             std::string &error) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    uint16_t bits = 0, tag = 0;
    bool haveFormat = false;
    // Chunks begin after the 12 bytes of RIFF, the file size and WAVE. Ones with other names are
    // stepped over.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = U32At(bytes, at + 4);
        at += 8;
        // Compared with what is left instead of adding size to the position, so a huge size cannot
        // overflow. The loop condition keeps the subtraction from going below zero.
        if (size > bytes.size() - at) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        // The last field read ends at byte 16, hence the minimum. A shorter chunk is skipped like
        // an unknown one, and the data chunk is then refused for want of a format.
        if (id == "fmt " && size >= 16) {
            tag = U16At(bytes, at);
            channels = U16At(bytes, at + 2);
            rate = U32At(bytes, at + 4);
            bits = U16At(bytes, at + 14);
            haveFormat = true;
        } else if (id == "data") {
            // The format must come before the data, as it is judged here. The upper limit on the
            // rate also keeps Encode's cast to int32_t in range.
            if (!haveFormat || tag != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 2 ||
                rate == 0 || rate > 1000000) {
                error = "only 8- or 16-bit PCM in one or two channels is encoded";
                return false;
            }
            if (bits == 16) {
                samples.resize(size / 2);
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = int16_t(U16At(bytes, at + 2 * i));
            } else {
                samples.resize(size);
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = int16_t((int(uint8_t(bytes[at + i])) - 128) << 8);
            }
            // Drops an incomplete last frame: five samples in two channels become four.
            samples.resize(samples.size() / channels * channels);
            return true;
        }
        // RIFF pads chunks to an even length without counting the pad byte, so a size of 5 moves
        // on by 6.
        at += size + (size & 1);
    }
    error = "no data chunk";
    return false;
}

std::string CodecText(int code) {
    char text[128];
    Adpcm_GetErrorText(code, text, sizeof text);
    return text;
}

int Encode(const std::string &in, const std::string &out) {
    std::string bytes, error;
    std::vector<int16_t> samples;
    uint16_t channels = 1;
    uint32_t rate = 0;
    if (!ReadFile(in, bytes)) {
        std::fprintf(stderr, "tbotool vdq: cannot read '%s'\n", in.c_str());
        return 1;
    }
    if (!ReadWav(bytes, samples, channels, rate, error)) {
        std::fprintf(stderr, "tbotool vdq: '%s': %s\n", in.c_str(), error.c_str());
        return 1;
    }
    if (!WriteVdq(out, samples, channels == 2, int32_t(rate))) {
        std::fprintf(stderr, "tbotool vdq: cannot write '%s'\n", out.c_str());
        return 1;
    }
    return 0;
}

// The whole file checked as the engine's stream opens it; the codec's text on failure.
bool OpenVdq(const std::string &path, std::string &bytes, AdpcmStreamData &stream) {
    Adpcm_Init(kAdpcmLibraryVersion);
    if (!ReadFile(path, bytes)) {
        std::fprintf(stderr, "tbotool vdq: cannot read '%s'\n", path.c_str());
        return false;
    }
    // The size is checked before the stream is opened, because Adpcm_OpenStream gets a bare
    // pointer and no length. Callers keep bytes alive next to the stream for the same reason.
    int code = bytes.size() < kVdqHeaderSize ? int(kAdpcmNotVdq) : Adpcm_CheckFileSize(bytes.data(), bytes.size());
    if (code == kAdpcmOk)
        code = Adpcm_OpenStream(bytes.data(), &stream);
    if (code != kAdpcmOk) {
        std::fprintf(stderr, "tbotool vdq: '%s': %s\n", path.c_str(), CodecText(code).c_str());
        return false;
    }
    return true;
}

int Info(const std::string &path) {
    std::string bytes;
    AdpcmStreamData stream;
    if (!OpenVdq(path, bytes, stream))
        return 1;
    std::printf("samples %d\nrate %d\nchannels %d\n", stream.total, stream.rate, stream.fStereo ? 2 : 1);
    return 0;
}

int Decode(const std::string &in, const std::string &out) {
    std::string bytes;
    AdpcmStreamData stream;
    if (!OpenVdq(in, bytes, stream))
        return 1;
    const int channels = stream.fStereo ? 2 : 1;
    // The total counts frames, so 1000 in stereo need 2000 samples. The vector starts zeroed: what
    // the decoder does not fill stays silent.
    std::vector<int16_t> pcm(size_t(stream.total) * size_t(channels));
    // A separate pointer, because the decoder takes its address and may move it.
    int16_t *write = pcm.data();
    int missing = 0;
    if (stream.total > 0)
        Adpcm_DecodeStream(&write, &stream, stream.total, &missing);
    WavFormat format;
    format.rate = uint32_t(stream.rate);
    format.channels = uint16_t(channels);
    if (!WriteWav16(out, format, pcm)) {
        std::fprintf(stderr, "tbotool vdq: cannot write '%s'\n", out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// The first argument picks the command and must come with the exact number of arguments; anything
// else prints the usage.
int RunVdq(const std::vector<std::string> &args) {
    if (args.size() == 3 && args[0] == "encode")
        return Encode(args[1], args[2]);
    if (args.size() == 2 && args[0] == "info")
        return Info(args[1]);
    if (args.size() == 3 && args[0] == "decode")
        return Decode(args[1], args[2]);
    return Usage();
}

} // namespace tools
