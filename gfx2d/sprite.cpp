/*
 * Binds a sprite library at run time, reads sprite files into memory and draws them through the
 * library's exported functions. The first living SprLib loads the library and the last one
 * destroyed unloads it; the module, its exports and the file callbacks are one shared state. A
 * sprite set owns a file's data, several sprites can share a set through its use count, and the
 * manager creates, walks, draws and releases them. File reading passes from LoadSpriteFile through
 * the callbacks to the file of the set that registered itself just before.
 */
#include "gfx2d/sprite.h"

#include "framework/errors.h"
#include "gfx2d/pixel_format.h"
#include "host/modules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The library's own declarations: never called directly, only through the bound exports.
using InitFn = decltype(&SprDll_Init);
using FreeFn = decltype(&SprDll_Free);
using DrawFn = decltype(&AFF_SPR);
using AreaFn = decltype(&GET_SPRZ);
using SizeFn = decltype(&GET_SPRT);
using DataFn = decltype(&GET_NBSPR);

// The order is fixed: ExportIndex holds positions in this list, so inserting or moving a name
// means renumbering there. Every name must resolve for the library to load, including those with
// no index.
const char *const kExportNames[] = {
    "SprDll_Init",   "SprDll_Free",   "AFF_SPR",      "AFF_SPRZOOM",   "AFF_SPW",
    "AFF_SPRTRS50",  "AFF_SPRTRS",    "AFF_SPRALPHA", "AFF_SPRECL",    "AFF_SPROMB",
    "SPR_CONVPAL32", "SPR_CONVPAL16", "GET_SPRZ",     "GET_SPWZ",      "GET_SPRT",
    "MOD_SPROFF",    "GET_SPROFF",    "GET_NBSPR",    "CONV_SPR32_64", "SPR_RESTOPAL",
    "SPR_SAVPAL",    "SPR_OMBREPAL",  "SPR_REPAL",    "SPR_COLLISION", "SPW_COLLISION",
};
constexpr int kExportCount = sizeof(kExportNames) / sizeof(kExportNames[0]);
enum ExportIndex {
    kInit = 0,
    kFree = 1,
    kDraw = 2,
    kConvPal32 = 10,
    kConvPal16 = 11,
    kArea = 12,
    kSize = 14,
    kCount = 17,
    kConv565 = 18,
};

// A non-null module means that all exports are bound; the other functions test it before they call
// one.
struct LoaderState {
    void *module = nullptr;
    void *exports[kExportCount] = {};
    SpriteOpenCallback open = nullptr;
    SpriteReadCallback read = nullptr;
    SpriteCloseCallback close = nullptr;
    void *owner = nullptr;
    int32_t level = 0;
    uint8_t screen[7] = {};
    std::string overrideName;
    const CpuidAnswers *answers = nullptr;
    // Counts successful loads and is not reset by unloading.
    int32_t loads = 0;
};

// Built on first use, so it is ready even when called during static initialisation.
LoaderState &Loader() {
    static LoaderState state;
    return state;
}

// Does no check of its own: the caller must know that the library is loaded and that the function
// type fits the index.
template <class Fn> Fn Export(int index) {
    return reinterpret_cast<Fn>(Loader().exports[index]);
}

// Copies the bytes because the address need not be aligned to four; the value is in the
// processor's byte order.
uint32_t Read32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t gLivingSprLibs = 0;

} // namespace

// Levels 1 to 5 come from the family field and, for families 5 and 6, the MMX bit: family 6 with
// MMX gives 5, without it 4. Other families, such as 15, give -1.
int32_t GetCpuLevel(bool alignmentCheckToggles, const CpuidAnswers &answers) {
    if (!alignmentCheckToggles)
        return 0;
    if (!answers.cpuidPresent)
        return 1;
    const uint32_t family = (answers.leaf1Eax >> 8) & 0xF;
    const bool mmx = (answers.leaf1Edx & (1u << 23)) != 0;
    switch (family) {
    case 4:
        return 1;
    case 5:
        return mmx ? 3 : 2;
    case 6:
        return mmx ? 5 : 4;
    default:
        return -1;
    }
}

int32_t GetCpuLevel() {
    // Every x86-64 processor toggles the alignment-check bit and has CPUID.
    return GetCpuLevel(true, Loader().answers ? *Loader().answers : ReadCpuidAnswers());
}

// Levels outside the table, including -1, get the first name.
const char *CpuLevelName(int32_t level) {
    static const char *const kNames[] = {"i386", "i486", "Pentium", "PentiumMMX", "PentiumPro", "PentiumII"};
    return level >= 0 && level <= 5 ? kNames[level] : kNames[0];
}

