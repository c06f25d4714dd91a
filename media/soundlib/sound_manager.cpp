/*
 * Runs the life of the sound library: finding devices, opening one, closing it again, and
 * reporting what failed. Control runs from Open, which lists the usable devices, through GetDevice
 * to OpenDevice, and back through CloseDevice or Close. The device, its buffer table and the
 * streams are shared state, and notification threads may still be using buffers, so teardown ends
 * those threads before it drops buffers and device. Failures go through Fail into an error slot
 * chosen by the calling thread. Separately, ArchiveIOProc serves open, read, seek and close
 * messages from the library-wide archive.
 */
#include "media/soundlib/sound_manager.h"

#include "framework/bf_archive.h"
#include "host/debug_output.h"
#include "host/message_box.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Building a CSoundManager sets this back to null, so an archive has to be assigned after
// construction. While it is null, ArchiveIOProc refuses each message.
CBfArchive *SoundIOArchive = nullptr;

namespace {

const char kBanner[] = "Zarn Sound Library Version 1.08.1 (DX7 SDK compiled)";

struct ErrorEntry {
    int32_t code;
    const char *text;
};

// Codes with no entry here, such as -1360 for a bad argument, get the fallback text of
// GetSoundErrorText. A new entry may use no placeholder but the two that Expand knows.
const ErrorEntry kErrorTexts[] = {
    {-1010, "%sSound Manager already Opened. Can't open twice."},
    {-1020, "%sSound Manager is not Opened. Can't close."},
    {-1030, "%scannot create direct sound object (%x)."},
    {-1040, "%scannot set priority level for application and device (%x)."},
    {-1050, "%scannot set format for primary buffer (%x)."},
    {-1060, "%sSound manager not opened"},
    {-1070, "%sPrimary buffer not allocated"},
    {-1080, "%sEnumarate device failed (%x)."},
    {-1100, "%scant open given sound file."},
    {-1110, "%serror while reading sound file (%x)."},
    {-1120, "%scannot allocate memory for sound (%x)."},
    {-1130, "%sReally fatal error (%x)."},
    {-1140, "%serror locking secondary buffer (%x)."},
    {-1150, "%serror unlocking secondary buffer (%x)."},
    {-1160, "%sget status failed (%x)."},
    {-1170, "%sbuffer lost (%x)."},
    {-1180, "%scan't allocate buffer (%x)."},
    {-1190, "%scan't play sound (%x)."},
    {-1200, "%sDialog box failed"},
    {-1210, "%sstop sound failed (%x)."},
    {-1220, "%sset volume failed (%x)."},
    {-1230, "%sset pan failed (%x)."},
    {-1240, "%sset frequency failed (%x)."},
    {-1250, "%sset position failed (%x)."},
    {-1260, "%sset position failed (%x)."},
    {-1270, "%sdirectsound object getcaps failed (%x)."},
    {-1280, "%sgetspeaker config failed (%x)."},
    {-1290, "%sget 3d buffer interface failed (%x)."},
    {-1300, "%sget property set interface failed (%x)."},
    {-1310, "%sget property set interface failed (%x)."},
    {-1320, "%sSound manager was not opened in 3D mode"},
    {-1330, "%sget sound notify interface failed (%x)."},
    {-1340, "%sset notify positions failed (%x)."},
    {-1350, "%sDirectSound Not initialized."},
    {-1370, "%sLoadSoundUser user info failed."},
    {-1380, "%sLoadSoundUser user read failed."},
    {-1390, "%sNo listener exist."},
    {-1400, "%sBad system coordinates (%x)."},
    {-1410, "%sUnsupported DirectSound Version (%x)."},
    {-1420, "%sWindow error (%x)."},
    {-1430, "%sNo DirectSound Installed (%x)."},
    {-1440, "%sBad DirectSoundVersion detail (%x)."},
    {-1450, "%scannot use percent notification (%x)."},
    {-1460, "%scannot create critical section object (%x)."},
    {-1470, "%scannot continue the sound (%x)."},
    {-1480, "%scannot pause the sound (%x)."},
    {-1490, "%scannot get sound buffer format (%x)."},
    {-1500, "%scannot get sound buffer caps (%x)."},
    {-1510, "%sGiven instance is now unavailable (%x)."},
};

// Fills "%s" with the prefix and "%x" with the detail; the table's texts hold nothing else.
std::string Expand(const char *text, const std::string &prefix, int32_t detail) {
    std::string out;
    for (const char *p = text; *p; ++p) {
        // At the last character p[1] is the terminating null, so a lone percent sign at the end is
        // copied as it stands.
        if (p[0] == '%' && p[1] == 's') {
            out += prefix;
            ++p;
        } else if (p[0] == '%' && p[1] == 'x') {
            char hex[16];
            // The cast prints negative details as two's complement: -1 comes out as ffffffff,
            // eight digits that fit the 16-byte array.
            std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(detail));
            out += hex;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

std::string GetSoundErrorText(int32_t code, int32_t detail) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "SoundManager Error %4d\t", code);
    for (const ErrorEntry &e : kErrorTexts)
        if (e.code == code)
            return Expand(e.text, prefix, detail);
    // An unknown code still shows its number through the prefix, but the detail is dropped.
    return std::string(prefix) + "Undefined error.";
}

// Works in place and undoes itself when applied twice. Its signature is that of the converter
// SetCoordinateSystem takes.
void FlipYAxis(Vec3 &v) {
    v.y = -v.y;
}

// The thread that built the manager uses the member slot; another thread gets a thread-local one.
// That local slot belongs to the function, not to a manager, so two managers called from the same
// foreign thread share it.
CSoundManager::ErrorSlot &CSoundManager::Errors() const {
    thread_local ErrorSlot threadErrors;
    return std::this_thread::get_id() == ownerThread_ ? errors_ : threadErrors;
}

CSoundManager::CSoundManager() {
    // Must precede Reset, whose ClearError picks its slot by comparing against this id.
    ownerThread_ = std::this_thread::get_id();
    Reset();
    // From here on come fields that Reset leaves alone. OpenDevice calls Reset again, and devices_
    // in particular has to survive that, because the record being opened normally lives in it.
    reclaimThreshold_ = 0x200000;
    devices_.clear();
    banner_ = nullptr;
    versionText_.clear();
    versionNumbers_.reset();
    notificationLock_.reset();
    debug_ = 0;
    SoundIOArchive = nullptr;
    InstallArchiveIOProc();
}

CSoundManager::~CSoundManager() {
    // An owner that forgot Close still releases the device's buffers before the device, and ends
    // their notification threads before them.
    for (auto &stream : streams_)
        DiscardStream(*stream);
    // Unlike CloseDevice, this destroys the stream records too, so pointers to them end with the
    // manager.
    streams_.clear();
    for (auto &slot : buffers_)
        if (slot)
            StopNotifications(slot.get());
    buffers_.clear();
    device_.reset();
}

// Puts the per-device state back to its defaults, for the constructor and for each OpenDevice. It
// neither stops notification threads nor touches streams_, so it must run only when no buffers are
// in use. Coordinate system, stream segments, stereo inversion and play parameters set before
// OpenDevice are lost here; set them afterwards.
void CSoundManager::Reset() {
    deviceOpen_ = 0;
    window_ = nullptr;
    bufferBytes_ = 0;
    device_.reset();
    primary_ = false;
    ClearError();
    buffers_.clear();
    listener_.listener = nullptr;
    ResetListener();
    eaxState_ = 7;
    reverbChanged_ = 0;
    listenerChanged_ = 0;
    openFlags_ = kSndOpen2D;
    coordinateKind_ = kSndCoordNone;
    convert_ = nullptr;
    ResetPlayParams();
    segmentCount_ = 32;
    segmentSize_ = 8192;
    stereoInvert_ = 0;
    softwareBuffers_ = 0;
    lastInstance_ = -1;
}

// Splits the host's dotted version into at most four decimal numbers: "4.09.00.0904" gives 4, 9,
// 0, 904. Further parts are ignored, and a part that does not start with a number counts as 0.
int32_t CSoundManager::ReadDirectSoundVersion() {
    const std::string text = host::SoundSystemVersion();
    if (text.empty())
        return Fail(kSndErrNotInstalled, 0);
    versionText_ = text;
    std::vector<int32_t> numbers;
    size_t start = 0;
    while (numbers.size() < 4) {
        const size_t dot = text.find('.', start);
        // On the last part dot is npos, and substr cuts the oversized length down to the end of
        // the text.
        numbers.push_back(int32_t(std::strtol(text.substr(start, dot - start).c_str(), nullptr, 10)));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    const int32_t parts = int32_t(numbers.size());
    // Padding to four lets Open read major and minor without a size check. The numbers are stored
    // before the count is tested, so a text of "4" leaves 4, 0, 0, 0 behind and then fails with
    // detail 1.
    numbers.resize(4, 0);
    versionNumbers_ = std::make_unique<std::vector<int32_t>>(numbers);
    if (parts < 2)
        return Fail(kSndErrVersionDetail, parts);
    return 1;
}

int32_t CSoundManager::EnumerateDevices() {
    // Pointers handed out earlier by GetDevice become invalid here.
    devices_.clear();
    for (const host::SoundDeviceInfo &info : host::ListSoundDevices()) {
        SoundDeviceRecord record;
        record.device = info;
        record.description = info.description;
        record.module = info.module;
        DebugPrint("Found device %s, driver %s, lpguid %x", record.description.c_str(), record.module.c_str(),
                   unsigned(devices_.size()));
        devices_.push_back(std::move(record));
    }
    // A device that cannot be made is dropped; the next one moves into its place.
    for (size_t i = 0; i < devices_.size();) {
        // The reference is dead once erase has run, so the debug line that uses it comes first.
        SoundDeviceRecord &record = devices_[i];
        if (!host::CanCreateSoundDevice(record.device)) {
            DebugPrint("Skipping device %d : %s. Can't initializing it...", int(i), record.description.c_str());
            devices_.erase(devices_.begin() + std::ptrdiff_t(i));
            continue;
        }
        GetDeviceCaps(&record);
        record.speakerConfig = record.device.speakerConfig;
        ++i;
    }
    return 1;
}

// Prepares the library without opening a device. A version mismatch only warns and goes on. With
// checkDirectSound set, version 4.5 is the minimum: 4.4 fails with detail 4, a major below 4 fails
// with detail 0, and 5.0 passes whatever its minor number.
int32_t CSoundManager::Open(int32_t version, int32_t checkDirectSound) {
    ClearError();
    if (version != kSoundLibraryVersion) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "ZARNSND.H reports to be at version %d\nand LIBRARY indicates version %d.\n"
                      "Check out for updated library\nat technical direction offices.",
                      kSoundLibraryVersion, version);
        host::ShowMessageBox("WARNING...", text, host::BoxButtons::Ok, host::BoxIcon::Warning);
    }
    banner_ = kBanner;
    if (checkDirectSound) {
        if (!ReadDirectSoundVersion())
            return 0;
        const int32_t major = (*versionNumbers_)[0];
        const int32_t minor = (*versionNumbers_)[1];
        if (major < 4)
            return Fail(kSndErrVersion, 0);
        if (major == 4 && minor < 5)
            return Fail(kSndErrVersion, minor);
    }
    if (!EnumerateDevices())
        return 0;
    // The non-throwing new turns lack of memory into an error code. An earlier lock is destroyed
    // by the reset, so Open belongs before there are notification threads that use it.
    notificationLock_.reset(new (std::nothrow) std::mutex);
    if (!notificationLock_)
        return Fail(kSndErrCriticalSection, 0);
    return 1;
}

