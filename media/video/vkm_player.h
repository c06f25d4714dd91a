#pragma once
// The movie player: plays one movie from a file or an open stream on four threads (a reader that
// reads ahead, a state thread that parses the chunks and decodes the sound, an audio feeder that
// fills the sound buffer, a presentation thread that decodes, paces and shows the frames), and
// reports to its host through its window's procedure or four callbacks. One player plays one
// movie; only one movie plays at a time in the process (the clock, the log and the codec are
// process-wide). Every failure is a negative code (media/video/vkm_format.h); nothing is thrown.
//
// Use, from one host thread:
//   CVkmPlayer player;
//   CVkmSettings settings;                    // the defaults, then what the host wants
//   player.ApplySettings(&settings);          // (null keeps the player's all-zero copy)
//   player.SetCallbacks(finished, show, frame, clear);
//   player.PlayFile(path, &params);           // or PlayStream(file, &params)
//   ... wait for the finished callback, or Stop ...
//   player.WaitAndClose();
//
// Under the engine's fixed-step clock a movie never waits for real time: each frame shown moves
// the clock on by one movie frame (and flips made meanwhile do not move it), so a headless run is
// reproducible.
#include "host/sound.h"
#include "host/threads.h"
#include "media/codec/vdq_adpcm.h"
#include "media/video/vkm_display.h"
#include "media/video/vkm_format.h"
#include "media/video/vkm_reader.h"
#include "media/video/vkm_sound_out.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

// The player's settings, copied in by ApplySettings. The constructor and Reset give the
// defaults; both leave fullScreen and mmx as they were.
struct CVkmSettings {
    int32_t readBlocks;        // blocks of the read-ahead ring
    int32_t readBlockKB;       // KiB per block
    int32_t readerPriority;    // -2..2
    float frameRate;           // pacing without sound
    float audioFrameRate;      // derived from the first audio chunk; the pace with sound
    int32_t reserved5;
    int32_t waitVerticalBlank; // self-presentation waits for the vertical blank before each flip
    int32_t reserved7;
    int32_t dropLateFrames;    // a frame whose time has passed is not shown
    int32_t pauseRequest;      // the presentation thread pauses (until Stop)
    int32_t waitBlit;          // frame blits wait for the blitter
    int32_t fullScreen;        // exclusive full screen; 0 windowed
    int32_t playSound;         // forced to 0 for a movie without sound
    int32_t soundSegments;     // notification segments of the sound buffer
    int32_t soundBufferChunks; // sound buffer length in decoded first audio chunks
    int32_t audioQueueSlots;
    int32_t frameQueueSlots;
    int32_t frameSurfaces;
    int32_t mmx;

    CVkmSettings();
    void Reset();
};
static_assert(sizeof(CVkmSettings) == 76);

// What Run is given; owned by the caller. Null fields are made by the player.
struct CVkmPlayParams {
    void *instance = nullptr;
    int32_t windowLongIndex = 0;             // -21 (user data) when parentWindow is null
    CWindowRecord *parentWindow = nullptr;   // null: the player makes its own window
    int32_t messageId = 0;                   // -1: no notifications, Run returns after the movie
    host::DDrawObject *directDraw = nullptr;
    host::DDrawObject *directDraw2 = nullptr;
    host::DDSurfaceObject *primarySurface = nullptr;
    host::DDSurfaceObject *backSurface = nullptr;
    const host::DDPIXELFORMAT *pixelFormat = nullptr;
    host::SoundDevice *directSound = nullptr;
};

class CVkmPlayer;

// Notification codes.
enum : int32_t {
    kVkmNotifyShow = 0,     // Run, full screen: show the cleared picture (host thread)
    kVkmNotifyClear = 1,    // Run, full screen, before code 0: clear the picture (host thread)
    kVkmNotifyFrame = 2,    // a frame to show (presentation thread)
    kVkmNotifyFinished = 3, // the movie has ended, after the done event (state thread)
};

// The record passed with a notification: codes 0 and 1 fill the first three fields, code 2 all,
// code 3 only the player.
struct CVkmNotifyRecord {
    CVkmPlayer *player = nullptr;
    host::DDSurfaceObject *primary = nullptr;
    host::DDSurfaceObject *back = nullptr;
    host::DDSurfaceObject *frame = nullptr; // the decoded frame (code 2)
    int32_t frameLength = 0;                // its compressed length (code 2)
};

// A callback: (window, messageId, code, record). Its result is not used.
using VkmCallback = int (*)(CWindowRecord *window, int32_t messageId, int32_t code, void *record);

class CVkmPlayer {
public:
    CVkmPlayer();
    // Release, then the reader closes.
    ~CVkmPlayer();
    CVkmPlayer(const CVkmPlayer &) = delete;
    CVkmPlayer &operator=(const CVkmPlayer &) = delete;

    // mmx from the processor, then the record's 19 fields when one is given.
    int32_t ApplySettings(const CVkmSettings *settings);
    // All four: on, true; all null: off, true; a mix: off, false. Order: codes 3, 0, 2, 1.
    bool SetCallbacks(VkmCallback finished, VkmCallback show, VkmCallback frame, VkmCallback clear);
    // 0 or a code: -35 null params; the reader's codes (-7, -34, -4, -2, -13, -14...); Run's. In
    // message mode they return once the threads run.
    int32_t PlayFile(const char *path, const CVkmPlayParams *params);
    // The movie starts at the stream's position; the stream stays the caller's and must stay open
    // until WaitAndClose. No more than `limit` bytes are read (a movie inside an archive ends with
    // its entry, whatever its header claims).
    int32_t PlayStream(FILE *stream, const CVkmPlayParams *params, uint64_t limit = UINT64_MAX);
    // Asks the threads to end and waits for them. Any thread but the player's own; again safe.
    int32_t Stop();
    // Waits for the end, stops what still runs, frees everything. 0.
    int32_t WaitAndClose();
    // Frees the queues and events (after the state thread has ended).
    void Release();

