// The packed form of a warp: the file's chunks held in memory, and their decoding into the view's
// surfaces.
#include "warp/warp.h"

#include "extlibs/kx6/kx6_frame.h"
#include "framework/datafile.h"
#include "framework/errors.h"
#include "framework/exceptions.h"
#include "gfx2d/depth_blocks.h"
#include "gfx2d/surface_convert.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Surface format codes, compared with a target's own code and passed to SetFromCode for the
// intermediate picture.
constexpr uint32_t kFormatR5G6B5 = 138;
constexpr uint32_t kFormatR5G5B5 = 136;

// Assembles the value byte by byte, lowest first, so neither the host's byte order nor the
// alignment of p matters. The bytes 01 02 00 00 give 0x0201 = 513.
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reinterprets the four bytes as a float; the memcpy keeps the bit pattern without breaking the
// aliasing rules.
float F32(const uint8_t *p) {
    const uint32_t v = U32(p);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

Vec3 V3(const uint8_t *p) {
    return Vec3(F32(p), F32(p + 4), F32(p + 8));
}

// Returns an owned copy, so a chunk outlives the file buffer it came from. A size of 0 still
// allocates one byte, and from is then not read.
std::unique_ptr<uint8_t[]> CopyBlock(const uint8_t *from, uint32_t size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), from, size);
    return block;
}

} // namespace

// Reads the fields at fixed byte offsets, the last one at 84, so the caller must supply at least
// 88 readable bytes. Nothing is validated here; DecodeFace compares the width and height with the
// warp's.
void CWarpBlockHeader::Read(const uint8_t *bytes) {
    std::memcpy(tag, bytes, 4);
    std::memcpy(version, bytes + 4, 4);
    position = V3(bytes + 8);
    unused = V3(bytes + 20);
    unusedInteger = static_cast<int32_t>(U32(bytes + 32));
    width = static_cast<int32_t>(U32(bytes + 36));
    height = static_cast<int32_t>(U32(bytes + 40));
    nearDistance = F32(bytes + 44);
    farDistance = F32(bytes + 48);
    unusedFloat = F32(bytes + 52);
    tolerance = static_cast<int32_t>(U32(bytes + 56));
    // Six lengths in a row, from offset 60 up to 80.
    for (int i = 0; i < 6; ++i)
        streamLengths[i] = U32(bytes + 60 + 4 * i);
    unusedLength = U32(bytes + 84);
}

