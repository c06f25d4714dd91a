#pragma once
// The bridge to the codec libraries that decode the colour frames of packed warps: one library
// per decompression width, loaded by its first user, initialised once and released when its last
// user goes. Main thread only: the per-width records are not locked.
#include <cstdint>

using VkmInitProc = int32_t (*)(int32_t pixelDepth, int32_t height, int32_t width, const void *header);
using VkmDecodeFrameProc = int32_t (*)(const void *frame, void *previous, void *current);
using VkmCleanupProc = void (*)();

// What one decompression width shares between its decoders.
struct VkmDllRecord {
    void *module = nullptr;
    VkmInitProc init = nullptr;
    VkmDecodeFrameProc decodeFrame = nullptr;
    VkmCleanupProc cleanup = nullptr;
    int32_t users = 0;
};

class CVkmDll {
public:
    // Loads the library and binds its three exports into the record; throws the fatal error on
    // a missing library or export, after releasing what it loaded. A null name binds nothing (the
    // width's library is loaded already).
    CVkmDll(const char *fileName, VkmDllRecord &record);
    CVkmDll(const CVkmDll &) = delete;
    CVkmDll &operator=(const CVkmDll &) = delete;
    virtual ~CVkmDll() = default;

    // One frame into the destination's pixels; true exactly when the library answered 1.
    virtual bool Decode(const void *frame, void *destination) = 0;

protected:
    static bool DecodeWith(const VkmDllRecord &record, const void *frame, void *destination);
};

// Calls the cleanup export when bound, frees the library and clears the record's handle and
// exports (the user count is the caller's).
void ReleaseVkmDll(VkmDllRecord &record);

// One per width; each destructor gives up its user and releases the library with the last one.
#define TBO_VKM_DLL_CLASS(Name)                                                                              \
    class Name : public CVkmDll {                                                                            \
    public:                                                                                                  \
        explicit Name(VkmDllRecord &shared) : CVkmDll(shared.users == 0 ? kFileName : nullptr, shared) {}    \
        ~Name() override;                                                                                    \
        bool Decode(const void *frame, void *destination) override;                                          \
        static const char *const kFileName;                                                                  \
        static VkmDllRecord record;                                                                          \
    };
TBO_VKM_DLL_CLASS(CVkmDll512)
TBO_VKM_DLL_CLASS(CVkmDll640)
TBO_VKM_DLL_CLASS(CVkmDll800)
TBO_VKM_DLL_CLASS(CVkmDll1024)
#undef TBO_VKM_DLL_CLASS

class CVkmCodec {
public:
    // Width 512, 640, 800 or 1024: the width's decoder, loading and initialising the width's
    // library for its first user (colour depth 15 or 16, the height given); any other width
    // throws the fatal error.
    CVkmCodec(int32_t width, int32_t height, int32_t colourDepth);
    CVkmCodec(const CVkmCodec &) = delete;
    CVkmCodec &operator=(const CVkmCodec &) = delete;
    ~CVkmCodec();

    CVkmDll *decoder = nullptr;
    int32_t colourDepth = 16;
};
