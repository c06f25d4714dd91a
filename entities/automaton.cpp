#include "entities/automaton.h"

#include "geometry/scene_object.h"

CAutomaton::CAutomaton(const char *name_, const char *folder_, int32_t idBase_, CObjList *eventNames_)
    : name(name_), folder(folder_), eventNames(eventNames_), idBase(idBase_) {}

CAutomaton::~CAutomaton() {
    if (libraryAnimations)
        ReleaseStateAnimations(*libraryAnimations);
    defaultState = nullptr;
    states.clear();
}

void CAutomaton::ReleaseStateAnimations(CObjList &animations) const {
    for (const auto &entry : states) {
        CNamedObject *found = animations.FindByName(entry.first.c_str(), nullptr, true, true);
        if (auto *animation = dynamic_cast<CSceneObject *>(found))
            --animation->useCount;
    }
}
