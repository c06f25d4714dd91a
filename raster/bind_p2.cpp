#include "raster/depth_shadow.h"
#include "raster/family_binding.h"
#include "raster/mmx_family.h"
#include "raster/p2_family.h"

// The textured Pentium II records: the family's scan converters with the MMX spans of the key, or
// the family's own z-buffered paletted spans; the depth-only records and the shadow records (the
// SSE one with its own span) with the family's reduced scan converters.
bool BindPentiumIIRecord(SpanRoutineRecord &record) {
    const uint32_t key = record.modeKey & ~ModeAutoAffine;
    if (record.cpuFlags == 0x628 && (key == 0x106 || key == 0x806)) {
        record.drawRoutine = &DrawPolygonDepthII;
        record.setupRoutine = &SetupTrapezoidDepthII;
        record.spanRoutine = key == 0x806 ? &SpanZi32b15II : &SpanZi32b32II;
        return true;
    }
    if ((record.cpuFlags == 0x2008 || record.cpuFlags == 0x2020) && key == 0x10117) {
        record.drawRoutine = &DrawPolygonShadowII;
        record.setupRoutine = &SetupTrapezoidShadowII;
        record.spanRoutine = record.cpuFlags == 0x2020 ? &SpanShadowFlatSse : &SpanShadowFlatPII;
        return true;
    }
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
