// tbotool vkm: writes movies from pictures and a sound, prints what a movie holds, and decodes it
// frame by frame through the codec bridge as the player does.
#include "framework/utf8.h"
#include "gfx2d/surface.h"
#include "host/png.h"
#include "media/codec/vdq_adpcm.h"
#include "media/video/vkm_codec.h"
#include "media/video/vkm_display.h"
#include "media/video/vkm_format.h"
#include "tools/commands.h"
#include "tools/movie_subtitle_writer.h"
#include "tools/vkm_writer.h"
#include "tools/wav_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Exit code 64 marks a bad command line; failures while working on a file give 1, so a script can
// tell the two apart.
int Usage() {
    std::fputs("usage: tbotool vkm write OUT.vkm --size W H --frames DIR [--bpp 15|16] [--fps F] [--audio IN.wav]\n"
               "                     [--subtitles FILE]\n"
               "       tbotool vkm info FILE\n"
               "       tbotool vkm decode FILE OUTDIR [--depth 15|16|24]\n",
               stderr);
    return 64;
}

// Reads the whole file in binary, so no byte is translated. False means only that it could not be
// opened; an empty file gives true and empty bytes.
bool ReadFile(const std::string &path, std::string &bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Reads a little-endian number by going from the highest byte down: the bytes 22 56 (hex) give
// 0x56, then 0x5622, which is 22050. The cast to uint8_t keeps a char above 127 from
// sign-extending over the upper bits. Nothing here checks the range, so callers do that first.
uint32_t Le(const std::string &s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

// A 16-bit PCM .wav at 22050 or 44100 Hz, mono or stereo.
VkmSound ReadWav16(const std::string &path) {
    std::string bytes;
    if (!ReadFile(path, bytes))
        throw std::runtime_error("cannot read " + path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(path + ": not a RIFF WAVE file");
    VkmSound sound;
    uint32_t channels = 0, bits = 0, tag = 0;
    bool haveFormat = false;
    // Walks the chunks in file order, each an 8-byte head (id and size) and then its data. Unknown
    // chunks are stepped over, and so is a data chunk that comes before the format, as its samples
    // could not be interpreted yet.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = Le(bytes, at + 4, 4);
        at += 8;
        // Compared with the bytes left rather than by adding to the position, so a huge size
        // cannot wrap round. The loop condition already guarantees that the position is within the
        // file here.
        if (size > bytes.size() - at)
            throw std::runtime_error(path + ": a chunk runs past the end of the file");
        // Sixteen bytes is the least that holds the fields read below, the last being the sample
        // width at offsets 14 and 15.
        if (id == "fmt " && size >= 16) {
            tag = Le(bytes, at, 2);
            channels = Le(bytes, at + 2, 2);
            sound.rate = int32_t(Le(bytes, at + 4, 4));
            bits = Le(bytes, at + 14, 2);
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            if (tag != 1 || bits != 16 || (channels != 1 && channels != 2) ||
                (sound.rate != 22050 && sound.rate != 44100))
                throw std::runtime_error(path + ": not 16-bit PCM at 22050 or 44100 Hz in one or two channels");
            sound.stereo = channels == 2;
            // Dividing and multiplying by the channel count drops an incomplete last frame: 10
            // bytes of stereo are 5 samples, of which 4 are kept. The division is also why the
            // channel count has to be checked first.
            sound.samples.resize(size / 2 / channels * channels);
            std::memcpy(sound.samples.data(), bytes.data() + at, sound.samples.size() * 2);
            return sound;
        }
        // RIFF chunks start on even offsets, so an odd size is followed by a pad byte. If the file
        // ends without that byte, the position passes the end by one and the loop stops.
        at += size + (size & 1);
    }
    throw std::runtime_error(path + ": no sound data");
}

bool EndsWithTga(const fs::path &p) {
    std::string ext = p.extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for letters outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".tga";
}

std::vector<uint32_t> ReadFrame(const fs::path &path, uint32_t width, uint32_t height) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    CMipSurface rgba;
    LoadTgaAsRgba(file, rgba);
    if (uint32_t(rgba.width) != width || uint32_t(rgba.height) != height)
        throw std::runtime_error(path.string() + ": a picture of " + std::to_string(rgba.width) + " x " +
                                 std::to_string(rgba.height) + ", not the movie's size");
    // The encoders take one 0x00RRGGBB value per pixel with no gaps between rows, so alpha is
    // dropped and the surface's own pitch is removed here.
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        // The pitch of this surface counts pixels, hence the factor 4 for bytes; it can differ
        // from the width.
        const uint8_t *row = static_cast<const uint8_t *>(rgba.data) + size_t(y) * size_t(rgba.pitch) * 4;
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] =
                uint32_t(row[x * 4]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4 + 2];
    }
    return pixels;
}

