#pragma once
// The skeletal model object: the model instance of every character and animated object that has
// an automaton. It is built from a .db file like any mesh object and in addition owns its own
// automaton (which drives its animations) and carries the two turning speeds of its entity's
// configuration. Main thread only.
#include "geometry/mesh_object.h"

#include <cstdint>

class CAutomaton;
class CObjList;

class GSkinObject : public CMeshObject3D {
public:
    // The mesh-object part as CMeshObject3D makes it; the rotation speeds are the configuration's,
    // in degrees per second, 90 and 30 taking the place of values that are not positive. The
    // marker override is the configuration's too (-1: the model's marker byte holds).
    GSkinObject(const char *name, int32_t id, int32_t modelScale, CModelLib *model, int32_t size,
                int32_t ownerValue, uint8_t placementFlag, uint8_t flagC, uint8_t activeFlag, uint8_t flagD,
                float turnDegrees, float slowTurnDegrees, int32_t markerOverride = -1);
    // Deletes the automaton first: it gives back its hold on the library's animations.
    ~GSkinObject() override;

    bool HasNoDefaultAnimation() const override { return false; }
    bool IsSkeletal() const override { return true; }
    // Its own automaton, else its model library's (possibly none).
    CAutomaton *GetAutomaton() const override;
    float GetTurnSpeed() const override { return turnSpeed; }
    float GetSlowTurnSpeed() const override { return slowTurnSpeed; }

    // Builds the model (CMeshObject3D::BuildFromDb), then, when an automaton file is named, makes
    // the object's own automaton (automatonFolder + automatonFile + ".aut", id + 1000, the owner's
    // event registry) and loads it through the model library. False when the build fails (no
    // automaton is made) or the automaton does not load (it stays attached; the caller discards
    // the object).
    bool LoadSkinModel(const char *folder, const char *textureFolder, const char *automatonFolder,
                       const char *automatonFile, CObjList *owner);

    CAutomaton *automaton = nullptr; // owned
    float turnSpeed = 0.0f;          // radians per second
    float slowTurnSpeed = 0.0f;
};

// A configured speed in degrees per second as radians per second, the fallback taking the place
// of a value that is not positive. Computed in extended precision and rounded once to a float.
float TurnSpeedFromDegrees(float degrees, float fallback);
