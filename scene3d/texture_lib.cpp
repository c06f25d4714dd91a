/*
 * Turns picture files into pixel surfaces, in two stages: the whole file is read into memory, then
 * decoded from there. A packed picture is tried first and a TGA image second, and the first file
 * found decides the result. Both decoders follow the same flags: make a surface in the screen's
 * format through a temporary one, make it in the picture's own format, or fill the surface the
 * caller gives. They report damage by throwing without knowing the file's name; the file loader
 * catches that and raises the fatal error with the name added.
 */
#include "scene3d/texture_lib.h"

#include "framework/datafile.h"
#include "framework/errors.h"
#include "framework/exceptions.h"
#include "geometry/mesh_object.h"
#include "geometry/model_db.h"
#include "gfx2d/lz.h"
#include "gfx2d/primitives.h"
#include "gfx2d/rect_copy.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "platform/display_format.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 44 bytes: the packed size is the word at offsets 40 to 43, and the LZ data starts at 44.
constexpr uint32_t kPackedHeaderBytes = 4 + 4 + 36;
// Packed pictures are screen-sized at most; this keeps a damaged size from asking for gigabytes.
constexpr uint32_t kMaxPackedSide = 8192;

CPixelFormat R5G6B5() {
    CPixelFormat format;
    return format.SetFromCode(138);
}

// Builds the word byte by byte, so neither the alignment of the pointer nor the byte order of the
// machine matters: 40 01 00 00 (hex) gives 0x140 = 320. The top byte is made unsigned before its
// shift, since 128 or more shifted by 24 does not fit a signed int. The caller must have four
// readable bytes there.
uint32_t ReadLe32(const uint8_t *bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A paletted picture is only as good as its colour map: without one (map type 0, or no entries)
// every index would go through a palette that is not there.
void CheckColourMap(const CTgaHeader &header, const CPixelFormat &mapFormat, const char *what) {
    if (header.colourMapType == 0 || header.colourMapLength == 0)
        throw Zarnex::CException(std::string(what) + ": the paletted image has no colour map");
    if (mapFormat.bitCount == 0)
        throw Zarnex::CException(std::string(what) + ": unsupported colour-map entry size " +
                                 std::to_string(header.colourMapEntrySize));
}

// An empty file gives an empty vector without a read; the decoders then find the header too short
// and report it.
std::vector<uint8_t> ReadWholeFile(CDataFile &file, const std::string &name) {
    uint32_t size = 0;
    if (!file.GetSize(&size))
        ThrowError("%s:\ncannot be read...", name.c_str());
    std::vector<uint8_t> bytes(size);
    if (size && !file.Read(bytes.data(), size))
        ThrowError("%s:\ncannot be read...", name.c_str());
    return bytes;
}

// Copies tightly packed 16-bit rows into a locked surface of that size.
void CopyRows16(CSurfaceDesc &surface, const std::vector<uint8_t> &pixels, uint32_t width, uint32_t height) {
    CSurfaceLockScope lock(surface, kSurfaceLockWrite);
    // Widened before the multiplication, so row offsets are computed in size_t.
    size_t rowBytes = static_cast<size_t>(width) * 2;
    if (rowBytes == 0)
        return; // a picture without columns has no pixel bytes at all
    // The source rows lie end to end, but the surface's may be spaced wider, so each row is copied
    // to the address that Row gives.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(surface.Row(static_cast<int32_t>(y)), pixels.data() + y * rowBytes, rowBytes);
}

// The packed picture: width, height, a 36-byte block whose last word is the packed size, then the
// LZ data of width x height "r5g6b5" pixels, rows top-down.
void LoadPackedPicture(const std::vector<uint8_t> &file, CMipSurface &surface, uint32_t flags) {
    // Must come before the rest: the header words are read at fixed offsets, and the unsigned
    // subtraction in the packed-size test would wrap round for a shorter file.
    if (file.size() < kPackedHeaderBytes)
        throw Zarnex::CException("the packed picture's header is truncated");
    uint32_t width = ReadLe32(file.data());
    uint32_t height = ReadLe32(file.data() + 4);
    uint32_t packedSize = ReadLe32(file.data() + kPackedHeaderBytes - 4);
    if (width > kMaxPackedSide || height > kMaxPackedSide)
        throw Zarnex::CException("the packed picture's size " + std::to_string(width) + " x " +
                                 std::to_string(height) + " is out of range");
    // Bytes left over after the packed data are accepted and ignored.
    if (packedSize > file.size() - kPackedHeaderBytes)
        throw Zarnex::CException("the packed picture's data is truncated");
    // With both sides held to 8192 this is at most 8192 x 8192 x 2 = 134,217,728, which fits even
    // a 32-bit size_t.
    size_t pixelBytes = static_cast<size_t>(width) * height * 2;
    // Refuses a size that the packed data could not fill even at the best ratio, before the buffer
    // is allocated. The product is taken in 64 bits so that a large packed size cannot overflow
    // it.
    if (pixelBytes > static_cast<uint64_t>(packedSize) * kLzMaxUnpackRatio)
        throw Zarnex::CException("the packed picture's data is too short for " + std::to_string(width) +
                                 " x " + std::to_string(height) + " pixels");
    std::vector<uint8_t> pixels(pixelBytes);
    // The picture is unpacked completely and its length checked before the caller's surface is
    // touched, so damaged data leaves that surface as it was.
    size_t unpacked = UnpackLz(file.data() + kPackedHeaderBytes, packedSize, pixels.data(), pixelBytes);
    if (unpacked != pixelBytes)
        throw Zarnex::CException("the packed picture holds " + std::to_string(unpacked) +
                                 " bytes of pixels, not " + std::to_string(pixelBytes));

    const int32_t w = static_cast<int32_t>(width);
    const int32_t h = static_cast<int32_t>(height);
    if ((flags & kImageCreate) && (flags & kImageConvert)) {
        CMipSurface unpackedSurface;
        unpackedSurface.Create(w, h, R5G6B5());
        CopyRows16(unpackedSurface, pixels, width, height);
        surface.Create(w, h, ScreenFormat);
        ConvertSurface(surface, unpackedSurface);
    } else if (flags & kImageCreate) {
        surface.Create(w, h, R5G6B5());
        CopyRows16(surface, pixels, width, height);
    } else {
        // The copy writes width x 2 bytes into each of height rows and converts nothing, so a
        // surface of another size or depth would be overrun or left partly filled.
        if (surface.width != w || surface.height != h || surface.format.bitCount != 16 || !surface.data)
            throw Zarnex::CException("the surface does not have the packed picture's size and depth");
        CopyRows16(surface, pixels, width, height);
    }
}

} // namespace

