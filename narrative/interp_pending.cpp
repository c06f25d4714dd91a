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
int32_t CInterp::LoadScripts(int32_t, bool) { NotBuilt("LoadScripts"); }
bool CInterp::LoadGameHeader() { NotBuilt("LoadGameHeader"); }
int32_t CInterp::LoadQuestHeader(int32_t, bool) { NotBuilt("LoadQuestHeader"); }
bool CInterp::LoadChapter() { NotBuilt("LoadChapter"); }
int32_t CInterp::Restore() { NotBuilt("Restore"); }
bool CInterp::Save() { NotBuilt("Save"); }

// compiling declarations

// compiling and running statements
