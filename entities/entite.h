#pragma once
// One placed instance of an entity type: a character, an object, a door or a piece of active
// decor. It owns a private copy of its model's frame hierarchy, names the body frames the rest of
// the game addresses (hands, torso, head, pelvis, reference point), carries the state its
// automaton and its per-frame update work on, holds other entities in its hands or on named
// frames, and saves itself as one "Entite" record. The entity manager creates, updates, saves and
// destroys entities. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/bounding_box.h"
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "geometry/mesh_object.h"
#include "geometry/quaternion.h"
#include "geometry/scene_object.h"
#include "geometry/vec3.h"
#include "scene3d/projected_shadow.h"

#include <cstdint>
#include <vector>

class CAnimation;
class CCoverageMask;
class CAnimCallback;
class CAutomaton;
class CNamedCallback;
class CDecMan;
class CSndBank;
class CSndVoice3D;
class CEntitySoundGroup;
struct CAutomatonState;

// The per-instance material of one model part, as drawing reads it: the blend word (the part
// material's flags: 0x1000000 normal, 0x1000002 additive, 0x3000002 additive by amount, 0x3000000
// variable, 0x1000004 subtractive, 0x3000004 subtractive by amount), its colour and its blend value
// (the transparency drawing applies). Effects write them; set-up copies them from the model.
struct CPartMaterialRecord {
    uint32_t blendWord = 0;
    ColourRGBA colour;
    float blendValue = 0.0f;
};

// The texture offset of one model part, in texture units.
struct CPartTextureOffset {
    float u = 0.0f;
    float v = 0.0f;
};

// An entity carried on a named frame of another (not owned by the record unless keep is clear:
// then the carrier destroys it with itself).
class CAttachedEntity : public CNamedObject {
public:
    CAttachedEntity(class Entite *entity, CFrame3D *frame, uint8_t keep)
        : CNamedObject(0, 0), entity(entity), frame(frame), keep(keep) {}

    class Entite *entity = nullptr;
    CFrame3D *frame = nullptr;
    uint8_t keep = 0;
};

// One point of a walking route: a waypoint, or the start "> DEPART <" or the target "> CIBLE <".
class CRoutePoint : public CNamedObject {
public:
    CRoutePoint(const char *name, const Vec3 &position, float margin)
        : CNamedObject(name, 0, 0), position(position), margin(margin) {}

    Vec3 position;
    Vec3 tangentIn;
    Vec3 tangentOut;
    float margin = 0.0f; // how close the walker must come to the last point
};

// A placement the entity manager keeps for an entity, to put it back there after an area change.
// The frame hangs under the world frame with the world placement it was given.
class CRememberedPlacement : public CNamedObject {
public:
    CRememberedPlacement() : CNamedObject(0, 0) {}

    CFrame3D frame;
};

class Entite : public CPlacedObject {
public:
    // Hands, torso and head: the attach frames that hold entities.
    enum : int32_t { kLeftHand = 0, kRightHand = 1, kTorso = 2, kHead = 3, kHoldSlots = 4 };
    // The cue lists Setup takes: three sets of five kinds.
    static constexpr int32_t kSoundCueListCount = 15;

    // Active, in the given module; inactive when the module is -1. Turn speeds are in degrees per
    // second (not positive: the model's own speeds); the size is in thousandths of a world unit
    // and is converted by Setup. Nothing is loaded: Setup must follow. The decor manager, the
    // model and the sound bank are not owned.
    Entite(CDecMan *decMan, const char *name, int32_t id, CMeshObject3D *model, CSndBank *soundBank,
           int32_t area, int32_t module, int32_t scalePercent, float size, float turnSpeed1Degrees,
           float turnSpeed2Degrees, int32_t shadowMode, int32_t shadowDistanceMode);
    Entite(const Entite &) = delete;
    Entite &operator=(const Entite &) = delete;
    // Releases what it holds and carries (destroying carried entities that are not kept), leaves
    // its holder's hands, then frees its automaton and lists.
    ~Entite() override;

    // Activating clears the settled flag and checks the shade.
    void SetActive(int32_t value) override;
    // The action frame (on the pelvis), not the base frame.
    CFrame3D *GetFrame() override;
    // Copies and names the model's frames, scales, chooses the animation source (its own
    // automaton, a "pause" animation file, or the model's), poses the entity and runs one update.
    // False only when the automaton does not load; the entity is then not valid. The cue lists
    // (15 pointers, or null) are kept for the sound cues; the event names are the manager's.
    virtual bool Setup(CObjList **soundCueLists, const char *automatonName, const char *automatonFolder,
                       CObjList *eventNames, const char *pauseFile);

