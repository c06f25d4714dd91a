#pragma once
// Writer of packed warps (.vkm): a 64-byte header ("VKM6", width, height), then one group per face
// in the order "bk", "dn", "ft", "lf", "rt", "up", each holding an "IX" chunk (the face as a codec
// frame) and a "ZB" chunk (its depth, in either of the two depth encodings), every chunk padded to
// a multiple of 4 bytes.
#include "tools/warp_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

enum class VkmDepthKind { Grid8, Block4 };

// Depth samples of a face as the engine's 32-bit integer depth: 2^31 times 1/z (0 where nothing is
// seen), saturated.
std::vector<uint32_t> WarpDepthToZ32(const std::vector<float> &depths);

// The packed depth ("ZB"): a grid of 16-bit small floats every 8 pixels, then commands 5 (a whole
// block) or 7 (one value per row) for the blocks the grid's triangles miss by more than 2^-10
// relative, then 2. `size` must be a multiple of 8.
std::string EncodeGridDepth(uint32_t size, const std::vector<uint32_t> &z32);

// The block-coded depth's 88-byte header and its streams ("ZB3"): near and far chosen from the
// face's nearest and farthest samples (far 2^22 when the face sees nothing somewhere, so that 0
// is exact), tolerance T; every decoded value lies within 64 x (T + 1) of the target in the
// grid's units. `size` must be a multiple of 4.
std::string EncodeBlockDepth(uint32_t size, const std::vector<uint32_t> &z32, float x, float y, float z,
                             int32_t tolerance = 15);

// One chunk: size (counting the 8-byte head, unpadded), tag, payload, padding to 4.
std::string VkmChunk(const char *tag, const std::string &payload);

struct VkmOptions {
    VkmDepthKind depth[6] = {VkmDepthKind::Block4, VkmDepthKind::Block4, VkmDepthKind::Block4,
                             VkmDepthKind::Block4, VkmDepthKind::Block4, VkmDepthKind::Block4};
    // Appended to the group of that face index, after its own chunks (e.g. chunks of other tags).
    std::string extraChunks[6];
};

std::string BuildVkmFile(const WarpImage &image, const VkmOptions &options = {});
bool WriteVkmFile(const std::string &path, const WarpImage &image, const VkmOptions &options,
                  std::string &error);

// A movie: the same header and chunks, one packet per frame. The first frame is an intra frame
// ("IV"), the others inter frames ("IX") copying from the picture before where it agrees. Chunks
// count their payload padded to 4 in their size and name the padding in padCount.
struct VkmMovie {
    uint32_t width = 640;  // 512, 640, 800 or 1024 for a playable movie (any size is written)
    uint32_t height = 480;
    uint8_t bitsPerPixel = 16; // 15 or 16
    std::vector<std::vector<uint32_t>> frames; // 0xRRGGBB, rows from the top
    // The sound track: the header's audio flags and ADPCM chunks, each placed in the packet of
    // the frame it goes beside, before that frame (the first one, beside frame 0, opens with the
    // stream's 32-byte header and holds the sound of the first 32 frames).
    uint8_t audioFlags = 0;
    std::vector<std::pair<uint32_t, std::string>> audioChunks;
};

// The audio flags of a sound track: bit 7 stereo, bits 5-6 the rate in 22050 Hz steps.
uint8_t VkmAudioFlags(int32_t channels, int32_t rate);

// A sound track of 16-bit samples (interleaved left-right in stereo) at 22050 or 44100 Hz.
struct VkmSound {
    std::vector<int16_t> samples;
    bool stereo = false;
    int32_t rate = 22050;
};
// Sets the movie's audio flags and chunks for a movie shown at fps frames per second: the first
// chunk holds the ADPCM stream's header and the sound of exactly the first 32 frames (silence
// makes up a shorter sound), each later frame gets the sound of its own time beside it, and the
// last frame also takes what remains. Frame k starts at sample floor(k x rate / fps) (even in
// mono, so that every chunk holds whole bytes). `decoded`, when given, gets what the decoder will
// give back for the whole track.
void AddVkmSound(VkmMovie &movie, const VkmSound &sound, double fps, std::vector<int16_t> *decoded = nullptr);
// The same for a movie of `frameCount` frames whose pictures are not held in `movie.frames`.
void AddVkmSound(VkmMovie &movie, size_t frameCount, const VkmSound &sound, double fps,
                 std::vector<int16_t> *decoded = nullptr);
std::string BuildVkmMovie(const VkmMovie &movie);
// The same file from pictures made one at a time, so that a long movie never holds more than two:
// `frame(k, pixels)` sets `pixels` to picture k (every pixel; the buffer is reused). `movie.frames`
// is not read.
using VkmFrameSource = std::function<void(uint32_t k, std::vector<uint32_t> &pixels)>;
std::string BuildVkmMovie(const VkmMovie &movie, uint32_t frameCount, const VkmFrameSource &frame);
bool WriteVkmMovie(const std::string &path, const VkmMovie &movie, std::string &error);

} // namespace tools
