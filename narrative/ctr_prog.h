#pragma once
// One PROG block of a CTR block: id = its number within the block (0, 1, 2 ... in file order),
// key 0. The parser fills `statements` with parsed statement records; the interpreter's
// compiled programs hold runtime statements in the same list.
#include "framework/named_object.h"

#include <cstdint>

class CCtrProg : public CNamedObject {
public:
    explicit CCtrProg(int32_t number) : CNamedObject(number, 0) {}

    CObjList statements;
};