    // --- update and automaton step ---
    // Once per frame with the seconds elapsed on the manager's clock; always true.
    virtual bool Update(double seconds);
    // The animation step of an entity without an effective automaton.
    void StepPlainAnimation(double seconds);
    // The automaton step: advances the animation, takes transitions, re-anchors the body and fires
    // the animation callbacks.
    void StepAutomaton(double seconds, int32_t event);
    // False without an effective automaton or when no state has exactly that name.
    bool SetAutomatonState(const char *name, bool updateNow);
    // The time is in frames; false when not animated or when the time is not below the current
    // animation's last frame.
    bool SetStateTime(double time, bool updateNow);
    // Takes the callback into the start or end list; false (callback not taken) without an
    // effective automaton or when no state has exactly the callback's name.
    bool AddAnimCallback(CAnimCallback *callback);
    bool RemoveAnimCallback(int32_t id);
    // Adds the entity to its module's collision group for this frame.
    void RegisterCollider();
    // The body's collision box, cached until InvalidateBounds.
    CBoundingBox &GetBodyBox();
    // Clears the box valid flags of this entity and of everything it holds or carries.
    void InvalidateBounds();
    // Called by the manager after Update for entities that collide with the decor.
    void CollisionStep();
    // A frame at the reference point lowered by the size; its world position is the ground point.
    CFrame3D GetHeightFrame();
    // Whether the camera should follow motion: animated by an automaton (or by a plain animation),
    // and the current state does not keep the camera still.
    bool HasCameraMotion() const;
    // The cylinder radius and ground height: the size when positive, else the model's default
    // size when positive, else 20.
    float CollisionRadius() const;
    // Carries the body along with its reference frame when a state restarts or changes: the root
    // frame goes to the offset in the reference frame's coordinates and takes the base offset
    // orientation there; the reference frame keeps its world orientation.
    void ReAnchor(const Vec3 &offset);
    // --- end of update and automaton step ---

    // --- routes, turning and the walk and pulse callbacks ---
    // Plans a route over the current area's waypoints to the frame's world position (straight
    // there without a graph or a path) and starts walking it. The stop distance is in world units.
    void GotoFrame(CFrame3D *target, float stopDistance, bool faceAtEnd);
    // Ends a walk or its final turn without firing the goto callbacks; false when neither ran.
    bool StopRoute();
    // The walking step of an update: queues the walk and turn events that steer the automaton.
    void WalkRoute();
    // Whether the entity faces the point within the tolerance (degrees, measured horizontally).
    // When it does not: queued, a turn event (3 or 4) goes to the event queue and the answer is
    // false; immediate, the body turns at once and the answer is true.
    bool TurnToward(const Vec3 &point, float toleranceDegrees, bool immediate);
    // A turn continued by the next updates; false during a final turn or while another is pending.
    bool RequestTurn(const Vec3 &point, int32_t toleranceDegrees);
    void StepTurnRequest();
    // Fires each goto callback registered when the walk ended, once, and destroys it.
    void FireGotoCallbacks();
    // Callbacks are taken at their sort-key position; false (not taken) for null.
    bool AddPulseCallback(CNamedCallback *callback);
    bool RemovePulseCallback(int32_t callbackId);
    bool AddGotoCallback(CNamedCallback *callback);
    bool RemoveGotoCallback(int32_t callbackId);
    // Fires the pulse callbacks in list order; one without keep goes after firing.
    void FirePulseCallbacks();
    // --- end of routes, turning and the walk and pulse callbacks ---

    // --- sound cues: groups of 3D voices in the sound bank, from the sound id base ---
    // Every one does nothing without a sound bank or before the cues were set up.
    // Creates the groups and voices of the cue lists for the current module's environment.
    void SetupSounds();
    // Deletes every group of the entity with its voices.
    void DeleteSounds();
    void StopSounds();
    // After a module change: rebuilds the voices for another environment, else takes the
    // module's distances.
    void RefreshSounds();
    // Starts, stops and places the voices for this update.
    void StepSounds(double seconds);
    // --- end of sound cues ---

    // Writes one "Entite" object block into the current section.
    virtual bool Save();
    // Reads the current object block's keys; missing keys leave their fields as they are.
    virtual bool Restore();

    // The decor module the entity stands in (the scene node's owner value).
    int32_t Mod() const { return owner; }
    // Empties the contact list on a change, stores the module, gives it (and the area) to every
    // held and carried entity, clears the settled flag and checks the shade.
    void SetModule(int32_t module);
    // At the position box (any module of the current area), in its module; false when none.
    bool MoveToBox(int32_t boxId, bool withOrientation);
    // Puts the root frame at the frame's world position (and orientation), recomputes the ground
    // point, invalidates bounds and clears the settled flag.
    void PlaceAtFrame(CFrame3D *frame, bool withOrientation);
    // The base frame takes the frame's world placement (it stays under the world frame, whatever
    // owns the frame it was given).
    void SetBaseFrame(CFrame3D *frame);
    // Puts the body at the base frame: PlaceAtFrame with orientation.
    void SnapToBase();
    // Exact, case-sensitive whole-name match among the bones (with a skeleton) or mesh frames.
    CFrame3D *FindFrame(const char *name);

