/*
 * Software mixer for sound buffers, with a WAV recorder for what it puts out. A buffer's bytes are
 * scaled by gains from volume, pan or 3D position, summed into a 32-bit accumulator with the
 * fading tails of stopped sounds, and clamped to 16-bit frames. Frames are mixed either when an
 * output pulls them through MixInto or when a call on the clock's thread brings the mix up to the
 * engine's clock. One mutex in the device guards the device and its buffers, and the methods named
 * Locked expect it to be held. Changes to a sound first catch the mix up, so that frames already
 * due keep the old state.
 */
#include "host/sound.h"

#include "host/clock.h"
#include "host/options.h"
#include "host/sdl_audio.h"
#include "host/threads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

// Play cursors are fixed-point frame numbers with this many fraction bits: frame 1 is 65536, and
// half a frame is 32768.
constexpr uint32_t kFractionBits = 16;
// How long a stopped sound takes to fade out: short enough to sound like a stop, long enough that
// the last wave does not end on a step.
constexpr uint32_t kTailMilliseconds = 5;
// What MixFrames returns when it mixed nothing. Zero cannot serve, since frame 0 is a real frame.
constexpr uint64_t kNoFrame = UINT64_MAX;

// Levels are hundredths of a decibel, so the gain is 10 to the power of level / 2000: -600 gives
// about 0.5 and -2000 gives 0.1. The two ends are cut to exactly 0 and 1, which makes the lowest
// level true silence and keeps amplification out.
float LevelToGain(int32_t level) {
    if (level <= kSoundSilence)
        return 0.0f;
    if (level >= kSoundFull)
        return 1.0f;
    return float(std::pow(10.0, double(level) / 2000.0));
}

// The order of the operands decides the sign. GainsOf takes top x front as the listener's right:
// top (0,1,0) and front (0,0,1) give (1,0,0).
SoundVector Cross(const SoundVector &a, const SoundVector &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const SoundVector &a, const SoundVector &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const SoundVector &v) {
    return std::sqrt(Dot(v, v));
}

// Brings both sample sizes to the signed 16-bit range. 8-bit samples are unsigned around 128: 0
// becomes -32768, 128 becomes 0 and 255 becomes 32512. 16-bit samples are put together from
// little-endian bytes, so the pointer needs no alignment.
int16_t ReadSample(const uint8_t *p, uint16_t bits) {
    if (bits == 8)
        return int16_t((int32_t(p[0]) - 128) * 256);
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

} // namespace

// The mixer counts on these limits: ReadSample knows just the two sample sizes, and the mixing
// code takes anything but two channels as mono. CreateBuffer and SetPrimaryFormat therefore refuse
// other formats before they are stored.
bool SoundFormat::IsPlayable() const {
    return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate >= kSoundMinFrequency &&
           rate <= kSoundMaxFrequency;
}

namespace {

// A borrowed pointer, null when the built-in list is in use.
const std::vector<SoundDeviceInfo> *gTestDevices = nullptr;
// Kept apart from the text, so that a test can set an empty version and have it reported as such.
bool gTestVersionSet = false;
std::string gTestVersion;
// Just the address matters: a non-null window handle that SetCooperativeLevel accepts without a
// real window.
const char gHeadlessWindow = 0;

// Stereo speakers, as the sound system numbers its speaker configurations.
constexpr uint32_t kSpeakersStereo = 4;

} // namespace

std::vector<SoundDeviceInfo> ListSoundDevices() {
    if (gTestDevices)
        return *gTestDevices;
    // The device that mixes into memory, which positions 3D buffers itself; its mixing buffers are
    // all of the kind that may be duplicated (none streams).
    SoundDeviceInfo null;
    null.description = "Null sound device";
    null.module = "null";
    null.hardware3DBuffers = 32;
    null.hardwareMixingBuffers = 32;
    null.caps = kSoundCapsPrimaryStereo | kSoundCapsPrimary16Bit | kSoundCapsCertified;
    null.speakerConfig = kSpeakersStereo;
    // The same device for an engine that positions 3D sound itself.
    SoundDeviceInfo software = null;
    software.description = "Null sound device (software 3D)";
    software.hardware3DBuffers = 0;
    // While a window runs, the speakers come first, so that the driver start-up opens by default
    // is heard; their 3D sound is the same mixer's.
    if (SdlAudioOffered()) {
        SoundDeviceInfo speakers = null;
        speakers.description = "Sound output";
        speakers.module = kSdlAudioModule;
        return {speakers, null, software};
    }
    return {null, software};
}

// The pointer is kept and the list is read again at each ListSoundDevices, so the caller's vector
// must outlive its use here. Null brings the built-in list back.
void SetSoundDevicesForTests(const std::vector<SoundDeviceInfo> *devices) {
    gTestDevices = devices;
}

bool CanCreateSoundDevice(const SoundDeviceInfo &info) {
    return info.creatable;
}

std::string SoundSystemVersion() {
    return gTestVersionSet ? gTestVersion : std::string("4.07.00.0700");
}

void SetSoundSystemVersionForTests(const char *text) {
    gTestVersionSet = text != nullptr;
    gTestVersion = text ? text : "";
}

const void *HeadlessSoundWindow() {
    return &gHeadlessWindow;
}

