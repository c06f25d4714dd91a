#include "raster/family_binding.h"

bool BindMmxRecord(SpanRoutineRecord &) {
    return false;
}
