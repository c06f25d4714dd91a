/*
 * Loads sounds through caller-supplied callbacks and plays them from a shared pool of device
 * buffers. A loaded record keeps the sample data and a list of slot numbers. A play asks
 * AcquireBuffer for a buffer of the right kind, positions it if it is 3D, sets its parameters and
 * starts it, and the slot number becomes the instance number given to the caller. Control then
 * goes by buffer, by sound or by instance, each ending in the same small Do functions. Slot and
 * sound point at each other, so both sides must change together, and bufferBytes_ must follow each
 * buffer created or released.
 */
#include "media/soundlib/sound_manager.h"

#include "host/clock.h"

#include <algorithm>
#include <new>

namespace {

// The double goes through 64 bits first, because converting one too large for 32 bits directly is
// undefined. The result wraps after about 49.7 days, which FindOldestFreeBuffer allows for by
// subtracting unsigned.
uint32_t EngineMilliseconds() {
    return uint32_t(uint64_t(host::PeekClockSeconds() * 1000.0));
}

} // namespace

// ---- Loading -------------------------------------------------------------------------------------

int32_t CSoundManager::LoadSoundUser(const char *name, SoundRecord *sound, SoundInfoCallback info,
                                     SoundReadCallback read, SoundCloseCallback close, void *user,
                                     uint32_t loadFlags) {
    // The second number passed to Fail for a bad argument is its position in the call, from 1 for
    // name to 5 for close. These checks come before the record is touched, so a refused call
    // leaves an earlier sound loaded.
    ClearError();
    if (!name)
        return Fail(kSndErrArgument, 1);
    if (!sound)
        return Fail(kSndErrArgument, 2);
    if (!info)
        return Fail(kSndErrArgument, 3);
    if (!read)
        return Fail(kSndErrArgument, 4);
    if (!close)
        return Fail(kSndErrArgument, 5);
    // A record loaded before lets its buffers go first, or they would keep playing the old data.
    if (ValidSound(sound))
        FreeSound(sound);
    ClearError();
    *sound = SoundRecord{};
    sound->size = kSoundRecordSize;
    sound->name = name;
    sound->info = info;
    sound->read = read;
    sound->close = close;
    sound->user = user;
    sound->loadFlags = loadFlags;
    // Blanks the record before reporting, so that a load which fails halfway leaves no callbacks,
    // format or data behind.
    auto failed = [&](int32_t code, int32_t detail) {
        *sound = SoundRecord{};
        return Fail(code, detail);
    };
    uint32_t dataSize = 0, rate = 0, bits = 0, channels = 0;
    // When info refuses, close is not called. Once info has succeeded, each way out below calls
    // close exactly once.
    if (!info(name, &dataSize, &rate, &bits, &channels, user))
        return failed(kSndErrUserInfo, 0);
    sound->dataSize = dataSize;
    sound->format.rate = rate;
    // Clamped rather than cut to 16 bits: 65537 becomes 65535 here, where a plain cast would turn
    // it into 1.
    sound->format.bits = uint16_t(std::min<uint32_t>(bits, 0xFFFF));
    sound->format.channels = uint16_t(std::min<uint32_t>(channels, 0xFFFF));
    try {
        // The 16 zero bytes lie past the end of the sound; read and FillBuffer are given dataSize
        // without them. The cast comes before the addition so that the sum is not made in 32 bits
        // where size_t is wider.
        sound->data.assign(size_t(dataSize) + 16, 0);
    } catch (const std::bad_alloc &) {
        close(user);
        return failed(kSndErrAlloc, 1);
    }
    const int32_t ok = read(sound->data.data(), dataSize, user);
    // Closed before the result of read is looked at, so a failed read closes its source too.
    close(user);
    if (!ok)
        return failed(kSndErrUserRead, 2);
    return 1;
}

// Frees a sound together with the buffers it owns, then blanks the record, sample data included.
// Pointers to those buffer records are dead afterwards.
int32_t CSoundManager::FreeSound(SoundRecord *sound) {
    ClearError();
    if (!ValidSound(sound))
        return Fail(kSndErrArgument, 1);
    // Goes through the whole pool by owner rather than through the sound's own list of slot
    // numbers.
    for (auto &slot : buffers_)
        if (slot && slot->owner == sound) {
            if (slot->buffer && device_) {
                slot->buffer->Stop();
                // A duplicate carries 0 bytes, so only buffers made with their own data lower the
                // total.
                bufferBytes_ -= int32_t(slot->bytes);
                device_->ReleaseBuffer(slot->buffer);
            }
            // The slot is emptied but not erased: erasing would shift the later slots, and both
            // instance numbers and the sounds' lists refer to slots by number.
            slot.reset();
        }
    *sound = SoundRecord{};
    return 1;
}

