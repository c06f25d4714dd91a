#pragma once
// Each processor family binds the registry records it has routines for; a record a family does not
// bind keeps the portable stand-in the registry gave it. Called once per record while the registry
// is built. Internal to raster/.
#include "raster/span_registry.h"

// Records of the MMX family (CPU flags 0x604).
bool BindMmxRecord(SpanRoutineRecord &record);
// Records of the Pentium II family (0x628, 0x2008) and the SSE shadow record (0x2020).
bool BindPentiumIIRecord(SpanRoutineRecord &record);
// Records of the K6-3D family (0x610, 0x2010).
bool BindK6Record(SpanRoutineRecord &record);