// Null means that the device could not be opened, either because it is marked as not creatable or
// because the speakers did not start. The caller owns what is returned.
std::unique_ptr<SoundDevice> OpenSoundDevice(const SoundDeviceInfo &info) {
    if (!info.creatable)
        return nullptr;
    auto device = std::make_unique<SoundDevice>(info);
    if (info.module == kSdlAudioModule) {
        // The speakers pull from the moment they start: what they play is kept from their first
        // pull, or the file would lack its beginning.
        if (const std::string &soundOut = GetOptions().soundOut; !soundOut.empty())
            device->RecordOutput(soundOut);
        if (!StartSdlAudio(*device)) {
            // The output may be another device's, recording into the same file: this one never
            // played, so it leaves the file alone.
            device->RecordOutput({});
            return nullptr;
        }
    }
    return device;
}

namespace {

// Layout of the plain WAV header that OpenFile writes: 44 bytes, with the RIFF size at byte 4 and
// the data size at byte 40. WriteSizes patches these two later, so the offsets must match the
// header.
constexpr size_t kWavHeaderBytes = 44;
constexpr uint32_t kWavRiffSizeAt = 4;
constexpr uint32_t kWavDataSizeAt = 40;

void PutU16(uint8_t *at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t *at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

} // namespace

// Opens nothing yet: the file is created at the first Flush. A recording replaced before then
// leaves no file behind and does not truncate one that exists.
void WavFileWriter::Start(const std::string &path, const SoundFormat &format) {
    Cancel();
    path_ = path;
    format_ = format;
}

// Once the file is open its header has the format written in it, so the stored format stays as it
// was.
void WavFileWriter::SetFormat(const SoundFormat &format) {
    if (fd_ < 0)
        format_ = format;
}

// Takes a count of samples, not frames, and gathers them in memory until a block is full, so that
// small mixes do not each cost a write.
void WavFileWriter::Append(const int16_t *samples, size_t count) {
    if (!IsRecording() || count == 0)
        return;
    // The sizes are 32-bit: past what they can count, the file stays as it is, whole frames only.
    const uint64_t frameBytes = uint64_t(format_.channels) * 2;
    // The RIFF size is the data size plus 36 and must fit 32 bits as well, hence the 36 taken off
    // first. For stereo the limit is 4294967259 rounded down to whole 4-byte frames, 4294967256.
    const uint64_t limit = (uint64_t(UINT32_MAX) - (kWavHeaderBytes - 8)) / frameBytes * frameBytes;
    // accepted_ also counts bytes still pending, so the limit holds before they reach the file.
    // Taking the smaller of the two keeps the unsigned subtraction from wrapping.
    const uint64_t room = limit - std::min(limit, accepted_);
    const size_t bytes = size_t(std::min<uint64_t>(uint64_t(count) * 2, room));
    if (bytes == 0)
        return;
    const size_t at = pending_.size();
    pending_.resize(at + bytes);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(pending_.data() + at, samples, bytes);
    } else {
        for (size_t i = 0; i < bytes / 2; ++i)
            PutU16(pending_.data() + at + 2 * i, uint16_t(samples[i]));
    }
    accepted_ += bytes;
    if (pending_.size() >= kBlockBytes)
        Flush();
}

// Creates the file on first use, writes what is pending and then brings the header's sizes up to
// date, so the file is a readable WAV after each successful flush. A failure ends the recording
// for good instead of leaving a gap in the sound.
void WavFileWriter::Flush() {
    if (!IsRecording())
        return;
    if (fd_ < 0 && !OpenFile()) {
        GiveUp();
        return;
    }
    if (pending_.empty())
        return;
    const bool whole = WriteAll(pending_.data(), pending_.size());
    pending_.clear();
    if (!whole) {
        GiveUp();
        return;
    }
    WriteSizes();
}

// Flushing first also creates the file when nothing was recorded, which leaves a WAV of just a
// header. GiveUp then closes the descriptor; it does no harm if a failed flush has called it
// already.
void WavFileWriter::Close() {
    if (!IsRecording())
        return;
    Flush();
    GiveUp();
}

// A recording whose file is open is finished properly, pending samples included. One whose file
// was not yet created is dropped without touching the disk, which is what OpenSoundDevice relies
// on when the speakers fail to start.
void WavFileWriter::Cancel() {
    if (fd_ >= 0)
        Close();
    path_.clear();
    pending_.clear();
    accepted_ = 0;
}

// Truncates what was there and writes a header for 16-bit PCM with a data size of zero. On a
// failed header write the descriptor stays open, and the GiveUp in Flush closes it.
bool WavFileWriter::OpenFile() {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return false;
    fileBytes_ = 0;
    const uint16_t channels = format_.channels;
    const uint32_t rate = format_.rate;
    uint8_t header[kWavHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    PutU32(header + kWavRiffSizeAt, uint32_t(kWavHeaderBytes - 8));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, channels);
    PutU32(header + 24, rate);
    // Bytes per second, then bytes per frame: 22050 Hz in stereo gives 88200 and 4.
    PutU32(header + 28, rate * channels * 2);
    PutU16(header + 32, uint16_t(channels * 2));
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + kWavDataSizeAt, 0);
    return WriteAll(header, sizeof header);
}

// Goes on after a short write and repeats one interrupted by a signal. A write of zero bytes
// counts as a failure, or the loop could spin without end. fileBytes_ grows with each part
// written, header included, because WriteSizes derives the data size from it.
bool WavFileWriter::WriteAll(const void *bytes, size_t size) {
    const uint8_t *from = static_cast<const uint8_t *>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd_, from, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        size -= size_t(n);
        fileBytes_ += uint64_t(n);
    }
    return true;
}

