/*
 * Fills a view's six colour surfaces and six depth surfaces for one warp, from loose face files or
 * a packed file. Load chooses the source by the state and by which files exist; LoadFaces then
 * takes each face's image and depth map in turn. Both loaders check the header against the warp's
 * size, then read straight into the surface when its layout matches the file, or convert through
 * ReadRowsInto. Each new depth map also refreshes that face's pyramid. The surfaces are borrowed
 * and shared, so state 3 holds only until another warp is loaded into them.
 */
#include "warp/warp.h"

#include "framework/byte_reader.h"
#include "framework/data_roots.h"
#include "framework/datafile.h"
#include "framework/errors.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "scene3d/z_pyramid.h"
#include "warp/warp_zconvert.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kFormatR5G5B5 = 136;

// The codec needs the colour depth as a number, and only the 5-5-5 face format counts as 15 bits;
// every other format is treated as 16.
int32_t CodecDepthFor(const CPixelFormat &faceFormat) {
    return faceFormat.GetCode() == kFormatR5G5B5 ? 15 : 16;
}

// Joins the bytes low first, so it depends neither on the machine's byte order nor on alignment.
uint16_t U16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Closes the file on every path out of a loader.
struct OpenFile {
    CDataFile file;
    ~OpenFile() { file.Close(); }
};

// Reads `height` rows of `width` pixels in `format` and converts them into `target` a band at a
// time: the band stays in the cache and no copy the size of the picture is made (nor cleared).
// Rows stored bottom first land from the last row upward. False on a short read.
bool ReadRowsInto(CDataFile &file, CSurfaceDesc &target, const CPixelFormat &format, uint32_t pixelBytes,
                  int32_t width, int32_t height, bool bottomFirst) {
    constexpr int32_t kBandRows = 16;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    // A picture lower than 16 rows gets a smaller band; the inner max keeps the buffer at one row
    // for a height of 0, when the loop does not run.
    std::vector<uint8_t> band(rowBytes * static_cast<size_t>(std::min(kBandRows, std::max(height, 1))));
    for (int32_t done = 0; done < height;) {
        const int32_t rows = std::min(kBandRows, height - done);
        // Rows that fall outside the target are still read, so the file position stays right and a
        // short file is noticed.
        if (!file.Read(band.data(), static_cast<uint32_t>(rowBytes * static_cast<size_t>(rows))))
            return false;
        // For 40 rows stored bottom first, the bands of 16, 16 and 8 rows land at rows 24, 8 and
        // 0.
        const int32_t first = bottomFirst ? height - done - rows : done;
        done += rows;
        // With those 40 rows and a target of 30, the first band starts at row 24 and keeps only 6
        // of its 16 rows.
        const int32_t kept = std::min(rows, target.height - first);
        if (first >= target.height || kept <= 0)
            continue;
        CMemSurface image;
        CMemSurface into;
        if (bottomFirst) {
            // The band's last row is the lowest-numbered of the picture; rows past the target are
            // the band's first ones.
            image.Attach(width, kept, format, band.data() + rowBytes * static_cast<size_t>(rows - 1));
            // The pitch counts pixels, not bytes. Negative, it makes each following image row step
            // one row back in the band, which turns the picture over without a copy.
            image.pitch = -width;
        } else {
            image.Attach(width, kept, format, band.data());
        }
        into.Attach(target.width, kept, target.format, target.Row(first));
        // The view on the target needs the surface's own pitch, which may be larger than its
        // width.
        into.pitch = target.pitch;
        ConvertSurface(into, image);
    }
    return true;
}

} // namespace

CWarp::CWarp(const char *name, CSurfaceDesc *const *faces, CSurfaceDesc *const *depths, CZPyramid *pyramids,
             const char *folder, const CPixelFormat &faceFormat, const CPixelFormat &depthFormat,
             uint32_t width, uint32_t height)
    : CNamedObject(name, 0, 0), faces(faces), depths(depths), pyramids(pyramids), faceFormat(faceFormat),
      depthFormat(depthFormat), width(width), height(height), folder(folder),
      codec(512, 512, CodecDepthFor(faceFormat)) {}

