/*
 * Turns TGA streams into surface pixels and surfaces into TGA streams. On reading, the header
 * decoded first drives every later step: its depth picks the pixel format, and its dimensions and
 * image type set how many bytes must follow. The size check peeks at the stream's end and returns
 * to where it was, so the pixel reader continues from the same position. Short reads surface as
 * exceptions through two shared helpers, whereas the writer reports through the stream's state.
 * Pixels are read as stored, but writing converts them first.
 */
#include "gfx2d/tga.h"

#include "framework/exceptions.h"
#include "gfx2d/surface_convert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 18;

// Judges success by the count actually read, so a partial read throws too; `what` names the part
// in the message. Zero bytes return early because even an empty read would set the fail bit on a
// stream already at its end.
void ReadExactly(std::istream &stream, void *buffer, size_t bytes, const char *what) {
    if (bytes == 0)
        return;
    stream.read(static_cast<char *>(buffer), static_cast<std::streamsize>(bytes));
    if (static_cast<size_t>(stream.gcount()) != bytes)
        throw Zarnex::CException(std::string("TGA image: ") + what + " is truncated");
}

void Skip(std::istream &stream, size_t bytes, const char *what) {
    if (bytes == 0)
        return;
    stream.ignore(static_cast<std::streamsize>(bytes));
    if (static_cast<size_t>(stream.gcount()) != bytes)
        throw Zarnex::CException(std::string("TGA image: ") + what + " is truncated");
}

// Zero marks an unsupported depth, and callers test for it. Depth 15 still occupies two bytes.
uint32_t FileBytesPerPixel(uint8_t depth) {
    switch (depth) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Low byte first, whatever the host's byte order: bytes 0x34, 0x12 give 0x1234.
uint16_t Read16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Write16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

// Fills the caller's object and returns that same object, so the result can be used in the calling
// expression. Only the 15/16-bit case consults the colour map type; 8-bit pixels count as paletted
// even when no map is declared.
CPixelFormat &CTgaHeader::GetImageFormat(CPixelFormat &format) const {
    switch (pixelDepth) {
    case 8:
        return format.SetFromCode(132);
    case 15:
    case 16:
        return format.SetFromCode(colourMapType != 0 ? 133 : 136);
    case 24:
        return format.SetFromCode(148);
    case 32:
        return format.SetFromCode(154);
    default:
        return format = CPixelFormat();
    }
}

CPixelFormat &CTgaHeader::GetColourMapFormat(CPixelFormat &format) const {
    switch (colourMapEntrySize) {
    case 8:
        return format.SetFromCode(134);
    case 15:
    case 16:
        return format.SetFromCode(136);
    case 24:
        return format.SetFromCode(148);
    case 32:
        return format.SetFromCode(154);
    default:
        return format = CPixelFormat();
    }
}

uint32_t CTgaHeader::ColourMapBytes() const {
    if (colourMapType == 0)
        return 0;
    // Entry bits round up to whole bytes: 256 entries of 15 bits take 256 * 2 = 512 bytes.
    return static_cast<uint32_t>(colourMapLength) * ((colourMapEntrySize + 7u) / 8u);
}

void ReadTgaHeader(std::istream &stream, CTgaHeader &header) {
    // Fields are picked out of a byte buffer one by one, so neither padding in the class nor host
    // byte order affects them.
    uint8_t b[kHeaderBytes];
    ReadExactly(stream, b, sizeof b, "header");
    header.idLength = b[0];
    header.colourMapType = b[1];
    header.imageType = b[2];
    header.colourMapFirst = Read16(b + 3);
    header.colourMapLength = Read16(b + 5);
    header.colourMapEntrySize = b[7];
    header.xOrigin = Read16(b + 8);
    header.yOrigin = Read16(b + 10);
    header.width = Read16(b + 12);
    header.height = Read16(b + 14);
    header.pixelDepth = b[16];
    header.descriptor = b[17];
    Skip(stream, header.idLength, "image ID");
    CPixelFormat format;
    if (header.GetImageFormat(format).flags & kPixelRgb)
        Skip(stream, header.ColourMapBytes(), "colour map");
}

uint64_t TgaLeastPixelBytes(const CTgaHeader &header) {
    const uint64_t pixelBytes = FileBytesPerPixel(header.pixelDepth);
    // Widened to 64 bits before multiplying, since 65535 x 65535 pixels of four bytes exceed 32
    // bits.
    const uint64_t pixels = static_cast<uint64_t>(header.width) * header.height;
    switch (header.imageType) {
    case 1:
    case 2:
        return pixels * pixelBytes;
    case 9:
    case 10:
        // A packet covers at most 128 pixels, so 1000 pixels of 24 bits need at least 8 packets of
        // 4 bytes, 32 in all. Without the zero test an unsupported depth would still count the
        // packet bytes and pass for a readable image in CheckTgaDataFits.
        return pixelBytes ? (pixels + 127) / 128 * (1 + pixelBytes) : 0;
    default:
        return 0;
    }
}

void CheckTgaDataFits(std::istream &stream, const CTgaHeader &header, uint64_t ahead) {
    const uint64_t least = TgaLeastPixelBytes(header);
    // Nothing would fill the surface the header sizes: refuse it rather than make a blank one.
    if (least == 0 && header.width != 0 && header.height != 0)
        throw Zarnex::CException("TGA image: image type " + std::to_string(header.imageType) + " of " +
                                 std::to_string(header.pixelDepth) + "-bit pixels is not supported");
    const uint64_t needed = ahead + least;
    if (needed == 0)
        return;
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1))
        return;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // The position must be restored before any return below, as the pixel reads carry on from
    // here.
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || !stream)
        return;
    // The comparison keeps the unsigned difference from wrapping when the position is not before
    // the end.
    const uint64_t left = end > here ? static_cast<uint64_t>(end - here) : 0;
    if (left < needed)
        throw Zarnex::CException("TGA image: the image data is truncated (" + std::to_string(header.width) +
                                 " x " + std::to_string(header.height) + " pixels of " +
                                 std::to_string(header.pixelDepth) + " bits need at least " +
                                 std::to_string(needed) + " bytes, " + std::to_string(left) + " are left)");
}

