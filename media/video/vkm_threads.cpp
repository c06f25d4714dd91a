// The movie player's threads: the state machine over the chunk stream (state thread), the sound
// of the first and later audio chunks, the audio feeder and the presentation thread.
#include "host/clock.h"
#include "media/video/vkm_player.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

namespace {

// A first audio chunk shorter than this spans no whole step of 32 frames: no rate comes of it.
constexpr uint32_t kFirstChunkMinimum = uint32_t(kVdqHeaderSize) + 32;

} // namespace

// ---------------------------------------------------------------------------------------------
// The state machine.

int32_t CVkmPlayer::RunHandler() {
    switch (state_) {
    case State::Start:
        state_ = State::ReadPacket;
        status_ = 0;
        return kVkmOk;
    case State::ReadPacket:
        return HandleReadPacket();
    case State::ReadChunk:
        return HandleReadChunk();
    case State::AudioChunk:
        return HandleAudioChunk();
    case State::VideoPayload:
        return HandleVideoPayload();
    case State::End:
        return HandleEnd();
    }
    return kVkmStopped;
}

int32_t CVkmPlayer::HandleReadPacket() {
    if (reader_.AllConsumed()) {
        state_ = State::End;
        status_ = 2;
        return kVkmOk;
    }
    if (int32_t code = reader_.ReadPacketSize()) {
        state_ = State::End;
        status_ = 2;
        return code;
    }
    state_ = State::ReadChunk;
    status_ = 0;
    return kVkmOk;
}

int32_t CVkmPlayer::HandleReadChunk() {
    if (int32_t code = reader_.ReadChunkHeader()) {
        state_ = State::End;
        status_ = code == kVkmBadChunkTag ? 5 : 2;
        return code;
    }
    if (VkmTagKind(reader_.chunk.tag) == VkmChunkKind::Audio) {
        // Run from here: a failure leaves the state at ReadChunk, so the next chunk is read.
        HandleAudioChunk();
        return kVkmOk;
    }
    // A movie with sound whose first frame comes before any sound: nothing would ever start the
    // presentation, so it starts without waiting for the sound.
    if (PlaysSound() && !firstAudioSent_)
        StartPresentation();
    if (frameQueue_.WaitFree(stateStop_.get(), &stateGate_))
        return kVkmStopped;
    if (int32_t code = frameQueue_.ReserveWrite(reader_.PaddedLength())) {
        state_ = State::End;
        status_ = 5;
        return code;
    }
    state_ = State::VideoPayload;
    status_ = 0;
    return kVkmOk;
}

int32_t CVkmPlayer::HandleAudioChunk() {
    const int32_t filled = audioChunk_.FillFromReader(reader_);
    if (filled != kVkmOk && filled != kVkmEndOfData)
        return filled;
    int32_t code = kVkmOk;
    // The chunk that reaches the end of the data is still heard.
    if (PlaysSound() && audioChunk_.length.load() > 0) {
        code = firstAudioSent_ ? DecodeAudioChunk() : SendFirstSoundBlock();
        firstAudioSent_ = true;
    }
    audioChunk_.filledEvent->Reset();
    audioChunk_.Clear();
    audioChunk_.freeEvent->Set();
    if (filled == kVkmEndOfData && status_.load() != 5) {
        state_ = State::End;
        status_ = 2;
        return kVkmEndOfData;
    }
    if (code)
        return code;
    state_ = reader_.PacketUsedUp() ? State::ReadPacket : State::ReadChunk;
    status_ = 0;
    return kVkmOk;
}

int32_t CVkmPlayer::HandleVideoPayload() {
    const int32_t code = frameQueue_.FillFromReader(reader_);
    if (code == kVkmEndOfData) {
        // Published: the presentation thread still shows it.
        state_ = State::End;
        status_ = 2;
        return code;
    }
    if (code) {
        state_ = State::End;
        status_ = 5;
        return code;
    }
    frameQueue_.AdvanceWrite();
    state_ = reader_.PacketUsedUp() ? State::ReadPacket : State::ReadChunk;
    status_ = 0;
    return kVkmOk;
}

