/*
 * Decodes frames through one of four codec libraries, chosen by picture width. The first decoder
 * of a width loads its library, binds the exports into that width's static record and initialises
 * it; later decoders share the record and only raise its user count. Each decode call goes through
 * the record's function pointer. Destroying a decoder gives its user back, and the last one runs
 * the library's cleanup before the module is freed.
 */
#include "warp/warp_codec.h"

#include "framework/errors.h"
#include "framework/system_process.h"

#include <new>

namespace {

template <class Decoder> CVkmDll *CreateDecoder(int32_t width, int32_t height, int32_t colourDepth) {
    VkmDllRecord &record = Decoder::record;
    const bool first = record.users == 0;
    // The first user's constructor loads the library; a throw frees the object without its
    // destructor, so the count is untouched.
    auto *decoder = new (std::nothrow) Decoder(record);
    // Allocation comes before the constructor, so a null here means no library was loaded and the
    // record is unchanged.
    if (!decoder)
        return nullptr;
    if (first) {
        static const char kTag[4] = {'V', 'K', 'M', '6'};
        // The export takes depth, height, width, the reverse of this function's parameters; all
        // three are int32_t, so the compiler would not notice a swap.
        record.init(colourDepth, height, width, kTag);
    }
    ++record.users;
    return decoder;
}

// Releases only on the step from 1 to 0; the first test keeps the count from going negative.
void DropUser(VkmDllRecord &record) {
    if (record.users > 0 && --record.users == 0)
        ReleaseVkmDll(record);
}

} // namespace

CVkmDll::CVkmDll(const char *fileName, VkmDllRecord &record) {
    if (!fileName)
        return;
    record.module = LoadDll(fileName);
    // The literal is split after \xE9 because the following c is a hex digit and would be read as
    // part of the escape.
    if (!record.module)
        ThrowError("CVkmDll::CVkmDll (): \xE9" "chec ::LoadDLL ()...");
    record.init = reinterpret_cast<VkmInitProc>(GetDllProc(record.module, "VKMPI_Init"));
    if (!record.init) {
        // Cleanup is still unbound at this point, so the release frees the module without calling
        // into it.
        ReleaseVkmDll(record);
        ThrowError("CVkmDll::CVkmDll (): \xE9" "chec ::GetDLLFuncPtr (VKMPI_Init)...");
    }
    record.decodeFrame = reinterpret_cast<VkmDecodeFrameProc>(GetDllProc(record.module, "VKMPI_DecodeFrame"));
    if (!record.decodeFrame) {
        ReleaseVkmDll(record);
        ThrowError("CVkmDll::CVkmDll (): \xE9" "chec ::GetDLLFuncPtr (VKMPI_DecodeFrame)...");
    }
    record.cleanup = reinterpret_cast<VkmCleanupProc>(GetDllProc(record.module, "VKMPI_Cleanup"));
    if (!record.cleanup) {
        ReleaseVkmDll(record);
        ThrowError("CVkmDll::CVkmDll (): \xE9" "chec ::GetDLLFuncPtr (VKMPI_Cleanup)...");
    }
}

// An unbound export yields false instead of a call through null. The previous-frame argument is
// null on each call.
bool CVkmDll::DecodeWith(const VkmDllRecord &record, const void *frame, void *destination) {
    return record.decodeFrame && record.decodeFrame(frame, nullptr, destination) == 1;
}

// Cleanup must run while the module is still loaded, since its code lives there. Clearing the
// pointers makes a second call harmless and later decodes return false.
void ReleaseVkmDll(VkmDllRecord &record) {
    if (record.module) {
        if (record.cleanup)
            record.cleanup();
        FreeDll(record.module);
    }
    record.module = nullptr;
    record.init = nullptr;
    record.decodeFrame = nullptr;
    record.cleanup = nullptr;
}

// Each width has its own record, so users of one width do not keep another's library loaded.
#define TBO_VKM_DLL_DEFINE(Name, File)                                                                       \
    const char *const Name::kFileName = File;                                                                \
    VkmDllRecord Name::record;                                                                               \
    Name::~Name() {                                                                                          \
        DropUser(record);                                                                                    \
    }                                                                                                        \
    bool Name::Decode(const void *frame, void *destination) {                                                \
        return DecodeWith(record, frame, destination);                                                       \
    }
TBO_VKM_DLL_DEFINE(CVkmDll512, "KX6_512.dll")
TBO_VKM_DLL_DEFINE(CVkmDll640, "KX6_640.dll")
TBO_VKM_DLL_DEFINE(CVkmDll800, "KX6_800.dll")
TBO_VKM_DLL_DEFINE(CVkmDll1024, "KX6_1024.dll")
#undef TBO_VKM_DLL_DEFINE

CVkmCodec::CVkmCodec(int32_t width, int32_t height, int32_t colourDepth) {
    // The decoder is still null after construction if its allocation failed; an unsupported width
    // throws instead.
    decoder = nullptr;
    switch (width) {
    case 512:
        decoder = CreateDecoder<CVkmDll512>(width, height, colourDepth);
        break;
    case 640:
        decoder = CreateDecoder<CVkmDll640>(width, height, colourDepth);
        break;
    case 800:
        decoder = CreateDecoder<CVkmDll800>(width, height, colourDepth);
        break;
    case 1024:
        decoder = CreateDecoder<CVkmDll1024>(width, height, colourDepth);
        break;
    default:
        ThrowError("CVkmDll::CVkmDll (): taille d\xE9" "compression non support\xE9" "e ()...");
    }
    this->colourDepth = colourDepth;
}

CVkmCodec::~CVkmCodec() {
    delete decoder;
    decoder = nullptr;
}