void WavFileWriter::WriteSizes() {
    // The data is written before the sizes that count it: a run ended between the two leaves sizes
    // that count less than the file holds, which readers take as they are.
    const uint32_t data = uint32_t(fileBytes_ - kWavHeaderBytes);
    uint8_t riff[4], counted[4];
    PutU32(riff, data + uint32_t(kWavHeaderBytes - 8));
    PutU32(counted, data);
    // pwrite leaves the file position alone, so the next block still goes to the end of the data.
    if (pwrite(fd_, riff, 4, kWavRiffSizeAt) != 4 || pwrite(fd_, counted, 4, kWavDataSizeAt) != 4)
        GiveUp();
}

// Drops the recording without writing anything more. It serves both failures and the ordinary end
// in Close; emptying the path lets a later Start begin afresh.
void WavFileWriter::GiveUp() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
    pending_.clear();
    pending_.shrink_to_fit();
    accepted_ = 0;
}

SoundBuffer::SoundBuffer(SoundDevice &device, const SoundFormat &format,
                         std::shared_ptr<std::vector<uint8_t>> data, bool is3D)
    : device_(device), format_(format), data_(std::move(data)), is3D_(is3D) {}

// The range is checked in 64 bits, so an offset near the 32-bit limit plus a count cannot wrap
// round and pass. A write that does not fit changes nothing. The catch-up comes first so that
// frames already due are mixed from the old bytes.
bool SoundBuffer::Write(uint32_t offset, const void *data, uint32_t count) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    if (uint64_t(offset) + count > data_->size())
        return false;
    if (count)
        std::memcpy(data_->data() + offset, data, count);
    return true;
}

// On a buffer that is already playing this changes just the loop flag; the cursor and any rise go
// on. Otherwise playback starts at the cursor, which Stop leaves where it was.
void SoundBuffer::Play(bool loop) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    if (!playing_) {
        // Cleared so that a stop before the first frame is mixed makes a silent tail, not one from
        // the previous sound.
        lastLeft_ = lastRight_ = 0.0f;
        // Played again from where it stopped before any of its fade was heard (a pause ends at
        // once): it takes over from its own tail, and whatever rise it was in goes on. Once part of
        // the fade has been heard, the tail fades on and the buffer comes back beneath it rising
        // from silence at the fade's own pace, so that the two add up to the level the fade had
        // reached. A start from elsewhere is a new sound, and the old one's tail fades on beneath it.
        bool tookOver = false;
        uint32_t fadeHeard = 0;
        std::erase_if(device_.tails_, [&](const SoundDevice::Tail &t) {
            // A tail belongs to this start just when this buffer made it at the very frame it now
            // resumes from; SetPosition in between moves the cursor and makes the start a new
            // sound.
            if (t.owner != this || t.stoppedAt != cursor_)
                return false;
            if (t.remaining < t.length) {
                fadeHeard = t.length;
                return false;
            }
            lastLeft_ = t.left;
            lastRight_ = t.right;
            tookOver = true;
            return true;
        });
        if (!tookOver) {
            // With a tail of 110 frames, last heard at 61/111, the tail goes on at 60/111 while
            // the rise starts at 1/111, then 59 and 2, and so on: the sum stays 61/111 until the
            // tail ends, and the rise climbs on from there to full level.
            riseLength_ = fadeHeard;
            riseRemaining_ = fadeHeard;
        }
        // Started by a thread that cannot catch the mix up (a movie's own thread), it is heard from
        // the clock's time all the same, not from wherever the clock's thread happened to mix last.
        holdFrames_ = device_.StartDelayLocked();
    }
    playing_ = true;
    looping_ = loop;
}

// The fade is left to a tail of the device, so the buffer itself stops at once and its cursor
// stays where a later Play resumes. The tail must be made before playing_ is cleared, and not for
// a buffer that is already stopped.
void SoundBuffer::Stop() {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    if (playing_)
        device_.StartTailLocked(*this, this);
    playing_ = false;
    holdFrames_ = 0;
}

// The catch-up matters even for a query: it is the mix that clears playing_ when a sound without a
// loop reaches its end.
bool SoundBuffer::IsPlaying() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return playing_;
}

bool SoundBuffer::IsLooping() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return playing_ && looping_;
}

// A level out of range is refused and the old one stays. The new gain applies from the next frame
// mixed, without a ramp.
bool SoundBuffer::SetVolume(int32_t level) {
    if (level < kSoundSilence || level > kSoundFull)
        return false;
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    volume_ = level;
    return true;
}

bool SoundBuffer::SetPan(int32_t pan) {
    if (pan < kSoundPanLeft || pan > kSoundPanRight)
        return false;
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    pan_ = pan;
    return true;
}

// Zero is allowed and stands for the format's own rate, as StepOf reads it.
bool SoundBuffer::SetFrequency(uint32_t hertz) {
    if (hertz != 0 && (hertz < kSoundMinFrequency || hertz > kSoundMaxFrequency))
        return false;
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    frequency_ = hertz;
    return true;
}

// Rounds down to a whole frame: byte 7 with 4-byte frames gives frame 1, so the cursor becomes
// 65536 and Position returns 4. A byte at or past the end is refused.
bool SoundBuffer::SetPosition(uint32_t byte) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    if (byte >= data_->size())
        return false;
    cursor_ = uint64_t(byte / format_.BlockAlign()) << kFractionBits;
    return true;
}

int32_t SoundBuffer::Volume() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return volume_;
}

int32_t SoundBuffer::Pan() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return pan_;
}

uint32_t SoundBuffer::Frequency() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return frequency_;
}

uint32_t SoundBuffer::Position() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return uint32_t((cursor_ >> kFractionBits) * format_.BlockAlign());
}

// Takes effect at once, unlike the listener's settings, which wait for CommitDeferredSettings.
bool SoundBuffer::Set3D(const Sound3DBufferParams &params) {
    if (!is3D_)
        return false;
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    params3D_ = params;
    return true;
}

