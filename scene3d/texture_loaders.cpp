/*
 * Loads the textures of models and of the scene into a memory surface for the software renderer or
 * a device surface for the 3D device. A file is first decoded in its own format into a temporary
 * picture, which the loaders then convert to the format, block layout and mip levels the renderer
 * needs. A file that is missing or refused ends in one common fallback, a white texture and a
 * false result. The text of the last problem is shared by the loaders and cleared as each read
 * begins. In memory textures the picture goes in first, then the padding, then the smaller levels,
 * since each step reads what the one before wrote.
 */
#include "framework/datafile.h"
#include "framework/errors.h"
#include "framework/exceptions.h"
#include "geometry/mesh_object.h"
#include "geometry/model_db.h"
#include "gfx2d/primitives.h"
#include "gfx2d/rect_copy.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "platform/display_format.h"
#include "scene3d/texture_lib.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One string for all the loaders, built on first use and written without a lock.
// LastTextureProblem hands out a reference to it, so a caller that wants to keep the text must
// copy it before the next load clears it.
std::string &ProblemText() {
    static std::string text;
    return text;
}

// A texture file as read: the picture in its own format, rows top-down, and its colour map.
struct TexturePicture {
    CTgaHeader header;
    CPixelFormat imageFormat;
    CPixelFormat mapFormat;
    // Set from the image format's flags. While it is false, mapFormat and palette stay as
    // constructed, so the loaders test it before they use either.
    bool paletted = false;
    CMipSurface palette; // colour-map length x 1 in the map format
    CMipSurface image;   // width x height in the image format
};

// The file's bytes, or false when the file does not open (a file that opens but cannot be read
// through counts as damaged: its bytes are what could be read, which the reader then finds short).
bool ReadTextureBytes(const std::string &path, std::vector<uint8_t> &bytes) {
    // True says just that the file opened. An empty or unreadable one still gives true, with few
    // or no bytes, so that it is later reported as damaged and not passed over as missing.
    CDataFile file;
    if (!file.Open(path.c_str(), DF_READ | DF_SHARE_DENY_WRITE, false))
        return false;
    uint32_t size = 0;
    bytes.clear();
    if (file.GetSize(&size) && size) {
        bytes.resize(size);
        // After a failed read the part that arrived is kept: 600 bytes of 1000 leave 600. A count
        // that is not below the size contradicts the failure, so then nothing is kept.
        if (!file.Read(bytes.data(), size))
            bytes.resize(file.GetLastCount() < size ? file.GetLastCount() : 0);
    }
    file.Close();
    return true;
}

// Throws Zarnex::CException with what is wrong.
void ReadTexturePicture(const std::vector<uint8_t> &bytes, TexturePicture &picture) {
    std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    CTgaHeader &header = picture.header;
    ReadTgaHeader(stream, header); // skips the image ID
    if (header.imageType != 1 && header.imageType != 2 && header.imageType != 9 && header.imageType != 10)
        throw Zarnex::CException("image type " + std::to_string(header.imageType) + " is not a texture");
    header.GetImageFormat(picture.imageFormat);
    if (picture.imageFormat.bitCount == 0)
        throw Zarnex::CException("unsupported pixel depth " + std::to_string(header.pixelDepth));
    // The block code further on relies on this: RepeatIntoBlock takes remainders by the width and
    // the height, which must not be 0.
    if (header.width == 0 || header.height == 0)
        throw Zarnex::CException("the picture is empty");
    if (header.width > kMaxTextureSide || header.height > kMaxTextureSide)
        throw Zarnex::CException("the picture's size " + std::to_string(header.width) + " x " +
                                 std::to_string(header.height) + " is beyond " +
                                 std::to_string(kMaxTextureSide) + " pixels a side");
    picture.paletted = (picture.imageFormat.flags & kPixelPaletted) != 0;
    uint32_t mapBytes = 0;
    if (picture.paletted) {
        header.GetColourMapFormat(picture.mapFormat);
        if (header.colourMapType == 0 || header.colourMapLength == 0)
            throw Zarnex::CException("the paletted image has no colour map");
        if (picture.mapFormat.bitCount == 0)
            throw Zarnex::CException("unsupported colour-map entry size " +
                                     std::to_string(header.colourMapEntrySize));
        mapBytes = header.ColourMapBytes();
    }
    // Before any surface the header sizes exists: the file must hold at least what it claims.
    CheckTgaDataFits(stream, header, mapBytes);
    if (picture.paletted) {
        picture.palette.Create(header.colourMapLength, 1, picture.mapFormat);
        // The bytes the palette row has for its entries, with the entry size rounded up to whole
        // bytes: 256 entries of 15 or 16 bits give 512. The copy below takes the smaller of this
        // and the map's size, so it overruns neither buffer.
        const uint64_t room =
            static_cast<uint64_t>(header.colourMapLength) * ((picture.mapFormat.bitCount + 7) / 8);
        std::vector<char> map(mapBytes);
        // Besides fetching the map, this leaves the stream at the first pixel, where ReadTgaPixels
        // goes on.
        stream.read(map.data(), static_cast<std::streamsize>(mapBytes));
        if (static_cast<uint32_t>(stream.gcount()) != mapBytes)
            throw Zarnex::CException("the colour map is truncated");
        std::memcpy(picture.palette.data, map.data(),
                    static_cast<size_t>(std::min<uint64_t>(room, mapBytes)));
    }
    picture.image.Create(header.width, header.height, picture.imageFormat);
    CSurfaceLockScope lock(picture.image, kSurfaceLockRead | kSurfaceLockWrite);
    ReadTgaPixels(stream, header, picture.image);
}