// Reads all options, then all inputs, and writes last, so a bad option, picture, sound or subtitle
// file stops the command before the movie is written. Needs at least two arguments, which RunVkm
// checks. Numbers that do not parse throw and end up in its handler.
int Write(const std::vector<std::string> &args) {
    std::string out = args[1], frames, audio, subtitles;
    VkmMovie movie;
    // Zero stands for a missing --size and is refused after the options are read.
    movie.width = movie.height = 0;
    double fps = 15.0;
    for (size_t i = 2; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        // This option takes two values, so it looks two places ahead and skips both; the others
        // only need the one that follows.
        if (args[i] == "--size" && i + 2 < args.size()) {
            movie.width = uint32_t(std::stoul(args[i + 1]));
            movie.height = uint32_t(std::stoul(args[i + 2]));
            i += 2;
        } else if (args[i] == "--frames" && more) {
            frames = args[++i];
        } else if (args[i] == "--bpp" && more) {
            const std::string bpp = args[++i];
            if (bpp != "15" && bpp != "16")
                return Usage();
            movie.bitsPerPixel = uint8_t(std::stoi(bpp));
        } else if (args[i] == "--fps" && more) {
            fps = std::stod(args[++i]);
        } else if (args[i] == "--audio" && more) {
            audio = args[++i];
        } else if (args[i] == "--subtitles" && more) {
            subtitles = args[++i];
        } else {
            return Usage();
        }
    }
    // The frame rate test is written as a negated range so that a NaN, which stod accepts, fails
    // it too.
    if (movie.width == 0 || movie.height == 0 || movie.width > 4096 || movie.height > 4096 || frames.empty() ||
        !(fps > 0.0 && fps <= 1000.0))
        return Usage();
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(frames))
        if (entry.is_regular_file() && EndsWithTga(entry.path()))
            files.push_back(entry.path());
    // Directory order is unspecified, so the names decide the order of the pictures. They compare
    // as text: frame_10 comes before frame_2, and numbers need leading zeros.
    std::sort(files.begin(), files.end());
    if (files.empty())
        throw std::runtime_error(frames + ": no .tga pictures");
    for (const fs::path &file : files)
        movie.frames.push_back(ReadFrame(file, movie.width, movie.height));
    // Comes after the pictures are loaded, because this overload takes the movie's length from the
    // number of frames already in it.
    if (!audio.empty())
        AddVkmSound(movie, ReadWav16(audio), fps);
    std::vector<MovieSubtitleLine> lines;
    std::string error;
    if (!subtitles.empty()) {
        std::string source;
        if (!ReadFile(subtitles, source))
            throw std::runtime_error("cannot read " + subtitles);
        if (!ParseMovieSubtitles(source, subtitles, lines, error))
            throw std::runtime_error(error);
    }
    if (!WriteVkmMovie(out, movie, error))
        throw std::runtime_error(error);
    // The subtitles go beside the movie, under its name.
    if (!subtitles.empty()) {
        // Only a .vkm ending is removed; a name such as intro.v2 keeps its ending and is passed on
        // whole.
        fs::path base(out);
        if (base.extension() == ".vkm" || base.extension() == ".VKM")
            base.replace_extension();
        if (!WriteMovieSubtitles(base.string(), lines, error))
            throw std::runtime_error(error);
    }
    return 0;
}