Sound3DBufferParams SoundBuffer::Get3D() const {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    return params3D_;
}

// The whole list is checked before it replaces the old one, so one bad entry leaves the
// notifications as they were.
bool SoundBuffer::SetNotifications(const std::vector<SoundNotification> &positions) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUpLocked();
    for (const SoundNotification &n : positions)
        if (n.offset >= data_->size() || !n.event)
            return false;
    notifications_ = positions;
    // FramesToNotification takes the first entry past the cursor and, on a loop, the front of the
    // list, so both rely on this order. The stable sort keeps entries at the same offset in the
    // order given, which is the order they are signalled in.
    std::stable_sort(
        notifications_.begin(), notifications_.end(),
        [](const SoundNotification &a, const SoundNotification &b) { return a.offset < b.offset; });
    // Notifications still waiting to be served belong to the old list. Forgetting them and waking
    // the mix keeps it from waiting out its deadline for them.
    unserved_ = 0;
    device_.served_.notify_all();
    return true;
}

// Called by whoever served a notification, and counted down once per call. A surplus call is
// ignored, since the count would otherwise wrap to a huge number and hold up the mix.
void SoundBuffer::NotificationServed() {
    std::lock_guard lock(device_.mutex_);
    if (unserved_ > 0)
        --unserved_;
    device_.served_.notify_all();
}

// The speakers keep their own time: a late notification is late there, as on any real output.
SoundDevice::SoundDevice(const SoundDeviceInfo &info)
    : info_(info), waitsForService_(info.module != kSdlAudioModule) {}

// Sets how long one wait for service may last; a negative time counts as zero.
void SoundDevice::SetNotificationWait(int32_t milliseconds) {
    std::lock_guard lock(mutex_);
    serviceWaitMs_ = std::max(0, milliseconds);
}

// The speakers are stopped before the lock is taken, because a pull through MixInto takes the same
// lock. The last catch-up then puts the frames still due into the recording before it is closed.
SoundDevice::~SoundDevice() {
    StopSdlAudio(*this);
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    recording_.Close();
}

// Keeps the window just as an address and refuses null; a refused call leaves the earlier window
// and level in place.
bool SoundDevice::SetCooperativeLevel(const void *window, int level) {
    if (!window || level < 1 || level > 4)
        return false;
    std::lock_guard lock(mutex_);
    window_ = window;
    cooperativeLevel_ = level;
    return true;
}

int SoundDevice::CooperativeLevel() const {
    std::lock_guard lock(mutex_);
    return cooperativeLevel_;
}

// The calling thread becomes the one whose calls drive the mix. Time and frame count both start
// from zero here, so the two must be reset together or the next catch-up would mix too much or
// nothing.
void SoundDevice::FollowEngineClock(const std::string &recordPath) {
    std::lock_guard lock(mutex_);
    followsClock_ = true;
    clockThread_ = std::this_thread::get_id();
    clockOrigin_ = PeekClockSeconds();
    framesMixed_ = 0;
    recording_.Start(recordPath, primary_);
}

void SoundDevice::RecordOutput(const std::string &path) {
    std::lock_guard lock(mutex_);
    recording_.Start(path, primary_);
}

// Mixes up to the clock's present frame. It does nothing on a device that is pulled from outside,
// on a thread other than the clock's, or during a mix, where a call from a served notification
// would otherwise start a second mix inside the first.
void SoundDevice::CatchUpLocked() {
    if (!followsClock_ || mixing_ || std::this_thread::get_id() != clockThread_)
        return;
    const uint64_t target = ClockFrameLocked();
    // Mixed in pieces so that a long silence between two queries costs no large block.
    constexpr uint64_t kPiece = 4096;
    // With 10000 frames due, the pieces are 4096, 4096 and 1808.
    while (framesMixed_ < target) {
        const size_t frames = size_t(std::min(kPiece, target - framesMixed_));
        scratch_.resize(frames * primary_.channels);
        MixLocked(scratch_.data(), frames);
        recording_.Append(scratch_.data(), scratch_.size());
        framesMixed_ += frames;
    }
}

// Half a second at 22050 Hz is frame 11025. A clock at or before the origin gives 0, since a
// negative double must not be converted to an unsigned number.
uint64_t SoundDevice::ClockFrameLocked() const {
    const double elapsed = PeekClockSeconds() - clockOrigin_;
    return elapsed > 0.0 ? uint64_t(elapsed * double(primary_.rate)) : 0;
}

// Inside a mix (a notification being served, in step with it) a start is where the mix stands.
uint64_t SoundDevice::StartDelayLocked() const {
    if (!followsClock_ || mixing_)
        return 0;
    const uint64_t clock = ClockFrameLocked();
    return clock > framesMixed_ ? clock - framesMixed_ : 0;
}

// The frames due so far are mixed and recorded in the old format before the new one is stored.
bool SoundDevice::SetPrimaryFormat(const SoundFormat &format) {
    if (!format.IsPlayable())
        return false;
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    primary_ = format;
    recording_.SetFormat(format);
    return true;
}

SoundFormat SoundDevice::PrimaryFormat() const {
    std::lock_guard lock(mutex_);
    return primary_;
}

// The buffer starts out silent, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
// The device owns it, and the pointer stays good until ReleaseBuffer or the end of the device.
SoundBuffer *SoundDevice::CreateBuffer(const SoundFormat &format, uint32_t bytes, bool with3D) {
    if (!format.IsPlayable() || bytes == 0)
        return nullptr;
    auto data = std::make_shared<std::vector<uint8_t>>(bytes, uint8_t(format.bits == 8 ? 0x80 : 0));
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    buffers_.push_back(std::unique_ptr<SoundBuffer>(new SoundBuffer(*this, format, std::move(data), with3D)));
    return buffers_.back().get();
}

