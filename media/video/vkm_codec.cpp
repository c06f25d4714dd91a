#include "media/video/vkm_codec.h"

#include "framework/system_process.h"

#include <cstdio>

namespace {

using InitProc = int32_t (*)(int32_t depth, int32_t height, int32_t width, const void *header);
using DecodeProc = int32_t (*)(const void *frame, void *previous, void *current);
using CleanupProc = void (*)();

struct CodecState {
    void *module = nullptr;
    InitProc init = nullptr;
    DecodeProc decode = nullptr;
    CleanupProc cleanup = nullptr;
    int32_t depth = 0;
    int32_t initialised = 0;
    std::string folder;
};

CodecState &Codec() {
    static CodecState state;
    return state;
}

void *LoadNamed(const char *format, int32_t width) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<int>(width));
    return LoadDll((Codec().folder + name).c_str());
}

// Frees whatever is loaded; the cleanup export is called only to balance an initialisation that
// succeeded. The library counts the initialisations it accepted and is shared with the warps'
// decoder: a cleanup for a refused one would take the warps' initialisation with it.
void Discard(bool initialised) {
    CodecState &c = Codec();
    if (initialised && c.cleanup)
        c.cleanup();
    if (c.module)
        FreeDll(c.module);
    c.module = nullptr;
    c.init = nullptr;
    c.decode = nullptr;
    c.cleanup = nullptr;
    c.depth = 0;
    c.initialised = 0;
}

} // namespace

int32_t LoadVkmCodec(const VkmHeader &header, int32_t depth, bool initialise) {
    CodecState &c = Codec();
    if (c.initialised) {
        if (depth == c.depth)
            return kVkmCodecAlreadyLoaded;
        UnloadVkmCodec();
    }
    const int32_t width = header.Width();
    if (width != 512 && width != 640 && width != 800 && width != 1024)
        return kVkmBadWidth;
    void *module = LoadNamed("KX6_%dx16.DLL", width);
    if (!module)
        module = LoadNamed("KX6_%d.DLL", width);
    if (!module)
        return kVkmNoCodecLibrary;
    c.module = module;
    c.init = reinterpret_cast<InitProc>(GetDllProc(module, "VKMPI_Init"));
    c.decode = reinterpret_cast<DecodeProc>(GetDllProc(module, "VKMPI_DecodeFrame"));
    c.cleanup = reinterpret_cast<CleanupProc>(GetDllProc(module, "VKMPI_Cleanup"));
    if (!c.init || !c.decode || !c.cleanup) {
        Discard(false);
        return kVkmCodecEntryMissing;
    }
    c.depth = depth;
    if (initialise)
        c.initialised = c.init(depth, static_cast<int16_t>(header.Height()), static_cast<int16_t>(width),
                               header.bytes);
    if (c.initialised)
        return kVkmOk;
    // Left loaded, a refused library could never be unloaded (nothing is initialised) and the next
    // load would bind another over it: it goes at once, without a cleanup.
    Discard(false);
    return kVkmCodecInitFailed;
}

int32_t UnloadVkmCodec() {
    if (!Codec().initialised)
        return kVkmCodecNotLoaded;
    Discard(true);
    return kVkmOk;
}

bool VkmCodecDecodeFrame(const uint8_t *frame, void *previous, void *current) {
    const CodecState &c = Codec();
    if (!c.initialised || !c.decode)
        return false;
    c.decode(frame, previous, current);
    return true;
}

bool VkmCodecLoaded() {
    return Codec().initialised != 0;
}

int32_t VkmCodecDepth() {
    return Codec().depth;
}

void SetVkmCodecFolder(const std::string &folder) {
    Codec().folder = folder;
}

void *VkmCodecModule() {
    return Codec().module;
}
