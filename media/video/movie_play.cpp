#include "media/video/movie_play.h"

#include "framework/application.h"
#include "framework/data_roots.h"
#include "framework/debug_stream.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/files.h"
#include "host/sound.h"
#include "host/input.h"
#include "host/process.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/soundlib/sound_manager.h"
#include "media/video/movie_subtitles.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

CVkmPlayParams MoviePlayParams;
CVkmSettings MovieSettings;

namespace {

// Key codes (the keyboard's scan-code numbering) that stop a movie: Return (and the keypad's),
// Escape and Space.
constexpr uint8_t kKeyReturn = 0x1C, kKeyPadEnter = 0x9C, kKeyEscape = 0x01, kKeySpace = 0x39;

// The state of the movie playing. The lock guards everything below it; `done` is also read
// without it by the message loop (it only ever goes from false to true).
struct MoviePlayback {
    CVkmPlayer *player = nullptr;
    std::atomic<bool> done{false};

    std::mutex lock;
    std::condition_variable changed;
    // The frame the presentation thread hands over, until the main thread has shown it.
    host::DDSurfaceObject *pendingFrame = nullptr;
    uint32_t pendingCounter = 0;
    // The movie frame's length: on the fixed-step clock, the time a frame shown moves the clock on.
    double pendingSeconds = 0.0;
    // Set before the player is stopped: a frame callback then returns at once.
    bool stopping = false;