// The copy shares the original's sample bytes, so a Write through either is heard in both, and the
// bytes live until the last sharer is gone. Volume, pan, cursor, 3D settings and notifications are
// not carried over. An unknown pointer gives null.
SoundBuffer *SoundDevice::DuplicateBuffer(SoundBuffer *original) {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    for (const auto &b : buffers_)
        if (b.get() == original) {
            // The return must follow the push at once, since adding to the list may invalidate the
            // loop's iterators and the reference it holds.
            buffers_.push_back(
                std::unique_ptr<SoundBuffer>(new SoundBuffer(*this, b->format_, b->data_, b->is3D_)));
            return buffers_.back().get();
        }
    return nullptr;
}

// The pointer is just compared, not followed, until it is found among the buffers, so null or an
// unknown one is ignored. A sound released while playing still fades out.
void SoundDevice::ReleaseBuffer(SoundBuffer *buffer) {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    auto it =
        std::find_if(buffers_.begin(), buffers_.end(), [&](const auto &b) { return b.get() == buffer; });
    if (it == buffers_.end())
        return;
    // The tails live on without an owner. A stale address could match a later buffer made at the
    // same place, which would then take over a fade that is not its own.
    for (Tail &tail : tails_)
        if (tail.owner == buffer)
            tail.owner = nullptr;
    if ((*it)->playing_)
        StartTailLocked(**it, nullptr);
    buffers_.erase(it);
}

size_t SoundDevice::BufferCount() const {
    std::lock_guard lock(mutex_);
    return buffers_.size();
}

// Stored but not yet heard: a position and an orientation set in several steps reach the mix
// together at the commit. The last call before a commit wins.
void SoundDevice::SetListener(const SoundListenerParams &params) {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    pendingListener_ = params;
}

SoundListenerParams SoundDevice::PendingListener() const {
    std::lock_guard lock(mutex_);
    return pendingListener_;
}

SoundListenerParams SoundDevice::Listener() const {
    std::lock_guard lock(mutex_);
    return listener_;
}

void SoundDevice::CommitDeferredSettings() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    listener_ = pendingListener_;
    ++commits_;
}

uint32_t SoundDevice::CommitCount() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

// Left and right gains for the buffer's present settings, worked out afresh for each chunk mixed.
// A buffer with 3D turned on ignores its pan.
SoundDevice::Gains SoundDevice::GainsOf(const SoundBuffer &buffer) const {
    const float level = LevelToGain(buffer.volume_);
    Gains g{level, level};
    if (buffer.is3D_ && buffer.params3D_.mode != kSound3DDisabled) {
        const Sound3DBufferParams &p = buffer.params3D_;
        SoundVector right = Cross(listener_.top, listener_.front);
        const float rightLength = Length(right);
        // Top and front that are parallel or zero have no cross product to normalise, so the x
        // axis stands in and the division by zero is avoided.
        right = rightLength > 0.0f
                    ? SoundVector{right.x / rightLength, right.y / rightLength, right.z / rightLength}
                    : SoundVector{1.0f, 0.0f, 0.0f};
        float distance = 0.0f;
        float lateral = 0.0f; // the offset along the listener's right axis
        // A head-relative position is already in the listener's own axes, so its x is the sideways
        // offset and the listener's place and direction play no part.
        if (p.mode == kSound3DHeadRelative) {
            distance = Length(p.position);
            lateral = p.position.x;
        } else {
            const SoundVector d{p.position.x - listener_.position.x, p.position.y - listener_.position.y,
                                p.position.z - listener_.position.z};
            distance = Length(d);
            lateral = Dot(d, right);
        }
        // A minimum above zero keeps the attenuation from becoming 0 / 0, and a maximum below the
        // minimum is raised, since clamp needs its bounds in order.
        const float minimum = std::max(p.minDistance, 1e-6f);
        const float maximum = std::max(p.maxDistance, minimum);
        const float rolloff = std::max(listener_.rolloffFactor, 0.0f);
        const float heard = std::clamp(distance, minimum, maximum);
        // With a minimum of 1 and a rolloff of 1, distance 4 gives 1/4. Nearer than the minimum
        // the gain is 1, and beyond the maximum it falls no further.
        const float attenuation = minimum / (minimum + rolloff * (heard - minimum));
        // From -1 at the far left to 1 at the far right, and 0 when the sound is at the listener.
        // Just the far ear is turned down: a side of 0.5 gives left 0.5 and right 1.
        const float side = distance > 0.0f ? std::clamp(lateral / distance, -1.0f, 1.0f) : 0.0f;
        g.left = level * attenuation * std::min(1.0f, 1.0f - side);
        g.right = level * attenuation * std::min(1.0f, 1.0f + side);
    } else if (buffer.pan_ > 0) {
        // The pan is a level for the opposite side: a pan of 600 to the right puts the left at
        // about half, and the right stays as it is.
        g.left *= LevelToGain(-buffer.pan_);
    } else if (buffer.pan_ < 0) {
        g.right *= LevelToGain(buffer.pan_);
    }
    return g;
}

// How far the cursor moves for one output frame: 22050 Hz into 44100 Hz gives 32768, half a source
// frame. The shift needs 64 bits. The minimum of 1 keeps the cursor moving and keeps the divisions
// by the step valid.
uint64_t SoundDevice::StepOf(const SoundBuffer &buffer) const {
    const uint32_t rate = buffer.frequency_ ? buffer.frequency_ : buffer.format_.rate;
    return std::max<uint64_t>(1, (uint64_t(rate) << kFractionBits) / primary_.rate);
}