// ---- The pool --------------------------------------------------------------------------------------

bool CSoundManager::Playing(const SoundBufferRecord &b) const {
    return b.buffer && b.buffer->IsPlaying();
}

// Tells whether a buffer is of the requested kind. The notify setting must be equal both ways,
// since it is fixed when the buffer is made. A kSndBuffer3D request then needs only the device's
// 3D interface, while a 2D request refuses that interface and goes on to compare the software-3D
// mark.
bool CSoundManager::Matches(const SoundBufferRecord &b, uint32_t type) const {
    if (((b.flags & kSndBufNotify) != 0) != ((type & kSndBufferNotify) != 0))
        return false;
    if (type & kSndBuffer3D)
        return b.has3DInterface;
    if (b.has3DInterface)
        return false;
    // A software-3D request takes only a software-3D buffer, and a plain 2D request only a plain
    // one: the commit positions every software-3D buffer, which would move a 2D play.
    return ((type & kSndBufferSoftware3D) != 0) == ((b.flags & kSndBufSoftware3D) != 0);
}

// Gives the lowest empty slot, or grows the pool by one. The slot is still null on return and the
// caller must fill it, or the next call gives out the same one. Growing moves the pointers, not
// the records, so record pointers held elsewhere stay good.
int32_t CSoundManager::FreeSlot() {
    for (size_t i = 0; i < buffers_.size(); ++i)
        if (!buffers_[i])
            return int32_t(i);
    buffers_.emplace_back();
    return int32_t(buffers_.size() - 1);
}

// Cuts both sides of the link between a buffer and its sound. It does nothing for a buffer without
// an owner, such as a stream buffer.
void CSoundManager::RemoveFromOwner(SoundBufferRecord &b) {
    SoundRecord *owner = b.owner;
    if (!owner)
        return;
    // The buffer must be in the pool. GetBufferIndex gives -1 for a stranger, and -1 is also the
    // mark of a vacant entry in the list.
    const int32_t index = GetBufferIndex(&b);
    for (int32_t &entry : owner->bufferIndex)
        if (entry == index) {
            // The entry is marked vacant instead of erased; AcquireBuffer fills such entries
            // before it lengthens the list.
            entry = -1;
            --owner->useCount;
            DebugPrint("Suppressing buffer %d for sound %s (current=%d,max=%d)", index, owner->name.c_str(),
                       owner->useCount, int(owner->bufferIndex.size()));
            break;
        }
    b.owner = nullptr;
}

// Gives up the device buffer but keeps the record in its slot, so the slot number and pointers to
// the record still hold. The null buffer is what makes the public operations refuse the record
// from then on. The owner is left alone: a linked buffer must go through RemoveFromOwner first.
void CSoundManager::ReleaseInPlace(SoundBufferRecord &b) {
    if (b.buffer && device_) {
        b.buffer->Stop();
        device_->ReleaseBuffer(b.buffer);
    }
    // Must come before bytes is zeroed below, or the total would keep counting a buffer that is
    // gone.
    bufferBytes_ -= int32_t(b.bytes);
    b.buffer = nullptr;
    b.has3DInterface = false;
    b.flags = 0;
    b.bytes = 0;
}

// Clearing the lowest bit also ends the probing, as CreateBuffer and DuplicateBuffer call this
// only while that bit is set.
void CSoundManager::ProbeEax(SoundBufferRecord &) {
    // The device offers no property sets: neither reverb is supported.
    eaxState_ &= ~(1u | 2u | 4u);
}

// Makes the device buffer and marks its kind, but neither fills it nor sets its owner;
// AcquireBuffer does both afterwards. The flags are added to what the record holds, so it must
// come in new or cleared by ReleaseInPlace, or marks of an earlier kind would remain.
int32_t CSoundManager::CreateBuffer(SoundRecord *sound, SoundBufferRecord &record, uint32_t type) {
    host::SoundBuffer *buffer = device_->CreateBuffer(sound->format, sound->dataSize, (type & kSndBuffer3D) != 0);
    if (!buffer)
        return Fail(kSndErrCreateBuffer, -1);
    record.buffer = buffer;
    record.has3DInterface = (type & kSndBuffer3D) != 0;
    if (record.has3DInterface && (eaxState_ & 1))
        ProbeEax(record);
    if (type & kSndBufferNotify)
        record.flags |= kSndBufNotify;
    if (type & kSndBufferSoftware3D)
        record.flags |= kSndBufSoftware3D;
    record.bytes = sound->dataSize;
    bufferBytes_ += int32_t(sound->dataSize);
    return 1;
}