int32_t CVkmPlayer::HandleEnd() {
    if (status_.load() != 2)
        return kVkmStopped;
    // Whatever ended the data, no frame follows: the presentation must not wait for a count that
    // a wrong header promised.
    reader_.endFlag = true;
    // 1. The feeder plays out what it has, the partial last segment included, and ends itself.
    if (PlaysSound() && !audioFinished_.load() && audioEnd_)
        audioEnd_->Set();
    // 2. The presentation ends once the last frame is taken. Frames that no sound will ever
    // start (a movie with sound that never came) start it here; a running feeder starts it itself
    // once the sound is in place.
    if (!presentationStarted_.load() && !audioStarted_.load() && frameQueue_.HasData())
        StartPresentation();
    if (presentationStarted_.load() && !presentationFinished_.load() && !frameQueue_.HasData() &&
        reader_.FramesDone())
        presentationStop_->Set();
    // 3.
    if (presentationFinished_.load() && (!PlaysSound() || audioFinished_.load()))
        return kVkmStopped;
    host::SleepMilliseconds(1);
    return kVkmOk;
}

void CVkmPlayer::StateThread() {
    int32_t result = RunHandler();
    while (result != kVkmStopped && status_.load() != 5 && !stateStop_->IsSet()) {
        stateGate_.Pass(stateStop_.get());
        result = RunHandler();
    }
    // Nothing more is decoded: a feeder waiting for sound plays out what it has.
    if (audioEnd_)
        audioEnd_->Set();
    done_->Set();
    CVkmNotifyRecord record{this};
    Notify(kVkmNotifyFinished, &record);
    stateFinished_ = true;
}

// ---------------------------------------------------------------------------------------------
// Sound.

int32_t CVkmPlayer::SendFirstSoundBlock() {
    auto fail = [this](int32_t code) {
        state_ = State::End;
        status_ = 5;
        return code;
    };
    const uint32_t length = audioChunk_.length.load();
    const uint8_t *data = audioChunk_.Data();
    if (Adpcm_Init(kAdpcmLibraryVersion) != kAdpcmOk) {
        VkmLog("wrong adpcm version in SendFirstSoundBlock()");
        return fail(kVkmAdpcmError);
    }
    // Shorter, the step of 32 frames below is 0 and the rate a division by it.
    if (length < kFirstChunkMinimum || Adpcm_OpenStream(data, &adpcm_) != kAdpcmOk) {
        VkmLog("adpcm error in SendFirstSoundBlock()");
        return fail(kVkmAdpcmError);
    }
    const int32_t channels = reader_.channels;
    const uint32_t n = length - uint32_t(kVdqHeaderSize);
    const uint32_t decoded = uint32_t(channels) * n * 2;
    const uint32_t decoded32 = decoded / 32;
    std::atomic_ref<float>(settings_.audioFrameRate).store(float(reader_.rate * channels * 2) / float(4 * (n / 32)));
    if (audioQueue_.ReserveWrite(decoded) || audioQueue_.ReserveAll(decoded32))
        return fail(kVkmOutOfMemory);
    if (settings_.soundSegments <= 0 || settings_.soundBufferChunks <= 0)
        return fail(kVkmSoundFailed);
    soundBufferSize_ = uint32_t(settings_.soundBufferChunks) * decoded;
    segmentSize_ = soundBufferSize_ / uint32_t(settings_.soundSegments);
    firstDecoded_ = decoded;
    soundWriter_.SetOutput(&soundOut_);
    if (int32_t code = soundWriter_.CreateSegments(settings_.soundSegments, segmentSize_))
        return fail(code);

    const uint32_t frames = n * 2 / uint32_t(channels);
    const uint32_t bytes = uint32_t(channels) * frames * 2;
    if (audioQueue_.ReserveWrite(bytes))
        return fail(kVkmOutOfMemory);
    int16_t *out = reinterpret_cast<int16_t *>(audioQueue_.WriteBuffer());
    adpcm_.pData = data + kVdqHeaderSize;
    int missing = 0;
    if (Adpcm_DecodeStream(&out, &adpcm_, int(frames), &missing) != kAdpcmOk) {
        VkmLog("adpcm error in SendFirstSoundBlock()");
        return fail(kVkmAdpcmError);
    }
    // A stream shorter than its first chunk: the rest is silence.
    if (missing > 0)
        std::memset(out, 0, size_t(missing) * size_t(channels) * 2);
    firstDecodeFrames_ = frames;
    audioQueue_.Publish(bytes);

    audioFinished_ = false;
    audioStarted_ = true;
    if (!audioThread_.Start([this] { AudioThread(); })) {
        audioStarted_ = false;
        audioFinished_ = true;
        return fail(kVkmThreadFailed);
    }
    return kVkmOk;
}

