// The game task's picture: the world, the spoken line's subtitle over a darkened box, the pause
// text, and the transitions drawn over it (area and object cross-fades, the quest title iris, the
// fade to a colour).
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/languages.h"
#include "entities/objman.h"
#include "framework/task_registry.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/text_draw.h"
#include "narrative/interp.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/int_jeu.h"
#include "world/level_world.h"

#include <memory>

namespace {

constexpr uint32_t kFormatR5G5B5 = 136;
constexpr int32_t kSubtitleOverlay = 0;
constexpr int32_t kOverlayMargin = 8;
constexpr int32_t kOverlayLevel = 128;
constexpr int32_t kCrossFadeMs = 1000;
constexpr int32_t kColourFadeMs = 1500;
constexpr int32_t kPauseTextHeight = 66;
constexpr uint32_t kPauseTextColour = 0xFFC8C800;

// The range test comes before the table lookup, so a language index outside the table reads as
// left to right.
bool RightToLeftReading() {
    return CurrentLanguage >= 0 && CurrentLanguage < kLanguageCount &&
           LanguageTable[CurrentLanguage].RTLReading;
}

void RenderWorld(CLevelWorld &world) {
    // The depth surface is handed over only when 3D hardware is not in use; otherwise the world
    // gets null.
    world.Render(&BackBufferSurface, DisplayHardware3D ? nullptr : &ZBufferSurface, 0);
}

// A copy of the back buffer, for the blends that read the picture they write.
std::unique_ptr<CMipSurface> CopyBackBuffer() {
    auto copy = std::make_unique<CMipSurface>();
    copy->Create(DisplayWindow.GetWidth(), DisplayWindow.GetHeight(), ScreenPixelFormat);
    LockAndConvert(*copy, BackBufferSurface, false, 0);
    return copy;
}

} // namespace

// Only the low eight bits of each component count. They are packed into a 16-bit pixel, 5-5-5 for
// the one format tested and 5-6-5 for any other: (200, 100, 50) gives 51200 + 800 + 6 = 52006 in
// 5-6-5. Draw then steps the fade each frame until it reports its end.
void CGame::StartFadeToColour(int32_t red, int32_t green, int32_t blue) {
    const auto r = static_cast<uint32_t>(red) & 0xFF;
    const auto g = static_cast<uint32_t>(green) & 0xFF;
    const auto b = static_cast<uint32_t>(blue) & 0xFF;
    uint32_t pixel;
    if (ScreenPixelFormat.GetCode() == kFormatR5G5B5)
        pixel = (r & 0xF8) * 128 + (g & 0xF8) * 4 + b / 8;
    else
        pixel = (r & 0xF8) * 256 + (g & 0xFC) * 8 + b / 8;
    screenFade.StartFadeToColour(kColourFadeMs, false, pixel);
    fadeRunning = 1;
}

void CGame::FreezePicture() {
    // The old still must go first, because Draw would otherwise put that picture back instead of
    // drawing the current one.
    still.reset();
    // The screen that opens over the game is usually opened from the HUD: its button would stay lit
    // under it for as long as it runs.
    if (hud)
        hud->ShowAtRest();
    DrawRegisteredTasks(kFirstModalDrawOrder);
    still = CopyBackBuffer();
}

