// tbotool tga: looks at TGA images the engine reads or writes.
//   tga info FILE          prints WIDTH HEIGHT BITS
//   tga png IN.tga OUT.png writes the picture as a PNG
#include "tools/commands.h"

#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "host/png.h"
#include "framework/utf8.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool tga info FILE\n       tbotool tga png IN.tga OUT.png\n", stderr);
    return 64;
}

} // namespace

// Reads the stream strictly forwards: header, colour map if the image is paletted, then pixels.
// Input it refuses ends in an exception, and rgba is created only after the pixels have been read,
// so a refusal before that leaves it untouched.
void LoadTgaAsRgba(std::istream &stream, CMipSurface &rgba) {
    CTgaHeader header;
    ReadTgaHeader(stream, header);
    // Types 1 and 2 are colour-mapped and true-colour images, 9 and 10 their run-length encoded
    // forms; greyscale types 3 and 11 end here.
    if (header.imageType != 1 && header.imageType != 2 && header.imageType != 9 && header.imageType != 10)
        throw std::runtime_error("unsupported image type " + std::to_string(header.imageType));
    CPixelFormat imageFormat;
    header.GetImageFormat(imageFormat);
    if (imageFormat.bitCount == 0)
        throw std::runtime_error("unsupported pixel depth " + std::to_string(header.pixelDepth));

    CMipSurface palette;
    bool paletted = (imageFormat.flags & kPixelPaletted) != 0;
    // Comes before the palette and the image are created, because their sizes are taken straight
    // from the header.
    CheckTgaDataFits(stream, header, paletted ? header.ColourMapBytes() : 0);
    if (paletted) {
        CPixelFormat mapFormat;
        header.GetColourMapFormat(mapFormat);
        if (imageFormat.bitCount != 8 || header.colourMapType == 0 || mapFormat.bitCount == 0)
            throw std::runtime_error("unsupported colour map");
        // One row with one pixel per entry, so an index is the x position of its colour.
        palette.Create(header.colourMapLength, 1, mapFormat);
        CSurfaceLockScope lock(palette, kSurfaceLockWrite);
        stream.read(reinterpret_cast<char *>(palette.data), header.ColourMapBytes());
        // A short read does not throw by itself, so the byte count is compared.
        if (static_cast<uint32_t>(stream.gcount()) != header.ColourMapBytes())
            throw std::runtime_error("the colour map is truncated");
    }

    CMipSurface image;
    image.Create(header.width, header.height, imageFormat);
    {
        // The inner block ends this lock before the image is converted.
        CSurfaceLockScope lock(image, kSurfaceLockRead | kSurfaceLockWrite);
        ReadTgaPixels(stream, header, image);
    }
    CPixelFormat rgbaFormat;
    rgba.Create(header.width, header.height, rgbaFormat.SetFromCode(155));
    if (paletted)
        // A key no 8-bit index can equal: every index is looked up, index 0 included.
        ConvertSurfacePalettedKeyed(rgba, image, palette, 0x100);
    else
        ConvertSurface(rgba, image);
}

int RunTga(const std::vector<std::string> &args) {
    if (args.empty())
        return Usage();
    try {
        if (args[0] == "info" && args.size() == 2) {
            std::ifstream file(args[1], std::ios::binary);
            if (!file)
                throw std::runtime_error("cannot open the file");
            // Only the header is read, so the type and depth checks of LoadTgaAsRgba do not apply
            // to info.
            CTgaHeader header;
            ReadTgaHeader(file, header);
            std::printf("%u %u %u\n", header.width, header.height, header.pixelDepth);
            return 0;
        }
        if (args[0] == "png" && args.size() == 3) {
            std::ifstream file(args[1], std::ios::binary);
            if (!file)
                throw std::runtime_error("cannot open the file");
            CMipSurface rgba;
            LoadTgaAsRgba(file, rgba);
            // The pitch is scaled to bytes, four per pixel.
            if (!host::WritePngRgba(args[2], rgba.data, rgba.width, rgba.height, rgba.pitch * 4))
                throw std::runtime_error("cannot write " + args[2]);
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool tga: %s: %s\n", args.size() > 1 ? args[1].c_str() : "", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    // Reached by an unknown word or a wrong argument count, such as png without an output; a
    // failure inside a matched command returns 1 instead.
    return Usage();
}

} // namespace tools