    std::unique_ptr<CObjList> subtitles;
    int32_t subtitleIndex = -1;
    int32_t flips = 0;
    // A screenshot that could not be written: the movie stops and PlayMovie throws it once the
    // player is closed, as the game's own frames let it end the run.
    std::exception_ptr screenshotFailure;
};

MoviePlayback gMovie;
std::string gSubtitleFont; // kept from one subtitled movie to the next
int32_t gSubtitleSize = 25;
std::function<void(int32_t)> gFlipObserver;

// Flips the game display; a failure (a surface lost for good, a display exception) skips the
// picture and the movie goes on. A screenshot that cannot be written is the run's failure, not the
// picture's: it is kept to end the movie and be thrown by PlayMovie.
void FlipDisplay() {
    try {
        DisplayWindow.Flip();
    } catch (const host::ScreenshotError &) {
        if (!gMovie.screenshotFailure)
            gMovie.screenshotFailure = std::current_exception();
    } catch (const std::exception &e) {
        DebugStream << "movie: a flip failed (" << e.what() << ")\n";
    }
    if (gFlipObserver)
        gFlipObserver(gMovie.flips);
    ++gMovie.flips;
}

// Main thread, lock held: the frame scaled onto the whole back buffer, the subtitle over it, the
// flip.
void ShowFrame(host::DDSurfaceObject *frame, uint32_t counter) {
    if (BackBuffer && frame)
        BackBuffer->Blt(nullptr, frame, nullptr, host::DDBLT_WAIT, nullptr);
    if (const MovieSubtitle *subtitle =
            MovieSubtitleForFrame(gMovie.subtitles.get(), gMovie.subtitleIndex, counter)) {
        if (GdiDC *dc = GetScreenDC()) {
            try {
                DrawMovieSubtitle(dc, subtitle->text, DisplayWindow.GetWidth(), gSubtitleFont.c_str(),
                                  gSubtitleSize);
            } catch (const std::exception &e) {
                DebugStream << "movie: a subtitle cannot be drawn (" << e.what() << ")\n";
            }
            ReleaseScreenDC(dc);
        }
    }
    FlipDisplay();
}

// Main thread: shows the frame handed over, if any, and lets the presentation thread go on.
bool ShowPendingFrame(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> hold(gMovie.lock);
    if (!gMovie.pendingFrame)
        gMovie.changed.wait_for(hold, wait, [] { return gMovie.pendingFrame != nullptr || gMovie.done; });
    if (!gMovie.pendingFrame)
        return false;
    ShowFrame(gMovie.pendingFrame, gMovie.pendingCounter);
    // Here, before the loop looks at what the flip posted: the time after a frame depends on the
    // frames shown alone, never on how far the presentation thread got meanwhile.
    host::AdvanceVirtualClock(gMovie.pendingSeconds);
    gMovie.pendingFrame = nullptr;
    gMovie.changed.notify_all();
    return true;
}

// Main thread: from now on frame callbacks return at once, and one waiting is released.
void ReleaseFrameCallbacks() {
    std::lock_guard<std::mutex> hold(gMovie.lock);
    gMovie.stopping = true;
    gMovie.pendingFrame = nullptr;
    gMovie.changed.notify_all();
}

// The keys that stop a movie, taken from the host's keyboard queue (the records are the movie's:
// the game never sees them).
bool StopKeyPressed() {
    host::KeyRecord records[16];
    bool pressed = false;
    for (int n; (n = host::GetInput().ReadKeyboard(records, 16)) > 0;)
        for (int i = 0; i < n; ++i)
            if (records[i].down && (records[i].code == kKeyReturn || records[i].code == kKeyPadEnter ||
                                    records[i].code == kKeyEscape || records[i].code == kKeySpace))
                pressed = true;
    return pressed;
}

// The movie's file: a path on disk, or a handle of its own on the archive file placed at the
// entry's data (never the channel's stream, which the sound thread also reads), with the entry's
// size: the player must not read on into the next entry.
struct MovieSource {
    std::string path;
    FILE *archive = nullptr;
    uint64_t size = 0;
    MovieSource() = default;
    MovieSource(const MovieSource &) = delete;
    MovieSource &operator=(const MovieSource &) = delete;
    ~MovieSource() {
        if (archive)
            std::fclose(archive);
    }
};

bool LocateMovie(const std::string &video, MovieSource &source) {
    if (GetBigFileMode()) {
        for (int32_t root = 0; root < kMaxDataRoots; ++root) {
            CBigFile::CChannel *channel = FindChannel(root);
            CBigFile::EntryRecord entry;
            if (!channel || !channel->FindEntry(video.c_str(), entry))
                continue;
            const std::string archive = host::ResolvePath(channel->GetArchive()->GetArchivePath());
            const long at = long(channel->GetArchive()->GetDataBase()) + long(entry.offset);
            source.archive = std::fopen(archive.c_str(), "rb");
            source.size = entry.size;
            return source.archive && std::fseek(source.archive, at, SEEK_SET) == 0;
        }
        return false;
    }
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        if (FileExists(video.c_str(), root, false, false)) {
            source.path = host::ResolvePath(std::string(GetDataRoot(root).Text()) + video);
            return true;
        }
    }
    return false;
}

// Headless on the virtual clock the sound device mixes when the main thread touches it, and once
// the frames are out nothing else moves the clock: it moves on by the fixed step while the movie's
// sound buffer still plays, each step given time to be heard and answered before the next look,
// so that the drain (and the time the game finds after the movie) is the same in every run.
void DrainSoundOnTheVirtualClock(const CVkmPlayer &player) {
    if (!host::ClockIsVirtual())
        return;
    host::SoundDevice *device = SoundIsOpen && TheSoundManager ? TheSoundManager->GetHostDevice() : nullptr;
    if (device)
        device->MixInto(nullptr, 0);
    // The state thread creates the sound buffer (at the movie's first sound chunk), so it is looked
    // at only once that thread can no longer touch it. A flip seen here means the presentation has
    // started, so its finished flag is no longer the value Run gave it but the one its thread
    // stores last; that thread ends only when its stop is set, and with the main thread's Stop out
    // of this loop, only the state thread sets it, from the end state, after every chunk (and so
    // any buffer creation) is behind it. The flag's atomic store and load carry that order here.
    if (gMovie.flips == 0 || !player.PresentationFinished())
        return;
    const host::SoundBuffer *buffer = player.SoundOut().Buffer();
    if (!buffer || !buffer->IsPlaying())
        return;
    host::AdvanceVirtualClock(host::FixedStep());
    if (device)
        device->MixInto(nullptr, 0);
    host::SleepMilliseconds(20);
}

} // namespace