// Ends what Open began, including a device still open. A result of 0 with no error code means that
// no device was open.
int32_t CSoundManager::Close() {
    ClearError();
    RemoveArchiveIOProc();
    versionText_.clear();
    versionNumbers_.reset();
    devices_.clear();
    // The device goes before the lock that its notifications take.
    const int32_t result = deviceOpen_ ? CloseDevice() : 0;
    notificationLock_.reset();
    return result;
}

// The pointer holds until the next Open or Close rebuilds or empties the list. A bad index gives
// null without setting an error.
SoundDeviceRecord *CSoundManager::GetDevice(int32_t index) {
    if (index < 0 || index >= GetDeviceCount())
        return nullptr;
    return &devices_[size_t(index)];
}

// Copies the figures gathered when the device was listed instead of asking the device again. A
// second call replaces the caps object, so don't keep a pointer to the old one.
int32_t CSoundManager::GetDeviceCaps(SoundDeviceRecord *device) {
    if (!device || device->size != kSoundDeviceRecordSize)
        return Fail(kSndErrArgument, 1);
    auto caps = std::make_unique<SoundDeviceCaps>();
    caps->flags = device->device.caps;
    caps->hardware3DBuffers = device->device.hardware3DBuffers;
    caps->hardwareMixingBuffers = device->device.hardwareMixingBuffers;
    caps->hardwareStreamingBuffers = device->device.hardwareStreamingBuffers;
    device->caps = std::move(caps);
    return 1;
}