// Returns 0 without setting an error, because a refusal is not a failure of the play:
// AcquireBuffer goes on to reclaim or create a buffer instead.
int32_t CSoundManager::DuplicateBuffer(SoundBufferRecord &original, SoundBufferRecord &copy) {
    if (!softwareBuffers_ || !original.buffer)
        return 0;
    host::SoundBuffer *buffer = device_->DuplicateBuffer(original.buffer);
    if (!buffer)
        return 0;
    copy.buffer = buffer;
    copy.has3DInterface = original.has3DInterface;
    if (copy.has3DInterface && (eaxState_ & 1))
        ProbeEax(copy);
    // Only the marks of kind are copied. Paused, held and looping belong to the original's current
    // play, and a copy that took them over could start out held or paused.
    copy.flags = original.flags & (kSndBufNotify | kSndBufSoftware3D);
    // The data is shared: a duplicate adds nothing to the total, and takes nothing off it later.
    copy.bytes = 0;
    return 1;
}

int32_t CSoundManager::FillBuffer(SoundRecord *sound, SoundBufferRecord &record) {
    if (!record.buffer->Write(0, sound->data.data(), sound->dataSize))
        return Fail(kSndErrLock, -1);
    return 1;
}

// Picks the buffer whose last play began longest ago among those that are neither playing, paused
// nor held. The kind does not matter, as the caller drops the device buffer and makes a new one in
// its place.
SoundBufferRecord *CSoundManager::FindOldestFreeBuffer() {
    const uint32_t now = timer_ ? timer_() : EngineMilliseconds();
    SoundBufferRecord *oldest = nullptr;
    uint32_t oldestAge = 0;
    for (auto &slot : buffers_) {
        if (!slot || !slot->buffer || (slot->flags & (kSndBufPaused | kSndBufHeld)) || Playing(*slot))
            continue;
        // Unsigned subtraction gives the right age across a wrap of the clock: with now at 5 and a
        // start at 0xFFFFFFFB the age is 10.
        const uint32_t age = now - slot->startTime;
        // The strict comparison from 0 passes over a buffer started in this same millisecond, and
        // among equal ages the lowest slot wins. If no buffer qualifies, the result is null.
        if (age > oldestAge) {
            oldest = slot.get();
            oldestAge = age;
        }
    }
    return oldest;
}

