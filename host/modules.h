#pragma once
// Dynamic libraries. The engine names its libraries as the original did ("CODEC.DLL"); here a name
// is looked for ignoring case, first as given and then with a final ".dll" turned into ".so": a
// name with a folder in that folder (resolved like every engine path), a bare name in the
// program's folder, then the current folder, then wherever the system loader looks.
#include <string>

namespace host {

// The folder the running program lies in, without a final separator; empty when it cannot be read.
std::string ProgramFolder();

// A library handle, or null with the reason in `error` (when given).
void *LoadModule(const std::string &fileName, std::string *error = nullptr);
// The exported symbol, or null.
void *GetModuleSymbol(void *module, const char *name);
// True when the library was released.
bool FreeModule(void *module);

// The file of the library (or program) whose code or data holds `address`; empty when unknown.
std::string ModuleFileOf(const void *address);

} // namespace host