// Level -1 falls to the p5 library, so an unrecognised family still has one to load.
const char *SpriteDllNameForLevel(int32_t level) {
    return level == 4 || level == 5 ? "spr_p6.dll" : "spr_p5.dll";
}

// Takes effect at the next InitSpriteDll; an empty name returns the choice to the processor level.
void SetSpriteDllOverride(const std::string &fileName) {
    Loader().overrideName = fileName;
}

// The pointer is kept, not the contents, so the answers must live as long as they are in use. Null
// goes back to the real processor.
void SetSpriteCpuAnswers(const CpuidAnswers *answers) {
    Loader().answers = answers;
}

// Chooses a library file, loads it, and then runs the library's own initialisation, whose result
// is returned. A wrong version is refused before anything already loaded is disturbed.
int32_t InitSpriteDll(int32_t version, const uint8_t *screenDescription, int32_t flag) {
    if (version != kSpriteLibraryVersion)
        return kSprBadVersion;
    LoaderState &state = Loader();
    int32_t level = GetCpuLevel();
    const std::string name = state.overrideName.empty() ? SpriteDllNameForLevel(level) : state.overrideName;
    // Loading first unloads the earlier library and clears the file callbacks, so callbacks have
    // to be registered after this function.
    const int32_t code = LoadSpriteDll(name.c_str());
    if (code != kSprOk)
        return code;
    // The unrecognised level has served to choose the file; from here on it is reported as 0.
    if (level < 0)
        level = 0;
    state.level = level;
    // Without a description the bytes of the previous one are passed on.
    if (screenDescription)
        std::memcpy(state.screen, screenDescription, sizeof(state.screen));
    return Export<InitFn>(kInit)(CpuLevelName(level), state.screen, flag);
}

int32_t LoadSpriteDll(const char *fileName) {
    // The old library goes first, so a failed load leaves none loaded rather than the former one.
    UnloadSpriteDll();
    LoaderState &state = Loader();
    void *module = host::LoadModule(fileName ? fileName : "");
    if (!module)
        return kSprNoLibrary;
    for (int i = 0; i < kExportCount; ++i) {
        // One missing export rejects the library. The pointers already bound are cleared, as they
        // would point into a freed module.
        state.exports[i] = host::GetModuleSymbol(module, kExportNames[i]);
        if (!state.exports[i]) {
            host::FreeModule(module);
            std::memset(state.exports, 0, sizeof(state.exports));
            return kSprMissingExport;
        }
    }
    // Set last, so that a loaded module implies a complete export table.
    state.module = module;
    ++state.loads;
    return kSprOk;
}

void UnloadSpriteDll() {
    LoaderState &state = Loader();
    if (state.module) {
        // The library's own cleanup is code inside the module and must run before the module is
        // freed.
        Export<FreeFn>(kFree)();
        host::FreeModule(state.module);
        state.module = nullptr;
    }
    std::memset(state.exports, 0, sizeof(state.exports));
    // The callbacks are dropped even if no library was loaded.
    state.open = nullptr;
    state.read = nullptr;
    state.close = nullptr;
    state.owner = nullptr;
}

bool SpriteDllLoaded() {
    return Loader().module != nullptr;
}

int32_t SpriteDllLoadCount() {
    return Loader().loads;
}

int32_t SpriteDllLevel() {
    return Loader().level;
}

const uint8_t *SpriteScreenDescription() {
    return Loader().screen;
}

int32_t SetSpriteFileCallbacks(SpriteOpenCallback open, SpriteReadCallback read, SpriteCloseCallback close,
                               void *owner) {
    // All three functions are needed, and a refused call leaves the earlier set in place. The
    // owner may be null and is handed back to each callback.
    if (!open || !read || !close)
        return kSprNoCallback;
    LoaderState &state = Loader();
    state.open = open;
    state.read = read;
    state.close = close;
    state.owner = owner;
    return kSprOk;
}

