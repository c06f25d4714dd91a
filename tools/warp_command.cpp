// tbotool warp: writes and inspects warps.
//   warp pack DIR NAME OUT.vkm [--zb|--zb3]   the face files NAME*.tga / NAME*.zbf of DIR as a packed file
//   warp info DIR NAME                        loads the warp as the engine does (DIR the only data root)
//   warp render MODEL.db CAMERA DIR NAME [--packed]   renders the model from the camera into DIR
//   warp view DIR NAME OUT.png [...]          draws the warp as the software background pass does
#include "tools/commands.h"

#include "framework/data_roots.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "tools/demo_warps.h"
#include "tools/vkm_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"
#include "framework/utf8.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace tools {

// Defined in tools/warp_view_command.cpp. RunWarp passes its argument list on whole, so args[0] is
// still the word "view" there.
int RunWarpView(const std::vector<std::string> &args);

namespace {

namespace fs = std::filesystem;

// Indexed by face number, the same index that image.faces and surfaces.faces take. The groups of a
// packed file come in another order (bk, dn, ft, lf, rt, up), so this table must not be used to
// walk one.
const char *const kSuffixes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};

// Returns the exit code itself, so a command can end with "return Usage()". 64 marks a wrong
// command line, while failures at run time end with 1.
int Usage() {
    std::fputs("usage: tbotool warp pack DIR NAME OUT.vkm [--zb|--zb3]\n"
               "       tbotool warp info DIR NAME\n"
               "       tbotool warp render MODEL.db CAMERA DIR NAME [--packed]\n"
               "       tbotool warp view DIR NAME OUT.png [--look SUFFIX | --yaw DEG --pitch DEG] [--filter] "
               "[--cpu-features HEX]\n",
               stderr);
    return 64;
}

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// Binary mode matters here: the depth files are raw bytes, and newline translation would shift
// every offset behind the first changed byte.
std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A face image as 0xRRGGBB pixels, rows from the top.
std::vector<uint32_t> ReadFaceColours(const fs::path &path, uint32_t &size) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    CTgaHeader header;
    ReadTgaHeader(in, header);
    CPixelFormat imageFormat;
    header.GetImageFormat(imageFormat);
    // TGA types 2 and 10 are true colour, plain and run-length coded. Palette and grey images have
    // other type numbers and are turned away.
    if ((header.imageType != 2 && header.imageType != 10) || imageFormat.bitCount < 15)
        throw std::runtime_error(path.string() + ": not a true-colour image");
    if (header.width != header.height)
        throw std::runtime_error(path.string() + ": not square");
    CheckTgaDataFits(in, header, 0);
    CMipSurface image, argb;
    // The image keeps the file's own pixel format; argb is the 32-bit copy that every accepted
    // depth is converted to, so the code below handles one layout only.
    image.Create(header.width, header.height, imageFormat);
    argb.Create(header.width, header.height, Format(154));
    {
        // The inner block ends the write lock before ConvertSurface reads the image.
        CSurfaceLockScope lock(image, kSurfaceLockWrite);
        ReadTgaPixels(in, header, image);
    }
    ConvertSurface(argb, image);
    size = header.width;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    // Copied row by row through Row(), so the result is tightly packed even if the surface's rows
    // are spaced wider than size * 4 bytes.
    for (uint32_t y = 0; y < size; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * size], argb.Row(static_cast<int32_t>(y)), size * 4u);
    // Clears the top byte, so that 0xFF204060 becomes 0x204060.
    for (uint32_t &p : pixels)
        p &= 0xFFFFFFu;
    return pixels;
}

// Gathers the six face pairs into one WarpImage and hands it to WriteVkmFile. Nothing is written
// until all twelve input files have been read and checked; a problem in any of them throws, and
// RunWarp turns that into a message and exit code 1.
int Pack(const std::vector<std::string> &args) {
    if (args.size() < 4 || args.size() > 5)
        return Usage();
    VkmDepthKind kind = VkmDepthKind::Block4;
    if (args.size() == 5) {
        if (args[4] == "--zb")
            kind = VkmDepthKind::Grid8;
        else if (args[4] != "--zb3")
            return Usage();
    }
    const fs::path dir = args[1];
    WarpImage image;
    for (int face = 0; face < 6; ++face) {
        const std::string stem = args[2] + kSuffixes[face];
        uint32_t size = 0;
        image.faces[face].colours = ReadFaceColours(dir / (stem + ".tga"), size);
        const std::string zbf = ReadAll(dir / (stem + ".zbf"));
        // The header is 36 bytes, as BuildZbfInto lays it out: the position in the first 12, the
        // width at offset 28 and the height at 32.
        if (zbf.size() < 36)
            throw std::runtime_error(stem + ".zbf: short header");
        uint32_t dims[2];
        std::memcpy(dims, zbf.data() + 28, 8);
        // The depth map must have the side of the colour image. For a side of 512 the file needs
        // at least 36 + 512 * 512 * 4 = 1048612 bytes; extra bytes at the end are accepted and
        // ignored.
        if (dims[0] != size || dims[1] != size || zbf.size() < 36 + static_cast<size_t>(size) * size * 4)
            throw std::runtime_error(stem + ".zbf: not " + std::to_string(size) + " x " +
                                     std::to_string(size));
        // The grid depth needs a multiple of 8 and the block depth only a multiple of 4. The
        // stricter rule is applied to both, so a warp that packs with one option also packs with
        // the other.
        if (size % 8 != 0)
            throw std::runtime_error(stem + ": the side must be a multiple of 8");
        image.size = size;
        // A warp has one position, while each depth file repeats it. The one in the "ft" file is
        // used and the other five are not compared with it.
        if (face == 0) {
            std::memcpy(&image.x, zbf.data(), 4);
            std::memcpy(&image.y, zbf.data() + 4, 4);
            std::memcpy(&image.z, zbf.data() + 8, 4);
        }
        // The vector has to have its full size before memcpy fills it. The samples are taken as
        // raw floats in the host's byte order.
        image.faces[face].depths.resize(static_cast<size_t>(size) * size);
        std::memcpy(image.faces[face].depths.data(), zbf.data() + 36, image.faces[face].depths.size() * 4);
    }
    VkmOptions options;
    for (VkmDepthKind &depth : options.depth)
        depth = kind;
    std::string error;
    if (!WriteVkmFile(args[3], image, options, error))
        throw std::runtime_error(error);
    return 0;
}

