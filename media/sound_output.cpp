/*
 * Holds loaded sounds as PCM in memory and plays them through buffers of one open device. A play
 * finds or makes a buffer in a slot, and the slot's index becomes the instance number by which
 * later calls reach it. The device, the slots and the parameters of the next play sit in one State
 * reached through S(). Slots know their sound by its address, so a sound must give up its slots
 * before it goes. Listener changes build up in the device's pending settings until Commit3D or the
 * next 3D play commits them.
 */
#include "media/sound_output.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace soundout {

namespace {

// One play slot: its index is the instance number callers keep. A slot is held from its play until
// it is stopped or an instance operation finds it ended; a held slot is not reused for another play.
struct Slot {
    // Released through the device, not deleted; a slot without a buffer is free for AcquireSlot to
    // fill.
    host::SoundBuffer *buffer = nullptr;
    // Only compared as an address, never read through.
    const SoundData *owner = nullptr;
    bool held = false;
    bool looping = false; // how the last play started, for a resume
    bool paused = false;
};

// These stay in force for every later play with kPlayWithParams until SetPlayParams replaces them
// or Open resets them.
struct PlayParams {
    int32_t pan = 0;
    int32_t volume = 100;
    uint32_t frequency = 0;
    uint32_t position = 0;
};

struct State {
    std::unique_ptr<host::SoundDevice> device;
    bool with3D = false;
    std::vector<Slot> slots;
    PlayParams next;
};

// Never destroyed: sound objects of static storage may release their plays after every other
// static object of this file is gone.
State &S() {
    static State *state = new State;
    return *state;
}

// Used for directions as well as positions: (1, 2, 3) becomes (1, -2, 3).
host::SoundVector ToDevice(float x, float y, float z) {
    return {x, -y, z};
}

bool Has3D() {
    return S().device && S().with3D;
}

// The slot of a valid instance number that holds a buffer; null otherwise.
Slot *SlotOf(int32_t instance) {
    State &s = S();
    // The buffer test catches numbers whose sound was freed. A number kept after its play has
    // ended may name a later play once the slot is reused.
    if (!s.device || instance < 0 || size_t(instance) >= s.slots.size() || !s.slots[size_t(instance)].buffer)
        return nullptr;
    return &s.slots[size_t(instance)];
}

// True while the play goes on or is paused; an ended play lets its slot go.
bool StillPlaying(Slot &slot) {
    // Paused is tested first: PauseInstance stops the buffer, which would otherwise look like an
    // ended play.
    if (slot.paused || slot.buffer->IsPlaying())
        return true;
    // The slot is let go as a side effect of asking. Until someone asks, an ended play stays held
    // and new plays take another buffer.
    slot.held = false;
    return false;
}

// The sign picks the side and the size is an attenuation: 50 gives 602, -50 gives -602. Values
// beyond 100 either way end at the full pan, because PercentToAttenuation clamps.
int32_t PanToDevice(int32_t pan) {
    if (pan > 0)
        return -PercentToAttenuation(100 - pan);
    if (pan < 0)
        return PercentToAttenuation(100 + pan);
    return 0;
}

// A buffer of the sound for a new play, in a slot whose index is returned; -1 when none can be made.
int32_t AcquireSlot(SoundData &sound, bool with3D) {
    State &s = S();
    host::SoundBuffer *sibling = nullptr;
    for (size_t i = 0; i < s.slots.size(); ++i) {
        Slot &slot = s.slots[i];
        // 2D and 3D plays of one sound never share a buffer, nor is one duplicated from the other.
        if (slot.owner != &sound || !slot.buffer || slot.buffer->Is3D() != with3D)
            continue;
        // Held covers what IsPlaying cannot show: a paused play, or an ended one whose caller has
        // not asked yet.
        if (!slot.held && !slot.buffer->IsPlaying())
            return int32_t(i);
        sibling = slot.buffer;
    }
    host::SoundBuffer *buffer = nullptr;
    if (sibling) {
        // A duplicate needs no write of the PCM data; only the first buffer of its kind is filled.
        buffer = s.device->DuplicateBuffer(sibling);
    } else {
        buffer = s.device->CreateBuffer(sound.format, uint32_t(sound.pcm.size()), with3D);
        // A buffer that refused its data is released here and never reaches a slot.
        if (buffer && !buffer->Write(0, sound.pcm.data(), uint32_t(sound.pcm.size()))) {
            s.device->ReleaseBuffer(buffer);
            buffer = nullptr;
        }
    }
    if (!buffer)
        return -1;
    // Emptied slots are filled before the list grows, and slots are not erased singly, so the
    // numbers of other plays stay valid. The insert may move the slots, which is why the result is
    // an index and not a pointer.
    auto free = std::find_if(s.slots.begin(), s.slots.end(), [](const Slot &slot) { return !slot.buffer; });
    if (free == s.slots.end())
        free = s.slots.insert(s.slots.end(), Slot{});
    *free = Slot{buffer, &sound, false};
    return int32_t(free - s.slots.begin());
}

void StartPlay(Slot &slot, uint32_t flags) {
    State &s = S();
    host::SoundBuffer &b = *slot.buffer;
    // A refused setting does not stop the play: the buffer keeps what it had.
    if (flags & kPlayWithParams) {
        b.SetPan(PanToDevice(s.next.pan));
        // Checked here because PercentToAttenuation would clamp 150 to full volume; out of range,
        // the buffer keeps the volume it had.
        if (s.next.volume >= 0 && s.next.volume <= 100)
            b.SetVolume(PercentToAttenuation(s.next.volume));
        // 0 stands for the sound's own rate and has to bypass the clamp.
        b.SetFrequency(s.next.frequency == 0 ? 0
                                             : std::clamp(s.next.frequency, host::kSoundMinFrequency,
                                                          host::kSoundMaxFrequency));
        // A start past the end becomes the last byte: 5000 in a buffer of 1000 bytes gives 999.
        b.SetPosition(std::min<uint32_t>(s.next.position, b.Size() - 1));
    } else {
        // A reused buffer still carries the settings of its earlier play, so a plain play resets
        // all four.
        b.SetPan(0);
        b.SetVolume(host::kSoundFull);
        b.SetFrequency(0);
        b.SetPosition(0);
    }
    slot.looping = (flags & kPlayLoop) != 0;
    slot.paused = false;
    b.Play(slot.looping);
    slot.held = true;
}

bool Play(SoundData &sound, const Sound3DRecord *record, uint32_t flags, int32_t *instance) {
    // Index 0 is also a valid instance, so only the returned bool tells a failure from a play in
    // the first slot.
    if (!instance)
        return false;
    *instance = 0;
    State &s = S();
    if (!s.device || !sound.loaded || (record && !s.with3D))
        return false;
    const int32_t index = AcquireSlot(sound, record != nullptr);
    if (index < 0)
        return false;
    Slot &slot = s.slots[size_t(index)];
    if (record) {
        // Placed and committed before the start, so that the play does not begin at the position
        // of an earlier one.
        slot.buffer->Set3D(record->params);
        s.device->CommitDeferredSettings();
    }
    StartPlay(slot, flags);
    *instance = index;
    return true;
}

} // namespace

