// tbotool warp view: a warp drawn as the engine's software background pass draws it, for a person
// to look at or a test to compare with the faces.
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "geometry/camera.h"
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "host/png.h"
#include "tools/commands.h"
#include "warp/warp.h"
#include "warp/warp_view.h"
#include "framework/utf8.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tools {

namespace {

constexpr const char *kViewUsage =
    "usage: tbotool warp view DIR NAME OUT.png [--look SUFFIX | --yaw DEG --pitch DEG] [--filter] "
    "[--cpu-features HEX]\n";

// Accepts the text only if all of it is a finite number. "30deg" fails because stod stops after 2
// characters, "inf" and "nan" parse but are not finite, and empty or out-of-range text makes stod
// throw. On false, value may already have been changed.
bool ParseNumber(const std::string &text, double &value) {
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value);
    } catch (...) {
        return false;
    }
}

// Restores the processor feature word when the command ends.
struct FeatureScope {
    // Taken when the object is made, so the object has to exist before ForceProcessorFeatures is
    // called.
    uint32_t saved = gProcessorFeatures;
    ~FeatureScope() { ForceProcessorFeatures(saved); }
};

} // namespace

// Works in three steps: parse the options, draw the warp into a 16-bit picture through CWarpView,
// then widen that to RGBA and write it as PNG. Returns 64 for a wrong command line and 1 when
// loading, drawing or writing fails.
int RunWarpView(const std::vector<std::string> &args) {
    if (args.size() < 4) {
        std::fputs(kViewUsage, stderr);
        return 64;
    }
    // A face index, or -1 when --look is not given and the free camera is used.
    int look = -1;
    double yaw = 0.0, pitch = 0.0;
    bool angles = false, filter = false, forced = false;
    uint32_t features = 0;
    // An option that takes a value also skips it with the extra ++i. If the value is absent or
    // does not parse, the test fails and the chain ends in the last branch, so "--yaw abc" is
    // reported as bad option '--yaw'.
    for (size_t i = 4; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--look" && hasValue) {
            for (int face = 0; face < 6; ++face)
                if (args[i + 1] == kWarpFaceSuffix[face])
                    look = face;
            if (look < 0) {
                std::fprintf(stderr, "tbotool warp view: no face '%s'\n%s", args[i + 1].c_str(), kViewUsage);
                return 64;
            }
            ++i;
        } else if (args[i] == "--yaw" && hasValue && ParseNumber(args[i + 1], yaw)) {
            angles = true;
            ++i;
        } else if (args[i] == "--pitch" && hasValue && ParseNumber(args[i + 1], pitch)) {
            angles = true;
            ++i;
        } else if (args[i] == "--filter") {
            filter = true;
        } else if (args[i] == "--cpu-features" && hasValue && ParseHexWord(args[i + 1], features)) {
            forced = true;
            ++i;
        } else {
            std::fprintf(stderr, "tbotool warp view: bad option '%s'\n%s", args[i].c_str(), kViewUsage);
            return 64;
        }
    }
    // The flag is tested and not the angles, so "--yaw 0" beside --look is refused too.
    if (look >= 0 && angles) {
        std::fprintf(stderr, "tbotool warp view: --look takes no angles\n%s", kViewUsage);
        return 64;
    }

    // Made before the word is forced, and restores it on every way out of the function, even when
    // nothing was forced.
    FeatureScope restore;
    if (forced)
        ForceProcessorFeatures(features);
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((std::filesystem::absolute(args[1]).string() + "/").c_str());

    // A face look uses the 512 side given to the cube camera and the view, so the picture has the
    // size of a 512 face and can be compared with it. The free camera draws 800 x 600.
    const int32_t width = look >= 0 ? 512 : 800;
    const int32_t height = look >= 0 ? 512 : 600;
    CPixelFormat z32, r5g6b5;
    z32.SetFromCode(168);
    r5g6b5.SetFromCode(138);
    CIntRect rect(0, 0, width - 1, height - 1);
    int rc = 0;
    try {
        CWarpView view("", z32, 1, filter ? 1 : 0, &rect, 512, 512);
        CCubeCamera cube(512);
        // Owns the free camera only. In a face look the camera pointer refers into cube, so cube
        // must live until the last draw.
        std::unique_ptr<CCameraView> own;
        CCameraView *camera = nullptr;
        if (look >= 0) {
            camera = &cube.SelectFace(look);
        } else {
            own = std::make_unique<CCameraView>();
            camera = own.get();
            // Yaw 0 and pitch 0 look along +z, and yaw 90 along +x. Positive pitch turns towards
            // -y, which is up here, as the up vector (0, -1, 0) below shows.
            const double y = yaw * M_PI / 180.0, p = pitch * M_PI / 180.0;
            const Vec3 direction(static_cast<float>(std::sin(y) * std::cos(p)),
                                 static_cast<float>(-std::sin(p)),
                                 static_cast<float>(std::cos(y) * std::cos(p)));
            camera->SetCentre(width * 0.5f, height * 0.5f);
            camera->SetViewportRect(0, height - 1, width - 1, 0);
            camera->SetFieldOfView(static_cast<float>(76.0 * M_PI / 180.0), width, height, width, height);
            camera->frame.SetOrientation(CFrame3D::WorldFrame(),
                                         Quaternion::LookRotation(direction, Vec3(0.0f, -1.0f, 0.0f)));
        }
        // The warp is selected for this camera before anything is drawn; a false result means
        // there is nothing to draw, and no picture is written.
        if (!view.SelectWarp(args[2].c_str(), *camera)) {
            std::fprintf(stderr, "tbotool warp view: cannot load %s\n", args[2].c_str());
            rc = 1;
        } else {
            CMipSurface picture;
            picture.Create(width, height, r5g6b5);
            // The first draw after a switch only refreshes the faces.
            if (view.DrawSoftware(*camera, &picture))
                view.DrawSoftware(*camera, &picture);
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t *row = picture.Row(y);
                for (int32_t x = 0; x < width; ++x) {
                    // Splits a 5-6-5 pixel and stretches each part to 0..255, rounding down: a
                    // 5-bit 16 gives 16 * 255 / 31 = 131, a 6-bit 32 gives 129, and the full
                    // values 31 and 63 give exactly 255.
                    const uint32_t p = row[x * 2] | row[x * 2 + 1] << 8;
                    uint8_t *out = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                    out[0] = static_cast<uint8_t>((p >> 11 & 0x1F) * 255 / 31);
                    out[1] = static_cast<uint8_t>((p >> 5 & 0x3F) * 255 / 63);
                    out[2] = static_cast<uint8_t>((p & 0x1F) * 255 / 31);
                    out[3] = 255;
                }
            }
            if (!host::WritePngRgba(args[3], pixels.data(), width, height, width * 4)) {
                std::fprintf(stderr, "tbotool warp view: cannot write '%s'\n", args[3].c_str());
                rc = 1;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool warp view: %s\n", AnsiToUtf8(e.what()).c_str());
        rc = 1;
    }
    // Failures after the roots were set are gathered in rc instead of returned at once, so that
    // this line is reached for them as well.
    ClearDataRoots();
    return rc;
}

} // namespace tools