// Prints a line with the name, the kind of source and the position, then one line per face:
// suffix, number of distinct colours, then lowest, highest and centre depth.
int Info(const std::vector<std::string> &args) {
    if (args.size() != 3)
        return Usage();
    const std::string &name = args[2];
    SetBigFileMode(false);
    // Roots are cleared first so that the warp can be found in DIR alone.
    ClearDataRoots();
    AddDataRoot((fs::absolute(args[1]).string() + "/").c_str());
    // Declared before the warp, which is given pointers into it: locals are destroyed in reverse
    // order, so the surfaces outlive the warp. The loaded faces are read from here further down.
    CWarpSurfaces surfaces(Format(138), Format(168));
    bool loaded = false;
    std::unique_ptr<CWarp> warp;
    try {
        warp = std::make_unique<CWarp>(name.c_str(), surfaces.facePointers, surfaces.depthPointers,
                                       surfaces.pyramids, "", Format(138), Format(168), 512, 512);
        // A failed load can show itself in two ways, as false or as an exception, and both end in
        // exit code 1.
        loaded = warp->Load();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    if (!loaded) {
        std::fprintf(stderr, "cannot load %s\n", name.c_str());
        return 1;
    }
    std::printf("%s %s %.6f %.6f %.6f\n", name.c_str(), warp->colourChunks[0] ? "packed" : "faces",
                warp->position.x, warp->position.y, warp->position.z);
    for (int face = 0; face < 6; ++face) {
        const CMipSurface &colour = surfaces.faces[face];
        const CMipSurface &depth = surfaces.depths[face];
        std::set<uint16_t> colours;
        for (int32_t y = 0; y < colour.height; ++y) {
            const uint8_t *row = colour.Row(y);
            // Each pixel is 16 bits, low byte first. Colours are counted as they stand in the
            // loaded surface, so shades that became equal at 16 bits count once.
            for (int32_t x = 0; x < colour.width; ++x)
                colours.insert(static_cast<uint16_t>(row[x * 2] | row[x * 2 + 1] << 8));
        }
        // The start values lie at the opposite ends of the range, so the first sample replaces
        // both.
        uint32_t lowest = 0xFFFFFFFFu, highest = 0;
        for (int32_t y = 0; y < depth.height; ++y) {
            const uint8_t *row = depth.Row(y);
            for (int32_t x = 0; x < depth.width; ++x) {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        // The sample at column 256 of row 256, the middle of a 512 face. The depth surface must
        // therefore be larger than 256 both ways.
        uint32_t centre;
        std::memcpy(&centre, depth.Row(256) + 256 * 4, 4);
        // Undoes the 2^31 factor of the 32-bit depth, so 1/z is printed: a surface at z = 100 is
        // stored as about 21474836 and shows as 0.010000.
        const double scale = 1.0 / 2147483648.0;
        std::printf("%s %zu %.6f %.6f %.6f\n", kSuffixes[face], colours.size(), lowest * scale,
                    highest * scale, centre * scale);
    }
    ClearDataRoots();
    return 0;
}

// Six arguments are accepted only when the last is --packed. That writes a single .vkm with the
// default options, block-coded depth on every face; otherwise WriteWarpFaces writes the loose face
// files.
int Render(const std::vector<std::string> &args) {
    if (args.size() < 5 || args.size() > 6 || (args.size() == 6 && args[5] != "--packed"))
        return Usage();
    CModelDbContent model;
    std::string error;
    if (!ReadModelFile(args[1], model, error))
        throw std::runtime_error(error);
    Vec3 centre;
    if (!FindModelCamera(model, args[2], centre))
        throw std::runtime_error(args[1] + " has no camera " + args[2]);
    const WarpImage image = RenderModelWarp(model, centre);
    const bool ok = args.size() == 6
                        ? WriteVkmFile((fs::path(args[3]) / (args[4] + ".vkm")).string(), image, {}, error)
                        : WriteWarpFaces(args[3], args[4], image, {}, error);
    if (!ok)
        throw std::runtime_error(error);
    return 0;
}

} // namespace

// The single place where exceptions of the subcommands become an exit code, so the helpers above
// can throw freely. An unknown subcommand falls through to the usage text.
int RunWarp(const std::vector<std::string> &args) {
    if (args.empty())
        return Usage();
    try {
        if (args[0] == "pack")
            return Pack(args);
        if (args[0] == "info")
            return Info(args);
        if (args[0] == "render")
            return Render(args);
        if (args[0] == "select")
            return RunWarpSelect(args);
        if (args[0] == "view")
            return RunWarpView(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool warp: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    return Usage();
}

} // namespace tools