// Finds a buffer for one play, cheapest way first: an idle one the sound already owns, a duplicate
// of a busy one, then a reclaimed or new one that has to be filled. The result is linked to the
// sound but neither marked as held nor started; a null result comes with the error set.
SoundBufferRecord *CSoundManager::AcquireBuffer(SoundRecord *sound, uint32_t type) {
    if (!deviceOpen_) {
        Fail(kSndErrNotOpen, 0);
        return nullptr;
    }
    if (!ValidSound(sound)) {
        Fail(kSndErrArgument, 1);
        return nullptr;
    }
    // Exactly one of the two bits must be set; both together or neither is refused.
    const uint32_t mode = type & (kSndBuffer3D | kSndBuffer2D);
    if (mode != kSndBuffer3D && mode != kSndBuffer2D) {
        Fail(kSndErrArgument, 2);
        return nullptr;
    }
    // The sound's own buffers; a slot that another sound's buffer has taken since is not its own.
    auto own = [&](int32_t index) -> SoundBufferRecord * {
        if (index < 0 || index >= int32_t(buffers_.size()) || !buffers_[size_t(index)])
            return nullptr;
        SoundBufferRecord *b = buffers_[size_t(index)].get();
        return b->owner == sound && b->buffer && Matches(*b, type) ? b : nullptr;
    };
    // An idle buffer of the sound already contains its data, so it goes back without being filled
    // again. A held one is passed over even when silent, since a caller may still be using its
    // instance number.
    for (int32_t index : sound->bufferIndex)
        if (SoundBufferRecord *b = own(index))
            if (!(b->flags & (kSndBufPaused | kSndBufHeld)) && !Playing(*b))
                return b;
    DebugPrint("Can't find ready ZSM buffer of specified type with that sound");

    // Links a slot to the sound, filling a vacant entry first. With a list of 4, -1, 7 and a use
    // count of 2, adding slot 9 gives 4, 9, 7 and a count of 3. The length of the list is
    // therefore a high-water mark, not the number in use.
    auto addToSound = [&](int32_t index) {
        auto free = std::find(sound->bufferIndex.begin(), sound->bufferIndex.end(), -1);
        if (free != sound->bufferIndex.end())
            *free = index;
        else
            sound->bufferIndex.push_back(index);
        ++sound->useCount;
        DebugPrint("Adding buffer %d for sound %s (current=%d,max=%d)", index, sound->name.c_str(), sound->useCount,
                   int(sound->bufferIndex.size()));
    };

    SoundBufferRecord *busy = nullptr;
    // No idle match was found above, so any buffer of the right kind will do as the source of a
    // duplicate.
    for (int32_t index : sound->bufferIndex)
        if ((busy = own(index)) != nullptr)
            break;
    if (busy && softwareBuffers_) {
        // The copy is built outside the pool and takes a slot only once the device has agreed, so
        // a refusal leaves the pool unchanged.
        auto copy = std::make_unique<SoundBufferRecord>();
        if (DuplicateBuffer(*busy, *copy)) {
            DebugPrint("Duplicating similar buffer.");
            const int32_t slot = FreeSlot();
            copy->owner = sound;
            buffers_[size_t(slot)] = std::move(copy);
            addToSound(slot);
            return buffers_[size_t(slot)].get();
        }
    }

    SoundBufferRecord *record = nullptr;
    int32_t slot = -1;
    SoundBufferRecord *reclaim = nullptr;
    // Below the threshold a new buffer is made even if idle ones of other sounds exist. With 900
    // bytes in use, a sound of 200 and a threshold of 1000, the sum of 1100 starts the search. If
    // nothing can be reclaimed the pool still grows, so the threshold is no hard limit. The sum is
    // made in 64 bits so that it cannot overflow.
    if (int64_t(bufferBytes_) + sound->dataSize >= reclaimThreshold_ && (reclaim = FindOldestFreeBuffer())) {
        DebugPrint("Founded other ZSM 2D/3D buffer no more used %x", unsigned(GetBufferIndex(reclaim)));
        // The old sound must be unlinked while the owner is still set, or its list would go on
        // counting this slot. The slot keeps its number, which from here on stands for the new
        // sound.
        RemoveFromOwner(*reclaim);
        ReleaseInPlace(*reclaim);
        record = reclaim;
        slot = GetBufferIndex(reclaim);
    } else {
        DebugPrint("cannot find another ZSM 2D/3D buffer");
        slot = FreeSlot();
        buffers_[size_t(slot)] = std::make_unique<SoundBufferRecord>();
        record = buffers_[size_t(slot)].get();
        DebugPrint("Creating new ZSM buffer of specified type at %x (%d)", unsigned(slot), int(buffers_.size()));
    }
    if (!CreateBuffer(sound, *record, type))
        return nullptr;
    DebugPrint("DS Sound buffer of specified type created at %x", unsigned(slot));
    // The owner is set only after the data is in, so a failed fill needs no unlinking, just the
    // release of the device buffer.
    if (!FillBuffer(sound, *record)) {
        ReleaseInPlace(*record);
        return nullptr;
    }
    record->owner = sound;
    addToSound(slot);
    return record;
}

// The position found here is the instance number callers see. Pass a real record: null would equal
// the first empty slot.
int32_t CSoundManager::GetBufferIndex(const SoundBufferRecord *buffer) const {
    for (size_t i = 0; i < buffers_.size(); ++i)
        if (buffers_[i].get() == buffer)
            return int32_t(i);
    return -1;
}

// Makes a buffer that belongs to no sound and starts without data from here; WriteBuffer fills it
// and ReleaseBuffer gives it up. Having no owner, it is not found by the sound operations or by
// AcquireBuffer's search for a sound's own buffers.
int32_t CSoundManager::CreateStreamBuffer(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels,
                                          uint32_t type, SoundBufferRecord **out) {
    ClearError();
    if (out)
        *out = nullptr;
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    // The upper limit keeps the size within a signed 32-bit number, which is how it is added to
    // bufferBytes_ below.
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return Fail(kSndErrArgument, 1);
    const uint32_t mode = type & (kSndBuffer3D | kSndBuffer2D);
    if (mode != kSndBuffer3D && mode != kSndBuffer2D)
        return Fail(kSndErrArgument, 5);
    if (!out)
        return Fail(kSndErrArgument, 6);
    host::SoundFormat format;
    format.rate = rate;
    format.bits = uint16_t(std::min<uint32_t>(bits, 0xFFFF));
    format.channels = uint16_t(std::min<uint32_t>(channels, 0xFFFF));
    host::SoundBuffer *buffer = device_->CreateBuffer(format, bytes, (type & kSndBuffer3D) != 0);
    if (!buffer)
        return Fail(kSndErrCreateBuffer, -1);
    // The slot is taken after the device has made the buffer, so a refusal does not grow the pool.
    const int32_t slot = FreeSlot();
    auto record = std::make_unique<SoundBufferRecord>();
    record->buffer = buffer;
    record->has3DInterface = (type & kSndBuffer3D) != 0;
    if (type & kSndBufferNotify)
        record->flags |= kSndBufNotify;
    if (type & kSndBufferSoftware3D)
        record->flags |= kSndBufSoftware3D;
    record->bytes = bytes;
    bufferBytes_ += int32_t(bytes);
    buffers_[size_t(slot)] = std::move(record);
    *out = buffers_[size_t(slot)].get();
    return 1;
}