// Reads the whole file, then walks one group per face in kWarpPackedFaceOrder, copying the picture
// and depth chunks into per-face slots for DecodePacked. The state is 0 while this runs and
// becomes 2 only after the last group.
bool CWarp::LoadPacked() {
    state = 0;
    const std::string name = FileName(-1, ".vkm");
    CDataFile file;
    if (!file.Open(name.c_str(), DF_READ | DF_SHARE_DENY_WRITE))
        ThrowError("CWarp::LoadPacked (%s):\nFile not found...", name.c_str());
    // The whole file in memory: every size it holds is then checked against what is really there.
    uint32_t fileSize = 0;
    std::vector<uint8_t> bytes;
    bool read = file.GetSize(&fileSize);
    if (read) {
        bytes.resize(fileSize);
        read = file.Seek(0, 0) && file.Read(bytes.data(), fileSize);
    }
    // Closed before the result is tested, so the error path leaves no open file behind.
    file.Close();
    if (!read)
        ThrowError("CWarp::LoadPacked (%s):\nRead Error...", name.c_str());
    if (fileSize < kWarpPackedHeaderSize)
        ThrowError("CWarp::LoadPacked (%s):\nfichier tronqu\xE9 (en-t\xEAte)...", name.c_str());

    // Chunks of an earlier load go first: a face the new file doesn't supply then stays null,
    // which DecodeFace refuses, instead of showing old data.
    for (auto &chunk : colourChunks)
        chunk.reset();
    for (auto &chunk : depthChunks)
        chunk.reset();
    size_t at = kWarpPackedHeaderSize;
    // Bytes not yet consumed. It can't wrap below zero: at moves by 4 only after a check that 4
    // bytes remain, and otherwise by no more than left().
    auto left = [&] { return fileSize - at; };
    for (int face : kWarpPackedFaceOrder) {
        if (left() < 4)
            ThrowError("CWarp::LoadPacked (%s):\nfichier tronqu\xE9 (groupe %s)...", name.c_str(),
                       kWarpFaceSuffix[face]);
        // The group size counts its own four bytes, hence the minimum of 4 and position starting
        // at 4. A size of exactly 4 is a group without chunks.
        const uint32_t group = U32(&bytes[at]);
        at += 4;
        if (group < 4)
            ThrowError("CWarp::LoadPacked (%s):\ntaille de groupe invalide (%s: %u)...", name.c_str(),
                       kWarpFaceSuffix[face], group);
        // A group that runs on while chunks remain below its size, never one that must land on it
        // exactly: a damaged size cannot make the reader loop.
        uint32_t position = 4;
        while (position < group) {
            if (left() < kWarpChunkHeadSize)
                ThrowError("CWarp::LoadPacked (%s):\nfichier tronqu\xE9 (bloc %s)...", name.c_str(),
                           kWarpFaceSuffix[face]);
            const uint32_t stored = U32(&bytes[at]);
            // Chunks are padded to a multiple of 4: a stored size of 21 takes 24 bytes. The sum is
            // made in 64 bits because a stored size close to the 32-bit maximum would otherwise
            // wrap to a small one.
            const uint64_t size = (static_cast<uint64_t>(stored) + 3) & ~uint64_t{3};
            const uint8_t *tag = &bytes[at + 4];
            const uint8_t *payload = &bytes[at + kWarpChunkHeadSize];
            const bool colour = tag[0] == 'I' && tag[1] == 'X';
            const bool depth = tag[0] == 'Z' && tag[1] == 'B';
            // Both depth codings share the ZB tag and differ by the ZB3 at the start of the
            // payload. The two length tests come first so that memcmp stays inside the chunk and
            // the file.
            const bool blockCoded = depth && stored >= kWarpChunkHeadSize + 3 &&
                                    left() >= kWarpChunkHeadSize + 3 && std::memcmp(payload, "ZB3", 3) == 0;
            const uint32_t least = blockCoded ? kWarpBlockChunkMinimum
                                   : depth    ? kWarpDepthChunkMinimum
                                              : kWarpChunkHeadSize;
            // The minimum depends on the kind of chunk, and it keeps the unsigned subtractions
            // that compute the copied sizes below from wrapping.
            if (stored < least)
                ThrowError("CWarp::LoadPacked (%s):\ntaille de bloc invalide (%s: %u)...", name.c_str(),
                           kWarpFaceSuffix[face], stored);
            // The data must be there; only the padding of the file's last chunk may be missing.
            if (stored > left())
                ThrowError("CWarp::LoadPacked (%s):\nbloc au-del\xE0 de la fin du fichier (%s: %u)...",
                           name.c_str(), kWarpFaceSuffix[face], stored);
            // A second picture for the same face replaces the first, and the same goes for depth
            // chunks, whichever coding they use.
            if (colour) {
                colourChunks[face] = std::make_unique<CWarpChunk>(
                    CopyBlock(payload, stored - kWarpChunkHeadSize), stored - kWarpChunkHeadSize);
            } else if (blockCoded) {
                auto chunk = std::make_unique<CWarpBlockDepthChunk>(
                    CopyBlock(payload + kWarpBlockHeaderSize, stored - kWarpBlockChunkMinimum),
                    stored - kWarpBlockChunkMinimum);
                chunk->header.Read(payload);
                depthChunks[face] = std::move(chunk);
            } else if (depth) {
                // The one byte between the tag and the header is skipped; the header is kept as
                // raw bytes, which DecodeFace picks apart.
                auto chunk = std::make_unique<CWarpDepthChunk>(
                    CopyBlock(payload + 1 + kWarpDepthHeaderSize, stored - kWarpDepthChunkMinimum),
                    stored - kWarpDepthChunkMinimum);
                std::memcpy(chunk->header, payload + 1, kWarpDepthHeaderSize);
                depthChunks[face] = std::move(chunk);
            }
            // Chunks of other tags are skipped whole.
            at += static_cast<size_t>(std::min<uint64_t>(size, left()));
            // Advances by the padded size even where the file ends before the padding. Saturating
            // at the 32-bit maximum keeps position from wrapping below group, which would prolong
            // the loop.
            position = static_cast<uint32_t>(std::min<uint64_t>(position + size, UINT32_MAX));
        }
    }
    state = 2;
    return true;
}

// Decodes the six faces in order and sets state 3 only when all have succeeded. A failure stops at
// that face; the surfaces of the faces before it keep their new content.
bool CWarp::DecodePacked() {
    for (int32_t face = 0; face < 6; ++face) {
        try {
            if (!DecodeFace(face)) {
                state = IdleState();
                return false;
            }
        } catch (...) {
            // The state is put back before the exception goes on, so a caller that catches it
            // doesn't find the warp still marked as loading.
            state = IdleState();
            throw;
        }
    }
    state = 3;
    return true;
}

// Callers use the refused pointer or size right after this call without a test of their own, so
// they rely on it not returning.
void CWarp::RefuseFace(int32_t face, const char *why) const {
    ThrowError("CWarp::DecodeFace (%s, %s):\n%s...", FileName(-1, ".vkm").c_str(), kWarpFaceSuffix[face], why);
}