// Reads strictly forward: header, colour map, pixels. The stream must stand at the header on
// entry, and the map's bytes must be consumed before ReadTgaPixels, or they would be taken for
// pixels.
bool ReadTgaImage(std::istream &stream, CMipSurface &surface, uint32_t flags) {
    CTgaHeader header;
    ReadTgaHeader(stream, header);
    CPixelFormat imageFormat;
    header.GetImageFormat(imageFormat);
    if (imageFormat.bitCount == 0)
        throw Zarnex::CException("TGA image: unsupported pixel depth " + std::to_string(header.pixelDepth));
    const bool paletted = (imageFormat.flags & kPixelPaletted) != 0;
    CPixelFormat mapFormat;
    header.GetColourMapFormat(mapFormat);
    if (paletted)
        CheckColourMap(header, mapFormat, "TGA image");
    const uint32_t mapBytes = paletted ? header.ColourMapBytes() : 0;
    // Done before the surfaces are created, so a header that claims more than the stream holds
    // costs no large allocation.
    CheckTgaDataFits(stream, header, mapBytes);
    const int32_t width = header.width;
    const int32_t height = header.height;

    // The colour map lies before the pixels: read it where it can be kept, else step over it.
    auto readColourMap = [&](CSurfaceDesc *palette) {
        // The bytes are read even with no palette to keep them, because the read is what moves the
        // stream on to the pixels. For a true-colour picture mapBytes is 0 and this does nothing.
        std::vector<char> map(mapBytes);
        stream.read(map.data(), static_cast<std::streamsize>(mapBytes));
        if (static_cast<uint32_t>(stream.gcount()) != mapBytes)
            throw Zarnex::CException("TGA image: the colour map is truncated");
        // The map is copied when the palette row has room for it: 256 entries of 24 bits hold 768
        // bytes, just enough for a 768-byte map. A smaller palette is left as created.
        if (palette && palette->data &&
            static_cast<uint64_t>(palette->width) * palette->format.bitCount / 8 >= mapBytes)
            std::memcpy(palette->data, map.data(), mapBytes);
    };

    if ((flags & kImageCreate) && (flags & kImageConvert)) {
        CMipSurface palette;
        if (paletted) {
            palette.Create(header.colourMapLength, 1, mapFormat);
            readColourMap(&palette);
        }
        CMipSurface image;
        image.Create(width, height, imageFormat);
        {
            // The inner block ends this lock before the conversion below uses the image.
            CSurfaceLockScope lock(image, kSurfaceLockRead | kSurfaceLockWrite);
            ReadTgaPixels(stream, header, image);
        }
        // Made after the pixels were read, so a stream that ends early leaves the caller's surface
        // unchanged on this path.
        surface.Create(width, height, ScreenFormat);
        if (paletted)
            ConvertSurfacePaletted(surface, image, palette);
        else
            ConvertSurface(surface, image);
    } else if (flags & kImageCreate) {
        // The palette is kept when the map's bytes make a whole number of entries, as 768 x 8 =
        // 6144 bits do at 24 bits each. Otherwise the surface gets the indices alone and the map
        // is stepped over.
        if (paletted && mapFormat.bitCount != 0 && (mapBytes * 8) % mapFormat.bitCount == 0) {
            surface.CreatePaletted(width, height, imageFormat, header.colourMapLength, 1, mapFormat);
            readColourMap(&surface.palette);
        } else {
            surface.Create(width, height, imageFormat);
            readColourMap(nullptr);
        }
        CSurfaceLockScope lock(surface, kSurfaceLockRead | kSurfaceLockWrite);
        ReadTgaPixels(stream, header, surface);
    } else {
        // Filling in place stores pixels alone: a paletted picture's map is dropped, and a palette
        // the surface already has is not changed.
        readColourMap(nullptr);
        CSurfaceLockScope lock(surface, kSurfaceLockRead | kSurfaceLockWrite);
        ReadTgaPixels(stream, header, surface);
    }
    return true;
}

