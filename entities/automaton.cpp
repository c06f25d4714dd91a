/*
 * Gives back the automaton's hold on its animations and picks the next state for an event.
 * FindTransition works on the code-ordered transitions that Load built, and looks the target's
 * name up in states only when asked. Returned states point into the map and live as long as their
 * entry does.
 */
#include "entities/automaton.h"

#include "framework/random.h"
#include "geometry/scene_object.h"

#include <algorithm>

CAutomaton::CAutomaton(const char *name_, const char *folder_, int32_t idBase_, CObjList *eventNames_)
    : name(name_), folder(folder_), eventNames(eventNames_), idBase(idBase_) {}

CAutomaton::~CAutomaton() {
    // Done while states is still filled, since the release walks the state names. The library's
    // list must still exist here.
    if (libraryAnimations)
        ReleaseStateAnimations(*libraryAnimations);
    defaultState = nullptr;
    states.clear();
}

void CAutomaton::ReleaseStateAnimations(CObjList &animations) const {
    for (const auto &entry : states) {
        CNamedObject *found = animations.FindByName(entry.first.c_str(), nullptr, true, true);
        // No match and a record that is not a scene object both give null and are passed over.
        if (auto *animation = dynamic_cast<CSceneObject *>(found))
            --animation->useCount;
    }
}

CAutomatonState *CAutomaton::FindTransition(const CAutomatonState *state, int32_t code, bool random) {
    if (!state)
        return nullptr;
    // Transitions are ordered by code, pairs sharing a code in file order.
    const auto first = std::lower_bound(state->transitions.begin(), state->transitions.end(), code,
                                        [](const CAutomatonTransition &t, int32_t c) { return t.code < c; });
    const auto last = std::upper_bound(first, state->transitions.end(), code,
                                       [](int32_t c, const CAutomatonTransition &t) { return c < t.code; });
    const auto n = last - first;
    if (n <= 0)
        return nullptr;
    auto chosen = first;
    if (random && n > 1) {
        // A draw of exactly the generator's maximum would give 1.0; only values below 1 are taken.
        int32_t value = EngineRand();
        while (value == kEngineRandMax)
            value = EngineRand();
        const double r = static_cast<double>(value) / static_cast<double>(kEngineRandMax);
        // With three pairs, r = 0.5 gives 1.5, cut to 1: the second pair. r stays below 1, so the
        // index never reaches n.
        chosen += static_cast<std::ptrdiff_t>(r * static_cast<double>(n));
    }
    const auto target = states.find(chosen->target);
    return target == states.end() ? nullptr : &target->second;
}