// Missing and Damaged both end in the fallback texture; they are kept apart because a damaged file
// also gets a warning.
enum class ReadResult { Read, Missing, Damaged };

// Joins folder and name with nothing in between, so the folder must bring its own separator: "a/"
// and "b.tga" give "a/b.tga". The path is handed back so that a loader can name the file in a
// refusal of its own. The picture may be half filled unless the result is Read.
ReadResult ReadTexture(const CStr &folder, const char *name, TexturePicture &picture, std::string &path) {
    path = std::string(folder.Text() ? folder.Text() : "") + (name ? name : "");
    ProblemText().clear();
    std::vector<uint8_t> bytes;
    if (!ReadTextureBytes(path, bytes)) {
        ProblemText() = path + ":\nfile not found";
        return ReadResult::Missing;
    }
    try {
        ReadTexturePicture(bytes, picture);
        return ReadResult::Read;
    } catch (const Zarnex::CException &error) {
        // The reason is stored here and not shown; the warning comes later, from FallBack.
        ProblemText() = path + ":\n" + error.what();
    }
    return ReadResult::Damaged;
}

// The text goes in as an argument and not as the format, so a percent sign in a file name is
// printed as it is.
void WarnDamaged() {
    ShowWarning("%s", ProblemText().c_str());
}

// Both overloads are declared ahead of FallBack because the template calls the one that matches
// its surface type, and that call has to find them at the point where the template is written.
void MakeFallbackTexture(CMipSurface &surface, const CPixelFormat &format);
void MakeFallbackTexture(CDirectDrawSurface &surface, const CPixelFormat &format);

// What every loader does with a texture it could not read: the fallback texture in its place, a
// warning when the file was there but damaged (a missing one is silent), and false.
template <class Surface> bool FallBack(ReadResult result, Surface &surface, const CPixelFormat &format) {
    // The surface is filled before the warning is shown, so the texture is already usable by then.
    MakeFallbackTexture(surface, format);
    if (result == ReadResult::Damaged)
        WarnDamaged();
    return false;
}

// The smallest power of two that holds the value, as an exponent: 1 gives 0, 100 gives 7 (128),
// 256 gives 8. The shift is done in 64 bits so that values above 2^30 do not overflow it. Zero or
// less gives 0.
int32_t CeilLog2(int32_t value) {
    int32_t l = 0;
    while ((int64_t{1} << l) < value)
        ++l;
    return l;
}