CWarp::~CWarp() = default;

// The folder must bring its own separator: "d/" and "w1" with face 2 and ".tga" give "d/w1up.tga".
// A negative face leaves out the suffix, as for the packed file.
std::string CWarp::FileName(int32_t face, const char *extension) const {
    std::string file = folder ? folder : "";
    file += GetName() ? GetName() : "";
    if (face >= 0)
        file += kWarpFaceSuffix[face];
    return file + extension;
}

bool CWarp::Load() {
    // Nothing is read again here, so the state must be lowered, as IdleState provides, once
    // another warp has used the shared surfaces.
    if (state == 3)
        return true;
    if (state == 2)
        return DecodePacked();
    const std::string packed = FileName(-1, ".vkm");
    // A packed file in any data root is preferred to loose face files, even when both exist.
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        if (FileExists(packed.c_str(), root, false, false)) {
            if (!LoadPacked())
                return false;
            return DecodePacked();
        }
    }
    return LoadFaces();
}

bool CWarp::LoadFaces() {
    // Cleared first because the surfaces hold a mixture while faces are replaced; a failure midway
    // leaves 0, and the next Load starts over.
    state = 0;
    for (int32_t face = 0; face < 6; ++face) {
        if (!LoadTexture(face) || !LoadZBuff(face))
            return false;
    }
    state = 3;
    return true;
}

bool CWarp::LoadTexture(int32_t face) {
    const std::string name = FileName(face, ".tga");
    OpenFile in;
    if (!in.file.Open(name.c_str(), DF_READ | DF_SHARE_DENY_WRITE))
        ThrowError("CWarp::LoadTexture (%s):\nFile not found...", name.c_str());
    uint8_t bytes[18];
    if (!in.file.Read(bytes, sizeof bytes))
        ThrowError("CWarp::LoadTexture (%s):\nRead Error...", name.c_str());
    CTgaHeader header;
    header.idLength = bytes[0];
    header.colourMapType = bytes[1];
    header.imageType = bytes[2];
    header.width = U16(bytes + 12);
    header.height = U16(bytes + 14);
    header.pixelDepth = bytes[16];
    header.descriptor = bytes[17];
    // Every face must fill the view's surfaces exactly, not only the first.
    if (header.width != width || header.height != height)
        ThrowError("CWarp::LoadTexture (%s):\nles tga ne sont pas dans la bonne taille...", name.c_str());
    CPixelFormat imageFormat;
    header.GetImageFormat(imageFormat);
    const uint32_t depth = header.pixelDepth;
    // Only uncompressed true-colour rows can be read as a block; anything else would be read as
    // garbage of the wrong length.
    if (header.imageType != 2 || header.colourMapType != 0 ||
        (depth != 15 && depth != 16 && depth != 24 && depth != 32))
        ThrowError("CWarp::LoadTexture (%s):\nles tga ne sont pas dans le bon format...", name.c_str());
    // Skips the optional text between header and pixels: with a length of 26 the pixels begin at
    // byte 44.
    if (header.idLength != 0 && !in.file.Seek(header.idLength, 1))
        ThrowError("CWarp::LoadTexture (%s):\nRead Error...", name.c_str());

    CSurfaceDesc &target = *faces[face];
    // Rounds up to whole bytes, so 15-bit pixels take 2 bytes.
    const uint32_t pixelBytes = (depth + 7) / 8;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    const size_t total = rowBytes * height;
    // This descriptor bit marks rows stored from the top; without it a TGA starts with its bottom
    // row.
    const bool topFirst = (header.descriptor & 0x20) != 0;
    // Taken before the pitch and data pointer are used, and held until the function is left, also
    // by an exception.
    CSurfaceLockScope lock(target, kSurfaceLockWrite);
    // One block read is right only if format, row order, pitch and size all match. A pitch wider
    // than the picture, for instance, would shift each row against the one before.
    if (imageFormat == target.format && topFirst && target.pitch == static_cast<int32_t>(width) &&
        target.width == static_cast<int32_t>(width) && target.height == static_cast<int32_t>(height)) {
        if (!in.file.Read(target.data, static_cast<uint32_t>(total)))
            ThrowError("CWarp::LoadTexture (%s):\nRead Error: the pixels are cut short...", name.c_str());
        return true;
    }

    if (!ReadRowsInto(in.file, target, imageFormat, pixelBytes, static_cast<int32_t>(width),
                      static_cast<int32_t>(height), !topFirst))
        ThrowError("CWarp::LoadTexture (%s):\nRead Error: the pixels are cut short...", name.c_str());
    return true;
}