// What a reader or bridge code says about the file.
const char *VkmProblem(int32_t code) {
    switch (code) {
    case kVkmZeroCodecField:
        return "the header's codec field is zero";
    case kVkmBadChunkTag:
        return "a damaged chunk (unknown tag or impossible size)";
    case kVkmNotPlayable:
        return "not a VKM6 movie";
    case kVkmOutOfMemory:
        return "out of memory";
    case kVkmNotFound:
        return "cannot be read";
    case kVkmEndOfData:
        return "cut short: it ends before its chunks begin";
    case kVkmBadDepth:
        return "a pixel depth the codec does not decode";
    case kVkmBadWidth:
        return "a frame width without a codec library (512, 640, 800 or 1024)";
    case kVkmNoCodecLibrary:
        return "no codec library for its width";
    case kVkmCodecEntryMissing:
        return "the codec library lacks an export";
    case kVkmCodecInitFailed:
        return "the codec library refused its size";
    case kVkmAdpcmError:
        return "damaged sound";
    default:
        return "cannot be played";
    }
}

// One line on stderr: the file, what is wrong with it and the code.
int Failed(const std::string &path, int32_t code) {
    std::fprintf(stderr, "tbotool vkm: %s: %s (error %d)\n", path.c_str(), VkmProblem(code), code);
    return 1;
}

// A movie whose chunks end before the header's frame count: what was read is kept, and said.
int Cut(const std::string &path, uint32_t frames, uint32_t expected) {
    std::fprintf(stderr, "tbotool vkm: %s: cut short: %u of its %u frames\n", path.c_str(), frames, expected);
    return 1;
}

// Prints the header and then one line for each chunk as it is read, so a damaged movie still shows
// everything up to the damage before the error is reported.
int Info(const std::string &path) {
    std::string bytes;
    if (!ReadFile(path, bytes))
        return Failed(path, kVkmNotFound);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    if (int32_t code = reader.Open())
        return Failed(path, code);
    const VkmHeader &h = reader.Header();
    // The magic is four bytes with no terminating zero, so the format limits how much is read.
    std::printf("magic %.4s\nwidth %u\nheight %u\nbpp %u\nframes %u\nrate %d\nchannels %d\n",
                reinterpret_cast<const char *>(h.bytes), h.Width(), h.Height(), h.BitsPerPixel(), h.FrameCount(),
                reader.HasSound() ? reader.SampleRate() : 0, reader.HasSound() ? reader.Channels() : 0);
    ::VkmChunk chunk;
    int32_t code;
    uint32_t frames = 0;
    while ((code = reader.Next(chunk)) == 0) {
        frames += chunk.kind == VkmChunkKind::Video;
        std::printf("%s %zu\n", chunk.kind == VkmChunkKind::Video ? "video" : "audio", chunk.data.size());
    }
    // Next gives a nonzero code both at the normal end and on damage; only the end-of-data code
    // counts as having read the movie through.
    if (code != kVkmEndOfData)
        return Failed(path, code);
    return frames < h.FrameCount() ? Cut(path, frames, h.FrameCount()) : 0;
}

