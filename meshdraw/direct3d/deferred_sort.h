#pragma once
// The stable depth sort of deferred polygons that both translucent flushes use.
#include "meshdraw/software/deferred_records.h"

#include <cstdint>

// Sorts the pointers in [first, last) so that a record comes before another exactly when its depth
// key is less; records whose keys compare equal (or do not compare) keep their order. The order
// argument is not read.
void StableSortDeferredTriangles(CDeferredTriangle **first, CDeferredTriangle **last, int32_t order);
