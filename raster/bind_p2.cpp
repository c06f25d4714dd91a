#include "raster/family_binding.h"

bool BindPentiumIIRecord(SpanRoutineRecord &) {
    return false;
}