// 8-bit channels from a pixel of the display's format.
void ToRgba(const uint8_t *pixel, int32_t depth, uint8_t *out) {
    uint32_t v = 0;
    // Copies just the pixel's own bytes, since reading four could pass the end of the last row.
    // The rest of v stays zero, and on a little-endian host the copied bytes are its low ones.
    std::memcpy(&v, pixel, depth == 24 ? 3 : 2);
    // Repeats the top bits in the freed low bits, so the full range maps to the full range. For 5
    // bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132; a plain shift would leave white at
    // 248.
    auto widen = [](uint32_t value, int bits) { return uint8_t((value << (8 - bits)) | (value >> (2 * bits - 8))); };
    if (depth == 24) {
        out[0] = uint8_t(v >> 16), out[1] = uint8_t(v >> 8), out[2] = uint8_t(v);
    } else if (depth == 16) {
        out[0] = widen(v >> 11 & 31, 5), out[1] = widen(v >> 5 & 63, 6), out[2] = widen(v & 31, 5);
    } else {
        out[0] = widen(v >> 10 & 31, 5), out[1] = widen(v >> 5 & 31, 5), out[2] = widen(v & 31, 5);
    }
    out[3] = 255;
}

// The masks must agree with the shifts in ToRgba, which reads back what is drawn in this format.
// Depth 15 is stored in 16-bit pixels with the top bit unused.
host::DDPIXELFORMAT FormatOf(int32_t depth) {
    host::DDPIXELFORMAT f;
    f.flags = host::DDPF_RGB;
    f.bitCount = depth == 24 ? 24 : 16;
    f.redMask = depth == 15 ? 0x7C00 : depth == 16 ? 0xF800 : 0xFF0000;
    f.greenMask = depth == 15 ? 0x3E0 : depth == 16 ? 0x7E0 : 0xFF00;
    f.blueMask = depth == 24 ? 0xFF : 0x1F;
    return f;
}

