#include "framework/byte_reader.h"
#include "framework/errors.h"
#include "media/sound_bank.h"
#include "media/sound_driver.h"

#include <cstdint>
#include <string>

namespace {

bool SameIgnoringCase(const uint8_t *bytes, const char *text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t a = bytes[i], b = uint8_t(text[i]);
        if (a >= 'a' && a <= 'z')
            a = uint8_t(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = uint8_t(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

struct WavInfo {
    uint32_t dataSize = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
    uint32_t channels = 0;
};

// Reads the RIFF header of an open file from its start and leaves the file at the first byte of
// the data chunk. The header must begin "RIFF", a size, "WAVEfmt " (letters in any case), with a
// format chunk of at least 16 bytes; chunks after it are skipped up to the one named "data". Every
// size is checked against what the file still holds, so a truncated or corrupt file fails here.
// The format tag is not checked: the device refuses what it cannot play.
bool ReadWavHeader(CDataFile &file, WavInfo &out) {
    uint32_t fileSize = 0;
    if (!file.GetSize(&fileSize) || !file.Seek(0, 0))
        return false;
    uint8_t head[20];
    if (fileSize < sizeof head || !file.Read(head, sizeof head))
        return false;
    if (!SameIgnoringCase(head, "RIFF", 4) || !SameIgnoringCase(head + 8, "WAVEFMT ", 8))
        return false;
    CByteReader headReader(head, sizeof head);
    headReader.Seek(16);
    const uint32_t formatSize = headReader.ReadU32();
    uint64_t position = sizeof head;
    if (formatSize < 16 || formatSize > fileSize - position)
        return false;
    uint8_t format[16];
    if (!file.Read(format, sizeof format))
        return false;
    CByteReader formatReader(format, sizeof format);
    formatReader.ReadU16(); // format tag
    out.channels = formatReader.ReadU16();
    out.rate = formatReader.ReadU32();
    formatReader.ReadU32(); // average bytes per second
    formatReader.ReadU16(); // block align
    out.bits = formatReader.ReadU16();
    position += formatSize;

    for (;;) {
        if (fileSize - position < 8 || position > INT32_MAX || !file.Seek(int32_t(position), 0))
            return false;
        uint8_t chunk[8];
        if (!file.Read(chunk, sizeof chunk))
            return false;
        CByteReader chunkReader(chunk, sizeof chunk);
        chunkReader.Skip(4, "chunk id");
        const uint32_t size = chunkReader.ReadU32();
        position += 8;
        if (size > fileSize - position)
            return false;
        if (SameIgnoringCase(chunk, "DATA", 4)) {
            out.dataSize = size;
            return true;
        }
        position += size;
    }
}

} // namespace

CSndBuffer::CSndBuffer(const char *name, int32_t id)
    : CSceneObject(name, id, 0), record(std::make_unique<SoundRecord>()) {}

// After the library has shut down, the record holds only its own data (closing the device let
// every buffer go), which goes with it.
CSndBuffer::~CSndBuffer() {
    if (IsLoaded() && TheSoundManager)
        TheSoundManager->FreeSound(record.get());
}

int32_t CSndBuffer::ReadInfo(const char *path, uint32_t *dataSize, uint32_t *rate, uint32_t *bits,
                             uint32_t *channels, void *user) {
    auto *self = static_cast<CSndBuffer *>(user);
    if (!self->file.IsOpen() && !self->file.Open(path, DF_READ | DF_SHARE_EXCLUSIVE))
        return false;
    WavInfo info;
    if (!ReadWavHeader(self->file, info)) {
        // Closed here so that a later load from another folder opens its own file.
        self->file.Close();
        return false;
    }
    *dataSize = info.dataSize;
    *rate = info.rate;
    *bits = info.bits;
    *channels = info.channels;
    return true;
}

int32_t CSndBuffer::ReadData(void *destination, uint32_t count, void *user) {
    return static_cast<CSndBuffer *>(user)->file.Read(destination, count);
}

int32_t CSndBuffer::CloseFile(void *user) {
    auto *self = static_cast<CSndBuffer *>(user);
    if (self->file.IsOpen())
        self->file.Close();
    return true;
}

bool CSndBuffer::Load(const char *folder, bool quiet) {
    const std::string path = std::string(folder ? folder : "") + (GetName() ? GetName() : "") + ".wav";
    // Loading needs the library but no open device: sounds made before a driver opens play once
    // it is.
    if (TheSoundManager &&
        TheSoundManager->LoadSoundUser(path.c_str(), record.get(), ReadInfo, ReadData, CloseFile, this, 0)) {
        flags = 1;
        return true;
    }
    if (!quiet)
        ShowWarning("Echec CSndBuffer[%s]::Load (%s) :\nfichier introuvable ou invalide...\n",
                    GetName() ? GetName() : "", folder ? folder : "");
    return false;
}

bool CSndBuffer::Play(int32_t loop, int32_t *instance) {
    if (!IsLoaded())
        return false;
    const uint32_t playFlags = kSndPlayWithParams | (loop == 1 ? kSndPlayLoop : 0u);
    int32_t played = 0;
    const bool ok = TheSoundManager && TheSoundManager->PlaySound2D(record.get(), playFlags, &played) == 1;
    if (instance)
        *instance = ok ? played : 0;
    return ok;
}

bool CSndBuffer::Play3D(int32_t loop, Sound3DParams &record3D, int32_t *instance) {
    if (!IsLoaded())
        return false;
    const uint32_t playFlags = kSndPlayWithParams | (loop == 1 ? kSndPlayLoop : 0u);
    int32_t played = 0;
    const bool ok =
        TheSoundManager && TheSoundManager->PlaySound3D(record.get(), &record3D, playFlags, &played) == 1;
    if (instance)
        *instance = ok ? played : 0;
    return ok;
}