    bool AttachHeld(Entite *entity, int32_t slot);
    bool DetachHeld(int32_t slot);
    bool DetachHeldEntity(Entite *entity);
    bool AttachToFrame(Entite *entity, const char *frameName, uint8_t keep);
    bool DetachFromFrame(Entite *entity);

    // Appends an automaton event (sort key 0, after the events already queued).
    void QueueEvent(int32_t code);
    // The cached box of the whole model in the root frame's coordinates.
    CBoundingBox &GetBoundingBox();
    // True (and the entity shaded) when its reference point lies in a module's shadow map.
    bool UpdateShade();
    // The standby flag of the current state; true without an effective automaton.
    bool IsStandby() const;

    // The entity's own automaton, else (unless pause-only) its model's; none for plain objects.
    CAutomaton *GetEffectiveAutomaton() const;
    // The animation registered under the name and id in the model library's list, else the
    // first of that name; names compared ignoring letter case. Null when none.
    CAnimation *FindAnimation(const char *name, int32_t animationId) const;
    // Poses the bones (or mesh frames) at that frame of the animation (frame 1 is the first),
    // every channel, tracks in order.
    void ApplyAnimation(const CAnimation &animation, float frame);
    // Whether the entity's frames are a skeleton (its model has bones).
    bool HasBones() const;
    // The model's flags word bit 1, or its marker byte when the word is unset.
    bool CollidesLikeCharacter() const;

    // Model and frames.
    CMeshObject3D *model = nullptr; // not owned
    CMeshFrameList meshFrames;
    CBoneFrameList boneFrames;
    CFrame3D *rootFrame = nullptr;      // of whichever copy is in use
    CFrame3D *referenceFrame = nullptr; // "_Repere", else the root
    CFrame3D *attachFrames[kHoldSlots] = {};
    CFrame3D *bodyFrame = nullptr;
    // On the pelvis (or the first frame), turned -90 degrees about its own X axis. Declared after
    // the frame copies so that it is unlinked before they go.
    CFrame3D actionFrame;

    // Identity and flags.
    uint8_t Valid = 0;
    int32_t scalePercent = 100;
    uint8_t Visible = 1;
    uint8_t ColDec = 1;
    uint8_t ColEnt = 1;
    uint8_t ColBox = 1;
    uint8_t Dead = 0;
    uint8_t Pulse = 0;
    uint8_t RunAni = 0;
    uint8_t RndAni = 0;
    int32_t Lock[2] = {0, 0}; // lock count, user-lock count (scripts' LOCK and USRLOCK)
    int32_t Area = 0;
    int32_t VFX = -1;
    uint8_t alterEgo = 0;
    float size = 0.0f;       // world units once set up; 0: the model's default size, else 20
    float turnSpeed1 = 0.0f; // radians per second
    float turnSpeed2 = 0.0f;
    int32_t shadowMode = -1; // -1: the model's placed-object byte
    uint8_t shadowInUse = 0;
    int32_t shadowDistanceMode = 0;
    uint8_t castsShadow = 1;
    uint8_t shaded = 0;
    float lightFactor = 1.0f;
    ColourARGB lightColour; // 0xffffffff (unshaded) from construction
    uint8_t inShade = 0;
    float width = 0.0f;
    float height = 0.0f;
    float boundingRadius = 0.0f;
    CBoundingBox boundingBox;
    uint8_t boundingBoxValid = 0;
    CBoundingBox bodyBox;
    uint8_t bodyBoxValid = 0;
    uint8_t settled = 0; // set by the collision step, cleared by every placement

    // Animation and automaton state.
    CAutomaton *automaton = nullptr; // owned
    uint8_t pauseOnly = 0;
    uint8_t animated = 0;
    CAutomatonState *currentState = nullptr; // in the effective automaton's table
    CStr stateName;
    CStr previousStateName;
    double animTime = -1.0; // frames; -1: restart at 0 on the next step
    float animSpeed = 30.0f;
    int32_t lastFrame = 0;   // of the plain animation
    int32_t animationId = 0; // of the plain animation
    int32_t currentEvent = 0;
    int32_t pendingEvent = -1;
    int32_t resumeEvent = 0;
    uint8_t resumeFlag = 0;
    uint8_t animationEnded = 0;
    uint8_t stateChanged = 0;
    Vec3 baseOffsetPosition; // the root frame relative to the reference frame after the first pose
    Quaternion baseOffsetOrientation;
    Vec3 groundPoint;
    uint8_t collisionActive = 0;