int32_t CVkmPlayer::DecodeAudioChunk() {
    if (audioQueue_.WaitFree(stateStop_.get(), &stateGate_))
        return kVkmStopped;
    const int32_t channels = reader_.channels;
    const uint32_t length = audioChunk_.length.load();
    const uint32_t frames = length * 2 / uint32_t(channels);
    const uint32_t bytes = uint32_t(channels) * frames * 2;
    if (audioQueue_.ReserveWrite(bytes)) {
        state_ = State::End;
        status_ = 5;
        return kVkmOutOfMemory;
    }
    uint8_t *slot = audioQueue_.WriteBuffer();
    if (adpcm_.remaining > 0) {
        adpcm_.pData = audioChunk_.Data();
        int16_t *out = reinterpret_cast<int16_t *>(slot);
        int missing = 0;
        if (Adpcm_DecodeStream(&out, &adpcm_, int(frames), &missing) != kAdpcmOk) {
            VkmLog("adpcm error in DecodeAudioChunk()");
            state_ = State::End;
            status_ = 5;
            return kVkmAdpcmError;
        }
        if (missing > 0)
            std::memset(out, 0, size_t(missing) * size_t(channels) * 2);
    } else if (bytes > 0) {
        std::memset(slot, 0, bytes);
    }
    audioQueue_.Publish(bytes);
    return kVkmOk;
}

void CVkmPlayer::AudioThread() {
    // How long the drain waits without a segment played before it stops waiting: a device that
    // nobody mixes would otherwise keep the movie from ending.
    const uint32_t bytesPerSecond = uint32_t(std::max(1, reader_.rate * reader_.channels * 2));
    const int32_t idleLimit = int32_t(uint64_t(segmentSize_) * 1000 / bytesPerSecond) + 2000;
    bool presentationStarted = false;
    for (;;) {
        audioGate_.Pass(audioStop_.get());
        // Once the track's end is known, a buffer that does not play (no picture ever started it)
        // is not waited for for ever.
        int32_t free = soundWriter_.WaitFree(audioStop_.get(), audioEnd_.get());
        if (free == 2)
            free = soundWriter_.WaitFreeFor(audioStop_.get(), idleLimit);
        if (free != 0)
            break;
        uint32_t need = soundWriter_.SegmentSize();
        uint32_t offset = 0;
        bool interrupted = false, drained = false, finished = false;
        while (need > 0) {
            // A filled slot, the stop, the end of the track; meanwhile the device is served.
            int32_t which;
            for (;;) {
                host::Event *watch = soundWriter_.PlayedWatch();
                host::Event *events[4] = {audioStop_.get(), audioQueue_.ReadFilledEvent(), audioEnd_.get(), watch};
                which = host::WaitForAnyEvent(events, watch ? 4 : 3);
                if (which == 3) {
                    soundWriter_.Serve(false);
                    continue;
                }
                if (which == 2 && events[1]->IsSet())
                    which = 1;
                break;
            }
            if (which == 0) {
                interrupted = true;
                break;
            }
            if (which == 2) {
                soundWriter_.FinishTrack(offset);
                drained = true;
                finished = offset > 0;
                break;
            }
            audioGate_.Pass(audioStop_.get());
            const uint32_t avail = audioQueue_.ReadRemaining();
            if (avail >= need) {
                if (uint8_t *p = soundWriter_.LockAt(offset, need))
                    audioQueue_.Take(need, p);
                else
                    audioQueue_.Take(need, nullptr); // a segment that cannot be written loses these bytes
                soundWriter_.FinishSegment();
                if (avail == need)
                    audioQueue_.ReleaseRead();
                need = 0;
                finished = true;
            } else {
                if (avail > 0) {
                    if (uint8_t *p = soundWriter_.LockAt(offset, avail))
                        audioQueue_.Take(avail, p);
                    else
                        audioQueue_.Take(avail, nullptr);
                    soundWriter_.Unlock();
                }
                offset += avail;
                need -= avail;
                audioQueue_.ReleaseRead();
            }
        }
        // The first segment filled: the pictures may start, and with them the sound.
        if ((finished || drained) && !presentationStarted) {
            presentationStarted = true;
            if (!StartPresentation()) {
                status_ = 5;
                break;
            }
        }
        if (interrupted)
            break;
        if (drained) {
            soundWriter_.WaitAllPlayed(audioStop_.get(), idleLimit);
            break;
        }
    }
    // Nothing is left waiting on this thread.
    soundWriter_.Serve(true);
    audioFinished_ = true;
}