void ReadTgaPixels(std::istream &stream, const CTgaHeader &header, CSurfaceDesc &surface) {
    bool runLength = header.imageType == 9 || header.imageType == 10;
    if (!runLength && header.imageType != 1 && header.imageType != 2)
        return;
    uint32_t pixelBytes = FileBytesPerPixel(header.pixelDepth);
    if (pixelBytes == 0)
        throw Zarnex::CException("TGA image: unsupported pixel depth " + std::to_string(header.pixelDepth));
    if (header.width == 0 || header.height == 0)
        return;
    // Pitch may be negative; widening before negation keeps the lowest 32-bit value from
    // overflowing.
    int64_t absPitch = surface.pitch < 0 ? -static_cast<int64_t>(surface.pitch) : surface.pitch;
    if (!surface.data || surface.width < header.width || surface.height < header.height ||
        absPitch < header.width || (surface.format.bitCount + 7) / 8 != pixelBytes)
        throw Zarnex::CException("TGA image: the destination surface cannot hold " +
                                 std::to_string(header.width) + " x " + std::to_string(header.height) +
                                 " pixels of " + std::to_string(header.pixelDepth) + " bits");

    size_t rowBytes = static_cast<size_t>(header.width) * pixelBytes;
    bool topFirst = (header.descriptor & 0x20) != 0;
    // Maps a row's order in the file to its place in the surface. With bottom-first storage and
    // height 4, file row 0 goes to surface row 3.
    auto destinationRow = [&](uint32_t fileRow) {
        return topFirst ? surface.Row(static_cast<int32_t>(fileRow))
                        : surface.Row(surface.height - 1 - static_cast<int32_t>(fileRow));
    };

    if (!runLength) {
        for (uint32_t row = 0; row < header.height; ++row)
            ReadExactly(stream, destinationRow(row), rowBytes, "pixel data");
        return;
    }

    // Packets run across row ends: a pixel position walks the rows, so each pixel lands in its
    // row as it is unpacked.
    const size_t pixelCount = static_cast<size_t>(header.width) * header.height;
    size_t done = 0;
    auto target = [&](size_t pixel) {
        return destinationRow(static_cast<uint32_t>(pixel / header.width)) +
               (pixel % header.width) * pixelBytes;
    };
    uint8_t pixel[4];
    while (done < pixelCount) {
        uint8_t packet;
        ReadExactly(stream, &packet, 1, "run-length pixel data");
        // The low seven bits hold the count less one, so 0x83 repeats one pixel 4 times and 0x03
        // is followed by 4 literal pixels.
        const size_t count = (packet & 0x7Fu) + 1;
        // Caps the packet at the pixels still missing, so `done` never passes `pixelCount` and
        // `target` stays within the image.
        const size_t kept = std::min(count, pixelCount - done);
        if (packet & 0x80) {
            ReadExactly(stream, pixel, pixelBytes, "run-length pixel data");
            for (size_t n = 0; n < kept; ++n, ++done)
                std::memcpy(target(done), pixel, pixelBytes);
        } else {
            // A literal packet is read a row piece at a time.
            for (size_t n = 0; n < kept;) {
                // Stops at the row's end because the next row need not follow in memory. At width
                // 10 with 7 pixels done, a literal packet of 8 is read as 3, then 5.
                const size_t piece = std::min(kept - n, header.width - done % header.width);
                ReadExactly(stream, target(done), piece * pixelBytes, "run-length pixel data");
                n += piece;
                done += piece;
            }
            // The part of a literal packet that lies past the image is read and dropped.
            Skip(stream, (count - kept) * pixelBytes, "run-length pixel data");
        }
    }
}

void WriteTga(std::ostream &stream, CSurfaceDesc &surface) {
    // The header stores each dimension in 16 bits, and Write16 would silently drop anything
    // higher.
    if (surface.width < 0 || surface.height < 0 || surface.width > 0xFFFF || surface.height > 0xFFFF) {
        stream.setstate(std::ios::failbit);
        return;
    }
    CPixelFormat format;
    format.SetFromCode(surface.format.bitCount >= 24 ? 154 : 136);
    CMipSurface converted;
    converted.Create(surface.width, surface.height, format, 0, 1);
    ConvertSurface(converted, surface);

    // Zeroed fields declare no image ID, no colour map and an origin of 0, 0, so the pixels follow
    // the header directly.
    uint8_t header[kHeaderBytes] = {};
    header[2] = 2;
    Write16(header + 12, static_cast<uint32_t>(converted.width));
    Write16(header + 14, static_cast<uint32_t>(converted.height));
    header[16] = static_cast<uint8_t>(format.bitCount);
    // Declares the top row first, matching the order in which the rows are written below.
    header[17] = 0x20;

    CSurfaceLockScope lock(converted, kSurfaceLockRead);
    stream.write(reinterpret_cast<const char *>(header), sizeof header);
    // Multiplied as size_t, since the largest permitted dimensions overflow an int. One write
    // covers the whole image, which relies on the converted rows lying back to back without
    // padding.
    size_t bytes =
        static_cast<size_t>(converted.width) * static_cast<size_t>(converted.height) * format.bitCount / 8;
    // A surface with no area produces the header alone.
    if (bytes)
        stream.write(reinterpret_cast<const char *>(converted.data), static_cast<std::streamsize>(bytes));
}