// Repeats the picture of the top-left width x height corner over the whole pitch x rows block.
void RepeatIntoBlock(CSurfaceDesc &surface, int32_t width, int32_t height, int32_t rows) {
    const size_t pixelBytes = std::max<uint32_t>(1, surface.format.bitCount / 8);
    // The surface's pitch counts pixels, not bytes, hence the factor.
    const size_t rowBytes = static_cast<size_t>(surface.pitch) * pixelBytes;
    const size_t used = static_cast<size_t>(width) * pixelBytes;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = surface.Row(y);
        // Copying byte by byte still repeats whole pixels, because the period is a whole number of
        // them. With width 3, pitch 4 and 2-byte pixels, bytes 6 and 7 take bytes 0 and 1, so
        // column 3 repeats column 0. A width equal to the pitch copies nothing.
        for (size_t x = used; x < rowBytes; ++x)
            row[x] = row[x % used];
    }
    // Has to follow the loop above, since it copies rows with their padding already in place. With
    // height 60 and 64 rows, rows 60 to 63 repeat rows 0 to 3.
    for (int32_t y = height; y < rows; ++y)
        std::memcpy(surface.Row(y), surface.Row(y % height), rowBytes);
}

// A memory texture of the picture's size with a power-of-two block (see the header); a chain of
// two or more levels takes the block's size.
void CreateBlock(CMipSurface &surface, int32_t width, int32_t height, const CPixelFormat &format,
                 uint32_t levels) {
    const int32_t pitch = int32_t{1} << CeilLog2(width);
    const int32_t rows = int32_t{1} << CeilLog2(height);
    surface.Create(pitch, rows, format, 0, levels);
    // The block is allocated at full size, then described as the picture's. A 100 x 60 picture
    // gets a 128 x 64 block with width 100, height 60 and blockRows 64. A chain keeps 128 x 64 as
    // its size.
    if (levels < 2) {
        surface.width = width;
        surface.height = height;
        surface.blockRows = rows;
    }
}

// Fills the padding of level 0 once the picture is in place; the levels below are then built
// from the whole block.
void PadBlock(CMipSurface &surface, int32_t width, int32_t height) {
    CSurfaceLockScope lock(surface, kSurfaceLockRead | kSurfaceLockWrite);
    // Works for both layouts: a single level has the picture's height here, say 60, which rounds
    // up to 64, and a chain already has 64, which stays 64.
    const int32_t rows = int32_t{1} << CeilLog2(surface.height);
    RepeatIntoBlock(surface, width, height, rows);
}

// The stand-in for a texture that cannot be read: 32 x 32, one level, all white (a checkerboard
// whose single cell covers it).
void MakeFallbackTexture(CMipSurface &surface, const CPixelFormat &format) {
    surface.Create(32, 32, format, 0, 1);
    CSurfaceLockScope lock(surface, kSurfaceLockWrite);
    FillCheckerboard(surface, 32);
}

void MakeFallbackTexture(CDirectDrawSurface &surface, const CPixelFormat &format) {
    surface.Initialize(32, 32, format, kDDSurfaceTexture | kDDSurfaceManaged);
    if (!surface.surface)
        return; // no driver: the device copy stays empty
    surface.Lock(kSurfaceLockWrite, 0);
    FillCheckerboard(surface, 32);
    surface.Unlock();
    // A lock taken by hand is undone in two steps, Unlock and then this mask on the flags;
    // CopyLevels does the same for both of its surfaces.
    surface.flags &= kSurfaceUnlockMask;
}

// The true-colour (or paletted, through its map) picture converted into a memory texture of one
// level, or of `levels` for a paletted picture.
void FillSoftware(TexturePicture &picture, const CPixelFormat &format, uint32_t levels,
                  CMipSurface &surface) {
    const int32_t width = picture.header.width;
    const int32_t height = picture.header.height;
    // True-colour pictures get one level whatever the caller asked for, so a mip-mapped material
    // has no effect on them here.
    if (!picture.paletted)
        levels = 1;
    CreateBlock(surface, width, height, format, levels);
    if (picture.paletted)
        ConvertSurfacePaletted(surface, picture.image, picture.palette);
    else
        ConvertSurface(surface, picture.image);
    // Must stand between the conversion and the mip levels: the padding repeats converted pixels,
    // and in a chain the smaller levels are made from the padded block.
    PadBlock(surface, width, height);
    if (levels >= 2)
        BuildMipLevels(surface);
}

