#include "raster/family_binding.h"
#include "raster/mmx_family.h"
#include "raster/p2_family.h"

// The textured Pentium II records: the family's scan converters with the MMX spans of the key, or
// the family's own z-buffered paletted spans. The depth-only and shadow records keep their
// stand-ins.
bool BindPentiumIIRecord(SpanRoutineRecord &record) {
    if (record.cpuFlags != 0x628)
        return false;
    const P2ScanPair pair = P2ScanPairForKey(record.modeKey);
    if (pair.draw == nullptr)
        return false;
    SpanRoutine span = P2Zi32Texture8SpanForKey(record.modeKey);
    if (span == nullptr)
        span = MmxSpanForKey(record.modeKey);
    if (span == nullptr)
        return false;
    record.drawRoutine = pair.draw;
    record.setupRoutine = pair.setup;
    record.spanRoutine = span;
    return true;
}
