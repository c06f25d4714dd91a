#pragma once
// The texture loader: pictures read from the data files into memory surfaces. The 2D picture
// path (packed ".tgp" pictures and TGA images) that the save thumbnails use, and the model
// textures that the model build loads through CTextureLib.
#include "framework/str.h"
#include "gfx2d/surface.h"

#include <cstdint>
#include <istream>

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

// The model textures' loader. A model build makes one on its stack for its textures; it keeps
// nothing between calls, each call reads its file again. The descriptor of a texture is the
// material that names it: maps[2] is the file name, relative to the folder, and the flags word
// holds the bits above.
class CTextureLib {
public:
    CTextureLib(const CPixelFormat &opaqueFormat, const CPixelFormat &keyedFormat, const char *folder,
                uint8_t forceSoftware);

    // Names the texture after the material's texture file and loads that file into its memory
    // surface when the software back-end draws the 3D objects (Software3D) or the force-software
    // byte is set. The device copy that the 3D device would draw from is not made here.
    void LoadMaterialTexture(const DbMaterial &material, CModelTexture &texture) const;

    // Reads folder + maps[2] into the surface in the opaque format: a paletted image through its
    // colour map, with a mip chain when the material is mip-mapped (one level fewer than the
    // halvings of the shorter side down to 1, at least one level); a true-colour image in one
    // level. A file that does not open gives the 32 x 32 white stand-in and false. A damaged file
    // raises the fatal error "<path>:\n<what was wrong>".
    bool LoadSoftware(const DbMaterial &material, CMipSurface &surface) const;

    CPixelFormat opaqueFormat;
    CPixelFormat keyedFormat;
    CStr folder;
    uint8_t forceSoftware = 0;
};

// The number of halvings that take a side down to 0: 1 for 1, 2 for 2 and 3, 9 for 256 to 511.
uint32_t SideBits(uint32_t side);