// Freezes the last frame the buffer was heard with, gains included, for MixTail to fade: 110
// frames at 22050 Hz. An owner lets Play recognise its own tail; null is for a buffer about to be
// destroyed, whose address must not be kept.
void SoundDevice::StartTailLocked(const SoundBuffer &buffer, const SoundBuffer *owner) {
    Tail tail;
    tail.owner = owner;
    tail.stoppedAt = buffer.cursor_;
    tail.left = buffer.lastLeft_;
    tail.right = buffer.lastRight_;
    tail.length = std::max<uint32_t>(1, primary_.rate * kTailMilliseconds / 1000);
    tail.remaining = tail.length;
    tails_.push_back(tail);
}

// The held frame's gain falls by the same step every frame, from just below 1 to nothing.
void SoundDevice::MixTail(Tail &tail, int32_t *accumulator, size_t frames, uint32_t outChannels) {
    const float slope = 1.0f / float(tail.length + 1);
    for (size_t i = 0; i < frames && tail.remaining > 0; ++i) {
        const float fade = float(tail.remaining) * slope;
        if (outChannels == 2) {
            accumulator[2 * i] += int32_t(tail.left * fade);
            accumulator[2 * i + 1] += int32_t(tail.right * fade);
        } else {
            accumulator[i] += int32_t((tail.left + tail.right) * 0.5f * fade);
        }
        --tail.remaining;
    }
}

// Keeps the frame as it was heard, after the gains, because the gains may change before a stop
// makes a tail from it.
void SoundDevice::KeepLastFrame(SoundBuffer &buffer, uint64_t frame, const Gains &gains) {
    const SoundFormat &format = buffer.format_;
    const uint8_t *p = buffer.data_->data() + frame * format.BlockAlign();
    const int32_t left = ReadSample(p, format.bits);
    const int32_t right = format.channels == 2 ? ReadSample(p + format.bits / 8, format.bits) : left;
    buffer.lastLeft_ = float(left) * gains.left;
    buffer.lastRight_ = float(right) * gains.right;
}

// Mixes one buffer's share of a chunk in up to three parts: the hold before its start, a rise from
// silence, and the rest at full gain. MixFrames can end the sound in any part by clearing
// playing_, so that is checked before going on.
void SoundDevice::MixBuffer(SoundBuffer &buffer, int32_t *accumulator, size_t frames, uint32_t outChannels) {
    // A buffer started ahead of the mix is silent until the mix reaches its start.
    if (buffer.holdFrames_ > 0) {
        const size_t held = size_t(std::min<uint64_t>(buffer.holdFrames_, frames));
        buffer.holdFrames_ -= held;
        accumulator += held * outChannels;
        frames -= held;
    }
    const Gains gains = GainsOf(buffer);
    Gains heard = gains;
    uint64_t last = kNoFrame;
    size_t done = 0;
    // A rise is a few milliseconds: its frames are mixed one at a time, each a step louder.
    for (; done < frames && buffer.riseRemaining_ > 0 && buffer.playing_; ++done) {
        const float rise =
            float(buffer.riseLength_ - buffer.riseRemaining_ + 1) / float(buffer.riseLength_ + 1);
        heard = {gains.left * rise, gains.right * rise};
        const uint64_t frame = MixFrames(buffer, heard, accumulator + done * outChannels, 1, outChannels);
        if (frame != kNoFrame)
            last = frame;
        --buffer.riseRemaining_;
    }
    if (done < frames && buffer.playing_) {
        const uint64_t frame =
            MixFrames(buffer, gains, accumulator + done * outChannels, frames - done, outChannels);
        // When the sound ended just as the rise did, nothing was mixed here, and the frame and
        // gains of the rise must stand as the last ones heard.
        if (frame != kNoFrame) {
            last = frame;
            heard = gains;
        }
    }
    if (last != kNoFrame)
        KeepLastFrame(buffer, last, heard);
}

