/*
 * Plays one movie at a time: it sets up window, display, codec, sound and queues, then starts a
 * state thread that works beside an audio feeder and a presentation thread. The threads share this
 * object; events carry stop, resume and completion, and the finished flags let Stop wait for each
 * thread. Both play calls end in Run, which without a message id pumps the window's messages until
 * the movie is done. With one it returns at once, and WaitAndClose later waits for the end and
 * takes everything down.
 */
#include "media/video/vkm_player.h"

#include "host/clock.h"
#include "host/cpu.h"
#include "host/input.h"
#include "host/process.h"
#include "host/window_events.h"
#include "media/video/vkm_codec.h"

#include <cstring>

namespace {

constexpr const char *kPlayerClassName = "_KXWC_";
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uintptr_t kVkEscape = 27;
// The keyboard's device code of Escape.
constexpr uint8_t kEscapeCode = 0x01;

} // namespace

CVkmSettings::CVkmSettings() : fullScreen(0), mmx(0) {
    Reset();
}

// Leaves fullScreen and mmx as they are; the constructor sets those two before calling this.
void CVkmSettings::Reset() {
    readBlocks = 64;
    readBlockKB = 8;
    readerPriority = 0;
    frameRate = 15.0f;
    audioFrameRate = 0.0f;
    reserved5 = 0;
    waitVerticalBlank = 0;
    reserved7 = 0;
    dropLateFrames = 1;
    pauseRequest = 0;
    waitBlit = 0;
    playSound = 1;
    soundSegments = 8;
    soundBufferChunks = 2;
    audioQueueSlots = 64;
    frameQueueSlots = 64;
    frameSurfaces = 2;
}

CVkmPlayer::CVkmPlayer() {
    // Overwrites the defaults that the settings' own constructor put in. Until ApplySettings is
    // given settings, playSound and the queue sizes are therefore 0.
    std::memset(static_cast<void *>(&settings_), 0, sizeof settings_);
}

CVkmPlayer::~CVkmPlayer() {
    // Comes first because it stops and joins the threads, which must be gone before the reader and
    // the display are closed.
    Release();
    DropLog();
    reader_.Close();
    // A player whose Run failed half-way still gives back the window and surfaces it made (the
    // codec stays loaded for the next movie).
    if (display_.setUp)
        display_.Close();
    if (holdsClock_)
        host::HoldFrameClock(false);
}

int32_t CVkmPlayer::ApplySettings(const CVkmSettings *settings) {
    // Bit 23 of edx in CPUID leaf 1 is the processor's MMX flag. Where CPUID is unavailable mmx
    // stays 1, and settings passed in replace the detected value with their own.
    settings_.mmx = 1;
    if (host::CpuidAvailable() && !(host::Cpuid(1).edx & (1u << 23)))
        settings_.mmx = 0;
    if (settings)
        settings_ = *settings;
    return 0;
}

bool CVkmPlayer::SetCallbacks(VkmCallback finished, VkmCallback show, VkmCallback frame, VkmCallback clear) {
    // Takes four callbacks or none. A partial set switches callbacks off and answers false; four
    // nulls switch them off and answer true, and Notify then falls back to the window's procedure.
    if (finished && show && frame && clear) {
        callbacks_[0] = finished;
        callbacks_[1] = show;
        callbacks_[2] = frame;
        callbacks_[3] = clear;
        callbacksOn_ = true;
        return true;
    }
    callbacksOn_ = false;
    return !finished && !show && !frame && !clear;
}

int32_t CVkmPlayer::PlayFile(const char *path, const CVkmPlayParams *params) {
    // Refused before the log is held, so there is nothing to give back.
    if (!params)
        return kVkmNullParams;
    HoldLog();
    return RunOpened(reader_.OpenMovieFile(path, settings_), *params);
}