// Checks the 8-byte signature, reads the rest into the buffer, and converts it in place for the
// screen format. The capacity must be the file's size less those eight bytes. On failure the
// buffer may already hold data, which the caller should discard.
int32_t LoadSpriteFile(const char *fileName, uint8_t *buffer, uint32_t capacity) {
    LoaderState &state = Loader();
    if (!state.module || (!buffer && capacity))
        return kSprCannotRead;
    // One reader over either the callbacks or a plain disk file.
    std::FILE *disk = nullptr;
    int32_t handle = 0;
    // Registered callbacks take precedence over the plain disk file; a handle of 0 means that the
    // file could not be opened.
    if (state.open) {
        handle = state.open(fileName, state.owner);
        if (!handle)
            return kSprCannotRead;
    } else {
        disk = std::fopen(fileName, "rb");
        if (!disk)
            return kSprCannotRead;
    }
    auto read = [&](void *to, uint32_t count) -> uint32_t {
        return disk ? static_cast<uint32_t>(std::fread(to, 1, count, disk))
                    : state.read(handle, to, count, state.owner);
    };
    auto close = [&] {
        if (disk)
            std::fclose(disk);
        else
            state.close(handle, state.owner);
    };
    char magic[8];
    // The signature is consumed here and does not reach the buffer, so offsets in the buffer start
    // after it.
    if (read(magic, 8) != 8 ||
        (std::memcmp(magic, "SPRZARN ", 8) != 0 && std::memcmp(magic, "SPRZARN1", 8) != 0)) {
        close();
        return kSprBadMagic;
    }
    // One block of the size the caller found: never more than the buffer holds.
    const uint32_t got = capacity ? read(buffer, capacity) : 0;
    // Closed before the checks, so that no later return has to do it.
    close();
    // A short read fails, and so does a zero capacity, since nothing was read.
    if (got == 0 || got != capacity)
        return kSprCannotRead;
    // The library checks everything against the size word; it must be what was read.
    if (capacity < 8 || Read32(buffer + 4) != capacity || Export<DataFn>(kCount)(buffer) < 0)
        return kSprCorrupt;
    const uint32_t flags = Read32(buffer);
    // This conversion runs for marked data when the screen description's first byte is 0, which
    // the SprLib constructor sets for every format code except 136.
    if ((flags & 0x80) && state.screen[0] == 0)
        Export<DataFn>(kConv565)(buffer);
    uint8_t *at = buffer;
    if (flags & 0x4) {
        Export<DataFn>(kConvPal32)(buffer);
        // When both palette conversions apply, the second works on a block 512 bytes further on,
        // provided the data reaches past that point.
        at = capacity > 0x200 ? buffer + 0x200 : buffer;
    }
    if (flags & 0x8) {
        // The library trusts the size word of the block it is given; 0x200 bytes further that word
        // is the file's, and must not claim more than was read.
        const uint32_t left = capacity - static_cast<uint32_t>(at - buffer);
        // With 0x600 bytes and both flags set, the block starts at 0x200 and 0x400 bytes are left,
        // so its size word may be at most 0x400.
        if (left < 8 || Read32(at + 4) > left)
            return kSprCorrupt;
        Export<DataFn>(kConvPal16)(at);
    }
    return kSprOk;
}

int32_t DrawSprite(uint8_t *data, const SpriteTarget &target, int32_t x, int32_t y, int32_t frame) {
    if (!Loader().module || !data)
        return kSprDrawFailed;
    // The library answers non-zero for success; this turns it into the codes used here.
    return Export<DrawFn>(kDraw)(data, &target, x, y, frame) ? kSprOk : kSprDrawFailed;
}

int32_t GetSpriteArea(uint8_t *data, const SpriteTarget &target, int32_t x, int32_t y, int32_t frame,
                      int32_t area[4]) {
    if (!Loader().module || !data)
        return 0;
    // Null data or no library gives 0 and leaves the area array untouched, so callers should set
    // it beforehand.
    return Export<AreaFn>(kArea)(data, &target, x, y, frame, area);
}

int32_t GetSpriteFrameSize(uint8_t *data, int32_t frame, int32_t size[2]) {
    if (!Loader().module || !data)
        return 0;
    return Export<SizeFn>(kSize)(data, frame, size);
}

int32_t GetSpriteFrameCount(uint8_t *data) {
    if (!Loader().module || !data)
        return 0;
    const int32_t count = Export<DataFn>(kCount)(data);
    // A negative answer from the library counts as no frames.
    return count > 0 ? count : 0;
}