// Adds the buffer to the accumulator and moves its cursor, taking the source frame at or before
// each position without interpolation. Returns the last source frame used, or kNoFrame. Bytes
// after the last whole frame are not played.
uint64_t SoundDevice::MixFrames(SoundBuffer &buffer, const Gains &gains, int32_t *accumulator, size_t frames,
                                uint32_t outChannels) {
    uint64_t last = kNoFrame;
    const SoundFormat &format = buffer.format_;
    const uint32_t frameBytes = format.BlockAlign();
    const uint64_t frameCount = buffer.data_->size() / frameBytes;
    if (frameCount == 0) {
        buffer.playing_ = false;
        return last;
    }
    const uint64_t step = StepOf(buffer);
    const uint64_t end = frameCount << kFractionBits;
    const uint8_t *data = buffer.data_->data();

    // The common case, 16-bit sources into a stereo output, runs without a test per sample: the
    // run up to the end of the data is counted first.
    if (format.bits == 16 && outChannels == 2) {
        // A stride of 0 makes the right side read the same sample as the left for a mono source.
        const uint32_t stride = format.channels == 2 ? 1u : 0u;
        size_t i = 0;
        while (i < frames) {
            if (buffer.cursor_ >= end) {
                if (!buffer.looping_) {
                    buffer.playing_ = false;
                    // Back at the start, so that the next Play begins the sound anew.
                    buffer.cursor_ = 0;
                    return last;
                }
                // The remainder keeps the overshoot past the end, fraction included, so a loop
                // holds its pitch and timing across the seam.
                buffer.cursor_ %= end;
            }
            // Output frames until the cursor reaches the end, rounded up. With one source frame
            // left and a half-frame step, (65536 + 32767) / 32768 gives 2. It is at least 1, as
            // the cursor is before the end here, so the outer loop moves on.
            const size_t run = std::min<uint64_t>(frames - i, (end - buffer.cursor_ + step - 1) / step);
            uint64_t cursor = buffer.cursor_;
            int32_t *out = accumulator + 2 * i;
            size_t k = 0;
#if defined(__SSE2__)
            // At the output's own rate the source frames are contiguous: four frames at a time,
            // with the same single-precision product and truncation as the loop below.
            if (step == (uint64_t(1) << kFractionBits)) {
                const int16_t *source =
                    reinterpret_cast<const int16_t *>(data) + (cursor >> kFractionBits) * format.channels;
                const __m128 gain = _mm_setr_ps(gains.left, gains.right, gains.left, gains.right);
                for (; k + 4 <= run; k += 4) {
                    __m128i pairs; // L0 R0 L1 R1 L2 R2 L3 R3
                    if (stride) {
                        pairs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 2 * k));
                    } else {
                        const __m128i mono = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + k));
                        pairs = _mm_unpacklo_epi16(mono, mono);
                    }
                    // Doubling each 16-bit sample and shifting right arithmetically by 16 extends
                    // its sign: 0xFFFE becomes 0xFFFEFFFE and then -2.
                    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(pairs, pairs), 16);
                    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(pairs, pairs), 16);
                    __m128i *o = reinterpret_cast<__m128i *>(out + 2 * k);
                    const __m128i sumLow = _mm_add_epi32(
                        _mm_loadu_si128(o), _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(low), gain)));
                    const __m128i sumHigh = _mm_add_epi32(
                        _mm_loadu_si128(o + 1), _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(high), gain)));
                    _mm_storeu_si128(o, sumLow);
                    _mm_storeu_si128(o + 1, sumHigh);
                }
                // The loop below takes over with the up to three frames left, so it needs the
                // cursor moved past those done here.
                cursor += uint64_t(k) << kFractionBits;
            }
#endif
            for (; k < run; ++k) {
                const int16_t *frame =
                    reinterpret_cast<const int16_t *>(data) + (cursor >> kFractionBits) * format.channels;
                int16_t l, r;
                std::memcpy(&l, frame, 2);
                std::memcpy(&r, frame + stride, 2);
                out[2 * k] += int32_t(float(l) * gains.left);
                out[2 * k + 1] += int32_t(float(r) * gains.right);
                cursor += step;
            }
            // The cursor already stands one step past the last frame mixed.
            if (run > 0)
                last = (cursor - step) >> kFractionBits;
            buffer.cursor_ = cursor;
            i += run;
        }
        return last;
    }

    // The general path, for 8-bit sources or a mono output, tests for the end at each frame. A
    // mono output gets the average of both sides after their gains.
    const uint16_t sampleBytes = format.bits / 8;
    for (size_t i = 0; i < frames; ++i) {
        if (buffer.cursor_ >= end) {
            if (!buffer.looping_) {
                buffer.playing_ = false;
                buffer.cursor_ = 0;
                return last;
            }
            buffer.cursor_ %= end;
        }
        last = buffer.cursor_ >> kFractionBits;
        const uint8_t *frame = data + (buffer.cursor_ >> kFractionBits) * frameBytes;
        const int32_t left = ReadSample(frame, format.bits);
        const int32_t right = format.channels == 2 ? ReadSample(frame + sampleBytes, format.bits) : left;
        if (outChannels == 2) {
            accumulator[2 * i] += int32_t(float(left) * gains.left);
            accumulator[2 * i + 1] += int32_t(float(right) * gains.right);
        } else {
            accumulator[i] += int32_t((float(left) * gains.left + float(right) * gains.right) * 0.5f);
        }
        buffer.cursor_ += step;
    }
    return last;
}

// The pull for an output; samples must have room for frames times the primary format's channels. A
// pull that comes while another mix waits for a notification gets silence from MixLocked.
void SoundDevice::MixInto(int16_t *samples, size_t frames) {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    MixLocked(samples, frames);
    // A device on the engine's clock keeps what its catch-up mixed; a pull from elsewhere (the
    // speakers) is what was heard, and is in the file before they play it.
    if (!followsClock_ && samples && recording_.IsRecording()) {
        recording_.Append(samples, frames * primary_.channels);
        recording_.Flush();
    }
}

// Output frames until the buffer's next notification is passed, with target set to the count of
// source frames that must have been played by then. Zero means that none lies ahead, and target is
// then left alone.
size_t SoundDevice::FramesToNotification(const SoundBuffer &buffer, uint32_t &target) const {
    if (buffer.notifications_.empty())
        return 0;
    const uint32_t frameBytes = buffer.format_.BlockAlign();
    const uint64_t frameCount = buffer.data_->size() / frameBytes;
    const uint64_t end = frameCount << kFractionBits;
    if (end == 0)
        return 0;
    uint64_t cursor = buffer.cursor_;
    if (cursor >= end) {
        if (!buffer.looping_)
            return 0;
        cursor %= end;
    }
    const uint64_t step = StepOf(buffer);
    // A notification at a byte is passed once the frame holding it has been played.
    auto frameOf = [&](const SoundNotification &n) {
        // Offset 7 with 4-byte frames lies in frame 1, so it is passed when the cursor reaches 2:
        // from the start that is 2 output frames at the output's rate, or 4 at half a frame per
        // step. The cap covers an offset in leftover bytes after the last whole frame.
        return std::min<uint64_t>(n.offset / frameBytes + 1, frameCount);
    };
    const uint64_t position = cursor >> kFractionBits;
    // The comparison is strict, so a notification just signalled, with the cursor standing on its
    // target, is not found a second time.
    for (const SoundNotification &n : buffer.notifications_)
        if (frameOf(n) > position) {
            target = uint32_t(frameOf(n));
            return size_t(buffer.holdFrames_ +
                          ((uint64_t(target) << kFractionBits) - cursor + step - 1) / step);
        }
    if (!buffer.looping_)
        return 0;
    // The rest of the data is played first, then the first notification of the next round.
    target = uint32_t(frameOf(buffer.notifications_.front()));
    return size_t(buffer.holdFrames_ +
                  (end - cursor + (uint64_t(target) << kFractionBits) + step - 1) / step);
}

