#pragma once
// The character automaton of a model type or of an entity: a table of named states, each playing
// one animation, with transitions taken on automaton events. The automaton's owner (a model
// library, a skeletal model object or an entity) deletes it. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CModelLib;

// Event code 0 is the default transition.
struct CAutomatonTransition {
    int32_t code = 0;
    std::string target;
};

// One state. Its animation is registered in the model library under the state's name and the
// automaton's id base.
struct CAutomatonState {
    std::string name;
    int32_t lastFrame = 0; // the animation's frame count - 1
    uint8_t valid = 1;
    uint8_t breakFlag = 0;    // an event may interrupt the animation
    uint8_t viaPause = 1;     // events this state cannot take go through its default transition
    uint8_t staticFlag = 0;   // the camera tracker keeps its camera still in this state
    uint8_t noColli = 0;      // the entity's collision step is skipped
    int32_t rotation = 0;     // 0 none, 1 or 2: turn events rotate the body at that turn speed
    uint8_t volatileFlag = 0; // events arriving while it plays are dropped
    uint8_t standby = 0;      // the entity counts as standing by
    // Ordered by event code; pairs sharing a code keep file order.
    std::vector<CAutomatonTransition> transitions;
};

class CAutomaton {
public:
    // An empty state table. The event names are the entity manager's registry of automaton
    // events (records whose id is the event code), not owned.
    CAutomaton(const char *name, const char *folder, int32_t idBase, CObjList *eventNames);
    CAutomaton(const CAutomaton &) = delete;
    CAutomaton &operator=(const CAutomaton &) = delete;
    // Gives back every state's hold on its animation in the library's animation list, then frees
    // the table and the strings.
    ~CAutomaton();

    // Reads folder + name + ".aut", loading every state's animation through the library (which it
    // keeps, with the flag); false after a warning box when the file is missing, a line is wrong
    // or an animation cannot be loaded.
    bool Load(CModelLib *library, bool withSkeleton);

    // Lowers by one the use count of the first animation of the list named like each state
    // (letter case ignored). The list holds scene objects.
    void ReleaseStateAnimations(CObjList &animations) const;

    // The state reached from `state` on that event: the first transition with the code in file
    // order, or with `random` one of them drawn from the engine's generator. Null when there is no
    // state, no such transition, or its target names no state.
    CAutomatonState *FindTransition(const CAutomatonState *state, int32_t code, bool random);

    CStr name;
    CStr folder; // the file is folder + name + ".aut"
    // Ordered by name, case-sensitive, names unique.
    std::map<std::string, CAutomatonState> states;
    CAutomatonState *defaultState = nullptr; // the state named "pause"
    // Not owned. Set together by the loading, which registers the states' animations in the
    // library's animation list.
    CModelLib *library = nullptr;
    CObjList *libraryAnimations = nullptr;
    uint8_t hasBones = 0;
    CObjList *eventNames = nullptr; // not owned
    int32_t idBase = 0;
};
