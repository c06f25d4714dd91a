#include "app/pictures.h"

#include "app/app_settings.h"
#include "app/installation.h"
#include "app/startup.h"
#include "framework/datafile.h"
#include "framework/debug_stream.h"
#include "framework/exceptions.h"
#include "framework/folders.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_fade.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/tga.h"
#include "gfx2d/tgp.h"
#include "host/display.h"
#include "host/files.h"
#include "platform/app_window.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"

#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kR5G6B5Code = 138;

bool DisplayIs565() {
    return ScreenPixelFormat.GetCode() == kR5G6B5Code;
}

enum class Found { No, Yes, Damaged };

Found LoadTgp(const std::string &path, CMipSurface &loaded) {
    CDataFile file;
    if (!file.Open(path.c_str(), DF_READ | DF_SHARE_DENY_WRITE))
        return Found::No;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    if (!file.GetSize(&size)) {
        DebugStream << path << ": cannot be read\n";
        return Found::Damaged;
    }
    bytes.resize(size);
    if (size && !file.Read(bytes.data(), size)) {
        DebugStream << path << ": cannot be read\n";
        return Found::Damaged;
    }
    try {
        ReadTgp(bytes.data(), bytes.size(), loaded, path.c_str());
    } catch (const Zarnex::CException &error) {
        DebugStream << error.what() << "\n";
        return Found::Damaged;
    }
    return Found::Yes;
}

// The installation folder rather than the process's current folder: the program does not run
// from its installation here.
Found LoadTga(const std::string &path, CMipSurface &loaded) {
    std::ifstream stream(host::ResolvePath(std::string(InstallFolder.Text()) + path + ".tga"),
                         std::ios::binary);
    if (!stream)
        return Found::No;
    try {
        CTgaHeader header;
        ReadTgaHeader(stream, header);
        CPixelFormat format;
        header.GetImageFormat(format);
        // Screen pictures are true-colour; a paletted one has nothing to convert it with here.
        if (format.bitCount == 0 || (format.flags & kPixelPaletted) || header.width == 0 ||
            header.height == 0)
            throw Zarnex::CException("not a true-colour picture");
        CheckTgaDataFits(stream, header, 0);
        loaded.Create(header.width, header.height, format);
        CSurfaceLockScope lock(loaded, kSurfaceLockWrite);
        ReadTgaPixels(stream, header, loaded);
    } catch (const Zarnex::CException &error) {
        DebugStream << path << ".tga: " << error.what() << "\n";
        return Found::Damaged;
    }
    return Found::Yes;
}

bool FrameLimitReached() {
    return host::GetDisplay().FrameLimitReached();
}

// The window's messages after every flip, as the game's own frames take them: a window closed (or
// the quit the display's frame limit posts) ends the program at the frame it came in, not at the
// next frame of the game, which the loading and the fade may put seconds away. The keyboard and the
// mouse are left to the screens that read them.
void TakeWindowMessages() {
    int code = 0;
    if (DispatchMessages(code))
        gApplication.Exit(code);
}

void PresentThreeTimes(CMipSurface *picture) {
    for (int i = 0; i < 3 && !FrameLimitReached(); ++i) {
        if (picture)
            LockAndConvert(BackBufferSurface, *picture, false, 0);
        else
            ClearSurface(BackBufferSurface, ColourARGB());
        DisplayWindow.Flip();
        TakeWindowMessages();
    }
}

// A clock that stands still (a test's) must not hold the program in a fade.
constexpr int kMaxFadeFrames = 10000;

// Steps the fade into the back buffer and flips until it has drawn its last picture.
void RunFade(CScreenFade &fade, CSurfaceDesc &image) {
    bool running = true;
    for (int frame = 0; running && frame < kMaxFadeFrames && !FrameLimitReached(); ++frame) {
        BackBufferSurface.Lock(kSurfaceLockWrite, 0);
        running = fade.Step(BackBufferSurface, image, nullptr, nullptr);
        BackBufferSurface.flags &= kSurfaceUnlockMask;
        BackBufferSurface.Unlock();
        DisplayWindow.Flip();
        TakeWindowMessages();
    }
}

} // namespace

std::string PictureFolder() {
    CStr screens;
    MakeFolderPath(AppFolders[kFolderScreens].Text(), screens);
    return std::string(screens.Text()) + (DisplayWindow.GetWidth() == 640 ? "640x480\\" : "800x600\\");
}

bool LoadPicture(const std::string &path, CMipSurface &screenCopy) {
    CMipSurface loaded;
    Found found = LoadTgp(path + ".tgp", loaded);
    if (found == Found::No)
        found = LoadTga(path, loaded);
    if (found != Found::Yes)
        return false;
    screenCopy.Create(loaded.width, loaded.height, ScreenPixelFormat);
    LockAndConvert(screenCopy, loaded, false, 0);
    return true;
}

bool ShowPicture(const char *name, bool fadeIn) {
    CScreenFade fade(DisplayIs565());
    fade.StartFadeFromColour(kPictureFadeMs, false, 0);
    CMipSurface screenCopy;
    if (!LoadPicture(PictureFolder() + (name ? name : ""), screenCopy))
        return false;
    CSurfaceLockScope locked(screenCopy, kSurfaceLockRead);
    if (fadeIn)
        RunFade(fade, screenCopy);
    PresentThreeTimes(&screenCopy);
    return true;
}

bool ShowSplash(bool fadeIn) {
    return ShowPicture("Couv", fadeIn);
}

void FadeOutScreen() {
    CMipSurface copy;
    copy.Create(DisplayWindow.GetWidth(), DisplayWindow.GetHeight(), ScreenPixelFormat);
    LockAndConvert(copy, BackBufferSurface, false, 0);
    CScreenFade fade(DisplayIs565());
    fade.StartFadeToColour(kPictureFadeMs, false, 0);
    CSurfaceLockScope locked(copy, kSurfaceLockRead);
    RunFade(fade, copy);
    PresentThreeTimes(nullptr);
}
