/*
 * Builds two kinds of VKM6 file as byte strings in memory: a six-faced image with colour and
 * depth, and a movie with sound. Depths become 32-bit values first and then go through one of two
 * coders, which predict pixels by interpolating a coarse grid and store corrections where that is
 * not close enough. For a movie, the sound is cut into chunks tied to picture numbers before the
 * file is built, because the builder only places chunks that are already there. Sizes stand in
 * front of the data they describe, so each payload is finished before its head is written.
 */
#include "tools/vkm_writer.h"

#include "gfx2d/depth_blocks.h"
#include "gfx2d/surface_convert.h"
#include "tools/file_out.h"
#include "tools/kx6_encoder.h"
#include "tools/vdq_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tools {

namespace {

// Order in which the faces are written: face 1 first, face 2 last. Each entry indexes both the
// image's faces and the per-face options, so the two stay paired.
const int kGroupOrder[6] = {1, 3, 0, 4, 5, 2};

// Appends the low bytes of v, lowest first: 0x1234 in 2 bytes becomes 34 12. Higher bytes are
// dropped silently, so the value has to fit the width asked for.
void Put(std::string &out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutF32(std::string &out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    Put(out, v, 4);
}

// Allows an error of 1/1024 of the target but at least 1: a target of 2048000 may be off by 2000,
// a target of 500 by 1. Doubles hold every 32-bit value exactly and let the difference go negative
// without wrapping.
bool Close(uint32_t decoded, uint32_t target) {
    const double d = std::fabs(static_cast<double>(decoded) - static_cast<double>(target));
    return d <= std::max(1.0, static_cast<double>(target) / 1024.0);
}

} // namespace

std::vector<uint32_t> WarpDepthToZ32(const std::vector<float> &depths) {
    std::vector<uint32_t> out(depths.size());
    for (size_t i = 0; i < depths.size(); ++i) {
        const double v = static_cast<double>(depths[i]) * 2147483648.0;
        // Scales by 2^31, so 0.5 becomes 1073741824. The limits are tested before the cast because
        // converting a double outside the target's range is undefined; values from about 2 upwards
        // all become the maximum.
        out[i] = v <= 0.0 ? 0u : v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    }
    return out;
}

// Writes the depth codes at the corners of 8 x 8 blocks, then a patch for each block that
// interpolation between them misses, then an end byte. A size of 16 has 2 x 2 blocks and so 3 x 3
// corners, 18 bytes before the patches.
std::string EncodeGridDepth(uint32_t size, const std::vector<uint32_t> &z32) {
    const uint32_t blocks = size / 8;
    // The last row and column of corners lie one pixel outside the picture and take the edge pixel
    // instead. A depth array that is too short reads as 0.
    auto at = [&](uint32_t x, uint32_t y) {
        x = std::min(x, size - 1);
        y = std::min(y, size - 1);
        const size_t i = static_cast<size_t>(y) * size + x;
        return i < z32.size() ? z32[i] : 0u;
    };
    std::string out;
    std::vector<uint32_t> grid;
    for (uint32_t j = 0; j <= blocks; ++j)
        for (uint32_t i = 0; i <= blocks; ++i) {
            const uint16_t code = DepthToFloatCode(at(i * 8, j * 8));
            Put(out, code, 2);
            // Keeps the corner as it reads back from its 16-bit code, not the exact depth, so the
            // fit below is judged with the rounding included.
            grid.push_back(ExpandDepthCode(code));
        }
    std::vector<uint32_t> filled(static_cast<size_t>(size) * size);
    InterpolateDepthGrid(static_cast<int32_t>(size), static_cast<int32_t>(size), 8, grid.data(),
                         filled.data());
    for (uint32_t by = 0; by < blocks; ++by) {
        for (uint32_t bx = 0; bx < blocks; ++bx) {
            // fits asks whether the interpolated block is close at all 64 pixels; rowsFlat asks
            // whether each row could be replaced by the code of its first pixel.
            bool fits = true, rowsFlat = true;
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = 0; x < 8; ++x) {
                    const uint32_t target = at(bx * 8 + x, by * 8 + y);
                    fits = fits && Close(filled[static_cast<size_t>(by * 8 + y) * size + bx * 8 + x], target);
                    rowsFlat =
                        rowsFlat && Close(ExpandDepthCode(DepthToFloatCode(at(bx * 8, by * 8 + y))), target);
                }
            if (fits)
                continue;
            // Type 7 carries one code per row, 19 bytes with its 3-byte head; type 5 carries one
            // per pixel, 131 bytes. The short form is taken whenever the rows allow it. The block
            // number is counted row by row and has two bytes.
            out.push_back(rowsFlat ? 7 : 5);
            Put(out, by * blocks + bx, 2);
            for (uint32_t y = 0; y < 8; ++y) {
                if (rowsFlat) {
                    Put(out, DepthToFloatCode(at(bx * 8, by * 8 + y)), 2);
                    continue;
                }
                for (uint32_t x = 0; x < 8; ++x)
                    Put(out, DepthToFloatCode(at(bx * 8 + x, by * 8 + y)), 2);
            }
        }
    }
    // Closes the patch list, and is written even when no block needed a patch.
    out.push_back(2);
    return out;
}