// Converts level by level between two chains; both are locked at each level in turn.
void CopyLevels(CDirectDrawSurface &destination, CMipSurface &source, uint32_t levels) {
    // Both surfaces must have at least this many levels, with matching sizes. The locks select the
    // level, so ConvertSurface sees one pair of levels at a time.
    for (uint32_t level = 0; level < levels; ++level) {
        destination.Lock(kSurfaceLockWrite, level);
        source.Lock(kSurfaceLockRead, level);
        ConvertSurface(destination, source);
        source.Unlock();
        source.flags &= kSurfaceUnlockMask;
        destination.Unlock();
        destination.flags &= kSurfaceUnlockMask;
    }
}

} // namespace

const std::string &LastTextureProblem() {
    return ProblemText();
}

// Also the length of a full mip chain for that side: 256, 128 and so on down to 1 makes nine
// levels. A side of 0 gives 0.
uint32_t SideBits(uint32_t side) {
    uint32_t bits = 0;
    for (; side; side >>= 1)
        ++bits;
    return bits;
}

void BuildShadedPalette(CSurfaceDesc &palette, const CPixelFormat &format) {
    // A palette without memory or with too few rows is left alone without a report, so the caller
    // must create the 35 rows beforehand.
    if (!palette.data || palette.height < kShadedPaletteRows || palette.width <= 0)
        return;
    const CPixelFormat x8r8g8b8 = CPixelFormat().SetFromCode(150);
    // The layout is recognised by its three colour masks; whatever does not match them is written
    // as 5-6-5.
    const bool is555 = format.redMask == 0x7C00 && format.greenMask == 0x03E0 && format.blueMask == 0x001F;
    const int32_t columns = palette.width;
    const uint32_t entryBytes = std::max<uint32_t>(1, palette.format.bitCount / 8);
    // Rows 1 and 2 hold 32-bit words; 16-bit rows give them exactly the room of two rows.
    std::vector<uint32_t> colours(static_cast<size_t>(columns));
    const uint8_t *row0 = palette.Row(0);
    for (int32_t i = 0; i < columns; ++i) {
        uint32_t entry = 0;
        // Copied through a local word because entries may be narrower than four bytes; the upper
        // bytes then stay 0.
        std::memcpy(&entry, row0 + static_cast<size_t>(i) * entryBytes, std::min<uint32_t>(entryBytes, 4));
        colours[static_cast<size_t>(i)] = ConvertPixel(x8r8g8b8, format, entry);
    }
    // The number of 32-bit words that fit in two rows: a pitch of 256 with 2-byte entries gives
    // 256 x 2 x 2 / 4 = 256. The copy stops there, so that it does not run into the shaded rows.
    const size_t wordRoom = static_cast<size_t>(palette.pitch) * entryBytes * 2 / 4;
    std::memcpy(palette.Row(1), colours.data(), std::min<size_t>(colours.size(), wordRoom) * 4);
    for (int32_t i = 0; i < columns; ++i) {
        const uint32_t c = colours[static_cast<size_t>(i)];
        // Takes the top five bits of each 8-bit channel, so 255 becomes 31.
        const uint32_t r = (c >> 19) & 31, g = (c >> 11) & 31, b = (c >> 3) & 31;
        for (uint32_t k = 0; k < 32; ++k) {
            // Divisions round down. For 5-6-5, green is divided by 16 in place of 32, which
            // stretches its five bits to six. A full channel of 31 at k = 16 gives 15 for red and
            // blue and 31 for green; at k = 31 it gives 30 and 60, a little under full brightness,
            // and k = 0 is black.
            const uint32_t value = is555 ? (r * k / 32) << 10 | (g * k / 32) << 5 | b * k / 32
                                         : (r * k / 32) << 11 | (g * k / 16) << 5 | b * k / 32;
            // k runs to 31, so the last row written is 34; this is why 35 rows are required above.
            uint8_t *at = palette.Row(static_cast<int32_t>(3 + k)) + static_cast<size_t>(i) * entryBytes;
            std::memcpy(at, &value, std::min<uint32_t>(entryBytes, 4));
        }
    }
}

