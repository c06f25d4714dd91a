/*
 * Holds what a callback watches and decides by name whether an automaton state is the one meant.
 */
#include "app/anim_callback.h"

#include <cstring>

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

CAnimCallback::CAnimCallback(int32_t id_, const char *stateName, int32_t key_, void *owner_, int32_t value_,
                             uint8_t prefix_, uint8_t start_)
    : CNamedObject(stateName, id_, key_), owner(owner_), value(value_), prefix(prefix_), start(start_) {}

bool CAnimCallback::Matches(const char *stateName) const {
    if (!name || !stateName)
        return false;
    if (!prefix)
        return std::strcmp(name, stateName) == 0;
    const std::size_t length = std::strlen(name);
    if (std::strlen(stateName) < length)
        return false;
    // With prefix set, "Door" accepts "DOOR_open" and refuses "Doo", which the length test has
    // already turned away. Only A to Z are folded.
    for (std::size_t i = 0; i < length; ++i)
        if (FoldAscii(name[i]) != FoldAscii(stateName[i]))
            return false;
    return true;
}