// The range is not checked here; if the device refuses the write, the caller sees kSndErrLock.
int32_t CSoundManager::WriteBuffer(SoundBufferRecord *buffer, uint32_t offset, uint32_t count, const void *data) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!ValidBuffer(buffer) || !buffer->buffer)
        return Fail(kSndErrArgument, 1);
    if (!data)
        return Fail(kSndErrArgument, 4);
    if (!buffer->buffer->Write(offset, data, count))
        return Fail(kSndErrLock, -1);
    return 1;
}

int32_t CSoundManager::ReleaseBuffer(SoundBufferRecord *buffer) {
    ClearError();
    if (!ValidBuffer(buffer))
        return Fail(kSndErrArgument, 1);
    // Notifications end first, since stopping them waits for their thread, which must be done with
    // the buffer before it goes. The second ClearError drops whatever error that left, so that it
    // is not taken for a failure of the release.
    StopNotifications(buffer);
    ClearError();
    RemoveFromOwner(*buffer);
    ReleaseInPlace(*buffer);
    return 1;
}

// ---- Playing -------------------------------------------------------------------------------------

void CSoundManager::SetPlayParams(int32_t pan, int32_t volume, int32_t frequency, int32_t position) {
    // PlayBuffer reads these without clearing them, so they serve each later play with
    // kSndPlayWithParams until they are set again. Ranges are not checked here but when a play
    // applies them.
    nextPan_ = pan;
    nextVolume_ = volume;
    nextFrequency_ = frequency;
    nextPosition_ = position;
}

void CSoundManager::ResetPlayParams() {
    // The same values that a play without parameters gets: centred, full volume, frequency 0 and
    // the start of the data.
    SetPlayParams(0, 100, 0, 0);
}

// Sets a buffer up and starts it. In a play without parameters, bit 1 of keep leaves the pan alone
// and bit 2 the volume; StartSound passes 3 for software 3D, where the position has already set
// both.
int32_t CSoundManager::PlayBuffer(SoundBufferRecord &b, uint32_t flags, uint32_t keep) {
    // How this play loops is its own: a looping play before it on the same buffer does not make a
    // later single play loop when it is resumed.
    b.flags = (b.flags & ~(kSndBufLooping | kSndBufWithParams)) | flags;
    b.notifyLooping.store((flags & kSndPlayLoop) != 0);
    int32_t position = 0;
    if (flags & kSndPlayWithParams) {
        DoPan(b, nextPan_);
        DoVolume(b, nextVolume_);
        DoFrequency(b, nextFrequency_);
        position = nextPosition_;
    } else {
        if (!(keep & 1))
            DoPan(b, 0);
        if (!(keep & 2))
            DoVolume(b, 100);
        DoFrequency(b, 0);
    }
    DoPosition(b, position);
    // A buffer the library positions itself takes its pan and volume from where it stands, not
    // from the play's parameters: otherwise it would be heard centred and whole until the next
    // commit or apply moves it back.
    if (b.flags & kSndBufSoftware3D)
        ComputeSoftware3D(&b);
    // A refused setting does not stop the play: the buffer keeps what it had.
    ClearError();
    b.buffer->Play((flags & kSndPlayLoop) != 0);
    // Read back by FindOldestFreeBuffer as the age of the buffer, so both places must use the same
    // clock.
    b.startTime = timer_ ? timer_() : EngineMilliseconds();
    return 1;
}

// Shared by the 2D and 3D plays, which have checked the arguments. A 3D sound in software mode
// asks for a 2D buffer with the software-3D mark, as the library works out its pan and volume
// itself.
int32_t CSoundManager::StartSound(SoundRecord *sound, Sound3DParams *params, uint32_t flags, int32_t *instance) {
    const bool software = (openFlags_ & kSndOpenSoftware3D) != 0;
    uint32_t type = kSndBuffer2D;
    if (params)
        type = software ? kSndBuffer2D | kSndBufferSoftware3D : kSndBuffer3D;
    DebugPrint(params ? "Playing 3D sound %s" : "Playing 2D sound %s", sound->name.c_str());
    SoundBufferRecord *b = AcquireBuffer(sound, type);
    // AcquireBuffer has already set the error.
    if (!b)
        return 0;
    if (params) {
        // Position is applied and committed before the start, so the sound is heard from its place
        // at once.
        Apply3DTo(*b, *params);
        Commit3D();
    }
    PlayBuffer(*b, flags, params && software ? 3 : 0);
    const int32_t index = GetBufferIndex(b);
    lastInstance_ = index;
    *instance = index;
    DebugPrint(params ? "Playing DS 3D sound buffer at %x. Sound instance=%d"
                      : "Playing DS 2D sound buffer at %x. Sound instance=%d",
               unsigned(index), index);
    return 1;
}

