// Operations of the interpreter that are not built yet. Each answers by throwing, so nothing can
// take it for working behaviour; this file disappears as they are built.
#include "narrative/interp.h"

#include <stdexcept>
#include <string>

namespace {
[[noreturn]] void NotBuilt(const char *what) {
    throw std::logic_error(std::string(what) + ": not built yet");
}
} // namespace

// interpreter core

// loading and saving
bool CInterp::Save() { NotBuilt("Save"); }

// compiling declarations

// compiling and running statements