    // The presented-frame counter of the current timing run: 0 for the first frame, one more for
    // every later frame shown or dropped.
    int32_t FrameCounter() const { return frameCounter_.load(); }
    // On the fixed-step clock each frame shown moves the clock on by one movie frame. With this set,
    // frames handed out through the frame notification leave that to the caller, which moves the
    // clock by FrameSeconds for each frame it shows: a frame handed out while the caller stops the
    // movie is never shown and must not count. Set before the play.
    void LeaveFrameClockToCaller(bool leave) { callerMovesClock_ = leave; }
    // The length of one movie frame at the presentation's pace, in seconds; 0 before it starts.
    double FrameSeconds() const { return frameSeconds_.load(); }
    // 0 running, 2 ending normally, 5 failed.
    int32_t Status() const { return status_.load(); }
    bool Paused() const { return paused_.load(); }
    // The done event has been set (the state thread has ended).
    bool Done() const;
    const CVkmSettings &Settings() const { return settings_; }
    const CVkmReader &Reader() const { return reader_; }
    // The finished flags of the three threads (a thread never started counts as finished).
    bool StateFinished() const { return stateFinished_.load(); }
    bool AudioFinished() const { return audioFinished_.load(); }
    bool PresentationFinished() const { return presentationFinished_.load(); }
    // Tests: the sound set-up of the first audio chunk.
    uint32_t FirstDecodedSize() const { return firstDecoded_; }
    uint32_t SoundBufferSize() const { return soundBufferSize_; }
    uint32_t SoundSegmentSize() const { return segmentSize_; }
    uint32_t FirstDecodeFrames() const { return firstDecodeFrames_; }
    bool HasAudioQueue() const { return audioQueue_.Exists(); }
    const CVkmSoundOut &SoundOut() const { return soundOut_; }
    CVkmDisplay &Display() { return display_; }

    // The procedure of the player's own window class "_KXWC_".
    static intptr_t WindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    enum class State { Start, ReadPacket, ReadChunk, AudioChunk, VideoPayload, End };

    int32_t Run(const CVkmPlayParams &params);
    int32_t RunOpened(int32_t code, const CVkmPlayParams &params);
    void HoldLog();
    void DropLog();
    int32_t CreateQueues();
    int32_t Notify(int32_t code, CVkmNotifyRecord *record);
    bool PlaysSound() const { return settings_.playSound != 0 && hasSound_; }

    // The state machine (state thread).
    int32_t RunHandler();
    int32_t HandleReadPacket();
    int32_t HandleReadChunk();
    int32_t HandleAudioChunk();
    int32_t HandleVideoPayload();
    int32_t HandleEnd();
    int32_t SendFirstSoundBlock();
    int32_t DecodeAudioChunk();

    void StateThread();
    void AudioThread();
    void PresentationThread();
    bool StartPresentation();
    // Waits (yielding) until the flag is set.
    static void WaitFinished(const std::atomic<bool> &flag);

    CVkmDisplay display_;
    CVkmSoundOut soundOut_;
    CVkmSoundWriter soundWriter_;
    bool registeredClass_ = false;
    bool logHeld_ = false;
    CVkmSettings settings_;
    State state_ = State::Start;
    std::atomic<int32_t> status_{0};
    CVkmReader reader_;
    bool hasSound_ = false;

    int32_t messageId_ = -1;
    CWindowRecord *window_ = nullptr;
    WindowProcedure windowProc_ = nullptr;
    host::DDSurfaceObject *notifyPrimary_ = nullptr;
    host::DDSurfaceObject *notifyBack_ = nullptr;
    uint32_t blitFlags_ = 0;
    int32_t depth_ = 0;

    std::atomic<int32_t> frameCounter_{0};
    std::atomic<double> frameSeconds_{0.0};
    bool callerMovesClock_ = false;
    std::atomic<bool> paused_{false};

    CVkmBuffer audioChunk_;
    CVkmFrameQueue audioQueue_;
    CVkmFrameQueue frameQueue_;
    CVkmSurfacePool surfaces_;
    AdpcmStreamData adpcm_;
    uint32_t firstDecoded_ = 0;
    uint32_t soundBufferSize_ = 0;
    uint32_t segmentSize_ = 0;
    uint32_t firstDecodeFrames_ = 0;
    bool firstAudioSent_ = false;

    std::unique_ptr<host::Event> done_;
    std::unique_ptr<host::Event> audioStop_;
    std::unique_ptr<host::Event> presentationStop_;
    std::unique_ptr<host::Event> stateStop_;
    std::unique_ptr<host::Event> resume_;
    // Set at End: no more decoded sound will come, the feeder drains.
    std::unique_ptr<host::Event> audioEnd_;

    host::Thread stateThread_;
    host::Thread audioThread_;
    host::Thread presentationThread_;
    std::atomic<bool> stateStarted_{false};
    std::atomic<bool> audioStarted_{false};
    std::atomic<bool> presentationStarted_{false};
    std::atomic<bool> stateFinished_{true};
    std::atomic<bool> audioFinished_{true};
    std::atomic<bool> presentationFinished_{true};
    // The pause gates of the state thread and the audio feeder.
    CVkmGate stateGate_;
    CVkmGate audioGate_;
    bool holdsClock_ = false;

    bool callbacksOn_ = false;
    VkmCallback callbacks_[4] = {};
};
