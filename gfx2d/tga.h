#pragma once
// TGA images: the 18-byte header, the raw and run-length pixel reader, and the uncompressed
// true-colour writer. Reading is done in steps so that the caller picks the destination surface
// between them: ReadTgaHeader, optionally the colour map, GetImageFormat, create and lock the
// surface, ReadTgaPixels, unlock.
#include "gfx2d/surface.h"

#include <cstdint>
#include <istream>
#include <ostream>

class CTgaHeader {
public:
    // The image format the pixel depth implies: 8 "palette8"; 15/16 "palette16" when a colour map
    // is declared, else "r5g5b5"; 24 "r8g8b8"; 32 "a8r8g8b8"; otherwise all zero (unusable).
    CPixelFormat &GetImageFormat(CPixelFormat &format) const;
    // The colour-map entry format from the entry size: 8 "r3g3b2", 15/16 "r5g5b5", 24 "r8g8b8",
    // 32 "a8r8g8b8"; otherwise all zero.
    CPixelFormat &GetColourMapFormat(CPixelFormat &format) const;

    // Bytes of the colour map that follows the image ID (entries of 15 bits take two bytes).
    uint32_t ColourMapBytes() const;

    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t colourMapFirst = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0; // 0x20: top row first
};

// Reads the header and skips the image ID. The stream is left at the colour map when the image
// format is paletted (the caller reads or skips it), else at the pixel data: a colour map that a
// true-colour image declares is skipped, as no reader of such images uses it. Throws
// Zarnex::CException when the stream ends early.
void ReadTgaHeader(std::istream &stream, CTgaHeader &header);

// The fewest bytes the header's pixel data can take: width x height x pixel size for raw images;
// for run-length ones one packet (1 + pixel size bytes) per 128 pixels, rounded up. 0 for image
// types that carry no pixels this reader reads, and for unsupported depths.
uint64_t TgaLeastPixelBytes(const CTgaHeader &header);

// Called between ReadTgaHeader and the allocation of any surface the header sizes: throws
// Zarnex::CException ("... is truncated") when the bytes left in the stream are fewer than
// `ahead` (the colour map still to be read, for a paletted image) plus TgaLeastPixelBytes, so that
// a damaged header cannot make the caller allocate what the file cannot fill. A stream that
// cannot tell its length is not checked here (the reads still are). An image of an image type or
// depth whose pixels are not read here is refused the same way, unless it has no pixels at all.
void CheckTgaDataFits(std::istream &stream, const CTgaHeader &header, uint64_t ahead);

// Reads the pixels of image types 1 and 2 (raw) and 9 and 10 (run-length) as stored, without
// conversion, into a surface of the header's width, height and image format that the caller has
// locked; rows stored bottom first land flipped. Other image types read nothing. Throws
// Zarnex::CException for an unsupported depth, a surface that cannot hold the image, and pixel
// data that ends early. A run-length packet reaching past the image is cut at its end. Packets
// are unpacked straight into the surface's rows (no image-sized buffer of its own).
void ReadTgaPixels(std::istream &stream, const CTgaHeader &header, CSurfaceDesc &surface);

// Writes the surface as an uncompressed true-colour image, converted to "a8r8g8b8" when it has 24
// or more bits per pixel, else to "r5g5b5". Stream errors are left in the stream's state; a
// surface too large for the format sets the fail bit and writes nothing.
void WriteTga(std::ostream &stream, CSurfaceDesc &surface);