// Initialises the library when no other SprLib is alive. The screen format of that first object
// holds for all later ones until the last is gone.
SprLib::SprLib(const char *name, const CPixelFormat &screenFormat, int32_t id) : CSceneObject(name, id, 0) {
    if (gLivingSprLibs == 0) {
        const uint32_t code = screenFormat.GetCode();
        if (code == 148)
            ThrowError("SprLib: invalid screen pixel size...");
        // Apart from the first byte, the description holds the bit counts of red, green and blue
        // with zeros between them; a 565 screen gives 5, 6 and 5.
        const uint8_t description[7] = {static_cast<uint8_t>(code == 136 ? 1 : 0),
                                        0,
                                        static_cast<uint8_t>(CountMaskBits(screenFormat.redMask)),
                                        0,
                                        static_cast<uint8_t>(CountMaskBits(screenFormat.greenMask)),
                                        0,
                                        static_cast<uint8_t>(CountMaskBits(screenFormat.blueMask))};
        const int32_t result = InitSpriteDll(kSpriteLibraryVersion, description, 0);
        // These three results mean that no usable library is bound. Other results of the library's
        // initialisation are let through.
        if (result == kSprNoLibrary || result == kSprMissingExport || result == kSprBadVersion) {
            UnloadSpriteDll();
            if (result == kSprNoLibrary)
                ThrowError("SprLib: DLL not found...");
            if (result == kSprMissingExport)
                ThrowError("SprLib: function not found...");
            ThrowError("SprLib: bad library version...");
        }
        // Registered here because loading cleared the callbacks; each set registers itself again
        // before it reads.
        SetSpriteFileCallbacks(OpenFileCallback, ReadFileCallback, CloseFileCallback, this);
    }
    // Counted after the setup, so the first object sees zero and does the initialisation.
    ++gLivingSprLibs;
}

SprLib::~SprLib() {
    delete[] data;
    data = nullptr;
    // If others remain, this object may still be the registered owner. Clearing the owner makes
    // the callbacks answer 0 instead of using a destroyed object.
    if (--gLivingSprLibs == 0)
        UnloadSpriteDll();
    else if (Loader().owner == this)
        Loader().owner = nullptr;
    file.Close();
}

// The base object has no file format of its own; CSpriteSet supplies the real loading.
bool SprLib::Load(const char *) {
    return false;
}

int32_t SprLib::LivingCount() {
    return gLivingSprLibs;
}

int32_t SprLib::OpenFileCallback(const char *fileName, void *owner) {
    auto *self = static_cast<SprLib *>(owner);
    if (!self || !fileName)
        return 0;
    // Each object has one file, so an earlier one is closed first. That is also why the handle is
    // just 1 and the other callbacks ignore it.
    self->file.Close();
    return self->file.Open(fileName, DF_READ | DF_SHARE_DENY_WRITE, false) ? 1 : 0;
}

uint32_t SprLib::ReadFileCallback(int32_t, void *buffer, uint32_t count, void *owner) {
    auto *self = static_cast<SprLib *>(owner);
    if (!self || !buffer)
        return 0;
    // A counted read is all or nothing: it reports the full count or 0. A count of 0 asks for the
    // rest of the file.
    if (count > 0)
        return self->file.Read(buffer, count) ? count : 0;
    return self->file.ReadToEnd(buffer) ? self->file.GetLastCount() : 0;
}

void SprLib::CloseFileCallback(int32_t, void *owner) {
    if (auto *self = static_cast<SprLib *>(owner))
        self->file.Close();
}

// Does nothing when the data is already there, so sprites sharing a set read the file once.
bool CSpriteSet::Load(const char *folderName) {
    if (data)
        return true;
    // No separator is added, so the folder name has to end with one.
    const std::string path = std::string(folderName ? folderName : "") + (name ? name : "") + ".spr";
    uint32_t size = 0;
    {
        // The file is opened once just for its size, because LoadSpriteFile wants a buffer of
        // exactly that size less the signature: 1032 bytes on disk make a buffer of 1024.
        CDataFile probe;
        if (!probe.Open(path.c_str(), DF_READ | DF_SHARE_DENY_WRITE, false))
            return false;
        const bool sized = probe.GetSize(&size);
        probe.Close();
        if (!sized || size < 8)
            return false;
    }
    dataSize = size - 8;
    // Allocates at least one byte, so the pointer marks a loaded set even for a size of zero; the
    // load then fails and clears it.
    data = new uint8_t[dataSize ? dataSize : 1]();
    // The callbacks may still belong to another set, so this one takes them over just before
    // reading.
    SetSpriteFileCallbacks(OpenFileCallback, ReadFileCallback, CloseFileCallback, this);
    if (LoadSpriteFile(path.c_str(), data, dataSize) == kSprOk)
        return true;
    // Resetting the pointer lets a later call try again instead of taking the set for loaded.
    delete[] data;
    data = nullptr;
    dataSize = 0;
    return false;
}