CTextureLib::CTextureLib(const CPixelFormat &opaqueFormat_, const CPixelFormat &keyedFormat_,
                         const char *folder_, uint8_t forceSoftware_)
    : opaqueFormat(opaqueFormat_), keyedFormat(keyedFormat_), folder(folder_), forceSoftware(forceSoftware_) {
}

// The loader's result is dropped: after a failure the texture holds the fallback, and
// LastTextureProblem tells what went wrong.
void CTextureLib::Load(const DbMaterial &material, CTexture &texture) const {
    texture.name = material.maps[2];
    if (Software3D || forceSoftware)
        LoadSoftware(material, texture.surface);
    else
        LoadHardware(material, texture.hardware);
}

bool CTextureLib::LoadSoftware(const DbMaterial &material, CMipSurface &surface) const {
    TexturePicture picture;
    std::string path;
    const ReadResult result = ReadTexture(folder, material.maps[2].c_str(), picture, path);
    if (result != ReadResult::Read)
        return FallBack(result, surface, opaqueFormat);
    uint32_t levels = 1;
    if (material.flags & kTextureMipMapped) {
        // Counted from the picture's shorter side, not from the block. A 100 x 60 picture has 6
        // bits in 60, so 4 levels. The test also keeps the unsigned subtraction from wrapping for
        // sides of 1, and sides of up to 7 end with one level.
        const uint32_t bits = SideBits(std::min(picture.header.width, picture.header.height));
        levels = bits > 2 ? bits - 2 : 1;
    }
    FillSoftware(picture, opaqueFormat, levels, surface);
    return true;
}

bool CTextureLib::LoadHardware(const DbMaterial &material, CDirectDrawSurface &surface) const {
    TexturePicture picture;
    std::string path;
    const ReadResult result = ReadTexture(folder, material.maps[2].c_str(), picture, path);
    if (result != ReadResult::Read)
        return FallBack(result, surface, opaqueFormat);
    const int32_t width = picture.header.width;
    const int32_t height = picture.header.height;
    const bool keyed = (material.flags & kTextureColourKeyed) != 0;
    const uint32_t single = kDDSurfaceTexture | kDDSurfaceManaged;
    if (picture.paletted && !keyed) {
        surface.Initialize(width, height, opaqueFormat, single | kDDSurfaceMipChain);
        // The shorter side sets the number of levels: 256 x 64 gives 7, the last being 4 x 1.
        const uint32_t levels = SideBits(static_cast<uint32_t>(std::min(width, height)));
        CMipSurface chain;
        // The chain is built in memory first, where BuildMipLevels can work on it, and is then
        // copied to the device level by level.
        chain.Create(width, height, opaqueFormat, 0, levels);
        ConvertSurfacePaletted(chain, picture.image, picture.palette);
        BuildMipLevels(chain);
        if (surface.surface)
            CopyLevels(surface, chain, levels);
        return true;
    }
    surface.Initialize(width, height, keyed ? keyedFormat : opaqueFormat, single);
    // Without a device surface there is nothing to fill, but the result is still true, as it tells
    // whether the file was read.
    if (!surface.surface)
        return true;
    // A paletted picture gets here only when keyed, since the branch above returned for the
    // others. The key 0 is then a palette index; for a true-colour picture it is the pixel's
    // value.
    if (picture.paletted)
        ConvertSurfacePalettedKeyed(surface, picture.image, picture.palette, 0);
    else if (keyed)
        ConvertSurfaceKeyed(surface, picture.image, 0);
    else
        ConvertSurface(surface, picture.image);
    return true;
}

// The display's formats are copied when the library is made, so one that is built before those
// globals change keeps the earlier formats.
CSceneTextureLib::CSceneTextureLib(const char *folder_)
    : CSceneTextureLib(ScreenFormat, Alpha16TextureFormat, BestAlphaTextureFormat, 1, folder_, 0) {}

CSceneTextureLib::CSceneTextureLib(const CPixelFormat &opaqueFormat_, const CPixelFormat &keyedFormat_,
                                   const CPixelFormat &alphaFormat_, uint8_t keyed_, const char *folder_,
                                   uint8_t forceSoftware_)
    : opaqueFormat(opaqueFormat_), keyedFormat(keyedFormat_), alphaFormat(alphaFormat_), keyed(keyed_),
      folder(folder_), forceSoftware(forceSoftware_) {}