int32_t CVkmPlayer::PlayStream(FILE *stream, const CVkmPlayParams *params, uint64_t limit) {
    if (!params)
        return kVkmNullParams;
    HoldLog();
    return RunOpened(reader_.OpenMovieStream(stream, settings_, limit), *params);
}

// What both plays do once the movie is opened (or failed to open).
int32_t CVkmPlayer::RunOpened(int32_t code, const CVkmPlayParams &params) {
    if (code == kVkmOk)
        code = Run(params);
    // Only a play still going on in the background keeps the log open; WaitAndClose ends it.
    if (code != kVkmOk || messageId_ == -1)
        DropLog();
    return code;
}

int32_t CVkmPlayer::Notify(int32_t code, CVkmNotifyRecord *record) {
    if (messageId_ == -1)
        return 0;
    // A host's failure must not escape into the player's threads.
    try {
        if (callbacksOn_) {
            // Callbacks take precedence over the window's procedure. A code other than finished,
            // show or frame goes to the clear callback.
            const VkmCallback callback = code == kVkmNotifyFinished ? callbacks_[0]
                                         : code == kVkmNotifyShow   ? callbacks_[1]
                                         : code == kVkmNotifyFrame  ? callbacks_[2]
                                                                    : callbacks_[3];
            return callback(window_, messageId_, code, record);
        }
        if (windowProc_)
            return int32_t(windowProc_(window_, uint32_t(messageId_), uintptr_t(code), intptr_t(record)));
    } catch (const std::exception &e) {
        VkmLog("notification %d failed: %s", code, e.what());
    } catch (...) {
        VkmLog("notification %d failed", code);
    }
    return 0;
}

// A step runs only while the code is still 0, so the first failure is the one answered. The
// clean-up then covers all four members, whichever of them had been made.
int32_t CVkmPlayer::CreateQueues() {
    int32_t code = kVkmOk;
    if (hasSound_)
        code = audioChunk_.Allocate(0);
    if (!code)
        code = frameQueue_.Create(settings_.frameQueueSlots);
    if (!code && PlaysSound())
        code = audioQueue_.Create(settings_.audioQueueSlots);
    if (!code)
        code = surfaces_.Create(display_, settings_.frameSurfaces, reader_.header.Width(), reader_.header.Height());
    if (code) {
        audioChunk_.Free();
        frameQueue_.Destroy();
        audioQueue_.Destroy();
        surfaces_.Release();
    }
    return code;
}