bool LoadImageFile(const char *name, CMipSurface &surface, uint32_t flags, int32_t source) {
    const bool forceDisk = source != 0;
    const std::string base = name ? name : "";

    const std::string packedName = base + ".tgp";
    CDataFile packed;
    // Once the packed file opens there is no way back to the TGA image: a damaged one raises the
    // error even if a good ".tga" lies beside it.
    if (packed.Open(packedName.c_str(), DF_READ | DF_SHARE_DENY_WRITE, forceDisk)) {
        std::vector<uint8_t> bytes = ReadWholeFile(packed, packedName);
        packed.Close();
        try {
            LoadPackedPicture(bytes, surface, flags);
        } catch (const Zarnex::CException &error) {
            ThrowError("%s:\n%s", packedName.c_str(), error.what());
        }
        return true;
    }

    const std::string imageName = base + ".tga";
    // With no data roots the loop does not run and the result is false.
    const int32_t roots = GetDataRootCount();
    for (int32_t root = 0; root < roots; ++root) {
        if (!FileExists(imageName.c_str(), root, forceDisk, false))
            continue;
        // The roots before this one lack the file, so the data file opens it from this root.
        CDataFile file;
        if (!file.Open(imageName.c_str(), DF_READ | DF_SHARE_DENY_WRITE, forceDisk))
            ThrowError("%s:\nfile not found...", imageName.c_str());
        std::vector<uint8_t> bytes = ReadWholeFile(file, imageName);
        file.Close();
        // The bytes are copied into a stream of their own, so the file can be closed before
        // decoding starts.
        std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        try {
            ReadTgaImage(stream, surface, flags);
        } catch (const Zarnex::CException &error) {
            ThrowError("%s:\n%s", imageName.c_str(), error.what());
        }
        return true;
    }
    return false;
}
