#pragma once
// The automaton event names: the script read once by the entity manager, in which the position of
// a quoted name is its event code. Handed to every automaton, model library and automaton program
// that is loaded. Main thread only.
#include "framework/named_object.h"

// Records named after the events, id = the event code (0 for the first name), in file order.
// Duplicate names are kept; a search by name (ignoring case) finds the first.
class CAutoEventList : public CObjList {
public:
    // Reads the file through the data roots. Fatal (std::domain_error) when the file is missing,
    // cannot be read, or does not begin with the quoted "#EVENT" or holds an unquoted line.
    explicit CAutoEventList(const char *fileName);
};
