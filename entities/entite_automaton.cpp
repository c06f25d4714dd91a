// The automaton step of an entity: the animation clock, the transitions taken on events, the body
// carried along with its reference frame, and the start and end callbacks.
#include "entities/entite.h"

#include "app/anim_callback.h"
#include "entities/automaton.h"
#include "geometry/model_lib.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Advances the entity's animation clock and moves it between automaton states: StepAutomaton looks
// for a transition, applies the animation of the resulting state and fires the callbacks last. An
// event that cannot be taken at once waits in pendingEvent until the animation runs out, or in
// resumeEvent until the entity is in "pause". SetAutomatonState and SetStateTime set the clock
// from outside, and a negative animTime makes the next step start from 0.
bool IsPauseName(const CStr &name) {
    return std::strcmp(name.Text(), "pause") == 0;
}

// Fires, in list order, every callback that matches the state name; those without their keep
// flag are then removed and destroyed. A callback may add or remove callbacks as it fires, so the
// matches are gathered first and each is looked up again before it fires.
void FireMatching(CObjList &list, const char *stateName, const Entite &entity) {
    std::vector<CAnimCallback *> matches;
    for (CNamedObject *node = list.GetHead(); node; node = node->next) {
        auto *callback = static_cast<CAnimCallback *>(node);
        if (callback->Matches(stateName))
            matches.push_back(callback);
    }
    for (CAnimCallback *callback : matches) {
        bool present = false;
        for (CNamedObject *node = list.GetHead(); node && !present; node = node->next)
            present = node == callback;
        if (!present)
            continue;
        callback->Fire(entity.id, entity.GetName(), callback->value);
        if (!callback->keep) {
            list.Remove(callback);
            delete callback;
        }
    }
}

} // namespace

// Reads the reference frame's world orientation first and writes it back last, so that placing the
// root at the offset with its base orientation cannot leave the reference turned.
void Entite::ReAnchor(const Vec3 &offset) {
    CFrame3D *world = CFrame3D::WorldFrame();
    Quaternion referenceOrientation;
    referenceFrame->GetOrientation(referenceOrientation, world);
    rootFrame->SetPosition(referenceFrame, offset);
    rootFrame->SetOrientation(referenceFrame, baseOffsetOrientation);
    Quaternion &local = rootFrame->localOrientation;
    const float length =
        std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z + local.w * local.w);
    if (length > 0.0f) {
        local = Quaternion(local.x / length, local.y / length, local.z / length, local.w / length);
        rootFrame->Invalidate();
    }
    referenceFrame->SetOrientation(world, referenceOrientation);
}