bool MovieIsPlaying() {
    return DisplayHeldByMovie;
}

void SetMovieFlipObserver(std::function<void(int32_t flip)> observer) {
    gFlipObserver = std::move(observer);
}

void PrepareMovieSettings() {
    MoviePlayParams = CVkmPlayParams{};
    // The host has no instance handle (the entry is given null): the application's globals stand
    // for it, as something the player can tell from "not set".
    MoviePlayParams.instance = GetAppGlobals().instance ? GetAppGlobals().instance : &GetAppGlobals();
    MoviePlayParams.windowLongIndex = -21;
    MoviePlayParams.parentWindow = DisplayWindow.window;
    MoviePlayParams.messageId = 0x8000;
    if (BackBuffer) {
        BackBuffer->AddRef();
        MoviePlayParams.primarySurface = BackBuffer;
        if (DirectDraw) {
            DirectDraw->AddRef();
            MoviePlayParams.directDraw = DirectDraw;
        }
    }
    MoviePlayParams.directSound = SoundIsOpen && TheSoundManager ? TheSoundManager->GetHostDevice() : nullptr;

    MovieSettings.Reset();
    MovieSettings.playSound = SoundIsOpen ? 1 : 0;
    MovieSettings.dropLateFrames = 0;
    MovieSettings.reserved5 = 1;
    MovieSettings.pauseRequest = 0;
    MovieSettings.reserved7 = 2;
    MovieSettings.mmx = 1;
    MovieSettings.fullScreen = (DisplayWindow.flags & kWindowFullScreen) ? 1 : 0;
}

void FreeMovieSettings() {
    if (MoviePlayParams.primarySurface) {
        MoviePlayParams.primarySurface->Release();
        if (MoviePlayParams.directDraw)
            MoviePlayParams.directDraw->Release();
    }
    MoviePlayParams = CVkmPlayParams{};
    MovieSettings = CVkmSettings{};
}

int MovieFinishedCallback(CWindowRecord *, int32_t, int32_t, void *) {
    try {
        std::lock_guard<std::mutex> hold(gMovie.lock);
        gMovie.done = true;
        gMovie.changed.notify_all();
    } catch (...) {
    }
    return 0;
}

int MovieShowCallback(CWindowRecord *, int32_t, int32_t, void *) {
    // Called inside the play call, on the main thread.
    try {
        std::lock_guard<std::mutex> hold(gMovie.lock);
        FlipDisplay();
    } catch (...) {
    }
    return 0;
}

int MovieFrameCallback(CWindowRecord *, int32_t, int32_t, void *record) {
    try {
        const auto *notify = static_cast<const CVkmNotifyRecord *>(record);
        std::unique_lock<std::mutex> hold(gMovie.lock);
        if (gMovie.stopping || !notify || !notify->frame)
            return 0;
        gMovie.pendingFrame = notify->frame;
        const int32_t counter = notify->player ? notify->player->FrameCounter() : 0;
        gMovie.pendingCounter = counter > 0 ? uint32_t(counter) : 0u;
        gMovie.pendingSeconds = notify->player ? notify->player->FrameSeconds() : 0.0;
        gMovie.changed.notify_all();
        gMovie.changed.wait(hold, [] { return gMovie.pendingFrame == nullptr || gMovie.stopping; });
    } catch (...) {
    }
    return 0;
}