void CSceneTextureLib::Load(const char *name, CTexture &texture) const {
    texture.name = name ? name : "";
    if (Software3D || forceSoftware)
        LoadSoftware(name, texture.surface);
    else
        LoadHardware(name, texture.hardware);
}

bool CSceneTextureLib::LoadSoftware(const char *name, CMipSurface &surface) const {
    TexturePicture picture;
    std::string path;
    ReadResult result = ReadTexture(folder, name, picture, path);
    // The spans read all 35 rows of 256 entries before the texels, whatever the colour map held.
    if (result == ReadResult::Read && picture.paletted &&
        (picture.imageFormat.bitCount != 8 || picture.header.colourMapLength > kShadedPaletteWidth)) {
        // The file was read without error, so the problem text is empty at this point and is
        // written here in the same form that ReadTexture uses.
        ProblemText() =
            path + ":\n" +
            (picture.imageFormat.bitCount != 8
                 ? std::string("a paletted texture of ") + std::to_string(picture.imageFormat.bitCount) +
                       "-bit indices is not supported"
                 : "a colour map of " + std::to_string(picture.header.colourMapLength) +
                       " entries is more than 256");
        // Turning the result into Damaged sends this refusal down the common path, with the
        // warning and the fallback texture.
        result = ReadResult::Damaged;
    }
    if (result != ReadResult::Read)
        return FallBack(result, surface, opaqueFormat);
    if (!picture.paletted) {
        FillSoftware(picture, opaqueFormat, 1, surface);
        return true;
    }
    const int32_t width = picture.header.width;
    const int32_t height = picture.header.height;
    const int32_t pitch = int32_t{1} << CeilLog2(width);
    const int32_t rows = int32_t{1} << CeilLog2(height);
    // Created at the block's size to get its memory, then narrowed to the picture's size below, as
    // CreateBlock does for textures without a palette.
    surface.CreatePaletted(pitch, rows, picture.imageFormat, kShadedPaletteWidth, kShadedPaletteRows,
                           opaqueFormat);
    surface.width = width;
    surface.height = height;
    surface.blockRows = rows;
    ConvertSurface(surface.palette, picture.palette); // row 0; the entries past the map stay black
    // Needs row 0 in place, because the other 34 rows are computed from it.
    BuildShadedPalette(surface.palette, opaqueFormat);
    // One byte per texel, which the check for 8-bit indices above guarantees. Rows are copied
    // singly because the block's pitch can be wider than the picture.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(surface.Row(y), picture.image.Row(y), static_cast<size_t>(width));
    RepeatIntoBlock(surface, width, height, rows);
    return true;
}

bool CSceneTextureLib::LoadHardware(const char *name, CDirectDrawSurface &surface) const {
    TexturePicture picture;
    std::string path;
    const ReadResult result = ReadTexture(folder, name, picture, path);
    if (result != ReadResult::Read)
        return FallBack(result, surface, opaqueFormat);
    const int32_t width = picture.header.width;
    const int32_t height = picture.header.height;
    const uint32_t flags = kDDSurfaceTexture | kDDSurfaceManaged;
    if (picture.paletted) {
        surface.Initialize(width, height, keyed ? keyedFormat : opaqueFormat, flags);
        if (!surface.surface)
            return true;
        if (keyed)
            ConvertSurfacePalettedKeyed(surface, picture.image, picture.palette, 0);
        else
            ConvertSurfacePaletted(surface, picture.image, picture.palette);
        return true;
    }
    // Alpha is tested first, so a picture with an alpha mask takes the alpha format even when the
    // library is keyed. The keyed conversion below still applies to it, with pixels of value 0
    // transparent.
    const CPixelFormat &format = picture.imageFormat.alphaMask ? alphaFormat
                                 : keyed                       ? keyedFormat
                                                               : opaqueFormat;
    surface.Initialize(width, height, format, flags);
    if (!surface.surface)
        return true;
    if (keyed)
        ConvertSurfaceKeyed(surface, picture.image, 0);
    else
        ConvertSurface(surface, picture.image);
    return true;
}
