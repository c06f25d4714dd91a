#pragma once
// Sprites: the loader of the external sprite library (chosen by processor, bound by export name),
// the sprite sets it draws from, the sprite instances with their frame animation, and the
// per-owner collection of both. Main thread only: the loader state, the file callbacks and their
// owner are program-wide, so sprite loads must not overlap.
#include "extlibs/spr/spr_api.h"
#include "framework/clock.h"
#include "framework/datafile.h"
#include "framework/named_object.h"
#include "geometry/scene_object.h"
#include "gfx2d/surface.h"

#include <cstdint>
#include <string>

// Loader result codes.
enum : int32_t {
    kSprOk = 0,
    kSprNoLibrary = 1,
    kSprMissingExport = 2,
    kSprCannotRead = 3,
    kSprBadMagic = 4,
    kSprDrawFailed = 5,
    kSprNoCallback = 6,
    kSprCorrupt = 7, // the library refused the set's data
    kSprBadVersion = 8,
};

constexpr int32_t kSpriteLibraryVersion = 11900;
// x and y passed for "position not given": the library uses the frame's own offset.
constexpr int32_t kSpriteDefaultPosition = INT32_MIN;
// The frame argument of CSprite::Draw and GetRect meaning "the current frame".
constexpr int32_t kSpriteCurrentFrame = 0x0FFFFFFE;


// The processor level from CPUID answers: 0 when the alignment-check bit cannot be toggled, 1
// without CPUID or for family 4, 2/3 family 5 without/with MMX, 4/5 family 6 without/with MMX, -1
// for any other family.
int32_t GetCpuLevel(bool alignmentCheckToggles, const CpuidAnswers &answers);
// This machine's level.
int32_t GetCpuLevel();
// "i386", "i486", "Pentium", "PentiumMMX", "PentiumPro", "PentiumII"; a negative level is "i386".
const char *CpuLevelName(int32_t level);
// "spr_p6.dll" for levels 4 and 5, else "spr_p5.dll".
const char *SpriteDllNameForLevel(int32_t level);

// Test seams: the library file InitSpriteDll loads instead of the processor's (empty: the
// processor's), and the CPUID answers it reads (null: this machine's).
void SetSpriteDllOverride(const std::string &fileName);
void SetSpriteCpuAnswers(const CpuidAnswers *answers);

// Code 8 for a version other than 11900; else loads the library of the processor's level and
// initialises it with the level's name and the 7-byte screen description.
int32_t InitSpriteDll(int32_t version, const uint8_t *screenDescription, int32_t flag);
// Unloads any library, loads this one and binds the 25 exports by name: 1 when it does not load,
// 2 (library freed) at the first missing export.
int32_t LoadSpriteDll(const char *fileName);
// Frees the library after its own clean-up, and forgets every export and the file callbacks.
void UnloadSpriteDll();
bool SpriteDllLoaded();
// How many times a library was loaded and bound since the program started.
int32_t SpriteDllLoadCount();
// The processor level and screen description of the last InitSpriteDll (for tests and tools).
int32_t SpriteDllLevel();
const uint8_t *SpriteScreenDescription();

using SpriteOpenCallback = int32_t (*)(const char *fileName, void *owner);
using SpriteReadCallback = uint32_t (*)(int32_t handle, void *buffer, uint32_t count, void *owner);
using SpriteCloseCallback = void (*)(int32_t handle, void *owner);
// 6 when any is missing, else 0.
int32_t SetSpriteFileCallbacks(SpriteOpenCallback open, SpriteReadCallback read, SpriteCloseCallback close,
                               void *owner);

// Reads the file after its magic into the buffer of `capacity` bytes (the file's size less 8) and
// converts it for the screen: 3 when it does not open or reads short, 4 for a wrong magic, 7 when
// the library refuses the data (its size word must equal what was read), else 0.
int32_t LoadSpriteFile(const char *fileName, uint8_t *buffer, uint32_t capacity);

// The wrappers. DrawSprite gives 0 when the library drew, else 5.
int32_t DrawSprite(uint8_t *data, const SpriteTarget &target, int32_t x, int32_t y, int32_t frame);
int32_t GetSpriteArea(uint8_t *data, const SpriteTarget &target, int32_t x, int32_t y, int32_t frame,
                      int32_t area[4]);
int32_t GetSpriteFrameSize(uint8_t *data, int32_t frame, int32_t size[2]);
// The frame count; 0 without a library or for refused data.
int32_t GetSpriteFrameCount(uint8_t *data);

// Keeps the library loaded while any set exists. The first one constructed loads it for the
// screen format (a 24-bit screen, a missing library or export and a wrong version are fatal).
class SprLib : public CSceneObject {
public:
    SprLib(const char *name, const CPixelFormat &screenFormat, int32_t id);
    ~SprLib() override;
    virtual bool Load(const char *folder);

    static int32_t LivingCount();

    static int32_t OpenFileCallback(const char *fileName, void *owner);
    static uint32_t ReadFileCallback(int32_t handle, void *buffer, uint32_t count, void *owner);
    static void CloseFileCallback(int32_t handle, void *owner);

    uint8_t *data = nullptr; // owned
    uint32_t dataSize = 0;
    CDataFile file;
};

class CSpriteSet : public SprLib {
public:
    CSpriteSet(const char *name, const CPixelFormat &screenFormat, int32_t id)
        : SprLib(name, screenFormat, id) {}
    // True at once when the data is there; else folder + name + ".spr" from the first data root
    // that holds it.
    bool Load(const char *folder) override;
    int32_t GetCount();
    // (0, 0) for a frame the set does not have.
    void GetSpriteSize(int32_t frame, int32_t &width, int32_t &height);
};

class CSprite : public CNamedObject {
public:
    CSprite(CSpriteSet *set, const char *name, int32_t id);
    ~CSprite() override;

    virtual COptIntRect GetRect(CSurfaceDesc &target, int32_t frame);
    virtual bool Load(const char *folder);
    virtual void Draw(CSurfaceDesc &target, int32_t frame);

    // Moves to the next frame: stepped (speed 0) by `step`, bouncing at the ends with ping-pong,
    // else wrapping; timed (speed in frames per second) from the clock. A set of no frames, and
    // ping-pong over one frame, stay on frame 0.
    void AdvanceFrame();
    void AdvanceFrameAt(double now);

    CSpriteSet *set = nullptr;
    int32_t clip[4] = {0, 0, 0, 0}; // left, top, right, bottom; left == right: the whole target
    int32_t frame = 0;
    int32_t step = 0;
    bool pingPong = false;
    float speed = 0.0f;
    float position = 0.0f;
    double startTime = 0.0;
    double lastTime = -1.0;
    int32_t x = 0;
    int32_t y = 0;
    bool defaultPosition = true;

private:
    SpriteTarget MakeTarget(CSurfaceDesc &target) const;
};

class CSpriteManager {
public:
    CSpriteManager() = default;
    CSpriteManager(const CSpriteManager &) = delete;
    CSpriteManager &operator=(const CSpriteManager &) = delete;
    ~CSpriteManager();

    CSprite *GetSprite(const char *name, int32_t id, const char *folder = nullptr);
    void ReleaseSprite(CSprite *sprite);
    bool RemoveSprite(int32_t id);
    void SetClipRect(const int32_t rect[4]);
    void DrawAll(CSurfaceDesc &target);
    CSprite *FirstSprite();
    CSprite *NextSprite();

    CObjList sets;
    CObjList sprites;
    std::string folder;
    CPixelFormat pixelFormat;
    int32_t clip[4] = {0, 0, 0, 0};
    CSprite *cursor = nullptr;
};
