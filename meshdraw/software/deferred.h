#pragma once
// The software translucent store's sort.
#include "meshdraw/software/deferred_records.h"

#include <cstdint>

// Sorts a non-empty range of record pointers far to near (ascending depth key), stably.
void SortDeferredTriangles(CDeferredTriangle **first, CDeferredTriangle **last, int32_t order);