    // Lists, owned.
    CObjList eventQueue;           // bare records whose id is the event code
    CObjList endCallbacks;         // CAnimCallback, by sort key
    CObjList startCallbacks;       // CAnimCallback, by sort key
    CObjList contacts;             // collision objects touched since the module was entered
    CObjList attached;             // CAttachedEntity
    CObjList pulseCallbacks;       // CNamedCallback, by sort key
    CObjList gotoCallbacks;        // CNamedCallback, by sort key
    CObjList rememberedPlacements; // CRememberedPlacement, appended and taken by the manager

    // Route and turn request.
    CObjList route;           // CRoutePoint, in walking order
    int32_t segmentIndex = 1; // the point that ends the current segment
    uint8_t routeActive = 0;
    uint8_t faceAtEnd = 0;
    uint8_t initialTurn = 0;
    uint8_t arrived = 0;
    uint8_t finalTurn = 0;
    CFrame3D targetFrame; // under the world frame, at the target's world placement
    float stopDistance = 0.0f;
    uint8_t turnPending = 0;
    Vec3 turnPoint;
    int32_t turnTolerance = 0; // degrees

    // Relations, not owned.
    Entite *holder = nullptr;
    Entite *held[kHoldSlots] = {};
    CDecMan *decMan = nullptr;
    CSndBank *soundBank = nullptr;
    CObjList *soundCueLists[kSoundCueListCount] = {};
    int32_t soundIdBase = 0;                    // id × 2000, + 1000 for an alter ego
    int32_t soundEnvironment = 0;               // of the module the voices were made for
    uint8_t soundsSetUp = 0;                    // the groups exist
    CObjList namedSoundGroups;                  // CEntitySoundGroup of the per-state random groups
    CEntitySoundGroup *soundCueGroup = nullptr; // the entity-wide random group; owned

    // Drawing: one material record and one texture offset per model part (made by Setup), the
    // effect's texture scale (u, v), and whether the meshes are depth-tested.
    std::vector<CPartMaterialRecord> partMaterials;
    std::vector<CPartTextureOffset> partOffsets;
    float textureScale[2] = {1.0f, 1.0f};
    uint8_t depthTest = 1;

    // --- drawing support: shadows, level of detail and sprites (entite_drawing.cpp) ---
    // The ground square a shadow covers, around the origin of the frame GetFootprintBox is given.
    void UpdateFootprint();
    // The world-axis box enclosing the footprint placed by the frame.
    CBoundingBox GetFootprintBox(CFrame3D *frame);
    // Hands the scene's shadow cameras and surfaces to the projected shadow, puts the bounding box
    // where the entity stands, lays the ground plane at the reference point's height, aims the
    // light camera and builds the outline into the mask.
    void PrepareShadow(CCameraView *mapCamera, CCameraView *lightCamera, CSurfaceDesc *shadowTexture,
                       CSurfaceDesc *shadowDepth, CCoverageMask &outlineMask);
    // The mip level for the model's screen size seen by the camera (0 for models without levels).
    int32_t SelectDetailLevel(CCameraView &camera);
    // The level scale divided by the on-screen size, at most the last level; 0 for a size of 0.
    static int32_t DetailLevelForSize(int32_t levelScale, int32_t levelCount, int32_t size);
    // Turns every "x_spr" mesh frame to face the camera.
    void OrientSprites(CFrame3D *cameraFrame);
    // The effect's material record of part i (then of every part) into the model's materials.
    void ApplyEffectPartMaterials(uint32_t part);
    void ApplyEffectMaterials();

    Vec3 footprint[4];
    int32_t detailLevel = 0;
    CProjectedShadow projectedShadow;
    // Written by the scene renderer each frame: the warp faces through which the entity was seen
    // (0: not drawn) and whether any was.
    uint32_t faceMask = 0;
    uint8_t drawVisible = 0;
    // The scene renderer also keeps, in the shade fields above: the tint in lightColour, moved
    // toward light or shade each frame for an entity with shadowInUse; inShade; shaded (standing in
    // the shadow light's shade) and lightFactor (the strength of the entity's own shadow).

private:
    // Copies the skeleton when there is one and finds the reference, pelvis, hand, torso, head
    // and body frames by name.
    void NameBodyFrames();
    // Lets go of this entity in its holder's hands or carried list.
    void ReleaseFromHolder();
    // The slot of that entity's hands that holds this one, or -1.
    int32_t HeldSlotIn(const Entite *by) const;
};
