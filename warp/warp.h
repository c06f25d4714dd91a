#pragma once
// One warp: a pre-rendered background seen from one point, a cube of six colour faces each with a
// depth map, from six face images and six depth maps or from one packed file. The warp view lends
// it the surfaces it loads into (shared by all warps of the view: only the current one is loaded)
// and finds it in its cache by its node name. Main thread only.
#include "framework/named_object.h"
#include "geometry/vec3.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "warp/warp_codec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CZPyramid;

// Face suffixes, by face index.
inline constexpr const char *kWarpFaceSuffix[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
// The order of the face groups in packed files ("bk", "dn", "ft", "lf", "rt", "up").
inline constexpr int kWarpPackedFaceOrder[6] = {1, 3, 0, 4, 5, 2};

// Depth map files: a 36-byte header (position, an unread vector and integer, width, height), then
// width x height 32-bit float samples row by row.
inline constexpr uint32_t kWarpDepthHeaderSize = 36;
// Packed files: a 64-byte header nobody reads, then the six face groups.
inline constexpr uint32_t kWarpPackedHeaderSize = 64;
// The smallest chunk of each kind: its 8-byte head and the headers that precede the data.
inline constexpr uint32_t kWarpChunkHeadSize = 8;
inline constexpr uint32_t kWarpDepthChunkMinimum = 45;
inline constexpr uint32_t kWarpBlockChunkMinimum = 96;
inline constexpr uint32_t kWarpBlockHeaderSize = 88;

// The header of block-coded depth ("ZB3"), as read from its 88 bytes.
struct CWarpBlockHeader {
    char tag[4] = {'Z', 'B', '3', 0};
    char version[4] = {'0', '1', '0', '0'};
    Vec3 position;
    Vec3 unused;
    int32_t unusedInteger = 0;
    int32_t width = 0;
    int32_t height = 0;
    float nearDistance = 100.0f;
    float farDistance = 10000.0f;
    float unusedFloat = 10.0f;
    int32_t tolerance = 31;
    // Control, grid literals, flags, byte residuals, word residuals, word masks; the dword masks
    // run to the end of the data.
    uint32_t streamLengths[6] = {};
    uint32_t unusedLength = 0;

    // Reads the 88 bytes over the record.
    void Read(const uint8_t *bytes);
};

// Decodes block-coded depth into width x height 32-bit values, rows one after another: 0 on
// success, 1 for null data, 2 for a null header, 12 when a work buffer cannot be allocated, and 3
// (this engine's own) when the header or the streams do not fit the data or the destination: the
// decoder never reads outside the `size` bytes of data nor writes past `capacity` values.
int32_t UnpackBlockDepth(const uint8_t *data, size_t size, uint32_t *destination, size_t capacity,
                         const CWarpBlockHeader *header);

// A chunk of a packed file: its data block (the payload after the headers it keeps).
class CWarpChunk {
public:
    CWarpChunk(std::unique_ptr<uint8_t[]> data, uint32_t size) : data(std::move(data)), size(size) {}
    virtual ~CWarpChunk() = default;
    virtual bool IsBlockCoded() const { return false; }

    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
};

class CWarpDepthChunk : public CWarpChunk {
public:
    using CWarpChunk::CWarpChunk;
    uint8_t header[kWarpDepthHeaderSize] = {};
};

class CWarpBlockDepthChunk : public CWarpChunk {
public:
    using CWarpChunk::CWarpChunk;
    bool IsBlockCoded() const override { return true; }
    CWarpBlockHeader header;
};

class CWarp : public CNamedObject {
public:
    // Nothing loaded, position zero. The arrays and the folder text belong to the warp view and
    // must outlive the warp. Creates the 512-wide codec holder (colour depth 15 for a "r5g5b5"
    // face format, else 16), which throws when the codec library cannot be loaded.
    CWarp(const char *name, CSurfaceDesc *const *faces, CSurfaceDesc *const *depths, CZPyramid *pyramids,
          const char *folder, const CPixelFormat &faceFormat, const CPixelFormat &depthFormat, uint32_t width,
          uint32_t height);
    ~CWarp() override;

    // State 3: true at once. State 2: decodes the held chunks. Otherwise the packed file when any
    // data root holds it, else the face files. False when a face cannot be read or decoded.
    bool Load();
    // Faces 0 to 5, each image then depth map; the first failure ends with false.
    bool LoadFaces();
    // One face image into the face surface: throws the fatal error naming the file for a missing
    // file, a short header, an image that is not width x height, or pixel rows cut short. False
    // only when memory for the rows cannot be had.
    bool LoadTexture(int32_t face);
    // One depth map into the face's depth surface, then the face's pyramid: throws the fatal error
    // naming the file for a missing file, a short header, a map that is not width x height, or
    // samples cut short.
    bool LoadZBuff(int32_t face);
    // Reads the packed file's chunks without decoding them (state 2). Throws the fatal error
    // naming the file when it is missing or damaged (sizes below a chunk's headers, anything past
    // the file's end).
    bool LoadPacked();
    // Decodes every face's held chunks into the surfaces (state 3). A face that lacks a chunk,
    // whose colour frame is not a whole width x height frame inside its chunk, that the codec
    // refuses or whose depth does not decode is the fatal error naming the file and the face; the
    // state falls back to 2 (chunks held) first. False only without a codec.
    bool DecodePacked();

    // The state a warp falls back to when the view leaves it: 2 when its chunks stay in memory.
    int32_t IdleState() const { return colourChunks[0] ? 2 : 0; }
    std::string FileName(int32_t face, const char *extension) const;

    CSurfaceDesc *const *faces = nullptr;  // not owned
    CSurfaceDesc *const *depths = nullptr; // not owned
    CZPyramid *pyramids = nullptr;         // six, not owned
    // Panorama centre in world coordinates; zero until face 0's depth header was read.
    Vec3 position;
    CPixelFormat faceFormat;
    CPixelFormat depthFormat;
    uint32_t width = 512;
    uint32_t height = 512;
    const char *folder = nullptr; // not owned
    CVkmCodec codec;
    std::unique_ptr<CWarpChunk> colourChunks[6];
    std::unique_ptr<CWarpChunk> depthChunks[6];
    // 0: nothing in the surfaces; 2: packed chunks held, not decoded; 3: in the surfaces.
    int32_t state = 0;

private:
    bool DecodeFace(int32_t face);
    [[noreturn]] void RefuseFace(int32_t face, const char *why) const;
    void RebuildPyramid(int32_t face);
};
