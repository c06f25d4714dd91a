#include "gfx2d/tga.h"

#include "framework/exceptions.h"
#include "gfx2d/surface_convert.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 18;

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

uint16_t Read16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Write16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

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
    return static_cast<uint32_t>(colourMapLength) * ((colourMapEntrySize + 7u) / 8u);
}

void ReadTgaHeader(std::istream &stream, CTgaHeader &header) {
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

void ReadTgaPixels(std::istream &stream, const CTgaHeader &header, CSurfaceDesc &surface) {
    bool runLength = header.imageType == 9 || header.imageType == 10;
    if (!runLength && header.imageType != 1 && header.imageType != 2)
        return;
    uint32_t pixelBytes = FileBytesPerPixel(header.pixelDepth);
    if (pixelBytes == 0)
        throw Zarnex::CException("TGA image: unsupported pixel depth " + std::to_string(header.pixelDepth));
    if (header.width == 0 || header.height == 0)
        return;
    int64_t absPitch = surface.pitch < 0 ? -static_cast<int64_t>(surface.pitch) : surface.pitch;
    if (!surface.data || surface.width < header.width || surface.height < header.height ||
        absPitch < header.width || (surface.format.bitCount + 7) / 8 != pixelBytes)
        throw Zarnex::CException("TGA image: the destination surface cannot hold " +
                                 std::to_string(header.width) + " x " + std::to_string(header.height) +
                                 " pixels of " + std::to_string(header.pixelDepth) + " bits");

    size_t rowBytes = static_cast<size_t>(header.width) * pixelBytes;
    bool topFirst = (header.descriptor & 0x20) != 0;
    auto destinationRow = [&](uint32_t fileRow) {
        return topFirst ? surface.Row(static_cast<int32_t>(fileRow))
                        : surface.Row(surface.height - 1 - static_cast<int32_t>(fileRow));
    };

    if (!runLength) {
        for (uint32_t row = 0; row < header.height; ++row)
            ReadExactly(stream, destinationRow(row), rowBytes, "pixel data");
        return;
    }

    // Packets run across row ends, so the whole image is unpacked first.
    std::vector<uint8_t> image(rowBytes * header.height);
    uint8_t pixel[4];
    size_t filled = 0;
    while (filled < image.size()) {
        uint8_t packet;
        ReadExactly(stream, &packet, 1, "run-length pixel data");
        size_t count = (packet & 0x7Fu) + 1;
        size_t room = (image.size() - filled) / pixelBytes;
        if (packet & 0x80) {
            ReadExactly(stream, pixel, pixelBytes, "run-length pixel data");
            for (size_t n = 0; n < count && n < room; ++n, filled += pixelBytes)
                std::memcpy(image.data() + filled, pixel, pixelBytes);
        } else {
            size_t kept = std::min(count, room) * pixelBytes;
            ReadExactly(stream, image.data() + filled, kept, "run-length pixel data");
            filled += kept;
            // The part of a literal packet that lies past the image is read and dropped.
            Skip(stream, (count * pixelBytes) - kept, "run-length pixel data");
        }
    }
    for (uint32_t row = 0; row < header.height; ++row)
        std::memcpy(destinationRow(row), image.data() + row * rowBytes, rowBytes);
}

void WriteTga(std::ostream &stream, CSurfaceDesc &surface) {
    if (surface.width < 0 || surface.height < 0 || surface.width > 0xFFFF || surface.height > 0xFFFF) {
        stream.setstate(std::ios::failbit);
        return;
    }
    CPixelFormat format;
    format.SetFromCode(surface.format.bitCount >= 24 ? 154 : 136);
    CMipSurface converted;
    converted.Create(surface.width, surface.height, format, 0, 1);
    ConvertSurface(converted, surface);

    uint8_t header[kHeaderBytes] = {};
    header[2] = 2;
    Write16(header + 12, static_cast<uint32_t>(converted.width));
    Write16(header + 14, static_cast<uint32_t>(converted.height));
    header[16] = static_cast<uint8_t>(format.bitCount);
    header[17] = 0x20;

    CSurfaceLockScope lock(converted, kSurfaceLockRead);
    stream.write(reinterpret_cast<const char *>(header), sizeof header);
    size_t bytes =
        static_cast<size_t>(converted.width) * static_cast<size_t>(converted.height) * format.bitCount / 8;
    if (bytes)
        stream.write(reinterpret_cast<const char *>(converted.data), static_cast<std::streamsize>(bytes));
}