bool CGame::Draw() {
    // While a still is held, nothing below runs: no world is rendered and no fade or iris
    // advances, so their flags wait until the still is dropped.
    if (still) {
        LockAndConvert(BackBufferSurface, *still, false, 0);
        return true;
    }
    if (drawMode == 0 && world) {
        // The subtitle box is laid out before the render so that its darkened overlay is in the
        // picture the world draws.
        std::unique_ptr<CTextBox> subtitle;
        CWStr text;
        uint32_t colour = 0;
        if (engine && engine->GetSubtitle(text, colour)) {
            subtitle = std::make_unique<CTextBox>(0, text.Text(), 0, 0, subtitleFont.Text(), subtitleFontSize,
                                                  false, false, false, false, false, true, true);
            subtitle->format = kTextCentre | kTextWordBreak;
            subtitle->textColour = colour;
            subtitle->shadow = false;
            subtitle->outline = true;
            subtitle->rightToLeft = RightToLeftReading();
            const bool narrow = DisplayWindow.GetWidth() == 640;
            const bool pageOut = hud && (hud->IsInfoPageShown() || hud->IsInfoPageMoving());
            // The text moves up while the information page is shown or sliding: its bottom goes
            // from 460 to 362 on a 640-wide window, and from 574 to 456 on others.
            const int32_t bottom = narrow ? (pageOut ? 362 : 460) : (pageOut ? 456 : 574);
            subtitle->SetLayoutBox(narrow ? 214 : 226, narrow ? 406 : 542, nullptr, -1, bottom);
            // Taken from the box after layout, so it follows the size of the text; a box starting
            // at (300, 400) is shaded from (292, 392).
            const CIntRect wanted(subtitle->box.left - kOverlayMargin, subtitle->box.top - kOverlayMargin,
                                  subtitle->box.right + kOverlayMargin,
                                  subtitle->box.bottom + kOverlayMargin);
            CIntRect current;
            const bool present = world->GetShadeRect(kSubtitleOverlay, current);
            // The overlay persists in the world between frames, so it is replaced only when its
            // rectangle changes, the old one being removed before the same id is added again.
            if (!present || !(current == wanted)) {
                if (present)
                    world->RemoveShadeRect(kSubtitleOverlay);
                world->AddShadeRect(kSubtitleOverlay, wanted, kOverlayLevel);
            }
        } else {
            // With no line to show, the overlay left by the last one has to be taken away or the
            // picture would stay darkened there.
            CIntRect current;
            if (world->GetShadeRect(kSubtitleOverlay, current))
                world->RemoveShadeRect(kSubtitleOverlay);
        }

        // This fade takes no hold on the game, unlike the area fade below. Both use the one
        // screenFade object and are told apart by their running flags.
        if (world->objMan && world->objMan->teleported) {
            screenFade.StartCrossFade(kCrossFadeMs, true);
            objectFadeRunning = 1;
        }
        if (areaFadeRequested) {
            // The request is consumed at once so the fade starts a single time. The hold taken
            // here is let go further down, when the fade ends.
            areaFadeRequested = 0;
            screenFade.StartCrossFade(kCrossFadeMs, true);
            areaFadeRunning = 1;
            Hold(GameHolder::AreaFade);
        }

        RenderWorld(*world);

        // Blends from the snapshot to the view just rendered, copied afresh each frame. It comes
        // before the subtitle and pause text so that they are drawn at full strength over the
        // blend.
        if (objectFadeRunning) {
            if (!world->triggerSnapshot) {
                objectFadeRunning = 0;
            } else {
                std::unique_ptr<CMipSurface> view = CopyBackBuffer();
                // The three locks end with this block, before the text drawing below asks for a
                // device context on the screen.
                CSurfaceLockScope from(*world->triggerSnapshot, kSurfaceLockRead);
                CSurfaceLockScope to(*view, kSurfaceLockRead);
                CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
                if (!screenFade.Step(BackBufferSurface, *world->triggerSnapshot, view.get(), nullptr))
                    objectFadeRunning = 0;
            }
        }

        if (subtitle) {
            GdiDC *dc = GetScreenDC();
            subtitle->Draw(dc);
            ReleaseScreenDC(dc);
        }

        // Only the pause key's own hold shows the text; a game held by the journal or an area fade
        // alone does not.
        if (IsHeldBy(GameHolder::PauseKey)) {
            CTextDraw pause(0, pauseText.Text(), 0, 0, subtitleFont.Text(), kPauseTextHeight, false, true,
                            false, false, false, true, true);
            GdiDC *dc = GetScreenDC();
            GdiSize size;
            // Measured before placing, since the position is half of what the text leaves free:
            // 300 pixels of text on an 800-wide window start at 250.
            pause.GetTextExtent(size, dc);
            // Centred on the whole screen, not on the 3D view.
            pause.x = static_cast<int32_t>(static_cast<uint32_t>(DisplayWindow.GetWidth() - size.cx) >> 1);
            pause.y = static_cast<int32_t>(static_cast<uint32_t>(DisplayWindow.GetHeight() - size.cy) >> 1);
            pause.textColour = kPauseTextColour;
            pause.shadow = false;
            pause.outline = true;
            pause.rightToLeft = RightToLeftReading();
            pause.Draw(dc);
            ReleaseScreenDC(dc);
        }
    } else if (drawMode == 1) {
        // The replay world exists only while a journal scene is being replayed; without it the
        // back buffer is left as it was.
        if (replayWorld)
            RenderWorld(*replayWorld);
    } else if (drawMode == 3) {
        ClearSurface(BackBufferSurface, ColourARGB(255, 255, 255, 255));
    } else if (drawMode == 4) {
        ClearSurface(BackBufferSurface, ColourARGB(0, 0, 0, 255));
    }

    // Runs in every draw mode and blends two stored snapshots rather than the live view, so it
    // also covers the subtitle and pause text drawn above.
    if (areaFadeRunning) {
        bool running = false;
        if (world && world->areaExitSnapshot && world->frameSnapshot) {
            CSurfaceLockScope from(*world->areaExitSnapshot, kSurfaceLockRead);
            CSurfaceLockScope to(*world->frameSnapshot, kSurfaceLockRead);
            CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
            running =
                screenFade.Step(BackBufferSurface, *world->areaExitSnapshot, world->frameSnapshot, nullptr);
        }
        // A missing world or snapshot counts as a finished fade, so the hold is released in that
        // case too and the game cannot stay held by it.
        if (!running) {
            areaFadeRunning = 0;
            // Only the fade's own hold: the pause key pressed meanwhile still holds.
            LetGo(GameHolder::AreaFade);
            worldFrozen = 0;
        }
    }

    // Without a current camera the iris is put off with its flag still set, whereas a missing
    // snapshot ends it and unfreezes the world.
    if (irisRunning && world && world->HasCurrentCamera()) {
        bool running = false;
        if (world->frameSnapshot) {
            CSurfaceLockScope image(*world->frameSnapshot, kSurfaceLockRead);
            CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
            running = questTitleIris.Step(BackBufferSurface, *world->frameSnapshot);
        }
        if (!running) {
            irisRunning = 0;
            worldFrozen = 0;
        }
    }

    // Stepped last so that the colour covers everything drawn before it, text and other
    // transitions included. Once the step reports the end, later frames are drawn without the
    // colour.
    if (fadeRunning) {
        std::unique_ptr<CMipSurface> copy = CopyBackBuffer();
        CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
        CSurfaceLockScope image(*copy, kSurfaceLockRead | kSurfaceLockWrite);
        if (!screenFade.Step(BackBufferSurface, *copy, nullptr, nullptr))
            fadeRunning = 0;
    }
    return true;
}