int32_t CSoundManager::PlaySound2D(SoundRecord *sound, uint32_t flags, int32_t *instance) {
    ClearError();
    // 0 is also the number of the first slot, so a caller must tell failure by the return value
    // and not by the instance.
    if (instance)
        *instance = 0;
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!ValidSound(sound))
        return Fail(kSndErrArgument, 1);
    if (!instance)
        return Fail(kSndErrArgument, 3);
    // The held marks keep the buffer for this instance after the sound has ended, until
    // InstanceTest or StopInstance clears them. Without them another play could take the slot
    // while the caller still uses its number.
    return StartSound(sound, nullptr, flags | kSndBufHeld | kSndBufHeld2, instance);
}

int32_t CSoundManager::PlaySound3D(SoundRecord *sound, Sound3DParams *params, uint32_t flags, int32_t *instance) {
    ClearError();
    if (instance)
        *instance = 0;
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    // 3D plays need the library to have been opened for them, whether the device or the software
    // does the positioning.
    if (!(openFlags_ & kSndOpen3D))
        return Fail(kSndErrNot3D, 0);
    if (!ValidSound(sound))
        return Fail(kSndErrArgument, 1);
    if (!Valid3D(params))
        return Fail(kSndErrArgument, 2);
    if (!instance)
        return Fail(kSndErrArgument, 4);
    return StartSound(sound, params, flags | kSndBufHeld | kSndBufHeld2, instance);
}

// ---- Buffer operations -----------------------------------------------------------------------------

int32_t CSoundManager::DoStop(SoundBufferRecord &b) {
    b.buffer->Stop();
    // With the paused mark gone, DoResume refuses the buffer. The held marks stay, as releasing an
    // instance is a separate step.
    b.flags &= ~kSndBufPaused;
    return 1;
}

int32_t CSoundManager::DoPause(SoundBufferRecord &b) {
    // To the device a pause is a stop; the mark alone makes the difference. It lets DoResume start
    // the buffer again and keeps the pool from reusing it meanwhile.
    b.buffer->Stop();
    b.flags |= kSndBufPaused;
    return 1;
}

int32_t CSoundManager::DoResume(SoundBufferRecord &b) {
    if (!(b.flags & kSndBufPaused))
        return Fail(kSndErrResume, 0);
    // The device is told about looping at each start, so it has to be taken from the marks the
    // buffer kept.
    b.buffer->Play((b.flags & (kSndBufLooping | kSndBufStreamLoop)) != 0);
    b.flags &= ~kSndBufPaused;
    return 1;
}

// An out-of-range percentage is refused, not clamped, and the buffer keeps its volume.
int32_t CSoundManager::DoVolume(SoundBufferRecord &b, int32_t volume) {
    if (volume < 0 || volume > 100)
        return Fail(kSndErrArgument, 2);
    if (!b.buffer->SetVolume(PercentToAttenuation(0, 100, volume)))
        return Fail(kSndErrVolume, -1);
    return 1;
}

int32_t CSoundManager::DoPan(SoundBufferRecord &b, int32_t pan) {
    if (pan < -100 || pan > 100)
        return Fail(kSndErrArgument, 2);
    // Swapped before the level is worked out, so that both sides follow the same path below.
    if (stereoInvert_)
        pan = -pan;
    // To the right the left channel is lowered: a positive device pan.
    int32_t level = 0;
    // The attenuation is taken from what remains of the far side: a pan of 30 gives the negated
    // attenuation for 70 percent, and -30 the same attenuation unnegated. A pan of 0 leaves the
    // level at 0.
    if (pan > 0)
        level = -PercentToAttenuation(0, 100, 100 - pan);
    else if (pan < 0)
        level = PercentToAttenuation(0, 100, 100 + pan);
    if (!b.buffer->SetPan(level))
        return Fail(kSndErrPan, -1);
    return 1;
}

int32_t CSoundManager::DoFrequency(SoundBufferRecord &b, int32_t frequency) {
    uint32_t hertz = 0;
    // 0 goes to the device as it is, while other values are clamped to the host's limits; a
    // negative one ends at the minimum.
    if (frequency != 0)
        hertz = uint32_t(std::clamp<int32_t>(frequency, int32_t(host::kSoundMinFrequency),
                                             int32_t(host::kSoundMaxFrequency)));
    if (!b.buffer->SetFrequency(hertz))
        return Fail(kSndErrFrequency, -1);
    return 1;
}