int32_t CVkmPlayer::Run(const CVkmPlayParams &params) {
    // 1. A clean slate.
    stateStarted_ = audioStarted_ = presentationStarted_ = false;
    // A thread that has not started counts as finished. With false here, Stop would wait for ever
    // on a thread that was not launched.
    stateFinished_ = audioFinished_ = presentationFinished_ = true;
    done_.reset();
    audioStop_.reset();
    presentationStop_.reset();
    stateStop_.reset();
    resume_.reset();
    audioEnd_.reset();
    firstAudioSent_ = false;
    soundOut_.Clear();
    hasSound_ = reader_.audioFlags != 0;
    // Without a parent the player's own WindowProc serves the window, and it looks the player up
    // in the user-data slot, so the caller's index is not used.
    const int32_t windowLongIndex = params.parentWindow ? params.windowLongIndex : kVkmUserDataIndex;
    messageId_ = params.messageId;
    display_.Init();
    display_.SetInstance(params.instance);
    const int32_t width = reader_.header.Width(), height = reader_.header.Height();
    display_.SetFrameSize(width, height, reader_.header.BitsPerPixel());

    // 2. The player's own window class.
    if (!params.parentWindow) {
        // The class may still be registered from an earlier movie, as it outlives the player. It
        // has to exist before the display is given its name below.
        if (!GetClassInfo(kPlayerClassName, nullptr)) {
            CWindowClass own;
            own.style = CS_HREDRAW | CS_VREDRAW;
            own.procedure = &CVkmPlayer::WindowProc;
            own.className = kPlayerClassName;
            if (!RegisterClass(own))
                return kVkmNoWindowClass;
            registeredClass_ = true;
        }
        if (int32_t code = display_.RegisterClass(kPlayerClassName))
            return code;
    }

    // 3.
    if (width != 640)
        settings_.mmx = 0;

    // 4. The display, adopted or made.
    if (int32_t code = display_.OpenWindow(params.parentWindow))
        return code;
    // WindowProc finds the player through this value; until it is stored, messages take the
    // branches for a null player.
    if (int32_t code = display_.SetWindowLong(windowLongIndex, reinterpret_cast<intptr_t>(this)))
        return code;
    if (int32_t code = display_.SetDirectDraw(params.directDraw))
        return code;
    if (int32_t code = display_.SetDirectDraw2(params.directDraw2))
        return code;
    if (int32_t code = display_.SetSurfaces(params.primarySurface, params.backSurface))
        return code;
    // DirectDraw makes a primary surface only after a cooperative level is set, so a host that
    // brings its own primary has done that step already.
    if (params.primarySurface)
        display_.setUp |= kVkmCooperativeLevel;
    if (int32_t code = display_.SetPixelFormat(params.pixelFormat))
        return code;

    // 5. Opening's result is not checked: a failure shows as a depth of 0 or failed blits.
    window_ = display_.Window();
    windowProc_ = window_ ? window_->procedure : nullptr;
    if (settings_.fullScreen) {
        display_.OpenFullScreen();
        notifyPrimary_ = display_.primary;
        notifyBack_ = display_.back;
        // The record carries the surfaces, so both are read from the display before the host is
        // told to clear and then to show.
        if (messageId_ != -1) {
            CVkmNotifyRecord record{this, notifyPrimary_, notifyBack_};
            Notify(kVkmNotifyClear, &record);
            Notify(kVkmNotifyShow, &record);
        } else if (display_.back) {
            host::DDBLTFX fx;
            const host::BltRect client{0, 0, display_.displayWidth, display_.displayHeight};
            // A flip exchanges the two surfaces, so fill, flip and fill again clears both. A
            // single fill would leave the old picture in the other one.
            display_.back->Blt(&client, nullptr, nullptr, host::DDBLT_COLORFILL | host::DDBLT_WAIT, &fx);
            display_.Flip();
            display_.back->Blt(&client, nullptr, nullptr, host::DDBLT_COLORFILL | host::DDBLT_WAIT, &fx);
        }
    } else {
        display_.OpenWindowed();
    }
    // Read again for both paths, since the windowed opening has not stored them yet.
    notifyPrimary_ = display_.primary;
    notifyBack_ = display_.back;

    // 6, 7.
    blitFlags_ = settings_.waitBlit ? 16u : 0u;
    depth_ = display_.PixelDepth();
    if (depth_ == 0)
        return kVkmBadDepth;
    if (display_.DisplayWidth() != 800)
        settings_.mmx = 0;

    // 8. The codec.
    const int32_t loaded = LoadVkmCodec(reader_.header, depth_, true);
    // A codec left loaded by an earlier play counts as success. On a real failure the display is
    // closed here instead of in the destructor.
    if (loaded != kVkmOk && loaded != kVkmCodecAlreadyLoaded) {
        display_.Close();
        return loaded;
    }

    // 9. The sound output.
    if (PlaysSound()) {
        soundOut_.SetDirectSound(params.directSound);
        soundOut_.SetWindow(window_ ? static_cast<const void *>(window_) : host::HeadlessSoundWindow());
        if (int32_t code = soundOut_.Init(reader_))
            return code;
    }

    // 10, 11. Queues and surfaces.
    if (int32_t code = CreateQueues())
        return code;
    int32_t code = kVkmOk;
    // CreateQueues made the audio chunk with a size of 0; the working buffers come in this second
    // pass. A failure here frees nothing at once: the queues stay until Release runs.
    if (hasSound_)
        code = audioChunk_.Allocate(1740);
    if (!code && PlaysSound())
        code = audioQueue_.AllocateBuffers(6960);
    if (!code)
        code = frameQueue_.AllocateBuffers(12288);
    if (code)
        return code;

    // 12-14. State and events.
    state_ = State::Start;
    status_ = 0;
    try {
        // Run or WaitAndClose waits on this event and Release waits on it again, so a wait must
        // not clear it.
        done_ = std::make_unique<host::Event>(true, false);
    } catch (...) {
        Release();
        return kVkmEventFailed;
    }
    if (hasSound_)
        firstAudioSent_ = false;
    else
        settings_.playSound = 0;
    paused_ = false;
    frameCounter_ = 0;
    try {
        // The audio events exist only when sound plays; Stop takes a null stop event to mean that
        // there is no feeder to end.
        if (PlaysSound()) {
            audioStop_ = std::make_unique<host::Event>(true, false);
            audioEnd_ = std::make_unique<host::Event>(true, false);
        }
        presentationStop_ = std::make_unique<host::Event>(true, false);
        stateStop_ = std::make_unique<host::Event>(true, false);
        resume_ = std::make_unique<host::Event>(true, false);
    } catch (...) {
        Release();
        return kVkmEventFailed;
    }

    // 15. The threads.
    stateFinished_ = false;
    stateStarted_ = true;
    if (!stateThread_.Start([this] { StateThread(); })) {
        stateFinished_ = true;
        stateStarted_ = false;
        Release();
        return kVkmThreadFailed;
    }
    // A movie with sound does not start its presentation here. If the launch fails, the state
    // thread is already running and has to be stopped before the release.
    if (!PlaysSound() && !StartPresentation()) {
        Stop();
        Release();
        return kVkmThreadFailed;
    }

    // 16.
    if (messageId_ != -1)
        return kVkmOk;
    // The short wait paces the loop while messages and keys are served between checks.
    while (!done_->Wait(1)) {
        // The window's messages: a close, and the keys that reach its procedure.
        int exitCode = 0;
        if (DispatchMessages(exitCode))
            host::PostQuitMessage(exitCode); // kept for the program's own loop
        host::KeyRecord keys[16];
        // Takes at most 16 keys a round. Device code 1 becomes 27, the value WindowProc compares
        // with; other keys keep their device code.
        const int n = host::GetInput().ReadKeyboard(keys, 16);
        for (int i = 0; i < n; ++i)
            if (window_ && window_->procedure)
                window_->procedure(window_, keys[i].down ? kWmKeyDown : kWmKeyUp,
                                   keys[i].code == kEscapeCode ? kVkEscape : keys[i].code, 0);
    }
    // The threads, queues and display are still held at this point; WaitAndClose or the destructor
    // gives them back.
    return kVkmOk;
}