void Entite::StepAutomaton(double seconds, int32_t event) {
    CAutomaton *automatonInUse = GetEffectiveAutomaton();
    if (!automatonInUse || !currentState)
        return;
    const bool random = RndAni != 0;
    CAutomatonState *state = currentState;

    bool restarted = false;
    if (animTime >= 0.0) {
        animTime += animSpeed * seconds;
    } else {
        animTime = 0.0;
        restarted = true;
    }

    // With lastFrame 20, a time of 19.9 comes here and 20.0 takes the other branch. animationEnded
    // stays 0, so a state left midway fires no end callbacks.
    if (state->lastFrame > animTime) {
        animationEnded = 0;
        stateChanged = 0;
        if (state->breakFlag) {
            // The event kept for "pause" is replayed only when no new event came with this step.
            if (IsPauseName(stateName) && event == 0 && resumeFlag) {
                event = resumeEvent;
                resumeFlag = 0;
            }
            if (event != 0) {
                CAutomatonState *next = automatonInUse->FindTransition(state, event, random);
                bool changed = false;
                if (!next) {
                    // The event waits for "pause" while the state leaves by its default transition.
                    if (state->viaPause && !IsPauseName(stateName)) {
                        resumeEvent = event;
                        resumeFlag = 1;
                        if (CAutomatonState *fallback = automatonInUse->FindTransition(state, 0, false)) {
                            currentState = fallback;
                            changed = true;
                        }
                    }
                } else if (next != state) {
                    currentState = next;
                    changed = true;
                    if (resumeFlag && resumeEvent == event)
                        resumeFlag = 0;
                }
                if (changed) {
                    stateChanged = 1;
                    animTime = 0.0;
                    previousStateName = stateName;
                    stateName = currentState->name.c_str();
                    ReAnchor(baseOffsetPosition);
                }
            }
        } else if (event != 0 && !state->volatileFlag &&
                   automatonInUse->FindTransition(state, event, random)) {
            // Without breakFlag the event waits for the end of the animation; a later event that
            // also has a transition replaces it.
            pendingEvent = event;
        }
    } else {
        // Both flags are set even when the state follows itself, so a looping state fires its end
        // and start callbacks again.
        animationEnded = 1;
        stateChanged = 1;
        previousStateName = stateName;
        CAnimation *animation = FindAnimation(stateName.Text(), automatonInUse->idBase);
        if (state->lastFrame > 0) {
            // A time exactly at the last frame ends the cycle too: the next state starts at 0
            // rather than at its own last frame.
            while (animTime >= state->lastFrame) {
                // Runs once per finished cycle: with lastFrame 20 and animTime 45, position 21 is
                // applied twice and 5 carries over. The clock counts from 0 and animation
                // positions from 1, hence the added 1.
                if (animation)
                    ApplyAnimation(*animation, static_cast<float>(state->lastFrame + 1));
                animTime -= state->lastFrame;
            }
        } else {
            // An animation of a single frame (or none) carries nothing over; subtracting its
            // length would never end.
            if (animation)
                ApplyAnimation(*animation, static_cast<float>(state->lastFrame + 1));
            animTime = 0.0;
        }

        // A new event wins and discards the pending one. A pending event comes next and cancels
        // the one kept for "pause", which is used only when neither of the others exists.
        if (event != 0) {
            pendingEvent = -1;
        } else if (pendingEvent != -1) {
            event = pendingEvent;
            pendingEvent = -1;
            resumeFlag = 0;
        } else if (IsPauseName(stateName) && resumeFlag) {
            event = resumeEvent;
            resumeFlag = 0;
        }

        CAutomatonState *next = automatonInUse->FindTransition(state, event, random);
        if (!next) {
            if (state->viaPause && !IsPauseName(stateName)) {
                // The event has no transition from this state, so it is kept only if the default
                // state could use it to reach a state other than this one.
                CAutomatonState *fromPause =
                    automatonInUse->FindTransition(automatonInUse->defaultState, event, random);
                if (fromPause && fromPause != state) {
                    resumeEvent = event;
                    resumeFlag = 1;
                }
            }
            if (CAutomatonState *fallback = automatonInUse->FindTransition(state, 0, false))
                currentState = fallback;
        } else {
            currentState = next;
            if (resumeFlag && resumeEvent == event)
                resumeFlag = 0;
        }
        stateName = currentState->name.c_str();
        ReAnchor(Vec3(0.0f, 0.0f, 0.0f));
    }

    currentEvent = event;
    if (CAnimation *animation = FindAnimation(stateName.Text(), automatonInUse->idBase))
        ApplyAnimation(*animation, static_cast<float>(animTime + 1.0));
    // Collision is on for a step that enters or restarts a state, even one with noColli; the flag
    // counts only once the entity is settled.
    if (stateChanged || restarted || !settled)
        collisionActive = 1;
    else
        collisionActive = currentState->noColli ? 0 : 1;
    InvalidateBounds();

    // Callbacks fire after the state, animation and collision flag are set, so they see the
    // finished step. End callbacks match the state before the change, start callbacks the current
    // one.
    if (animationEnded)
        FireMatching(endCallbacks, previousStateName.Text(), *this);
    if (stateChanged)
        FireMatching(startCallbacks, stateName.Text(), *this);
}

bool Entite::SetAutomatonState(const char *name, bool updateNow) {
    CAutomaton *automatonInUse = GetEffectiveAutomaton();
    if (!automatonInUse || !name)
        return false;
    const auto found = automatonInUse->states.find(name);
    if (found == automatonInUse->states.end())
        return false;
    currentState = &found->second;
    stateName = name;
    // The negative time makes StepAutomaton begin at 0. Events held for the old state are dropped
    // so that they cannot drive the new one.
    animTime = -1.0;
    pendingEvent = -1;
    resumeFlag = 0;
    settled = 0;
    collisionActive = 0;
    return updateNow ? Update(0.0) : true;
}

bool Entite::SetStateTime(double time, bool updateNow) {
    if (!animated)
        return false;
    int32_t limit = lastFrame;
    if (GetEffectiveAutomaton()) {
        if (!currentState)
            return false;
        limit = currentState->lastFrame;
    }
    // With a limit of 30, 29.5 passes and 30 is refused, since it would end the animation at the
    // next step. Written this way, the test refuses NaN too.
    if (!(time < limit))
        return false;
    animTime = time;
    return updateNow ? Update(0.0) : true;
}

// The callback's name must be a state of the automaton in use. On true the list takes it over, to
// be deleted on removal or after firing without keep; on false it remains the caller's.
bool Entite::AddAnimCallback(CAnimCallback *callback) {
    CAutomaton *automatonInUse = GetEffectiveAutomaton();
    if (!automatonInUse || !callback || !callback->GetName())
        return false;
    if (automatonInUse->states.find(callback->GetName()) == automatonInUse->states.end())
        return false;
    CObjList &list = callback->start ? startCallbacks : endCallbacks;
    list.Insert(callback, list.FindInsertPos(callback->key));
    return true;
}

// Removes one callback per call, end list first, so an id present in both lists takes two calls.
bool Entite::RemoveAnimCallback(int32_t callbackId) {
    for (CObjList *list : {&endCallbacks, &startCallbacks}) {
        if (CNamedObject *found = list->FindById(callbackId)) {
            list->Remove(found);
            delete found;
            return true;
        }
    }
    return false;
}
