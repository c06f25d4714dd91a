/*
 * Completes one span record for the K6-3D routines: depth-only and shadow keys are bound directly,
 * other 0x610 keys through two lookups. A false result leaves the record as it was.
 */
#include "raster/depth_shadow.h"
#include "raster/family_binding.h"
#include "raster/k6_family.h"

// The textured K6-3D records, the depth-only ones and the shadow one.
bool BindK6Record(SpanRoutineRecord &record) {
    // Only the direct comparisons ignore the auto-affine bit; the lookups below receive the full
    // modeKey.
    const uint32_t key = record.modeKey & ~ModeAutoAffine;
    if (record.cpuFlags == 0x610 && (key == 0x106 || key == 0x806)) {
        record.drawRoutine = &DrawPolygonDepthK63D;
        record.setupRoutine = &SetupTrapezoidDepthK63D;
        record.spanRoutine = key == 0x806 ? &SpanZi32b15K63D : &SpanZi32b32K63D;
        return true;
    }
    if (record.cpuFlags == 0x2010 && key == 0x10117) {
        record.drawRoutine = &DrawPolygonShadowK63D;
        record.setupRoutine = &SetupTrapezoidShadowK63D;
        record.spanRoutine = &SpanShadowFlatK63D;
        return true;
    }
    if (record.cpuFlags != 0x610)
        return false;
    const K6ScanPair pair = K6ScanPairForKey(record.modeKey);
    const SpanRoutine span = K6SpanForKey(record.modeKey);
    // Both lookups must succeed before anything is written, so no record ends up half bound.
    if (pair.draw == nullptr || span == nullptr)
        return false;
    record.drawRoutine = pair.draw;
    record.setupRoutine = pair.setup;
    record.spanRoutine = span;
    return true;
}