// Sets up display, surfaces and codec, then handles the chunks in file order: sound gathers in
// memory, while each picture becomes a PNG at once. The variable code carries the first error past
// the remaining steps to the shared cleanup. Pictures written before an error stay on disk.
int Decode(const std::vector<std::string> &args) {
    int32_t depth = 16;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--depth" && i + 1 < args.size() &&
            (args[i + 1] == "15" || args[i + 1] == "16" || args[i + 1] == "24"))
            depth = std::stoi(args[++i]);
        else
            return Usage();
    }
    std::string bytes;
    if (!ReadFile(args[1], bytes))
        return Failed(args[1], kVkmNotFound);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    if (int32_t code = reader.Open())
        return Failed(args[1], code);
    const int32_t width = reader.Header().Width(), height = reader.Header().Height();
    fs::create_directories(args[2]);

    CVkmDisplay display;
    display.Init();
    CVkmSurfacePool pool;
    const host::DDPIXELFORMAT format = FormatOf(depth);
    // From here on each step runs only if the one before gave 0, because each builds on the
    // display or pool made ready earlier.
    int32_t code = display.SetDirectDraw(nullptr);
    if (!code)
        code = display.SetDirectDraw2(nullptr);
    if (!code)
        code = display.SetPixelFormat(&format);
    if (!code)
        code = pool.Create(display, 2, width, height);
    if (!code) {
        // A codec that is already loaded is no failure here, so that code is cleared and decoding
        // goes on.
        code = LoadVkmCodec(reader.Header(), depth, true);
        if (code == kVkmCodecAlreadyLoaded)
            code = 0;
    }
    std::vector<int16_t> sound;
    AdpcmStreamData stream;
    bool soundOpen = false;
    int frame = 0;
    ::VkmChunk chunk;
    while (!code && (code = reader.Next(chunk)) == 0) {
        if (chunk.kind == VkmChunkKind::Audio) {
            const uint8_t *data = chunk.data.data();
            size_t length = chunk.data.size();
            if (!soundOpen) {
                // The first audio chunk opens the stream with its header.
                if (length < kVdqHeaderSize || Adpcm_Init(kAdpcmLibraryVersion) != 0 ||
                    Adpcm_OpenStream(data, &stream) != 0) {
                    // Leaves the loop instead of returning, so that the cleanup below still runs
                    // before the code is reported.
                    code = -29;
                    break;
                }
                soundOpen = true;
                data += kVdqHeaderSize;
                length -= kVdqHeaderSize;
            }
            // Each byte holds two 4-bit codes. In stereo they are the two channels of one frame,
            // in mono two successive samples: 100 bytes give 100 stereo frames or 200 mono ones.
            const int frames = int(stream.fStereo ? length : length * 2);
            const size_t at = sound.size();
            sound.resize(at + size_t(frames) * (stream.fStereo ? 2 : 1));
            // Taken after the resize, which may have moved the buffer. The decoder advances this
            // pointer as it writes, and the next resize trims the sound to what was really
            // produced.
            int16_t *out = sound.data() + at;
            stream.pData = data;
            int missing = 0;
            Adpcm_DecodeStream(&out, &stream, frames, &missing);
            sound.resize(size_t(out - sound.data()));
            continue;
        }
        // A frame that fails its check leaves the previous picture, as the player shows it.
        if (!pool.DecodeFrame(chunk.data.data(), chunk.data.size(), width, height, depth)) {
            // The previous surface holds a picture only from the second frame on, so a first frame
            // that fails has nothing copied over it.
            host::DDSurfaceObject *now = pool.CurrentSurface();
            host::DDSurfaceObject *before = pool.entries[pool.previous].surface;
            if (frame > 0)
                now->BltFast(0, 0, before, nullptr, 0);
        }
        // If the lock gives null, the copy loop is skipped and the PNG comes out fully
        // transparent, which keeps the file numbers in step with the movie's frames.
        const uint8_t *pixels = pool.LockCurrent();
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        const int32_t bpp = depth == 24 ? 3 : 2;
        // The pool's pitch counts bytes, unlike that of the surface in ReadFrame, so only x is
        // multiplied by the pixel size.
        for (int32_t y = 0; pixels && y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                ToRgba(pixels + size_t(y) * pool.entries[pool.current].pitch + size_t(x) * bpp, depth,
                       &rgba[(size_t(y) * width + x) * 4]);
        pool.UnlockCurrent();
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", frame++);
        if (!host::WritePngRgba((fs::path(args[2]) / name).string(), rgba.data(), width, height, width * 4))
            throw std::runtime_error("cannot write " + (fs::path(args[2]) / name).string());
        // Has to follow the copy above, since it changes which surface is current; the picture
        // just shown is then the one a failed next frame falls back on.
        pool.Advance();
    }
    pool.Release();
    display.Close();
    UnloadVkmCodec();
    // The loop is left only with a nonzero code, and end of data is the good one. On any other the
    // gathered sound is not written.
    if (code != kVkmEndOfData)
        return Failed(args[1], code);
    if (soundOpen) {
        WavFormat wav;
        wav.channels = uint16_t(stream.fStereo ? 2 : 1);
        wav.rate = uint32_t(stream.rate);
        wav.bits = 16;
        if (!WriteWav16((fs::path(args[2]) / "audio.wav").string(), wav, sound))
            throw std::runtime_error("cannot write the sound");
    }
    // Checked last, so that a movie cut short still leaves its pictures and sound behind before
    // the command returns 1.
    const uint32_t expected = reader.Header().FrameCount();
    return uint32_t(frame) < expected ? Cut(args[1], uint32_t(frame), expected) : 0;
}

} // namespace

// The argument counts tested here are what lets the handlers use args[1] and args[2] without
// checking. Exceptions thrown below end as one line on stderr and exit code 1; an unknown command
// or wrong count falls through to the usage text.
int RunVkm(const std::vector<std::string> &args) {
    if (args.empty())
        return Usage();
    try {
        if (args[0] == "write" && args.size() >= 2)
            return Write(args);
        if (args[0] == "info" && args.size() == 2)
            return Info(args[1]);
        if (args[0] == "decode" && args.size() >= 3)
            return Decode(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool vkm: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    return Usage();
}

} // namespace tools