// Decodes one face: checks the picture's frame, writes the colour surface, writes the depth
// surface, then rebuilds the pyramid. A missing decoder is the one case that returns false; bad
// data goes through RefuseFace.
bool CWarp::DecodeFace(int32_t face) {
    const CWarpChunk *colour = colourChunks[face].get();
    const CWarpChunk *depth = depthChunks[face].get();
    if (!colour)
        RefuseFace(face, "no picture");
    if (!depth)
        RefuseFace(face, "no depth map");
    // The codec trusts the frame's own length: it must be a whole frame of the face's size inside
    // the chunk.
    kx6::FrameHeader frame;
    if (!kx6::ReadFrameHeader(colour->data.get(), colour->size, frame))
        RefuseFace(face, "the picture is not a whole frame");
    if (frame.width != width || frame.height != height)
        RefuseFace(face, "the picture is not of the warp's size");
    if (!codec.decoder)
        return false;

    CSurfaceDesc &target = *faces[face];
    {
        CSurfaceLockScope lock(target, kSurfaceLockWrite);
        const uint32_t code = target.format.GetCode();
        const uint32_t codecCode = codec.colourDepth == 15 ? kFormatR5G5B5 : kFormatR5G6B5;
        // Decode receives a bare pointer, with no pitch or format, so the target can be written
        // directly only if its rows are exactly width apart and its format is the codec's.
        // Otherwise the picture goes through a temporary surface and ConvertSurface.
        if (code == codecCode && target.pitch == static_cast<int32_t>(width) &&
            target.width == static_cast<int32_t>(width) && target.height == static_cast<int32_t>(height)) {
            if (!codec.decoder->Decode(colour->data.get(), target.data))
                RefuseFace(face, "the picture does not decode");
        } else {
            CPixelFormat format;
            format.SetFromCode(codecCode);
            CMipSurface decoded;
            decoded.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), format);
            CSurfaceLockScope decodedLock(decoded, kSurfaceLockWrite);
            if (!codec.decoder->Decode(colour->data.get(), decoded.data))
                RefuseFace(face, "the picture does not decode");
            ConvertSurface(target, decoded);
        }
    }

    CSurfaceDesc &depthTarget = *depths[face];
    {
        CSurfaceLockScope lock(depthTarget, kSurfaceLockWrite);
        // The decoders write 32-bit integers: straight into a surface that holds them, else into
        // a "z32" copy converted into the working format.
        const bool direct = depthTarget.format.bitCount == 32 && (depthTarget.format.flags & kPixelInteger) &&
                            depthTarget.pitch == static_cast<int32_t>(width) &&
                            depthTarget.width == static_cast<int32_t>(width) &&
                            depthTarget.height == static_cast<int32_t>(height);
        // Declared outside the branch because into may refer to it until the conversion at the end
        // of the block; it stays uncreated when the target is written directly.
        CMipSurface decoded;
        if (!direct) {
            CPixelFormat z32;
            z32.SetFromCode(168);
            decoded.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), z32);
            decoded.Lock(kSurfaceLockWrite, 0);
        }
        CSurfaceDesc &into = direct ? depthTarget : decoded;
        auto *pixels = reinterpret_cast<uint32_t *>(into.data);
        const size_t capacity = static_cast<size_t>(width) * height;
        // The coding decides the concrete chunk type, which makes the static_casts in the two
        // branches valid.
        if (depth->IsBlockCoded()) {
            const auto &header = static_cast<const CWarpBlockDepthChunk *>(depth)->header;
            if (header.width != static_cast<int32_t>(width) || header.height != static_cast<int32_t>(height))
                RefuseFace(face, "the depth map is not of the warp's size");
            if (UnpackBlockDepth(depth->data.get(), depth->size, pixels, capacity, &header) != 0)
                RefuseFace(face, "the depth map does not decode");
            // The warp's position comes from face 0 alone, and only once its map has unpacked; the
            // positions in the other faces' headers are ignored.
            if (face == 0)
                position = header.position;
        } else {
            const uint8_t *header = static_cast<const CWarpDepthChunk *>(depth)->header;
            // In this raw header the position takes the first 12 bytes, the width is at 28 and the
            // height at 32.
            const uint32_t mapWidth = U32(header + 28);
            const uint32_t mapHeight = U32(header + 32);
            if (mapWidth != width || mapHeight != height)
                RefuseFace(face, "the depth map is not of the warp's size");
            bool unpacked = false;
            // An exception of this type is treated like a false result, so both end in the same
            // refusal naming the face. Other exceptions pass through to DecodePacked.
            try {
                unpacked = UnpackDepthBlocks(depth->data.get(), depth->size, pixels, capacity,
                                             static_cast<int32_t>(mapWidth), static_cast<int32_t>(mapHeight));
            } catch (const Zarnex::CException &) {
            }
            if (!unpacked)
                RefuseFace(face, "the depth map does not decode");
            if (face == 0)
                position = V3(header);
        }
        if (!direct) {
            // This surface was locked by hand rather than by a scope, so it is unlocked by hand
            // before it serves as the conversion's source.
            decoded.Unlock();
            decoded.flags &= kSurfaceUnlockMask;
            ConvertSurface(depthTarget, decoded);
        }
    }
    // Comes after both lock scopes have ended and both surfaces hold their final pixels.
    RebuildPyramid(face);
    return true;
}