int32_t CSoundManager::GetSpeakerConfig(uint32_t *out) {
    if (!out)
        return Fail(kSndErrArgument, 1);
    if (!device_)
        return Fail(kSndErrNoDirectSound, 0);
    *out = device_->Info().speakerConfig;
    return 1;
}

int32_t CSoundManager::SetCooperativeLevel(const void *window, int32_t level) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!window)
        return Fail(kSndErrArgument, 1);
    if (level < 1 || level > 4)
        return Fail(kSndErrArgument, 2);
    if (!device_)
        return Fail(kSndErrNoDirectSound, 0);
    if (!device_->SetCooperativeLevel(window, level))
        return Fail(kSndErrCooperative, -1);
    return 1;
}

int32_t CSoundManager::SetPrimaryFormat(uint32_t rate, uint32_t bits, uint32_t channels) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!primary_)
        return Fail(kSndErrNoPrimary, 0);
    host::SoundFormat format;
    format.rate = rate;
    format.bits = uint16_t(bits);
    format.channels = uint16_t(channels);
    // device_ needs no null test of its own: primary_ is true only while a device exists.
    if (!device_->SetPrimaryFormat(format))
        return Fail(kSndErrPrimaryFormat, -1);
    return 1;
}

int32_t CSoundManager::OpenDevice(const void *window, SoundDeviceRecord *device, uint32_t openFlags) {
    ClearError();
    if (deviceOpen_)
        return Fail(kSndErrAlreadyOpen, 0);
    if (!device || device->size != kSoundDeviceRecordSize)
        return Fail(kSndErrArgument, 2);
    const uint32_t mode = openFlags & (kSndOpen3D | kSndOpen2D);
    // Exactly one of the two mode bits must be set. Flags 0x11 pass as 3D with kept instances,
    // while 0x3 (both) and 0x10 (neither) fail with detail 3.
    if (mode != kSndOpen3D && mode != kSndOpen2D)
        return Fail(kSndErrArgument, 3);
    // Comes after the argument checks, so a rejected call leaves the current settings as they
    // were.
    Reset();
    DebugPrint("Selected device = %s", device->description.c_str());
    device_ = host::OpenSoundDevice(device->device);
    if (!device_)
        return Fail(kSndErrCreateObject, -1);
    window_ = window;
    // SetCooperativeLevel and SetPrimaryFormat refuse to work while this is 0, so it is set before
    // the open has fully succeeded and taken back below if the format fails.
    deviceOpen_ = 1;
    openFlags_ = openFlags;
    // Exclusive use of the device for the window; a refusal does not stop the open.
    SetCooperativeLevel(window, 3);
    primary_ = true;
    if (openFlags & kSndOpen3D) {
        listener_.listener = device_.get();
        listenerChanged_ = 1;
        Commit3D();
    }
    if (!SetPrimaryFormat(22050, 16, 2)) {
        const int32_t code = GetLastError(), detail = GetLastErrorDetail();
        // Undoes the open so that a later OpenDevice is accepted. The listener is a bare pointer
        // to the device and is cleared before the device goes.
        listener_.listener = nullptr;
        primary_ = false;
        device_.reset();
        window_ = nullptr;
        deviceOpen_ = 0;
        return Fail(code, detail);
    }
    const SoundDeviceCaps *caps = device->caps.get();
    // Set to 1 for a device with at least one hardware mixing buffer but no streaming ones.
    // Missing caps, no mixing buffers, or 16 mixing with 8 streaming all give 0.
    softwareBuffers_ = caps && caps->hardwareMixingBuffers >= 1 && caps->hardwareStreamingBuffers == 0 ? 1 : 0;
    // Wipes what a tolerated step left behind, such as a refused cooperative level, so success
    // ends with error code 0.
    ClearError();
    return 1;
}

