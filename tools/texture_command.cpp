// tbotool texture: loads a texture the way the renderers do and shows the result.
//   texture png FILE OUT.png [--scene] [--mip] [--level N] [--shade K]
// prints WIDTH HEIGHT LEVELS (and "paletted" for an 8-bit scene texture), then writes that level,
// or an 8-bit scene texture through shade row 3 + K, as PNG. Exit 1 with the loader's message when
// it fell back to its stand-in.
#include "tools/commands.h"

#include "framework/data_roots.h"
#include "geometry/mesh_object.h"
#include "geometry/model_db.h"
#include "gfx2d/surface_convert.h"
#include "host/png.h"
#include "platform/display_format.h"
#include "scene3d/texture_lib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool texture png FILE OUT.png [--scene] [--mip] [--level N] [--shade K]\n", stderr);
    return 64;
}

bool ParseInt(const std::string &text, int32_t &value) {
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 1000)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

} // namespace

int RunTexture(const std::vector<std::string> &args) {
    if (args.size() < 3 || args[0] != "png")
        return Usage();
    bool scene = false, mip = false;
    int32_t level = 0, shade = -1;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--scene")
            scene = true;
        else if (args[i] == "--mip")
            mip = true;
        else if (args[i] == "--level" && i + 1 < args.size() && ParseInt(args[i + 1], level))
            ++i;
        else if (args[i] == "--shade" && i + 1 < args.size() && ParseInt(args[i + 1], shade) && shade < 32)
            ++i;
        else
            return Usage();
    }
    const std::filesystem::path file(args[1]);
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((file.parent_path().empty() ? std::string("./") : file.parent_path().string() + "/").c_str());
    Software3D = 1;

    CMipSurface texture;
    bool read = false;
    if (scene) {
        read = CSceneTextureLib("").LoadSoftware(file.filename().string().c_str(), texture);
    } else {
        DbMaterial material;
        material.maps[2] = file.filename().string();
        material.flags = mip ? uint32_t{kTextureMipMapped} : 0u;
        read = CTextureLib(ScreenFormat, Alpha16TextureFormat, "", 1).LoadSoftware(material, texture);
    }
    if (!read) {
        std::fprintf(stderr, "tbotool texture: %s\n", LastTextureProblem().c_str());
        return 1;
    }
    const bool paletted = (texture.format.flags & kPixelPaletted) != 0;
    std::printf("%d %d %u%s\n", texture.width, texture.height, texture.levelCount,
                paletted ? " paletted" : "");
    if (static_cast<uint32_t>(level) >= std::max<uint32_t>(texture.levelCount, 1)) {
        std::fprintf(stderr, "tbotool texture: the texture has no level %d\n", level);
        return 1;
    }
    CMipSurface rgba;
    texture.Lock(kSurfaceLockRead, static_cast<uint32_t>(level));
    rgba.Create(texture.width, texture.height, CPixelFormat().SetFromCode(155));
    if (paletted) {
        const int32_t row = shade >= 0 ? 3 + shade : 0;
        CMemSurface entries;
        entries.Attach(texture.palette.width, 1, texture.palette.format, texture.palette.Row(row));
        // A key no 8-bit index can equal: index 0 is looked up like the others.
        ConvertSurfacePalettedKeyed(rgba, texture, entries, 0x100);
    } else {
        ConvertSurface(rgba, texture);
    }
    texture.Unlock();
    texture.flags &= kSurfaceUnlockMask;
    // Opaque textures carry no alpha: show them opaque.
    for (int32_t y = 0; y < rgba.height; ++y)
        for (int32_t x = 0; x < rgba.width; ++x)
            rgba.Row(y)[x * 4 + 3] = 0xFF;
    if (!host::WritePngRgba(args[2], rgba.data, rgba.width, rgba.height, rgba.pitch * 4)) {
        std::fprintf(stderr, "tbotool texture: cannot write %s\n", args[2].c_str());
        return 1;
    }
    return 0;
}

} // namespace tools