int32_t CSoundManager::DoPosition(SoundBufferRecord &b, int32_t position) {
    // A position outside the data is moved inside it: with 1000 bytes, 1500 becomes 999 and -5
    // becomes 0. A buffer without an owner is measured by the device's own size.
    const uint32_t size = b.owner ? b.owner->dataSize : b.buffer->Size();
    uint32_t at = position < 0 ? 0 : uint32_t(position);
    if (size > 0 && at >= size)
        at = size - 1;
    if (!b.buffer->SetPosition(at))
        return Fail(kSndErrPosition, -1);
    return 1;
}


// Each operation made from this clears the last error, then checks the device and the buffer
// before its body runs. The body must return a value itself, as nothing follows it. Since a failed
// check gives 0, IsBufferPlaying and IsBufferFree both answer 0 for a bad buffer and are not
// opposites then.
#define SND_BUFFER_OP(Name, Body)                                                                                 \
    int32_t CSoundManager::Name(SoundBufferRecord *buffer) {                                                    \
        ClearError();                                                                                            \
        if (!deviceOpen_)                                                                                        \
            return Fail(kSndErrNotOpen, 0);                                                                      \
        if (!ValidBuffer(buffer) || !buffer->buffer)                                                             \
            return Fail(kSndErrArgument, 1);                                                                     \
        Body                                                                                                     \
    }

// A stop ends the buffer's notifications too (main thread: it waits for their thread).
SND_BUFFER_OP(StopBuffer, StopNotifications(buffer); ClearError(); return DoStop(*buffer);)
SND_BUFFER_OP(PauseBuffer, return DoPause(*buffer);)
SND_BUFFER_OP(ResumeBuffer, return DoResume(*buffer);)
SND_BUFFER_OP(IsBufferPlaying, return Playing(*buffer) ? 1 : 0;)
SND_BUFFER_OP(IsBufferFree, return Playing(*buffer) ? 0 : 1;)

#define SND_BUFFER_VALUE_OP(Name, Do)                                                                             \
    int32_t CSoundManager::Name(SoundBufferRecord *buffer, int32_t value) {                                     \
        ClearError();                                                                                            \
        if (!deviceOpen_)                                                                                        \
            return Fail(kSndErrNotOpen, 0);                                                                      \
        if (!ValidBuffer(buffer) || !buffer->buffer)                                                             \
            return Fail(kSndErrArgument, 1);                                                                     \
        return Do(*buffer, value);                                                                               \
    }

SND_BUFFER_VALUE_OP(SetBufferVolume, DoVolume)
SND_BUFFER_VALUE_OP(SetBufferPan, DoPan)
SND_BUFFER_VALUE_OP(SetBufferFrequency, DoFrequency)
SND_BUFFER_VALUE_OP(SetBufferPosition, DoPosition)

// ---- Sound operations --------------------------------------------------------------------------------

#define SND_SOUND_OP(Name, Body)                                                                                  \
    int32_t CSoundManager::Name {                                                                               \
        ClearError();                                                                                            \
        if (!deviceOpen_)                                                                                        \
            return Fail(kSndErrNotOpen, 0);                                                                      \
        if (!ValidSound(sound))                                                                                  \
            return Fail(kSndErrArgument, 1);                                                                     \
        for (int32_t index : sound->bufferIndex) {                                                               \
            if (index < 0 || index >= int32_t(buffers_.size()) || !buffers_[size_t(index)])                      \
                continue;                                                                                        \
            SoundBufferRecord &b = *buffers_[size_t(index)];                                                     \
            if (b.owner != sound || !b.buffer)                                                                   \
                continue;                                                                                        \
            Body                                                                                                 \
        }                                                                                                        \
        return 1;                                                                                                \
    }

SND_SOUND_OP(StopSound(SoundRecord *sound), if (!DoStop(b)) return 0;)
SND_SOUND_OP(PauseSound(SoundRecord *sound), if (!DoPause(b)) return 0;)
SND_SOUND_OP(ResumeSound(SoundRecord *sound), if ((b.flags & kSndBufPaused) && !DoResume(b)) return 0;)
SND_SOUND_OP(SetSoundVolume(SoundRecord *sound, int32_t volume), if (!DoVolume(b, volume)) return 0;)

