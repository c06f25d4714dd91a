#pragma once
// The texture loader: pictures read from the data files into surfaces. The 2D picture path
// (packed ".tgp" pictures and TGA images) that the save thumbnails use, the model textures that
// the model build loads through CTextureLib, and the scene's textures (CSceneTextureLib).
#include "framework/str.h"
#include "gfx2d/surface.h"
#include "platform/dd_surface.h"

#include <cstdint>
#include <istream>
#include <string>

struct DbMaterial;
struct CModelTexture;

// Flags of LoadImageFile and ReadTgaImage.
enum : uint32_t {
    kImageCreate = 0x1,  // make the surface in the picture's size
    kImageConvert = 0x2, // with kImageCreate: in the screen's format (ScreenFormat), converted
};

// Loads name + ".tgp" when that file opens, else name + ".tga" from the first data root that has
// it. Without kImageCreate the surface is filled in place and must already have the picture's
// size (and a 16-bit format for a packed picture). A non-zero source forces the disk. False when
// neither file exists (the surface is untouched). A ".tga" that exists but does not open raises
// the fatal error "<name>.tga:\nfile not found..."; a damaged file raises a fatal error naming it.
bool LoadImageFile(const char *name, CMipSurface &surface, uint32_t flags, int32_t source);

// Reads one TGA picture of any type the TGA reader handles from the stream, with the flags of
// LoadImageFile. Throws Zarnex::CException when the stream ends early or the surface given
// without kImageCreate cannot hold the picture. Returns true.
bool ReadTgaImage(std::istream &stream, CMipSurface &surface, uint32_t flags);

// Flags of a model's texture descriptor (the material's flags word) that the loader reads.
enum : uint32_t {
    kTextureColourKeyed = 0x1,   // texel value 0 is transparent (device textures)
    kTextureMipMapped = 0x40000, // memory textures get a mip chain
};

// A named picture with a device copy and a memory copy; only the one for the renderer in use is
// filled (geometry/mesh_object.h).
using CTexture = CModelTexture;

// Texture sides beyond this are refused before anything is allocated: no renderer of this engine
// draws a larger texture, and a damaged header must not ask for gigabytes.
constexpr int32_t kMaxTextureSide = 4096;

// How textures are laid out in memory for the software rasteriser. Every memory texture has a
// power-of-two block: the pitch is the width rounded up to a power of two and the block holds the
// height rounded up to one, the padding repeating the picture (column c takes column c mod width,
// row r row r mod height), so that a span wrapping its coordinates at the block never reads past
// the texture. A single-level texture keeps the picture's width and height; a mip chain takes the
// block's size, since a level of a chain is described as exactly half the level above it.
// Paletted scene textures carry a palette block of 35 rows of 256 entries right before the texels.

// The loaders' account of the last texture they could not read: empty after a good read, else
// "<path>:\n<what was wrong>" (the text of the warning shown). Main thread only.
const std::string &LastTextureProblem();

// The model textures' loader. A model build makes one on its stack for its textures; it keeps
// nothing between calls, each call reads its file again. The descriptor of a texture is the
// material that names it: maps[2] is the file name, relative to the folder, and the flags word
// holds the bits above.
//
// Reading, for every loader here: a file that does not open gives the 32 x 32 white fallback
// texture and false, silently. A file that opens but is not a texture this engine reads (image
// types 1, 2, 9 and 10; 8, 15, 16, 24 or 32 bits; paletted images with a colour map), is cut
// short or damaged, or claims more than it holds, also gives the fallback and false, with a
// warning naming the file. An image ID is skipped.
class CTextureLib {
public:
    CTextureLib(const CPixelFormat &opaqueFormat, const CPixelFormat &keyedFormat, const char *folder,
                uint8_t forceSoftware);

    // Names the texture after the material's texture file and fills its memory copy when the
    // software back-end draws the 3D objects (Software3D) or the force-software byte is set, else
    // its device copy.
    void Load(const DbMaterial &material, CTexture &texture) const;
    // The model build's name for Load.
    void LoadMaterialTexture(const DbMaterial &material, CModelTexture &texture) const {
        Load(material, texture);
    }

    // The memory copy in the opaque format: a paletted image through its colour map, with a mip
    // chain when the material is mip-mapped (one level fewer than the halvings of the shorter side
    // down to 1, at least one level); a true-colour image in one level. True when the file was read.
    bool LoadSoftware(const DbMaterial &material, CMipSurface &surface) const;
    // The device copy: a colour-keyed material in the keyed format with texel 0 transparent; a
    // paletted image otherwise in the opaque format with a full mip chain; a true-colour one in a
    // single level. True when the file was read.
    bool LoadHardware(const DbMaterial &material, CDirectDrawSurface &surface) const;

    CPixelFormat opaqueFormat;
    CPixelFormat keyedFormat;
    CStr folder;
    uint8_t forceSoftware = 0;
};

// The scene's own textures (blob shadows, plaques), loaded by file name. By default it takes the
// display's choices: opaque ScreenFormat, keyed Alpha16TextureFormat, alpha
// BestAlphaTextureFormat, keyed, the folder given, not forced to memory.
class CSceneTextureLib {
public:
    explicit CSceneTextureLib(const char *folder);
    CSceneTextureLib(const CPixelFormat &opaqueFormat, const CPixelFormat &keyedFormat,
                     const CPixelFormat &alphaFormat, uint8_t keyed, const char *folder,
                     uint8_t forceSoftware);

    void Load(const char *name, CTexture &texture) const;
    // An 8-bit image stays 8-bit, with its shaded palette (BuildShadedPalette) in the block before
    // the texels; a colour map of more than 256 entries is refused. A true-colour image as
    // CTextureLib::LoadSoftware.
    bool LoadSoftware(const char *name, CMipSurface &surface) const;
    // One level: a paletted image in the keyed format (texel 0 transparent) when keyed, else the
    // opaque format; a true-colour image in the alpha format when it has alpha, else as a
    // paletted one, with pixels of value 0 transparent when keyed.
    bool LoadHardware(const char *name, CDirectDrawSurface &surface) const;

    CPixelFormat opaqueFormat;
    CPixelFormat keyedFormat;
    CPixelFormat alphaFormat;
    uint8_t keyed = 1;
    CStr folder;
    uint8_t forceSoftware = 0;
};

// Fills rows 1 to 34 of a shaded palette whose row 0 holds the colours in `format`: rows 1 and 2
// the colours as "x8r8g8b8" words, row 3 + k each colour at k/32 of its brightness (k = 0..31), in
// the 5-5-5 layout when the format is "r5g5b5", else 5-6-5.
void BuildShadedPalette(CSurfaceDesc &palette, const CPixelFormat &format);

// Rows in the palette block of a paletted scene texture, and entries per row.
constexpr int32_t kShadedPaletteRows = 35;
constexpr int32_t kShadedPaletteWidth = 256;

// The number of halvings that take a side down to 0: 1 for 1, 2 for 2 and 3, 9 for 256 to 511.
uint32_t SideBits(uint32_t side);
