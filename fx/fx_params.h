#pragma once
// Private helpers of the components: parameter keys and counts, and the reset of played copies.
#include "framework/debug_stream.h"
#include "framework/str.h"
#include "fx/fx_component.h"

#include <cctype>
#include <cstring>

namespace fxparams {

// Whole key, case ignored.
inline bool Is(const char *key, const char *name) {
    return CompareNoCase(key, name) == 0;
}

// The key is the prefix (case ignored) followed by an index: its leading digits, 0 when there are
// none, held at INT32_MAX when they run past it.
inline bool Is(const char *key, const char *prefix, int32_t *index) {
    const int32_t length = static_cast<int32_t>(std::strlen(prefix));
    if (CompareNoCaseN(key, prefix, length) != 0)
        return false;
    int64_t value = 0;
    for (const char *p = key + length; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        value = value * 10 + (*p - '0') > INT32_MAX ? INT32_MAX : value * 10 + (*p - '0');
    *index = static_cast<int32_t>(value);
    return true;
}

// A count from a script, or 0 (with a warning) when it is beyond what the engine takes.
inline int32_t CheckedCount(int32_t n, const char *name, const char *key) {
    if (n >= 0 && n <= kFXMaxCount)
        return n;
    DebugStream << "FX component " << name << ": " << key << " = " << n << " is too large, taken as 0\n";
    return 0;
}

// A played copy starts with no owner, at rate 30, neither started nor finished.
inline void ResetCopy(CFXComponent &copy) {
    copy.Rate = 30;
    copy.Started = 0;
    copy.Finished = 0;
    copy.Position = 0;
    copy.LastPosition = 0;
    copy.Elapsed = 0.0;
    copy.OwnerIsPart = 0;
    copy.PartOwner = nullptr;
    copy.CharacterOwner = nullptr;
}

} // namespace fxparams