// Codes depth as a value v that is linear in the stored depth. Corners of 4 x 4 cells hold v / 64,
// pixels are predicted bilinearly from them, and what is left over is stored as residuals in the
// same unit of 64. Residuals within the tolerance are dropped. The parts gather in seven separate
// streams that are joined behind the header.
std::string EncodeBlockDepth(uint32_t size, const std::vector<uint32_t> &z32, float x, float y, float z,
                             int32_t tolerance) {
    auto at = [&](uint32_t px, uint32_t py) {
        px = std::min(px, size - 1);
        py = std::min(py, size - 1);
        const size_t i = static_cast<size_t>(py) * size + px;
        return i < z32.size() ? z32[i] : 0u;
    };
    // Distances seen: near and far bound them; a face that sees nothing somewhere takes far 2^22,
    // where v = 0 decodes to exactly 0.
    double nearest = 1e30, farthest = 0.0;
    bool empty = false;
    for (uint32_t v : z32) {
        if (v == 0) {
            empty = true;
            continue;
        }
        // Undoes the 2^31 scale and inverts: a stored value of 2^31 is distance 1, and 2^30 is
        // distance 2. Zero means nothing was seen and has no distance.
        const double d = 2147483648.0 / v;
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    // Without a single nonzero depth there is nothing to measure, so fixed distances keep the
    // divisions below defined.
    if (farthest == 0.0)
        nearest = 100.0, farthest = 10000.0;
    // A quarter of the nearest distance keeps every v below 2^20, so that any residual fits a word.
    const float nearDistance = static_cast<float>(std::max(0.25, nearest * 0.25));
    const float farDistance =
        empty ? 4194304.0f : static_cast<float>(std::max(farthest * 1.01, nearest + 1.0));
    // Computed from the distances already rounded to float, as those are the values written in the
    // header. Far is always beyond near, so the divisor in toV is never zero.
    const double inverseFar = 1.0 / farDistance, inverseNear = 1.0 / nearDistance;
    // The decoder's value v for a target output t: t = 512 (2^22 / far - 1 - v (1/far - 1/near)).
    auto toV = [&](uint32_t t) {
        return ((static_cast<double>(t) / 512.0) - (4194304.0 * inverseFar - 1.0)) /
               (inverseNear - inverseFar);
    };

    const uint32_t cells = size / 4;
    const uint32_t gridWide = cells + 1;
    std::vector<uint16_t> grid(static_cast<size_t>(gridWide) * gridWide);
    for (uint32_t j = 0; j <= cells; ++j)
        for (uint32_t i = 0; i <= cells; ++i)
            grid[static_cast<size_t>(j) * gridWide + i] =
                static_cast<uint16_t>(std::clamp(std::lround(toV(at(i * 4, j * 4)) / 64.0), 0L, 65535L));

    std::string control, literals, flags, byteResiduals, wordResiduals, wordMasks, dwordMasks;
    // Runs of zeros and of literals, at most 127 each.
    for (size_t i = 0; i < grid.size();) {
        const bool zero = grid[i] == 0;
        size_t run = 1;
        while (i + run < grid.size() && run < 127 && (grid[i + run] == 0) == zero)
            ++run;
        // A control byte of 1 to 127 counts zeros and 129 to 255 counts literals plus 128: three
        // zeros and then two values give 3, 130. The limit of 127 keeps both kinds in one byte. As
        // no run is empty, 0 is free to end the list.
        control.push_back(static_cast<char>(zero ? run : 128 + run));
        if (!zero)
            for (size_t k = 0; k < run; ++k)
                Put(literals, grid[i + k], 2);
        i += run;
    }
    control.push_back(0);

    uint32_t flagWord = 0;
    int flagCount = 0;
    auto pushFlags = [&](uint32_t pair) {
        // Two bits per cell, the first cell in the highest bits, 16 cells to a word. A last word
        // that is not full is written after the loop with its unused low bits zero.
        flagWord |= pair << (30 - 2 * flagCount);
        if (++flagCount == 16) {
            Put(flags, flagWord, 4);
            flagWord = 0;
            flagCount = 0;
        }
    };
    for (uint32_t cy = 0; cy < cells; ++cy) {
        for (uint32_t cx = 0; cx < cells; ++cx) {
            const int32_t tl = grid[cy * gridWide + cx], tr = grid[cy * gridWide + cx + 1];
            const int32_t bl = grid[(cy + 1) * gridWide + cx], br = grid[(cy + 1) * gridWide + cx + 1];
            int32_t residual[16];
            bool any = false, wordNeeded = false;
            for (int p = 0; p < 16; ++p) {
                const int32_t px = p % 4, py = p / 4;
                // Bilinear prediction at pixel centres, scaled by 64 to stay in integers. With 100
                // on the left and 108 on the right, px = 0 gives 6400 + 64 = 6464, one eighth of
                // the way across, and px = 3 gives 6848, seven eighths.
                const int32_t interpolated = 64 * tl + 8 * (2 * px + 1) * (tr - tl) +
                                             8 * (2 * py + 1) * (bl - tl) +
                                             (2 * px + 1) * (2 * py + 1) * (br - bl - tr + tl);
                const double d = toV(at(cx * 4 + px, cy * 4 + py)) - interpolated;
                const long r = std::clamp(std::lround(d / 64.0), -32767L, 32767L);
                residual[p] = std::abs(r) <= tolerance ? 0 : static_cast<int32_t>(r);
                // Below v = 0 the depth would come out negative, read as the nearest of all: such
                // a pixel is lifted by the smallest residual that can be coded.
                if (interpolated + 64 * residual[p] < 0 && toV(at(cx * 4 + px, cy * 4 + py)) >= -0.5) {
                    // For a prediction of -100 this gives 163 / 64 = 2, and -100 + 128 = 28 is no
                    // longer negative. A result within the tolerance has no code of its own, so it
                    // moves to the next one that does, or to 0 if it was not positive.
                    int32_t lifted = (-interpolated + 63) / 64; // rounded up either way
                    if (lifted > 0 && lifted <= tolerance)
                        lifted = tolerance + 1;
                    else if (lifted <= 0 && lifted >= -tolerance)
                        lifted = 0;
                    residual[p] = lifted;
                }
                any = any || residual[p] != 0;
                // Residuals up to the tolerance are already zero, so a byte only has to cover the
                // 128 values beyond it on either side. A single larger one moves the whole cell to
                // the form with words.
                if (residual[p] > tolerance + 128 || residual[p] < -tolerance - 128)
                    wordNeeded = true;
            }
            if (!any) {
                pushFlags(0);
                continue;
            }
            // Skips the unused values round zero. With a tolerance of 2, residuals 3 to 130 become
            // 0 to 127 and -3 to -130 become -1 to -128. It must not be given 0; the masks leave
            // those pixels out.
            auto byteOf = [&](int32_t r) {
                return static_cast<char>(r > 0 ? r - tolerance - 1 : r + tolerance);
            };
            if (!wordNeeded) {
                pushFlags(2);
                // One bit per pixel, the first pixel in bit 15; only pixels whose bit is set have
                // a byte in the residual stream.
                uint32_t mask = 0;
                for (int p = 0; p < 16; ++p)
                    if (residual[p] != 0) {
                        mask |= 0x8000u >> p;
                        byteResiduals.push_back(byteOf(residual[p]));
                    }
                Put(wordMasks, mask, 2);
            } else {
                pushFlags(3);
                // Two bits per pixel from the top down: 0 for none, 2 for a byte, 3 for a word.
                // Bytes and words go to different streams, so each stream must keep pixel order
                // for the mask to pair them up again.
                uint32_t mask = 0;
                for (int p = 0; p < 16; ++p) {
                    const int32_t r = residual[p];
                    if (r == 0)
                        continue;
                    const bool word = r > tolerance + 128 || r < -tolerance - 128;
                    mask |= (word ? 3u : 2u) << (30 - 2 * p);
                    if (word)
                        Put(wordResiduals, static_cast<uint16_t>(static_cast<int16_t>(r)), 2);
                    else
                        byteResiduals.push_back(byteOf(r));
                }
                Put(dwordMasks, mask, 4);
            }
        }
    }
    if (flagCount)
        Put(flags, flagWord, 4);

    // The explicit length keeps the zero byte inside the tag. The literal is split because the
    // digits would otherwise be read as part of the octal escape.
    std::string out("ZB3\0"
                    "0100",
                    8);
    PutF32(out, x);
    PutF32(out, y);
    PutF32(out, z);
    for (int i = 0; i < 3; ++i)
        PutF32(out, 0.0f);
    Put(out, 0, 4);
    Put(out, size, 4);
    Put(out, size, 4);
    PutF32(out, nearDistance);
    PutF32(out, farDistance);
    PutF32(out, 10.0f);
    Put(out, static_cast<uint32_t>(tolerance), 4);
    // The seven stream lengths come in the same order as the streams joined below; the two lists
    // have to change together.
    for (const std::string *s : {&control, &literals, &flags, &byteResiduals, &wordResiduals, &wordMasks})
        Put(out, static_cast<uint32_t>(s->size()), 4);
    Put(out, static_cast<uint32_t>(dwordMasks.size()), 4);
    return out + control + literals + flags + byteResiduals + wordResiduals + wordMasks + dwordMasks;
}

// The size field counts the 8-byte head and the payload but not the padding: a payload of 5 bytes
// records 13 and occupies 16. MovieChunk counts differently, so the two cannot be swapped.
std::string VkmChunk(const char *tag, const std::string &payload) {
    std::string out;
    Put(out, static_cast<uint32_t>(payload.size() + 8), 4);
    std::string fourCC(tag);
    fourCC.resize(4, '\0');
    out += fourCC + payload;
    out.resize((out.size() + 3) & ~size_t{3}, '\0');
    return out;
}

// After a 64-byte header come six groups, each a length, a colour chunk, a depth chunk and any
// extra chunks. The extra chunks are appended as given, so they must already have their heads and
// padding.
std::string BuildVkmFile(const WarpImage &image, const VkmOptions &options) {
    std::string out("VKM6", 4);
    Put(out, image.size, 4);
    Put(out, image.size, 4);
    out.resize(64, '\0');
    for (int face : kGroupOrder) {
        const WarpFace &source = image.faces[face];
        std::string group = VkmChunk("IX", EncodeKx6Frame(image.size, image.size, source.colours));
        const std::vector<uint32_t> z32 = WarpDepthToZ32(source.depths);
        if (options.depth[face] == VkmDepthKind::Block4) {
            group += VkmChunk("ZB", EncodeBlockDepth(image.size, z32, image.x, image.y, image.z));
        } else {
            // Grid depth has no header of its own, so a zero byte and 36 bytes with position and
            // size are put before it here; the block coder writes its own.
            std::string payload(1, '\0');
            std::string header;
            for (float f : {image.x, image.y, image.z, 0.0f, 0.0f, 0.0f})
                PutF32(header, f);
            Put(header, 0, 4);
            Put(header, image.size, 4);
            Put(header, image.size, 4);
            group += VkmChunk("ZB", payload + header + EncodeGridDepth(image.size, z32));
        }
        group += options.extraChunks[face];
        // The group length includes its own 4 bytes.
        Put(out, static_cast<uint32_t>(group.size() + 4), 4);
        out += group;
    }
    return out;
}

bool WriteVkmFile(const std::string &path, const WarpImage &image, const VkmOptions &options,
                  std::string &error) {
    return WriteFileBytes(path, BuildVkmFile(image, options), error);
}

// Bit 7 marks stereo, and bits 5 and 6 hold the rate in steps of 22050: stereo at 44100 gives 0x80
// | 0x40 = 0xC0, mono at 22050 gives 0x20.
uint8_t VkmAudioFlags(int32_t channels, int32_t rate) {
    const uint32_t steps = static_cast<uint32_t>(rate / 22050) & 3u;
    return static_cast<uint8_t>((channels == 2 ? 0x80u : 0u) | steps << 5);
}

void AddVkmSound(VkmMovie &movie, const VkmSound &sound, double fps, std::vector<int16_t> *decoded) {
    AddVkmSound(movie, movie.frames.size(), sound, fps, decoded);
}

void AddVkmSound(VkmMovie &movie, size_t frames, const VkmSound &sound, double fps,
                 std::vector<int16_t> *decoded) {
    const size_t channels = sound.stereo ? 2 : 1;
    // First sample frame that belongs to picture k: at 22050 Hz and 15 pictures a second, picture
    // 32 starts at 47040. Computing each start from zero keeps rounding from adding up. Mono
    // starts are made even, so that a chunk ends on a whole byte.
    auto start = [&](size_t k) {
        size_t at = static_cast<size_t>(std::floor(static_cast<double>(k) * sound.rate / fps));
        return sound.stereo ? at : at & ~size_t{1};
    };
    const size_t available = sound.samples.size() / channels;
    // The first chunk always covers 32 pictures, so a shorter sound is filled up with silence.
    const size_t total = std::max(available, start(32));
    std::vector<int16_t> samples(sound.samples.begin(), sound.samples.begin() + available * channels);
    samples.resize(total * channels, 0);

    VdqEncoder encoder(sound.stereo, sound.rate);
    movie.audioFlags = VkmAudioFlags(sound.stereo ? 2 : 1, sound.rate);
    movie.audioChunks.clear();
    // The header carries the first frame as the initial predictors.
    encoder.SetInitialPredictors(samples[0],
                                 sound.stereo && samples.size() > 1 ? samples[1] : 0);
    std::string first = encoder.Header(static_cast<int32_t>(total));
    encoder.Encode(samples.data(), start(32), first);
    movie.audioChunks.emplace_back(0, first);
    // Past the first chunk, picture k brings just its own stretch of sound, and the last picture
    // takes whatever remains. One encoder runs through all chunks, because each continues from the
    // predictors the last one left. Once the sound is used up the chunks are empty and are not
    // stored.
    for (size_t k = 32; k < frames; ++k) {
        const size_t from = std::min(start(k), total);
        const size_t to = k + 1 == frames ? total : std::min(start(k + 1), total);
        std::string chunk;
        encoder.Encode(samples.data() + from * channels, to - from, chunk);
        if (k + 1 == frames)
            encoder.Flush(chunk);
        if (!chunk.empty())
            movie.audioChunks.emplace_back(static_cast<uint32_t>(k), chunk);
    }
    if (frames <= 32 && total > start(32)) {
        // A short movie: its first chunk's 32 frames are all its pictures; the rest goes with them.
        std::string rest;
        encoder.Encode(samples.data() + start(32) * channels, total - start(32), rest);
        encoder.Flush(rest);
        if (!rest.empty())
            movie.audioChunks.emplace_back(0, rest);
    }
    // Includes the silence that was added, so it can be longer than the sound passed in.
    if (decoded)
        *decoded = encoder.Reconstruction();
}

namespace {

// Here the size does include the padding, and the fourth tag byte says how much of it there is: a
// payload of 5 bytes records a size of 16 and a pad count of 3.
std::string MovieChunk(const char *tag, const std::string &payload) {
    const size_t padded = (payload.size() + 3) & ~size_t{3};
    std::string out;
    Put(out, static_cast<uint32_t>(padded + 8), 4);
    out.push_back(tag[0]);
    out.push_back(tag[1]);
    out.push_back('\0');
    out.push_back(static_cast<char>(padded - payload.size()));
    out += payload;
    out.resize(out.size() + (padded - payload.size()), '\0');
    return out;
}

} // namespace

namespace {

// `picture(k)` gives picture k; it is asked for each k once, in order, and the picture before
// stays valid while the next one is asked for.
template <typename Picture>
std::string BuildMovie(const VkmMovie &movie, uint32_t frameCount, Picture &&picture) {
    std::string out("VKM6", 4);
    Put(out, 0, 2);
    out.push_back(static_cast<char>(movie.audioFlags));
    out.push_back(static_cast<char>(movie.bitsPerPixel));
    Put(out, movie.width, 2);
    Put(out, movie.height, 2);
    Put(out, 0, 4); // total length, filled in at the end
    Put(out, frameCount, 4);
    out.resize(28, '\0');
    Put(out, 1, 4); // codec field: the project's codec
    out.resize(64, '\0');
    const std::vector<uint32_t> *previous = nullptr;
    for (uint32_t k = 0; k < frameCount; ++k) {
        const std::vector<uint32_t> &pixels = picture(k);
        std::string packet;
        // Sound goes before the picture it is tied to. Chunks with the same number keep their
        // order in the list, which puts the chunk with the sound header ahead of the rest in a
        // short movie.
        for (const auto &[at, payload] : movie.audioChunks)
            if (at == k)
                packet += MovieChunk("AA", payload);
        // The first picture is coded on its own; later ones are coded against the picture before,
        // so previous is never used while it is null.
        if (k == 0)
            packet += MovieChunk("IV", EncodeKx6Frame(movie.width, movie.height, pixels));
        else
            packet += MovieChunk("IX", EncodeKx6InterFrame(movie.width, movie.height, pixels, *previous));
        Put(out, static_cast<uint32_t>(packet.size() + 4), 4);
        out += packet;
        previous = &pixels;
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    // The total length is known only now, so it is written over the four zero bytes left at offset
    // 12.
    for (int i = 0; i < 4; ++i)
        out[12 + i] = static_cast<char>(total >> (8 * i));
    return out;
}

} // namespace

std::string BuildVkmMovie(const VkmMovie &movie) {
    // The return type is spelled out as a reference. Without it the lambda would return a copy,
    // and the builder would keep a pointer to a picture that is gone.
    return BuildMovie(movie, static_cast<uint32_t>(movie.frames.size()),
                      [&movie](uint32_t k) -> const std::vector<uint32_t> & { return movie.frames[k]; });
}

std::string BuildVkmMovie(const VkmMovie &movie, uint32_t frameCount, const VkmFrameSource &frame) {
    // Two buffers take turns, so picture k is filled in while picture k - 1 stays intact for the
    // comparison. Memory stays at two pictures however long the movie is. A buffer still holds
    // picture k - 2 when it is handed out again.
    std::vector<uint32_t> buffers[2];
    return BuildMovie(movie, frameCount, [&](uint32_t k) -> const std::vector<uint32_t> & {
        frame(k, buffers[k % 2]);
        return buffers[k % 2];
    });
}

bool WriteVkmMovie(const std::string &path, const VkmMovie &movie, std::string &error) {
    return WriteFileBytes(path, BuildVkmMovie(movie), error);
}

} // namespace tools
