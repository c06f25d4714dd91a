/*
 * Shows a picture over the screen and, when asked, ends on a click. Draw carries out the fades and
 * moves the state on when one finishes; Run starts the fade-out and ends the task; OnLButtonUp
 * merely records the click that Run reads. Init must come first, since both fades need the screen
 * copy and the picture it prepares.
 */
#include "ui/couv.h"

#include "app/pictures.h"
#include "gfx2d/surface_convert.h"
#include "platform/display_setup.h"

namespace {
constexpr uint32_t kR5G6B5Code = 138;
} // namespace

CCouv::CCouv(const char *pictureFolder, const char *name, bool fadingOn, bool clickEndsOn, bool endsItselfOn)
    : CTask(name, -1, kRunPriority, kDrawOrder), folder(pictureFolder ? pictureFolder : ""),
      fade(ScreenPixelFormat.GetCode() == kR5G6B5Code), fading(fadingOn), clickEnds(clickEndsOn),
      endsItself(endsItselfOn) {}

bool CCouv::Init() {
    if (fading) {
        fade.StartCrossFade(kFadeMs, false);
        savedScreen.Create(BackBufferSurface.width, BackBufferSurface.height, ScreenPixelFormat);
        // Taken before the picture is first drawn, since the fade-out returns to this same copy.
        LockAndConvert(savedScreen, BackBufferSurface, false, 0);
    }
    return LoadPicture(folder + (name ? name : ""), picture);
}

int CCouv::Run() {
    if (fading) {
        // A click during the fade-in is kept and acted on here once the picture is fully shown.
        if (state == kShown && clicked) {
            state = kFadingOut;
            fade.StartCrossFade(kFadeMs, false);
        } else if (state == kFadedOut && endsItself) {
            result = 1;
            ended = 1;
        }
    } else if (endsItself && clicked) {
        result = 1;
        ended = 1;
    }
    return 1;
}

bool CCouv::Draw() {
    if (!fading) {
        LockAndConvert(BackBufferSurface, picture, false, 0);
        return true;
    }
    switch (state) {
    case kFadingIn: {
        CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
        CSurfaceLockScope from(savedScreen, kSurfaceLockRead);
        CSurfaceLockScope to(picture, kSurfaceLockRead);
        if (!fade.Step(BackBufferSurface, savedScreen, &picture, nullptr))
            state = kShown;
        break;
    }
    case kShown:
        LockAndConvert(BackBufferSurface, picture, false, 0);
        break;
    case kFadingOut: {
        CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
        CSurfaceLockScope from(picture, kSurfaceLockRead);
        CSurfaceLockScope to(savedScreen, kSurfaceLockRead);
        if (!fade.Step(BackBufferSurface, picture, &savedScreen, nullptr))
            state = kFadedOut;
        break;
    }
    // Once faded out the task stays alive unless it ends itself, but draws nothing.
    default:
        break;
    }
    return true;
}

bool CCouv::OnLButtonUp(int32_t, int32_t, uint32_t) {
    if (clickEnds)
        clicked = true;
    return false;
}