// Waits until the signalled notifications have been served or one deadline for the whole call has
// passed. Buffers still unserved then go into late, which keeps them out of this mix and out of
// its later waits. The list lasts for one mix, so the next one waits for them again.
void SoundDevice::WaitForServiceLocked(std::vector<const SoundBuffer *> &late) {
    if (!waitsForService_)
        return;
    auto unserved = [&] {
        for (const auto &b : buffers_)
            if (b->unserved_ > 0 && std::find(late.begin(), late.end(), b.get()) == late.end())
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(serviceWaitMs_);
    // The lock is given up while waiting: the serving thread writes into the buffer.
    while (unserved())
        if (served_.wait_until(mutex_, deadline) == std::cv_status::timeout) {
            for (const auto &b : buffers_)
                if (b->unserved_ > 0 && std::find(late.begin(), late.end(), b.get()) == late.end())
                    late.push_back(b.get());
            break;
        }
}

void SoundDevice::MixLocked(int16_t *samples, size_t frames) {
    const uint32_t channels = primary_.channels;
    // Waiting for service gives up the lock, so another thread can get here in the middle of a
    // mix. It gets silence and leaves the shared accumulator and cursors alone.
    if (mixing_) {
        std::fill(samples, samples + frames * channels, int16_t(0));
        return;
    }
    mixing_ = true;
    // Sums are kept in 32 bits so that loud sounds add up without wrapping, and are cut to 16 bits
    // once at the end.
    accumulator_.assign(frames * channels, 0);
    // Buffers whose notifications are served late this time: silent, and held where they are.
    std::vector<const SoundBuffer *> late;
    // Serves what an earlier mix left open before any frame is taken from those buffers.
    WaitForServiceLocked(late);
    struct Next {
        SoundBuffer *buffer;
        size_t frames;
        uint32_t target;
    };
    std::vector<Next> next;
    size_t done = 0;
    while (done < frames) {
        // The mix stops where the first notification falls, so that it is served before the
        // cursor goes on.
        size_t chunk = frames - done;
        next.clear();
        for (auto &b : buffers_) {
            if (!b->playing_ || b->notifications_.empty() ||
                std::find(late.begin(), late.end(), b.get()) != late.end())
                continue;
            uint32_t target = 0;
            const size_t until = FramesToNotification(*b, target);
            if (until > 0) {
                next.push_back({b.get(), until, target});
                // With 1000 frames asked for and a notification 300 frames ahead, the chunks are
                // 300 and 700. A distance found here is above zero, so a chunk is not empty.
                chunk = std::min(chunk, until);
            }
        }
        for (auto &b : buffers_) {
            if (!b->playing_)
                continue;
            if (std::find(late.begin(), late.end(), b.get()) == late.end())
                MixBuffer(*b, accumulator_.data() + done * channels, chunk, channels);
            else
                b->lastLeft_ = b->lastRight_ = 0.0f; // heard as silence while it waits
        }
        for (Tail &tail : tails_)
            MixTail(tail, accumulator_.data() + done * channels, chunk, channels);
        done += chunk;
        bool signalled = false;
        for (const Next &n : next) {
            // Notifications further off than this chunk are not due yet; their distance is counted
            // again for the next one.
            if (n.frames != chunk)
                continue;
            const uint32_t frameBytes = n.buffer->format_.BlockAlign();
            const uint64_t frameCount = n.buffer->data_->size() / frameBytes;
            for (const SoundNotification &notification : n.buffer->notifications_)
                if (std::min<uint64_t>(notification.offset / frameBytes + 1, frameCount) == n.target) {
                    notification.event->Set();
                    if (waitsForService_)
                        ++n.buffer->unserved_;
                    signalled = true;
                }
        }
        // Waits after the loop over next, not inside it: the lock is given up here and a buffer
        // may be released meanwhile. The pointers in next are not used again before it is rebuilt.
        if (signalled)
            WaitForServiceLocked(late);
    }
    // Tails that ran out earlier in the mix added nothing after that, so removing them once at the
    // end is enough.
    std::erase_if(tails_, [](const Tail &t) { return t.remaining == 0; });
    if (swapChannels_ && channels == 2)
        for (size_t i = 0; i + 1 < accumulator_.size(); i += 2)
            std::swap(accumulator_[i], accumulator_[i + 1]);
    // Clipped, not scaled: 30000 and 10000 sum to 40000 and come out as 32767.
    for (size_t i = 0; i < accumulator_.size(); ++i)
        samples[i] = int16_t(std::clamp(accumulator_[i], -32768, 32767));
    mixing_ = false;
}

// The catch-up lets frames already due keep the old sides. The swap is made on the finished mix
// and has no effect on a mono output.
void SoundDevice::SetSwapChannels(bool swap) {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    swapChannels_ = swap;
}

bool SoundDevice::SwapChannels() const {
    std::lock_guard lock(mutex_);
    return swapChannels_;
}

} // namespace host
