#pragma once
// What the loader checks in a parsed script before it compiles it, usable without an engine (the
// script tool and the fuzz target use it too): system constants, public value names, and the
// resolution of every external reference against the registry.
#include "narrative/commands/extern_command.h"

#include <cstdint>

class CNarrativeParser;

// A constant of the list by its name without the "_" prefix, ignoring case.
bool FindSystemConstant(const CObjList &constants, const char *name, int32_t &value);

// The public value a game variable binds: "pub" in any case followed by a decimal number below
// kPublicValueCount starting at the fourth character; -1 for any other name.
int32_t PublicValueNumber(const char *name);

// Resolves the external references of the parsed INIT, LOOP and EXIT statements and CTR programs,
// bodies included, in compile order: "#" call statements in the statement table, "@" values of SET
// to DIV and of IF conditions in the value table. Null when all resolve, with their number in
// `count`; otherwise the engine's message for the first that does not, and its line.
const char *ResolveScriptExterns(const CExternTables &tables, CNarrativeParser &parser, int32_t &count,
                                 int32_t &line);