int32_t CSoundManager::IsSoundPlaying(SoundRecord *sound) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!ValidSound(sound))
        return Fail(kSndErrArgument, 1);
    // One playing buffer is enough. The owner is compared because a listed slot counts only while
    // it still belongs to this sound.
    for (int32_t index : sound->bufferIndex)
        if (index >= 0 && index < int32_t(buffers_.size()) && buffers_[size_t(index)] &&
            buffers_[size_t(index)]->owner == sound && Playing(*buffers_[size_t(index)]))
            return 1;
    return 0;
}

// ---- Instances ---------------------------------------------------------------------------------------

void CSoundManager::ReleaseInstance(SoundBufferRecord &b) {
    // Only the hold ends: the buffer keeps its data and its sound, so the next play of that sound
    // can take it as it is.
    b.flags &= ~(kSndBufHeld | kSndBufHeld2);
}

// Checks an instance number before use: 1 with the buffer in out, -1 for a closed device or a
// number out of range, 0 if there is nothing to act on. An empty slot gives 0 without an error, a
// finished play 0 with kSndErrInstanceGone.
int32_t CSoundManager::InstanceTest(int32_t instance, SoundBufferRecord **out) {
    *out = nullptr;
    if (!deviceOpen_) {
        Fail(kSndErrNotOpen, 0);
        return -1;
    }
    if (instance < 0 || instance >= int32_t(buffers_.size())) {
        Fail(kSndErrArgument, 1);
        return -1;
    }
    SoundBufferRecord *b = buffers_[size_t(instance)].get();
    if (!b || !b->buffer)
        return 0;
    // With kSndOpenKeepInstances a finished play still counts as present, so its hold is not
    // dropped here.
    if ((openFlags_ & kSndOpenKeepInstances) || Playing(*b) || (b->flags & kSndBufPaused)) {
        *out = b;
        return 1;
    }
    // Asking about a finished play is what frees its buffer for reuse, so even IsInstancePlaying
    // changes the pool's state.
    ReleaseInstance(*b);
    Fail(kSndErrInstanceGone, 0);
    return 0;
}

int32_t CSoundManager::IsInstancePlaying(int32_t instance) {
    ClearError();
    SoundBufferRecord *b = nullptr;
    if (InstanceTest(instance, &b) <= 0)
        return 0;
    // Asked again because a paused or kept instance passes the test without playing.
    return Playing(*b) ? 1 : 0;
}

int32_t CSoundManager::StopInstance(int32_t instance) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (instance < 0 || instance >= int32_t(buffers_.size()))
        return Fail(kSndErrArgument, 1);
    // InstanceTest is not used here, as it would report a finished play as gone. Stopping one is
    // allowed and ends its hold.
    SoundBufferRecord *b = buffers_[size_t(instance)].get();
    if (!b || !b->buffer)
        return 0;
    const int32_t result = DoStop(*b);
    if (!(openFlags_ & kSndOpenKeepInstances))
        ReleaseInstance(*b);
    return result;
}

int32_t CSoundManager::PauseInstance(int32_t instance) {
    ClearError();
    SoundBufferRecord *b = nullptr;
    if (InstanceTest(instance, &b) <= 0)
        return 0;
    return DoPause(*b);
}

int32_t CSoundManager::ResumeInstance(int32_t instance) {
    ClearError();
    SoundBufferRecord *b = nullptr;
    if (InstanceTest(instance, &b) <= 0)
        return 0;
    return DoResume(*b);
}

int32_t CSoundManager::SetInstanceVolume(int32_t instance, int32_t volume) {
    ClearError();
    // Tested ahead of InstanceTest so that a bad volume is reported as such, and does not release
    // a finished instance on the way. A bad instance number falls through and is reported there.
    if (deviceOpen_ && instance >= 0 && instance < int32_t(buffers_.size()) && (volume < 0 || volume > 100))
        return Fail(kSndErrArgument, 2);
    SoundBufferRecord *b = nullptr;
    if (InstanceTest(instance, &b) <= 0)
        return 0;
    return DoVolume(*b, volume);
}

const SoundRecord *CSoundManager::GetInstanceSound(int32_t instance) const {
    if (instance < 0 || instance >= int32_t(buffers_.size()) || !buffers_[size_t(instance)])
        return nullptr;
    // This is the slot's present owner: after a reclaim it is the new sound, and for a stream
    // buffer it is null.
    return buffers_[size_t(instance)]->owner;
}

SoundBufferRecord *CSoundManager::GetInstanceBuffer(int32_t instance) {
    if (instance < 0 || instance >= int32_t(buffers_.size()))
        return nullptr;
    // May be null for an empty slot, or a record whose device buffer has been released. Unlike
    // InstanceTest, this neither ends a hold nor sets an error.
    return buffers_[size_t(instance)].get();
}
