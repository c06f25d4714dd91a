#include "raster/depth_shadow.h"
#include "raster/family_binding.h"

#include "raster/mmx_family.h"
#include "raster/p2_family.h"

bool BindMmxRecord(SpanRoutineRecord &record) {
    // The z-buffered paletted records and the depth-only record draw with the Pentium II family's
    // spans, which both families' scan converters serve.
    SpanRoutine span = MmxSpanForKey(record.modeKey);
    if (span == nullptr && record.cpuFlags == 0x604)
        span = P2Zi32Texture8SpanForKey(record.modeKey);
    if (span == nullptr && record.cpuFlags == 0x604 && (record.modeKey & ~ModeAutoAffine) == 0x806)
        span = &SpanZi32b15II;
    if (span == nullptr)
        return false;
    const MmxScanPair pair = MmxScanPairForKey(record.modeKey);
    record.drawRoutine = pair.draw;
    record.setupRoutine = pair.setup;
    record.spanRoutine = span;
    return true;
}
