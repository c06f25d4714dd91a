#include "raster/family_binding.h"
#include "raster/k6_family.h"

// The textured K6-3D records; the depth-only and shadow records keep their stand-ins.
bool BindK6Record(SpanRoutineRecord &record) {
    if (record.cpuFlags != 0x610)
        return false;
    const K6ScanPair pair = K6ScanPairForKey(record.modeKey);
    const SpanRoutine span = K6SpanForKey(record.modeKey);
    if (pair.draw == nullptr || span == nullptr)
        return false;
    record.drawRoutine = pair.draw;
    record.setupRoutine = pair.setup;
    record.spanRoutine = span;
    return true;
}