// Without this, a later sound at the same address would match the old slots and play the wrong
// data.
SoundData::~SoundData() {
    FreeSound(*this);
}

bool Open(const host::SoundDeviceInfo &device, bool with3D) {
    State &s = S();
    if (s.device)
        return false;
    s.device = host::OpenSoundDevice(device);
    if (!s.device)
        return false;
    s.with3D = with3D;
    s.slots.clear();
    // Parameters set before the device was opened are dropped here.
    s.next = PlayParams{};
    host::SoundFormat output;
    output.rate = 22050;
    output.bits = 16;
    output.channels = 2;
    // The result is not tested: a refused output format does not fail the open.
    s.device->SetPrimaryFormat(output);
    return true;
}

bool Close() {
    State &s = S();
    if (!s.device)
        return false;
    // The buffers go back before the device that made them is destroyed. Loaded sounds keep their
    // PCM, so they can play on the next device without a new load.
    for (Slot &slot : s.slots)
        if (slot.buffer)
            s.device->ReleaseBuffer(slot.buffer);
    s.slots.clear();
    s.device.reset();
    s.with3D = false;
    return true;
}

bool IsOpen() {
    return S().device != nullptr;
}

bool Is3D() {
    return Has3D();
}

host::SoundDevice *Device() {
    return S().device.get();
}

