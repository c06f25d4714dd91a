#pragma once
// What the declaration compiler builds for the receiving operations and owns until they return.
#include "adventure/events/evt_common.h"
#include "framework/named_object.h"

#include <cstdint>
#include <vector>

class CInterp;

// The pair array of an ITEM list (CScriptArgList groups), resolved at `level`: one (first,
// second) pair per group, then the closing pair (-1, -1). An element that does not resolve is
// none.
std::vector<CEventGain> CompileItemPairs(const CInterp &interp, int32_t level, const CObjList &groups);
