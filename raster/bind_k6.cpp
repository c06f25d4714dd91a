#include "raster/family_binding.h"

bool BindK6Record(SpanRoutineRecord &) {
    return false;
}