bool LoadSound(const char *name, SoundData &sound, InfoCallback info, ReadCallback read, CloseCallback close,
               void *user) {
    // Done even before the arguments are checked, so every failed call leaves the sound empty.
    FreeSound(sound);
    if (!name || !info || !read || !close)
        return false;
    uint32_t size = 0, rate = 0, bits = 0, channels = 0;
    // Close is not called on this path; an info callback that fails must end its own reading.
    if (!info(name, &size, &rate, &bits, &channels, user))
        return false;
    bool ok = true;
    // The size comes from the callback and may be huge. A failed allocation counts as a failed
    // read, so close still runs.
    try {
        sound.pcm.resize(size);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    ok = ok && read(sound.pcm.data(), size, user);
    close(user);
    if (!ok) {
        sound.pcm = {};
        return false;
    }
    sound.name = name;
    sound.format.rate = rate;
    // Clamped, not cut to 16 bits: 65538 channels would otherwise wrap to a plausible 2.
    sound.format.bits = uint16_t(std::min<uint32_t>(bits, 0xFFFF));
    sound.format.channels = uint16_t(std::min<uint32_t>(channels, 0xFFFF));
    sound.loaded = true;
    return true;
}

void FreeSound(SoundData &sound) {
    State &s = S();
    // Without a device there are no slots to search, since Close has cleared them.
    if (s.device)
        for (Slot &slot : s.slots)
            if (slot.owner == &sound && slot.buffer) {
                s.device->ReleaseBuffer(slot.buffer);
                slot = Slot{};
            }
    sound.loaded = false;
    sound.name.clear();
    sound.pcm = {};
    sound.format = host::SoundFormat{};
}

void SetPlayParams(int32_t pan, int32_t volume, uint32_t frequency, uint32_t position) {
    S().next = PlayParams{pan, volume, frequency, position};
}

bool PlaySound2D(SoundData &sound, uint32_t flags, int32_t *instance) {
    return Play(sound, nullptr, flags, instance);
}

bool PlaySound3D(SoundData &sound, const Sound3DRecord &record, uint32_t flags, int32_t *instance) {
    return Play(sound, &record, flags, instance);
}

bool IsInstancePlaying(int32_t instance) {
    Slot *slot = SlotOf(instance);
    return slot && StillPlaying(*slot) && !slot->paused;
}

// Also true for a play that has already ended; the slot keeps its buffer for the sound's next
// play.
bool StopInstance(int32_t instance) {
    Slot *slot = SlotOf(instance);
    if (!slot)
        return false;
    slot->buffer->Stop();
    slot->held = false;
    slot->paused = false;
    return true;
}

// Pausing a paused play again also answers true.
bool PauseInstance(int32_t instance) {
    Slot *slot = SlotOf(instance);
    if (!slot || !StillPlaying(*slot))
        return false;
    slot->buffer->Stop();
    slot->paused = true;
    return true;
}

bool ResumeInstance(int32_t instance) {
    Slot *slot = SlotOf(instance);
    if (!slot || !StillPlaying(*slot) || !slot->paused)
        return false;
    slot->buffer->Play(slot->looping);
    slot->paused = false;
    return true;
}

// Works on a paused play too, since StillPlaying counts it as alive.
bool SetInstanceVolume(int32_t instance, int32_t volume) {
    Slot *slot = SlotOf(instance);
    if (!slot || volume < 0 || volume > 100 || !StillPlaying(*slot))
        return false;
    return slot->buffer->SetVolume(PercentToAttenuation(volume));
}

bool ApplyInstance3D(int32_t instance, const Sound3DRecord &record) {
    Slot *slot = SlotOf(instance);
    if (!slot || !slot->buffer->Is3D() || !StillPlaying(*slot))
        return false;
    return slot->buffer->Set3D(record.params);
}

// Replaces the whole record, so the other record setters have to come after it.
bool Init3DParams(Sound3DRecord &record) {
    if (!Has3D())
        return false;
    record.params = host::Sound3DBufferParams{};
    record.params.coneOrientation = {0.0f, 0.0f, 0.0f};
    return true;
}

// Changes only the record; a running play takes it up through ApplyInstance3D.
bool Set3DPosition(Sound3DRecord &record, float x, float y, float z) {
    if (!Has3D())
        return false;
    record.params.position = ToDevice(x, y, z);
    return true;
}

bool Set3DConeAngles(Sound3DRecord &record, uint32_t inside, uint32_t outside) {
    if (!Has3D())
        return false;
    record.params.insideConeAngle = inside;
    record.params.outsideConeAngle = outside;
    return true;
}

bool Set3DConeOrientation(Sound3DRecord &record, float x, float y, float z) {
    if (!Has3D())
        return false;
    record.params.coneOrientation = ToDevice(x, y, z);
    return true;
}

bool Set3DConeOutsideVolume(Sound3DRecord &record, int32_t percent) {
    if (!Has3D())
        return false;
    record.params.coneOutsideVolume = PercentToAttenuation(percent);
    return true;
}

bool Set3DMinDistance(Sound3DRecord &record, float distance) {
    if (!Has3D())
        return false;
    record.params.minDistance = distance;
    return true;
}

bool Set3DMaxDistance(Sound3DRecord &record, float distance) {
    if (!Has3D())
        return false;
    record.params.maxDistance = distance;
    return true;
}

bool SetRolloffFactor(float factor) {
    if (!Has3D())
        return false;
    // Starts from the pending settings, so several changes made before one commit add up instead
    // of undoing each other.
    host::SoundListenerParams listener = S().device->PendingListener();
    listener.rolloffFactor = factor;
    S().device->SetListener(listener);
    return true;
}

bool SetListenerPosition(const Vec3 &position) {
    if (!Has3D())
        return false;
    host::SoundListenerParams listener = S().device->PendingListener();
    listener.position = ToDevice(position.x, position.y, position.z);
    S().device->SetListener(listener);
    return true;
}

bool SetListenerOrientation(const Vec3 &front, const Vec3 &top) {
    if (!Has3D())
        return false;
    host::SoundListenerParams listener = S().device->PendingListener();
    listener.front = ToDevice(front.x, front.y, front.z);
    listener.top = ToDevice(top.x, top.y, top.z);
    S().device->SetListener(listener);
    return true;
}

bool Commit3D() {
    if (!Has3D())
        return false;
    S().device->CommitDeferredSettings();
    return true;
}

int32_t PercentToAttenuation(int32_t percent) {
    const int32_t v = std::clamp(percent, 0, 100);
    // Handled apart because the formula would divide by zero. Silence is a jump, not the end of
    // the curve: 50 gives -602, 10 gives -2000 and 1 gives -4000.
    if (v == 0)
        return host::kSoundSilence;
    if (v == 100)
        return host::kSoundFull;
    return int32_t(-2000.0 * std::log10(100.0 / double(v)));
}

} // namespace soundout