// ---------------------------------------------------------------------------------------------
// Presentation.

void CVkmPlayer::PresentationThread() {
    std::atomic_ref<int32_t> pauseRequest(settings_.pauseRequest);
    if (PlaysSound())
        settings_.frameRate = std::atomic_ref<float>(settings_.audioFrameRate).load();
    else
        settings_.reserved5 = 0;
    // A rate that no sound gave (or a settings record without one) paces at the default.
    const double frameRate = settings_.frameRate > 0.0f ? double(settings_.frameRate) : 15.0;
    frameSeconds_ = 1.0 / frameRate;
    // On the fixed-step clock nothing waits for real time: each frame shown is one frame later.
    const bool virtualPace = host::FixedStep() > 0.0;
    const bool movesClock = virtualPace && !(callerMovesClock_ && messageId_ != -1);
    if (virtualPace) {
        host::HoldFrameClock(true);
        holdsClock_ = true;
    }
    const int32_t width = reader_.header.Width(), height = reader_.header.Height();
    double t0 = VkmClockNow();
    int32_t counter = 0;
    bool first = true;
    for (;;) {
        // 2. The pause.
        if (pauseRequest.load()) {
            if (!paused_.load()) {
                paused_ = true;
                VkmClockPause();
                if (PlaysSound() && audioStarted_.load())
                    soundOut_.Stop();
                audioGate_.Close();
                stateGate_.Close();
                reader_.Suspend();
            }
            host::Event *events[2] = {resume_.get(), presentationStop_.get()};
            if (host::WaitForAnyEvent(events, 2) == 0) {
                resume_->Reset();
                VkmClockResume();
                reader_.Resume();
                stateGate_.Open();
                audioGate_.Open();
                if (PlaysSound() && audioStarted_.load())
                    soundOut_.Play();
                paused_ = false;
            }
        }
        // 3.
        if (frameQueue_.WaitFilled(presentationStop_.get()) != 0)
            break;
        // 4. Every frame is decoded, shown or not: the next one builds on it.
        const uint32_t length = frameQueue_.ReadLength();
        surfaces_.DecodeFrame(frameQueue_.ReadBuffer(), length, width, height, depth_);
        frameQueue_.ReleaseRead();
        // 5. Timing.
        if (first) {
            if (PlaysSound() && audioStarted_.load())
                soundOut_.Play();
            t0 = VkmClockNow();
            first = false;
            reader_.presentedFrames.fetch_add(1);
            counter = 0;
            frameCounter_ = 0;
        } else {
            reader_.presentedFrames.fetch_add(1);
            counter += 1;
            frameCounter_ = counter;
            const double deadline = double(counter) * 1000.0 / frameRate + t0;
            if (!virtualPace) {
                if (settings_.dropLateFrames && VkmClockNow() > deadline) {
                    surfaces_.Advance();
                    continue;
                }
                // Asleep until just before the deadline, so that a paced movie does not hold a
                // core; the last fraction of a millisecond, and any wait on a test's clock, yields.
                for (double left = deadline - VkmClockNow(); left > 0.0; left = deadline - VkmClockNow()) {
                    if (left > 0.5 && !host::ClockIsVirtual())
                        std::this_thread::sleep_for(std::chrono::microseconds(int64_t((left - 0.3) * 1000.0)));
                    else
                        host::YieldThread();
                }
            }
        }
        // 6. Show.
        if (messageId_ == -1) {
            surfaces_.Present(display_, blitFlags_);
            if (settings_.waitVerticalBlank)
                display_.WaitVerticalBlank();
            display_.Flip();
        } else {
            CVkmNotifyRecord record{this, notifyPrimary_, notifyBack_, surfaces_.CurrentSurface(), int32_t(length)};
            Notify(kVkmNotifyFrame, &record);
            surfaces_.Advance();
        }
        if (movesClock)
            host::AdvanceVirtualClock(1.0 / frameRate);
    }
    if (virtualPace) {
        host::HoldFrameClock(false);
        holdsClock_ = false;
    }
    presentationFinished_ = true;
}