// Must not be called on the thread that has to set the flag, as it would never return.
void CVkmPlayer::WaitFinished(const std::atomic<bool> &flag) {
    while (!flag.load())
        host::YieldThread();
}

bool CVkmPlayer::StartPresentation() {
    bool expected = false;
    // If two threads ask at once, the exchange lets one through; the other gets true without
    // launching a second thread.
    if (!presentationStarted_.compare_exchange_strong(expected, true))
        return true;
    presentationFinished_ = false;
    if (!presentationThread_.Start([this] { PresentationThread(); })) {
        presentationFinished_ = true;
        return false;
    }
    return true;
}

int32_t CVkmPlayer::Stop() {
    // 1. A paused movie wakes up to see the stop.
    std::atomic_ref<int32_t> pauseRequest(settings_.pauseRequest);
    if (pauseRequest.load() && paused_.load() && resume_) {
        // Cleared before the event is set, so that the woken thread does not find the request
        // still standing.
        pauseRequest.store(0);
        resume_->Set();
    }
    // 2-4. In the ending order: feeder, presentation, state.
    if (audioStop_) {
        // The output is silenced before the feeder is told to stop and waited for. Each thread is
        // waited for before the next one is told.
        if (audioStarted_.load())
            soundOut_.Stop();
        audioStop_->Set();
        WaitFinished(audioFinished_);
    }
    if (presentationStop_) {
        presentationStop_->Set();
        WaitFinished(presentationFinished_);
    }
    if (stateStop_) {
        stateStop_->Set();
        WaitFinished(stateFinished_);
    }
    // A feeder or presentation the state thread started meanwhile has its stop set already.
    WaitFinished(audioFinished_);
    WaitFinished(presentationFinished_);
    return kVkmOk;
}