// Without loaded data the answer is 0.
int32_t CSpriteSet::GetCount() {
    return GetSpriteFrameCount(data);
}

void CSpriteSet::GetSpriteSize(int32_t frame, int32_t &width, int32_t &height) {
    int32_t size[2] = {0, 0};
    // The library may have written part of the size before failing, so both values are cleared.
    if (!GetSpriteFrameSize(data, frame, size))
        size[0] = size[1] = 0;
    width = size[0];
    height = size[1];
}

// Each sprite counts as one use of its set; the manager deletes a set when the count returns to
// zero.
CSprite::CSprite(CSpriteSet *set_, const char *name_, int32_t id_) : CNamedObject(name_, id_, 0), set(set_) {
    if (set)
        ++set->useCount;
}

// Lowers the count but leaves the set alive; deleting it is up to the manager.
CSprite::~CSprite() {
    if (set)
        --set->useCount;
}

bool CSprite::Load(const char *folderName) {
    return set && set->Load(folderName);
}

// The limits are inclusive, so the whole target ends at width - 1 and height - 1.
SpriteTarget CSprite::MakeTarget(CSurfaceDesc &target) const {
    SpriteTarget block;
    block.pixels = target.data;
    block.pitch = target.pitch;
    block.clipTop = 0;
    block.clipBottom = target.height - 1;
    block.clipLeft = 0;
    block.clipRight = target.width - 1;
    // Equal left and right mean no clip. Otherwise a clip of (-10, 5, 700, 500) on a 640 x 480
    // target becomes (0, 5, 639, 479).
    if (clip[0] != clip[2]) {
        // A clip reaching past the target is cut to it: the library writes where it is told.
        block.clipLeft = std::max(clip[0], 0);
        block.clipTop = std::max(clip[1], 0);
        block.clipRight = std::min(clip[2], target.width - 1);
        block.clipBottom = std::min(clip[3], target.height - 1);
    }
    return block;
}

void CSprite::Draw(CSurfaceDesc &target, int32_t drawFrame) {
    if (!set)
        return;
    if (drawFrame == kSpriteCurrentFrame)
        drawFrame = frame;
    // The library draws 16-bit pixels only.
    if (target.data && target.format.bitCount == 16 && target.width > 0 && target.height > 0) {
        const SpriteTarget block = MakeTarget(target);
        // The default position replaces both coordinates with a marker value that the library
        // interprets.
        DrawSprite(set->data, block, defaultPosition ? kSpriteDefaultPosition : x,
                   defaultPosition ? kSpriteDefaultPosition : y, drawFrame);
    }
    // Moves on even when the target could not be drawn to, so the animation keeps its pace. An
    // explicitly chosen frame does not stop it either.
    AdvanceFrame();
}

// Uses the same position and clip as Draw but leaves the animation where it is. The flag in the
// result tells whether the library gave an area.
COptIntRect CSprite::GetRect(CSurfaceDesc &target, int32_t rectFrame) {
    if (!set)
        return COptIntRect();
    if (rectFrame == kSpriteCurrentFrame)
        rectFrame = frame;
    int32_t area[4] = {0, 0, 0, 0};
    const bool ok = GetSpriteArea(set->data, MakeTarget(target), defaultPosition ? kSpriteDefaultPosition : x,
                                  defaultPosition ? kSpriteDefaultPosition : y, rectFrame, area) != 0;
    return COptIntRect(CIntRect(area[0], area[1], area[2], area[3]), ok);
}

void CSprite::AdvanceFrame() {
    // The clock is read only for timed animation; with speed 0 each call is one step.
    AdvanceFrameAt(speed != 0.0f ? GetClockSeconds() : 0.0);
}

