#include "raster/family_binding.h"

#include "raster/mmx_family.h"

bool BindMmxRecord(SpanRoutineRecord &record) {
    // Records without a span of this family (the z-buffered paletted keys and the depth-only
    // key) keep their stand-ins.
    const SpanRoutine span = MmxSpanForKey(record.modeKey);
    if (span == nullptr)
        return false;
    const MmxScanPair pair = MmxScanPairForKey(record.modeKey);
    record.drawRoutine = pair.draw;
    record.setupRoutine = pair.setup;
    record.spanRoutine = span;
    return true;
}
