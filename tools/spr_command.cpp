// tbotool spr: sprite sets.
//   spr pack OUT.spr [--8bit] FRAME.tga...   one frame per picture (alpha below 128 transparent)
//   spr info FILE                            the frame count, then WIDTH HEIGHT per frame, read
//                                            through the sprite library
//   spr png FILE FRAME OUT.png               the frame drawn at (0, 0) on black, as PNG
// Exit 1 with the loader's code when the library refuses the set.
#include "tools/commands.h"
#include "tools/spr_writer.h"

#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "gfx2d/sprite.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "host/png.h"
#include "platform/display_format.h"
#include "scene3d/texture_lib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Returns the exit code for wrong usage, so that RunSpr can return the call directly.
int Usage() {
    std::fputs("usage: tbotool spr pack OUT.spr [--8bit] FRAME.tga...\n"
               "       tbotool spr info FILE\n"
               "       tbotool spr png FILE FRAME OUT.png\n",
               stderr);
    return 64;
}

// Any picture the TGA reader takes, as 0xAARRGGBB; pictures without alpha are opaque.
SprPicture ReadPicture(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot open the file");
    CMipSurface image;
    try {
        // Reader errors are caught and thrown again with the path in front. Pack may read many
        // pictures, and the message would otherwise not tell which one failed.
        ReadTgaImage(file, image, kImageCreate);
    } catch (const std::exception &e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    CMipSurface argb;
    argb.Create(image.width, image.height, CPixelFormat().SetFromCode(154));
    const bool paletted = (image.format.flags & kPixelPaletted) != 0;
    if (paletted)
        ConvertSurfacePalettedKeyed(argb, image, image.palette, 0x100);
    else
        ConvertSurface(argb, image);
    // In a paletted picture the pixels are only indices, so whether there is alpha has to be asked
    // of the palette's format.
    const bool hasAlpha = paletted ? image.palette.format.alphaMask != 0 : image.format.alphaMask != 0;
    SprPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    for (int32_t y = 0; y < argb.height; ++y)
        for (int32_t x = 0; x < argb.width; ++x) {
            const uint32_t v = reinterpret_cast<const uint32_t *>(argb.Row(y))[x];
            // BuildSprSet treats alpha below 128 as transparent. A picture without alpha therefore
            // gets its top byte filled, 0x00102030 becoming 0xFF102030; left at zero, the whole
            // frame would vanish.
            picture.argb.push_back(hasAlpha ? v : v | 0xFF000000u);
        }
    return picture;
}

// Expects args[1] to be the output and the rest to be pictures, whose order becomes the frame
// order. Failures are thrown for RunSpr to print. All pictures are read and the set is built
// before the output is opened, so a bad picture leaves an existing output file as it was.
int Pack(const std::vector<std::string> &args) {
    bool eightBit = false;
    std::vector<SprPicture> pictures;
    // --8bit may stand anywhere among the pictures and applies to the whole set, as the set is
    // built only after the loop.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--8bit")
            eightBit = true;
        else
            pictures.push_back(ReadPicture(args[i]));
    }
    SprSet set;
    std::string error;
    if (!BuildSprSet(pictures, eightBit, set, error))
        throw std::runtime_error(error);
    const std::string bytes = SprBytes(set);
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only at that point is
    // still noticed. A file that never opened is caught by the same test.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + args[1]);
    return 0;
}

// The set through a sprite manager, with the data root at the file's folder. On failure, the
// loader's code for the file (the library stays loaded by `holder` while it is asked).
CSprite *OpenSet(CSpriteManager &manager, std::unique_ptr<CSpriteSet> &holder, const std::string &path,
                 int32_t &code) {
    const fs::path file(path);
    SetBigFileMode(false);
    ClearDataRoots();
    // The root is always given with a trailing slash: "sets/a.spr" gives "sets/", and a bare
    // "a.spr" gives "./".
    AddDataRoot((file.parent_path().empty() ? std::string("./") : file.parent_path().string() + "/").c_str());
    manager.folder = "";
    manager.pixelFormat = ScreenFormat;
    // The manager and the set are asked for the name without its extension, while the probe
    // further down needs the full file name.
    const std::string stem = file.stem().string();
    holder = std::make_unique<CSpriteSet>(stem.c_str(), ScreenFormat, 0);
    if (CSprite *sprite = manager.GetSprite(stem.c_str(), 1))
        return sprite;
    const std::string name = file.filename().string();
    // Reached only when the manager gave no sprite. From here on the work serves to find a code
    // that explains the refusal, and the result is a null pointer on both paths.
    CDataFile probe;
    uint32_t size = 0;
    if (!probe.Open(name.c_str(), DF_READ | DF_SHARE_DENY_WRITE, false) || !probe.GetSize(&size)) {
        code = kSprCannotRead;
        return nullptr;
    }
    probe.Close();
    // The loader's buffer leaves out the 8-byte magic: a file of 20 bytes needs 12. Files of 8
    // bytes or fewer get an empty buffer, since the unsigned subtraction would wrap round to a
    // huge size.
    std::vector<uint8_t> buffer(size > 8 ? size - 8 : 0);
    // The callbacks have to be in place before LoadSpriteFile, which is given only a name and a
    // buffer and no open file.
    SetSpriteFileCallbacks(SprLib::OpenFileCallback, SprLib::ReadFileCallback, SprLib::CloseFileCallback,
                           holder.get());
    code = LoadSpriteFile(name.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    // The manager has already refused the set, so a success code here would make the caller report
    // a failure with the number for success.
    if (code == kSprOk)
        code = kSprCannotRead;
    return nullptr;
}

} // namespace