int32_t CSoundManager::CloseDevice() {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpenClose, 0);
    // Streams still open lose their ring and source now; their records stay for their owners'
    // release. Every notification thread ends before its buffer goes.
    for (auto &stream : streams_)
        DiscardStream(*stream);
    for (auto &slot : buffers_)
        if (slot)
            StopNotifications(slot.get());
    // Empty slots are null entries that keep their place, because an instance number is an index
    // into this table.
    for (auto &slot : buffers_) {
        if (!slot)
            continue;
        // The sounds forget every buffer of this device: after a reopen their index lists would
        // otherwise name slots that another sound's plays fill.
        if (SoundRecord *owner = slot->owner) {
            owner->bufferIndex.clear();
            owner->useCount = 0;
        }
        if (slot->buffer)
            device_->ReleaseBuffer(slot->buffer);
    }
    buffers_.clear();
    listener_.listener = nullptr;
    primary_ = false;
    device_.reset();
    window_ = nullptr;
    deviceOpen_ = 0;
    bufferBytes_ = 0;
    return 1;
}

// The text lives in one string per thread, so the pointer holds until the same thread asks again.
const char *CSoundManager::GetErrorText() {
    thread_local std::string text;
    text = GetSoundErrorText(GetLastError(), GetLastErrorDetail());
    return text.c_str();
}

