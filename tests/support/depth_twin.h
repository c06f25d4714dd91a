#pragma once
// What the twin tests of the depth-only mesh forms share: the forms they run under and the way
// they make the same draw take the polygon path, so that the two paths' cells can be compared.
#include "raster/raster_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace depth_twin {

// A depth-only form: the processor feature word, the rasteriser's mode and the map's format.
struct FormCase {
    const char *name;
    uint32_t word;
    uint32_t mode;
    uint32_t format;
};

inline std::string FormName(const ::testing::TestParamInfo<FormCase> &info) {
    return std::string(info.param.name);
}

// The bound set-up routine reached through another address: the mesh forms know the routines by
// their addresses, so they stand aside and the polygons draw one by one, with the same routine.
inline SetupRoutine gBoundSetup = nullptr;
inline void ForwardedSetup(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    gBoundSetup(left, right, endRow);
}
inline void TakePolygonPath() {
    gBoundSetup = SpanGlobals.setupRoutine;
    SpanGlobals.setupRoutine = &ForwardedSetup;
}

} // namespace depth_twin