bool CVkmPlayer::Done() const {
    // False before a play and again after Release, which drops the event.
    return done_ && done_->IsSet();
}

int32_t CVkmPlayer::WaitAndClose() {
    // Without the event no play got as far as its threads, and nothing is closed here.
    if (!done_)
        return kVkmOk;
    while (!done_->Wait(1)) {
    }
    // The done event alone does not end the other threads, so they are stopped before the reader
    // is closed. Release then frees the frame surfaces before the display goes, and the codec is
    // unloaded last.
    Stop();
    reader_.Close();
    if (PlaysSound())
        soundOut_.Release();
    Release();
    display_.Close();
    UnloadVkmCodec();
    // The platform keeps registered classes for the process; the class stays for the next movie.
    registeredClass_ = false;
    DropLog();
    return kVkmOk;
}

// The log count is process-wide: a play raises it once and gives it back once, however it ends,
// or one failed play would keep every later movie's log on.
void CVkmPlayer::HoldLog() {
    if (!logHeld_)
        VkmLogEnable(1);
    logHeld_ = true;
}

void CVkmPlayer::DropLog() {
    if (logHeld_)
        VkmLogEnable(-1);
    logHeld_ = false;
}

void CVkmPlayer::Release() {
    // The wait is tied to a started state thread; after a failed launch the event would not be set
    // and the wait would hang. A repeated call finds the flag cleared and skips it.
    if (stateStarted_.load() && done_) {
        // Deleting a player that still plays stops it rather than waiting for its end.
        if (!done_->IsSet())
            Stop();
        done_->Wait();
    }
    // A finished flag may be set by a thread that is still returning, so the threads are joined
    // before the events and queues they use are destroyed.
    stateThread_.Join();
    audioThread_.Join();
    presentationThread_.Join();
    stateStarted_ = audioStarted_ = presentationStarted_ = false;
    done_.reset();
    presentationStop_.reset();
    stateStop_.reset();
    resume_.reset();
    audioStop_.reset();
    audioEnd_.reset();
    soundWriter_.Destroy();
    surfaces_.Release();
    frameQueue_.Destroy();
    audioChunk_.Free();
    audioQueue_.Destroy();
}

intptr_t CVkmPlayer::WindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    CVkmPlayer *player = reinterpret_cast<CVkmPlayer *>(VkmWindowLong(window, kVkmUserDataIndex));
    switch (message) {
    case WM_DESTROY:
        host::PostQuitMessage(0);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_MOVE:
    case WM_SIZE:
        host::HideCursorOverAppWindow();
        // The client rectangle is kept in screen coordinates, so a move alone makes it stale and
        // windowed frames would land in the old place.
        if (player)
            player->display_.RefreshClientRect(window);
        return 0;
    case WM_CLOSE:
        // Stop returns once the threads have finished. The message is not passed to DefWindowProc,
        // so the window is left for the display to close.
        if (player)
            player->Stop();
        host::PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        host::HideCursorOverAppWindow();
        return 1;
    case kWmKeyDown:
        // Escape ends the movie but, unlike a close, posts no quit message, so the program goes
        // on.
        if (wParam == kVkEscape && player)
            player->Stop();
        return 0;
    case kWmKeyUp:
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}