void CSprite::AdvanceFrameAt(double now) {
    const int32_t n = set ? set->GetCount() : 0;
    // A set without frames, or no set, rests at frame 0.
    if (n <= 0) {
        frame = 0;
        return;
    }
    if (speed == 0.0f) {
        // With a single frame there is no neighbour to bounce to.
        if (pingPong && n == 1) {
            frame = 0;
            return;
        }
        frame += step;
        if (pingPong) {
            // The end frames are not repeated when the direction turns: with four frames the order
            // is 0, 1, 2, 3, 2, 1, 0, 1.
            if (frame >= n) {
                step = -1;
                frame = n - 2;
            } else if (frame < 0) {
                step = 1;
                frame = 1;
            }
        }
        // A step larger than the set still lands on one of its frames.
        frame %= n;
        // The remainder keeps the sign of a negative frame, so -1 of four frames becomes 3.
        if (frame < 0)
            frame += n;
        return;
    }
    // A last time of -1 marks an animation that has not begun. The first timed call sets the start
    // and adds nothing to the position.
    if (lastTime == -1.0) {
        lastTime = 0.0;
        startTime = now;
    }
    const double t = now - startTime;
    // Speed is in frames per second: 12 over a quarter of a second adds 3. Adding up the
    // differences means a change of speed affects only the time that follows.
    position += static_cast<float>((t - lastTime) * speed);
    lastTime = t;
    const float count = static_cast<float>(n);
    // An infinite or NaN position would survive the wrapping below and could not be converted to a
    // frame number.
    if (!std::isfinite(position))
        position = 0.0f;
    if (position >= count || position < 0.0f) {
        // Wraps in both directions: with four frames 9.5 becomes 1.5 and -0.5 becomes 3.5.
        position = std::fmod(position, count);
        if (position < 0.0f)
            position += count;
        // Adding the count to a tiny negative value can round up to the count itself.
        if (position >= count)
            position = 0.0f;
    }
    frame = std::min(static_cast<int32_t>(position), n - 1);
}

CSpriteManager::~CSpriteManager() {
    // Sprites go before the sets because a sprite's destructor writes to its set. Each release
    // takes the head off the list, which ends the loop.
    while (auto *sprite = static_cast<CSprite *>(sprites.GetHead()))
        ReleaseSprite(sprite);
    sets.Clear();
}

// Each call makes a new sprite, but sprites of one name share a set. Once that set is loaded, the
// folder name has no effect. Null is returned when the file cannot be loaded.
CSprite *CSpriteManager::GetSprite(const char *name, int32_t id, const char *folderName) {
    auto *set = static_cast<CSpriteSet *>(sets.FindByName(name, nullptr, true, true));
    if (!set) {
        set = new CSpriteSet(name, pixelFormat, id);
        sets.Insert(set);
    }
    auto *sprite = new CSprite(set, name, id);
    sprite->defaultPosition = true;
    if (sprite->Load(folderName ? folderName : folder.c_str())) {
        // A new sprite starts with the manager's current clip.
        std::memcpy(sprite->clip, clip, sizeof(clip));
        // A non-zero value makes DrawAll include the sprite.
        sprite->flags = 1;
        sprites.Insert(sprite);
        return sprite;
    }
    // Deleting the sprite gives back its use of the set, so the count tells whether the set was
    // made for this attempt alone.
    delete sprite;
    if (set->useCount == 0) {
        sets.Remove(set);
        delete set;
    }
    return nullptr;
}

void CSpriteManager::ReleaseSprite(CSprite *sprite) {
    if (!sprite)
        return;
    // Releasing the sprite under the cursor ends a walk in progress, as NextSprite then answers
    // null.
    if (cursor == sprite)
        cursor = nullptr;
    sprites.Remove(sprite);
    // The set is remembered first, since the sprite is gone by the time the count is checked.
    CSpriteSet *set = sprite->set;
    delete sprite;
    if (set && set->useCount <= 0) {
        sets.Remove(set);
        delete set;
    }
}

bool CSpriteManager::RemoveSprite(int32_t id) {
    auto *sprite = static_cast<CSprite *>(sprites.FindById(id));
    if (!sprite)
        return false;
    ReleaseSprite(sprite);
    return true;
}

// Kept for sprites made later and copied to all present ones, replacing any clip of their own.
void CSpriteManager::SetClipRect(const int32_t rect[4]) {
    std::memcpy(clip, rect, sizeof(clip));
    for (auto *node = sprites.GetHead(); node; node = node->next)
        std::memcpy(static_cast<CSprite *>(node)->clip, clip, sizeof(clip));
}

// The manager has one cursor, which DrawAll uses as well, so two walks cannot be nested.
CSprite *CSpriteManager::FirstSprite() {
    cursor = static_cast<CSprite *>(sprites.GetHead());
    return cursor;
}

CSprite *CSpriteManager::NextSprite() {
    cursor = cursor ? static_cast<CSprite *>(cursor->next) : nullptr;
    return cursor;
}

void CSpriteManager::DrawAll(CSurfaceDesc &target) {
    for (CSprite *sprite = FirstSprite(); sprite; sprite = NextSprite()) {
        // A sprite switched off is neither drawn nor advanced and resumes at the same frame.
        if (sprite->flags)
            sprite->Draw(target, kSpriteCurrentFrame);
    }
}