// Maps a level to hundredths of a decibel, from -10000 for silence to 0 for full volume. With a
// range of 0 to 100, 50 gives -602 and 1 gives -4000, then 0 drops straight to -10000. Testing the
// low end first keeps a value of 0 out of the division when low is 0, and makes an empty range
// (low equal to high) silent.
int32_t CSoundManager::PercentToAttenuation(int32_t low, int32_t high, int32_t value) {
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    if (value == low)
        return -10000;
    if (value == high)
        return 0;
    return int32_t(-2000.0 * std::log10(double(low + high) / double(value)));
}

void CSoundManager::DebugPrint(const char *format, ...) {
    if (!debug_)
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    // The limit of 4094 bytes cuts long messages at 4093 characters and leaves room for the
    // newline appended below.
    std::vsnprintf(text, sizeof text - 2, format, args);
    va_end(args);
    std::strcat(text, "\n");
    host::OutputDebugText(text);
}

// The engine registers no procedure with the system: files are opened through ArchiveIOProc
// directly, so installing and removing cannot fail.
int32_t CSoundManager::InstallArchiveIOProc() {
    return 1;
}

int32_t CSoundManager::RemoveArchiveIOProc() {
    return 1;
}

// Open answers 0 or 259, read the byte count, seek the new position, close 0; other failures are
// -1. Write messages fall to the default and are refused.
intptr_t ArchiveIOProc(SoundIOInfo *info, uint32_t message, intptr_t param1, intptr_t param2) {
    if (!info)
        return -1;
    switch (message) {
    case kSndIOOpen: {
        const char *name = reinterpret_cast<const char *>(param1);
        if (!SoundIOArchive || !name)
            return kSndIOOpenFailed;
        // "folder\name.ZBFM+ext": the procedure's selector is taken out of the extension.
        std::string path = name;
        // The dot is searched for after the last separator, so a dot in a folder name is not taken
        // for the extension.
        const size_t slash = path.find_last_of("\\/:");
        const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
        if (dot != std::string::npos) {
            const std::string extension = path.substr(dot);
            path.resize(dot);
            // The six characters skipped are the length of ".ZBFM+". For "snd\hit.ZBFM+wav" the
            // extension is ".ZBFM+wav", and the path becomes "snd\hit.wav". An extension of six
            // characters or fewer, dot included, is dropped whole: "hit.wav" is opened as "hit".
            if (extension.size() > 6)
                path.append(".").append(extension, 6);
        }
        int32_t handle = -1;
        if (!SoundIOArchive->OpenFile(path.c_str(), &handle, 0x8000))
            return kSndIOOpenFailed;
        // Written only after a successful open, so a failed one leaves the caller's info
        // unchanged.
        info->handle = handle;
        info->position = SoundIOArchive->Tell(handle);
        return 0;
    }
    case kSndIORead: {
        if (!SoundIOArchive || param2 < 0)
            return -1;
        // The end of the file answers 0, which lets the caller tell it from a failed read at -1.
        if (SoundIOArchive->Eof(info->handle))
            return 0;
        uint32_t got = 0;
        if (!SoundIOArchive->Read(info->handle, reinterpret_cast<void *>(param1), uint32_t(param2), &got))
            return -1;
        info->position = SoundIOArchive->Tell(info->handle);
        return intptr_t(got);
    }
    case kSndIOSeek:
        if (!SoundIOArchive || param2 < 0 || param2 > 2)
            return -1;
        if (!SoundIOArchive->Seek(info->handle, int32_t(param1), int32_t(param2)))
            return -1;
        info->position = SoundIOArchive->Tell(info->handle);
        return info->position;
    case kSndIOClose:
        if (!SoundIOArchive || !SoundIOArchive->CloseFile(info->handle))
            return -1;
        // Reached only when the archive accepted the close; after a failure the handle stays in
        // place.
        info->handle = -1;
        return 0;
    default:
        return -1;
    }
}