bool CWarp::LoadZBuff(int32_t face) {
    const std::string name = FileName(face, ".zbf");
    OpenFile in;
    if (!in.file.Open(name.c_str(), DF_READ | DF_SHARE_DENY_WRITE))
        ThrowError("CWarp::LoadZBuff (%s):\nFile not found...", name.c_str());
    uint8_t header[kWarpDepthHeaderSize];
    if (!in.file.Read(header, sizeof header))
        ThrowError("CWarp::LoadZBuff (%s):\nRead Error...", name.c_str());
    CByteReader reader(header, sizeof header);
    const float x = reader.ReadF32("warp position x");
    const float y = reader.ReadF32("warp position y");
    const float z = reader.ReadF32("warp position z");
    // The three position floats take 12 bytes and the skipped part 16, which puts the width at
    // byte 28 and the height at byte 32.
    reader.Skip(16, "warp depth header");
    const uint32_t mapWidth = reader.ReadU32("warp depth width");
    const uint32_t mapHeight = reader.ReadU32("warp depth height");
    if (mapWidth != width || mapHeight != height)
        ThrowError("CWarp::LoadZBuff (%s):\nles zbf ne sont pas dans la bonne taille...", name.c_str());
    // Only face 0 sets the centre; the positions in the other five headers are read and dropped.
    if (face == 0)
        position = Vec3(x, y, z);

    CSurfaceDesc &target = *depths[face];
    const uint32_t total = width * height * 4;
    {
        // The inner block releases this lock before RebuildPyramid reads the same surface.
        CSurfaceLockScope lock(target, kSurfaceLockWrite);
        CPixelFormat d32;
        d32.SetFromCode(165);
        // Unlike the images there is no row order to test: depth rows are taken as stored from the
        // top.
        if (target.format == d32 && target.pitch == static_cast<int32_t>(width) &&
            target.width == static_cast<int32_t>(width) && target.height == static_cast<int32_t>(height)) {
            // A short read leaves the surface partly written; the load fails.
            if (!in.file.Read(target.data, total))
                ThrowError("CWarp::LoadZBuff (%s):\nRead Error: the depths are cut short...", name.c_str());
        } else if (!ReadRowsInto(in.file, target, d32, 4, static_cast<int32_t>(width),
                                 static_cast<int32_t>(height), false)) {
            ThrowError("CWarp::LoadZBuff (%s):\nRead Error: the depths are cut short...", name.c_str());
        }
    }
    // Must follow every depth load, or the pyramid would still describe the previous warp's
    // depths.
    RebuildPyramid(face);
    return true;
}

void CWarp::RebuildPyramid(int32_t face) {
    // A warp may be made without pyramids; its depth maps then load without this step.
    if (!pyramids)
        return;
    CZPyramid &pyramid = pyramids[face];
    // The order matters: level 0 must hold the new depths before the pyramid is built.
    ConvertWarpZBuffer(pyramid.level0Surface, *depths[face]);
    pyramid.BuildMMX();
}
