#pragma once
// The texture loader: pictures read from the data files into memory surfaces. So far the 2D
// picture path (packed ".tgp" pictures and TGA images) that the save thumbnails use.
#include "gfx2d/surface.h"

#include <cstdint>
#include <istream>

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