int MovieClearCallback(CWindowRecord *, int32_t, int32_t, void *record) {
    try {
        const auto *notify = static_cast<const CVkmNotifyRecord *>(record);
        std::lock_guard<std::mutex> hold(gMovie.lock);
        host::DDSurfaceObject *back = notify ? notify->back : nullptr;
        if (!back)
            return 0;
        host::DDSURFACEDESC2 desc;
        if (back->Lock(&desc, host::DDLOCK_WAIT) != host::DD_OK)
            return 0;
        // Row by row by the pitch: the rows may be wider than their pixels.
        const size_t rowBytes = size_t(desc.width) * (desc.pixelFormat.bitCount / 8);
        auto *row = static_cast<uint8_t *>(desc.surface);
        for (uint32_t y = 0; row && y < desc.height; ++y, row += desc.pitch)
            std::memset(row, 0, rowBytes);
        back->Unlock();
    } catch (...) {
    }
    return 0;
}

bool PlayMovie(const char *folder, const char *name, int32_t, const char *subtitleFolder, const char *timingFolder,
               const char *fontName, int32_t fontSize, int32_t) {
    const std::string base = name ? name : "";
    const std::string video = MoviePath(folder, name);
    const std::string catalog = std::string(subtitleFolder ? subtitleFolder : "") + base + ".cat";
    const std::string timing = std::string(timingFolder ? timingFolder : "") + base + ".tmc";

    gMovie.subtitleIndex = -1;
    gMovie.subtitles = LoadMovieSubtitles(catalog.c_str(), timing.c_str());
    if (gMovie.subtitles) {
        gMovie.subtitleIndex = 0;
        gSubtitleFont = fontName ? fontName : "Times";
        gSubtitleSize = fontSize;
    }

    MovieSource source;
    if (!LocateMovie(video, source)) {
        DebugStream << "movie " << video << ": not found\n";
        gMovie.subtitles.reset();
        return false;
    }

    PrepareMovieSettings();
    gMovie.done = false;
    gMovie.stopping = false;
    gMovie.pendingFrame = nullptr;
    gMovie.flips = 0;
    gMovie.screenshotFailure = nullptr;
    auto player = std::make_unique<CVkmPlayer>();
    gMovie.player = player.get();
    DisplayHeldByMovie = true;
    player->ApplySettings(&MovieSettings);
    player->SetCallbacks(&MovieFinishedCallback, &MovieShowCallback, &MovieFrameCallback, &MovieClearCallback);
    player->LeaveFrameClockToCaller(true);
    const int32_t result = source.archive ? player->PlayStream(source.archive, &MoviePlayParams, source.size)
                                          : player->PlayFile(source.path.c_str(), &MoviePlayParams);
    const bool ok = result == 0;
    if (!ok)
        DebugStream << "movie " << video << ": the player refused it (" << result << ")\n";

    int quitCode = 0;
    bool quit = false;
    if (ok) {
        while (!gMovie.done) {
            // The window's messages first: a quit posted by the last flip allowed stops the movie
            // before another frame shows.
            quit = DispatchMessages(quitCode) || quit;
            if (quit || gMovie.screenshotFailure || StopKeyPressed()) {
                ReleaseFrameCallbacks();
                player->Stop();
                gMovie.done = true;
                break;
            }
            // What a flip posted (the frame limit's quit) is looked at before the sound drains.
            if (!ShowPendingFrame(std::chrono::milliseconds(1)))
                DrainSoundOnTheVirtualClock(*player);
        }
        ReleaseFrameCallbacks();
        player->WaitAndClose();
    }
    gMovie.player = nullptr;
    player.reset();
    DisplayHeldByMovie = false;
    FreeMovieSettings();
    gMovie.subtitles.reset();
    gMovie.subtitleIndex = -1;
    // The quit belongs to the program: it ends it once the movie is closed.
    if (quit)
        host::PostQuitMessage(quitCode);
    if (std::exception_ptr failure = std::exchange(gMovie.screenshotFailure, nullptr))
        std::rethrow_exception(failure);
    return ok;
}