// Failures arrive in two ways: OpenSet reports a code for the loader's refusal, while Pack and the
// PNG writing throw. Both end in a message on stderr and exit code 1. An unknown subcommand or a
// wrong number of arguments drops out of the try block to the usage text.
int RunSpr(const std::vector<std::string> &args) {
    if (args.size() < 2)
        return Usage();
    try {
        if (args[0] == "pack" && args.size() >= 3)
            return Pack(args);
        if ((args[0] == "info" && args.size() == 2) || (args[0] == "png" && args.size() == 4)) {
            // The manager is declared before the holder, so the holder is destroyed first when the
            // block ends.
            CSpriteManager manager;
            std::unique_ptr<CSpriteSet> holder;
            int32_t code = 0;
            CSprite *sprite = OpenSet(manager, holder, args[1], code);
            if (!sprite) {
                std::fprintf(stderr, "tbotool spr: %s: the sprite loader answered %d\n", args[1].c_str(),
                             code);
                return 1;
            }
            const int32_t count = sprite->set->GetCount();
            if (args[0] == "info") {
                std::printf("%d\n", count);
                for (int32_t i = 0; i < count; ++i) {
                    int32_t width = 0, height = 0;
                    sprite->set->GetSpriteSize(i, width, height);
                    std::printf("%d %d\n", width, height);
                }
                return 0;
            }
            char *end = nullptr;
            const long frame = std::strtol(args[2].c_str(), &end, 10);
            // The whole argument must be a number from 0 to count - 1: in a set of 3 frames "2" is
            // accepted, "3" and "2x" are refused. The range is tested while the value is still a
            // long, before it is narrowed to 32 bits.
            if (args[2].empty() || *end || frame < 0 || frame >= count) {
                std::fprintf(stderr, "tbotool spr: %s has no frame %s\n", args[1].c_str(), args[2].c_str());
                return 1;
            }
            int32_t width = 0, height = 0;
            sprite->set->GetSpriteSize(static_cast<int32_t>(frame), width, height);
            if (width <= 0 || height <= 0) {
                std::fprintf(stderr, "tbotool spr: frame %ld is empty\n", frame);
                return 1;
            }
            CMipSurface target, rgba;
            target.Create(width, height, ScreenFormat);
            // The target is exactly as large as the frame, so the frame has to be drawn at (0, 0)
            // and not at a default position.
            sprite->defaultPosition = false;
            sprite->x = sprite->y = 0;
            sprite->Draw(target, static_cast<int32_t>(frame));
            rgba.Create(width, height, CPixelFormat().SetFromCode(155));
            ConvertSurface(rgba, target);
            // Sets the fourth byte of each pixel, so that the PNG is opaque also where the frame
            // drew nothing. For x = 2 that is byte 2 * 4 + 3 = 11 of the row.
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    rgba.Row(y)[x * 4 + 3] = 0xFF;
            if (!host::WritePngRgba(args[3], rgba.data, width, height, rgba.pitch * 4))
                throw std::runtime_error("cannot write " + args[3]);
            return 0;
        }
    } catch (const std::domain_error &e) {
        // std::domain_error derives from std::exception, so its handler must come first or the
        // general one would take it. Its text alone goes through the conversion from ANSI to
        // UTF-8.
        std::fprintf(stderr, "tbotool spr: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool spr: %s\n", e.what());
        return 1;
    }
    return Usage();
}

} // namespace tools
