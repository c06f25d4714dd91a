#include "raster/family_binding.h"

#include "raster/mmx_family.h"
#include "raster/p2_family.h"

bool BindMmxRecord(SpanRoutineRecord &record) {
    // The z-buffered paletted records draw with the Pentium II family's spans, which both families'
    // scan converters serve; the depth-only record keeps its stand-in.
    SpanRoutine span = MmxSpanForKey(record.modeKey);
    if (span == nullptr && record.cpuFlags == 0x604)
        span = P2Zi32Texture8SpanForKey(record.modeKey);
    if (span == nullptr)
        return false;
    const MmxScanPair pair = MmxScanPairForKey(record.modeKey);
    record.drawRoutine = pair.draw;
    record.setupRoutine = pair.setup;
    record.spanRoutine = span;
    return true;
}
