// The entity instance: construction, set-up from its type, body-frame naming, placement, holding
// and carrying, activation, the shade check, the bounding box, the save record and destruction.
// The per-frame update and the automaton step live in entite_update.cpp and entite_automaton.cpp.
#include "entities/entite.h"

#include "app/anim_callback.h"
#include "entities/automaton.h"
#include "framework/save_archive.h"
#include "geometry/anim_track.h"
#include "geometry/bounding_volume.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "world/dec_man.h"
#include "world/polytope.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>

namespace {

constexpr float kQuarterTurn = 1.5707964f; // pi / 2

// A quarter turn backwards about the frame's own X axis: the body frames of models authored with
// Z up are brought upright this way.
void TurnUpright(CFrame3D &frame) {
    frame.Rotate(&frame, Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), -kQuarterTurn));
}

bool StartsWith(const std::string &name, const char *prefix) {
    // compare clips the name to the prefix's length, so a name shorter than the prefix never
    // matches: "tet" against "tete" is false. Letter case counts, which is why callers list
    // several spellings.
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsReferenceName(const std::string &name) {
    return StartsWith(name, "_REPERE") || StartsWith(name, "_repere") || StartsWith(name, "_Repere");
}

bool IsPelvisName(const std::string &name) {
    return StartsWith(name, "BASSIN") || StartsWith(name, "bassin") || StartsWith(name, "_Bassin") ||
           StartsWith(name, "Bassin");
}

// The copy keeps names, placements and meshes; parents that were frames of the source list (or
// its root) become the matching copies, so the copy is a tree of its own.
template <class List> void CopyFrameList(List &source, List &target) {
    // Maps each source frame's address to its copy. The copies are held by address while more
    // frames are appended, so the target list must be one whose elements do not move, as in a
    // std::list.
    std::map<const CFrame3D *, CFrame3D *> copies;
    target.root.CopyPlacement(source.root);
    copies[&source.root] = &target.root;
    // The first pass only creates the copies. Parents are linked in a second pass because a child
    // may come before its parent in the source list.
    for (CNamedFrame &named : source.frames) {
        CNamedFrame &copy = target.frames.emplace_back();
        copy.name = named.name;
        copy.word = named.word;
        copy.kind = named.kind;
        copy.mesh = named.mesh;
        copy.frame.CopyPlacement(named.frame);
        copies[&named.frame] = &copy.frame;
    }
    // Walks both lists in step, pairing the first source frame with the first target frame. The
    // target must therefore be empty on entry, or the parents would go to the wrong copies.
    auto copy = target.frames.begin();
    for (CNamedFrame &named : source.frames) {
        auto found = copies.find(named.frame.parent);
        // A parent outside the source list is not in the map, and the copy then keeps whatever
        // parent CopyPlacement left it with.
        if (found != copies.end())
            copy->frame.SetParent(found->second, 0);
        ++copy;
    }
}

// A world value times 1000 as the save record holds it, truncated toward zero; values beyond
// what 32 bits hold are held at the nearest end (0 for not a number) rather than overflowing.
int32_t Thousandths(float value) {
    // For example 1.2345 becomes 1234 and -0.0004 becomes 0.
    const float scaled = value * 1000.0f;
    // Tested first because every ordered comparison with not-a-number is false: it would slip past
    // both limits and reach a conversion with no defined result.
    if (std::isnan(scaled))
        return 0;
    // As a float this limit rounds up to 2147483648, the first value that no longer fits. The next
    // float below it is 2147483520, which converts normally.
    if (scaled >= 2147483647.0f)
        return INT32_MAX;
    if (scaled <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

float FromThousandths(SaveValue value) {
    // Narrowing to a signed 32-bit integer before scaling lets a negative coordinate come back
    // negative even if SaveValue is unsigned or wider. A stored -1500 gives -1.5; digits beyond
    // the third decimal were lost when saving.
    return static_cast<float>(static_cast<int32_t>(value) * 0.001);
}

} // namespace

Entite::Entite(CDecMan *decMan_, const char *name_, int32_t id_, CMeshObject3D *model_, CSndBank *soundBank_,
               int32_t area, int32_t module, int32_t scalePercent_, float size_, float turnSpeed1Degrees,
               float turnSpeed2Degrees, int32_t shadowMode_, int32_t shadowDistanceMode_)
    : CPlacedObject(name_, id_, 0, 1, module, 1), model(model_), scalePercent(scalePercent_), Area(area),
      size(size_), shadowMode(shadowMode_), shadowDistanceMode(shadowDistanceMode_), decMan(decMan_),
      soundBank(soundBank_) {
    lightColour.value = 0xffffffffu;
    // Only a positive argument is converted from degrees. The model's own speed is used just as
    // the model returns it, and without a model the speed is 0.
    turnSpeed1 = turnSpeed1Degrees > 0.0f ? TurnSpeedFromDegrees(turnSpeed1Degrees, 0.0f)
                                          : (model ? model->GetTurnSpeed() : 0.0f);
    turnSpeed2 = turnSpeed2Degrees > 0.0f ? TurnSpeedFromDegrees(turnSpeed2Degrees, 0.0f)
                                          : (model ? model->GetSlowTurnSpeed() : 0.0f);
    // Until Setup names the body frames, every role falls on the mesh root.
    rootFrame = &meshFrames.root;
    referenceFrame = rootFrame;
    for (CFrame3D *&frame : attachFrames)
        frame = rootFrame;
    bodyFrame = rootFrame;
    // The qualified call makes it plain that no derived override can run from the constructor. The
    // deactivating path only stops sounds, so it needs neither Setup nor a shade check.
    if (module == -1)
        Entite::SetActive(0);
}

Entite::~Entite() {
    DeleteSounds();
    delete automaton;
    automaton = nullptr;
    // Held entities are never destroyed here. DetachHeld hands them back to the world frame,
    // inactive and without a holder.
    for (int32_t slot = 0; slot < kHoldSlots; ++slot)
        DetachHeld(slot);
    // DetachFromFrame deletes the record, so the entity and its keep flag are read first. It also
    // clears the carried entity's holder, so a delete here does not make that entity's destructor
    // call back into this one. Each pass removes a record, which ends the loop.
    while (auto *record = static_cast<CAttachedEntity *>(attached.GetHead())) {
        Entite *carried = record->entity;
        const uint8_t keep = record->keep;
        DetachFromFrame(carried);
        if (!keep)
            delete carried;
    }
    ReleaseFromHolder();
}

void Entite::ReleaseFromHolder() {
    if (!holder)
        return;
    // Carried entities are released too: the carrier's record must not outlive them.
    if (!holder->DetachHeldEntity(this))
        holder->DetachFromFrame(this);
    holder = nullptr;
}

void Entite::SetActive(int32_t value) {
    CSceneNode::SetActive(value);
    // The branch follows the state the scene node now reports, not the argument. UpdateShade reads
    // referenceFrame, so that pointer must be set before an entity is activated.
    if (IsActive()) {
        settled = 0;
        UpdateShade();
    } else {
        StopSounds();
    }
}

CFrame3D *Entite::GetFrame() {
    return &actionFrame;
}

bool Entite::HasBones() const {
    // Answers from the entity's own copy, which NameBodyFrames fills, so it is false until Setup
    // has run even when the model has bones. ApplyAnimation, FindFrame and GetBoundingBox choose
    // their frame list by it.
    return !boneFrames.frames.empty();
}

// Gives every role a default frame first, then walks the frames and overrides roles by name, so a
// missing name leaves a usable frame. When several frames match one role, the last in list order
// wins. The role pointers aim into this entity's own copies, so those lists must not be rebuilt
// without naming the frames again.
void Entite::NameBodyFrames() {
    CFrame3D *world = CFrame3D::WorldFrame();
    // Puts the action frame on the frame's world placement, upright, hanging from parent.
    auto placeAction = [&](CFrame3D &on, CFrame3D *parent) {
        Vec3 position;
        Quaternion orientation;
        // The action frame is hung from the world frame first, so that the world position and
        // orientation are written without an old parent in between. The upright turn follows, and
        // only then does the frame go under its final parent.
        actionFrame.SetParent(world, 1);
        actionFrame.SetPosition(world, on.GetPosition(position, world));
        actionFrame.SetOrientation(world, on.GetOrientation(orientation, world));
        TurnUpright(actionFrame);
        actionFrame.SetParent(parent, 1);
    };

    if (model && !model->boneFrames.frames.empty()) {
        CopyFrameList(model->boneFrames, boneFrames);
        rootFrame = &boneFrames.root;
        referenceFrame = rootFrame;
        for (CFrame3D *&frame : attachFrames)
            frame = rootFrame;
        bodyFrame = rootFrame;
        // Default for a skeleton without a pelvis bone: the first bone's placement, hanging from
        // the root. A pelvis bone found below replaces it and becomes the parent itself, so the
        // action frame then moves with that bone.
        placeAction(boneFrames.frames.front().frame, rootFrame);
        for (CNamedFrame &bone : boneFrames.frames) {
            // The tests match prefixes, and the first that fits decides: "mainD01" goes to the
            // right hand and "mainG01" to the left. The torso and head names are accepted in lower
            // case only.
            const std::string &name = bone.name;
            if (IsReferenceName(name))
                referenceFrame = &bone.frame;
            else if (IsPelvisName(name))
                placeAction(bone.frame, &bone.frame);
            else if (StartsWith(name, "mainD") || StartsWith(name, "maind") || StartsWith(name, "Maind") ||
                     StartsWith(name, "MAIND"))
                attachFrames[kRightHand] = &bone.frame;
            else if (StartsWith(name, "mainG") || StartsWith(name, "maing") || StartsWith(name, "Maing") ||
                     StartsWith(name, "MAING"))
                attachFrames[kLeftHand] = &bone.frame;
            else if (StartsWith(name, "torse"))
                attachFrames[kTorso] = &bone.frame;
            else if (StartsWith(name, "tete"))
                attachFrames[kHead] = &bone.frame;
            // The list is not empty here, so a skeleton always ends up with the action frame as
            // its body frame, replacing the root set above.
            bodyFrame = &actionFrame;
        }
        return;
    }

    rootFrame = &meshFrames.root;
    referenceFrame = rootFrame;
    for (CFrame3D *&frame : attachFrames)
        frame = rootFrame;
    bodyFrame = rootFrame;
    // With no mesh frames at all, the action frame takes the placement of the root itself.
    placeAction(meshFrames.frames.empty() ? meshFrames.root : meshFrames.frames.front().frame, rootFrame);
    for (CNamedFrame &named : meshFrames.frames) {
        const std::string &name = named.name;
        if (IsReferenceName(name)) {
            referenceFrame = &named.frame;
        } else if (name == "lhMbassin" || name == "Paction" || IsPelvisName(name)) {
            // Unlike the pelvis bone of a skeleton, this frame gives only its placement: the
            // action frame hangs from the root and does not follow the pelvis frame's own motion.
            placeAction(named.frame, rootFrame);
            if (named.mesh)
                bodyFrame = &named.frame;
        } else if (name == "lhDmain") {
            attachFrames[kRightHand] = &named.frame;
        } else if (name == "lhGmain") {
            attachFrames[kLeftHand] = &named.frame;
        } else if (name == "lhMtorse") {
            attachFrames[kTorso] = &named.frame;
        } else if (name == "lhMtete") {
            attachFrames[kHead] = &named.frame;
        } else if (named.mesh) {
            // Any meshed frame without another role becomes the body frame. As the last one wins,
            // it can also replace a meshed pelvis frame found earlier.
            bodyFrame = &named.frame;
        }
    }
}

// The steps build on one another: frames are copied and named, the animation source is chosen, the
// first pose is applied, and the body is placed before its box, shadow and shade are worked out.
// The base frame and alterEgo must be set beforehand, because both are read here. It is meant to
// run once per entity, as the frame copies are appended and the size is converted in place.
bool Entite::Setup(CObjList **cueLists, const char *automatonName, const char *automatonFolder,
                   CObjList *eventNames, const char *pauseFile) {
    if (!model)
        return false;
    CModelLib *library = model->model;

    CopyFrameList(model->meshFrames, meshFrames);
    NameBodyFrames();

    // Each part starts with its model's material values (left at zero where the model saved none
    // for it) and no texture offset.
    partMaterials.assign(static_cast<size_t>(std::max(model->partCount, 0)), CPartMaterialRecord());
    partOffsets.assign(partMaterials.size(), CPartTextureOffset());
    for (uint32_t k = 0; k < partMaterials.size(); ++k) {
        CPartMaterialRecord &record = partMaterials[k];
        model->GetPartValue(k, record.blendWord);
        model->GetPartColour(k, record.colour);
        model->GetPartTransparency(k, record.blendValue);
    }

    // Anything below 1 counts as full size; 150 gives a scale of 1.5.
    if (scalePercent < 1)
        scalePercent = 100;
    float scale = static_cast<float>(scalePercent * 0.01);
    if (scale == 0.0f)
        scale = 1.0f;
    rootFrame->SetScale(CFrame3D::WorldFrame(), scale);

    // A negative mode defers to the model; otherwise only mode 1 turns this on, and 0, 2 and
    // higher give 0.
    shadowInUse = shadowMode < 0 ? model->placement : (shadowMode == 1 ? 1 : 0);
    pauseOnly = 0;

    if (automatonName) {
        // The id is offset by 3000 here and by 2000 for a pause file, so the two sources of one
        // entity differ: entity 12 uses 3012 or 2012.
        animationId = id + 3000;
        automaton =
            new CAutomaton(automatonName, automatonFolder ? automatonFolder : "", animationId, eventNames);
        if (!automaton->Load(library, HasBones())) {
            // This leaves an entity that has its frames but no pose, sounds or box. The automaton
            // pointer is cleared so that the destructor does not delete it a second time.
            delete automaton;
            automaton = nullptr;
            Valid = 0;
            return false;
        }
    } else if (pauseFile) {
        animationId = id + 2000;
        if (library) {
            uint32_t length = 0;
            // The result is not needed here: the lookup by name and id below decides whether there
            // is something to play, and may fall back to another animation named "pause" in the
            // library.
            library->LoadAnimation("pause", pauseFile, animationId, length, HasBones());
        }
        // Must be set before GetEffectiveAutomaton is asked below, which would otherwise return
        // the model's automaton and override the pause animation.
        pauseOnly = 1;
        stateName = "pause";
        RunAni = 1;
    }

    if (CAutomaton *effective = GetEffectiveAutomaton()) {
        animationId = effective->idBase;
        currentState = effective->defaultState;
        if (currentState)
            stateName = currentState->name.c_str();
        RndAni = 1;
        collisionActive = 1;
    } else if (!pauseFile && !model->HasNoDefaultAnimation()) {
        animationId = model->GetDefaultAnimationId();
        stateName = "pause";
        RunAni = 1;
    }

    if (CAnimation *animation = FindAnimation(stateName.Text(), animationId)) {
        ApplyAnimation(*animation, 1.0f);
        // Measured straight after the first pose, because ReAnchor later uses this as the rest
        // relation between root and reference frame. Another pose applied in between would change
        // it.
        rootFrame->GetPosition(baseOffsetPosition, referenceFrame);
        rootFrame->GetOrientation(baseOffsetOrientation, referenceFrame);
        previousStateName = stateName;
        const int32_t frames =
            animation->tracks.empty() ? 0 : static_cast<int32_t>(animation->tracks.begin()->second.length);
        // The length comes from the first track in the map: 30 frames give a last frame of 29, and
        // an animation without tracks gives -1.
        lastFrame = frames - 1;
        animated = 1;
    } else {
        animated = 0;
    }

    animTime = -1.0;
    boundingBoxValid = 0;
    bodyBoxValid = 0;
    {
        CFrame3D *world = CFrame3D::WorldFrame();
        Vec3 position;
        Quaternion orientation;
        // Moves the posed body to the base frame, so the placement given to SetBaseFrame before
        // Setup decides where the entity appears.
        rootFrame->SetPosition(world, frame.GetPosition(position, world));
        rootFrame->SetOrientation(world, frame.GetOrientation(orientation, world));
    }
    {
        CFrame3D heightFrame = GetHeightFrame();
        heightFrame.GetPosition(groundPoint, CFrame3D::WorldFrame());
    }
    InvalidateBounds();
    settled = 0;

    // Exactly one of the two flags is cleared: a character keeps decor collision, anything else
    // keeps box collision.
    if (CollidesLikeCharacter())
        ColBox = 0;
    else
        ColDec = 0;

    // Thousandths become world units, so 1800 turns into 1.8. Zero or less is left alone, as it
    // selects a default radius.
    if (size > 0.0f)
        size = static_cast<float>(size * 0.001);

    // Each id gets a block of 2000 sound ids, the upper half for the alter ego: entity 7 starts at
    // 14000 or 15000, entity 8 at 16000. It must be known before SetupSounds creates the groups.
    soundIdBase = (alterEgo ? 1000 : 0) + id * 2000;
    if (soundBank && cueLists) {
        // Only the list pointers are copied, so the lists must outlive their use by the sound
        // cues.
        std::copy(cueLists, cueLists + kSoundCueListCount, soundCueLists);
        SetupSounds();
    }

    const CBoundingBox &box = GetBoundingBox();
    // Extents are half sizes measured from the centre, hence the doubling.
    width = 2.0f * box.extents[0];
    height = 2.0f * box.extents[1];
    boundingRadius = box.radius;

    // No shadow when no separate reference frame was found, or when neither the entity's distance
    // mode nor the model's flag asks for one.
    if (referenceFrame == rootFrame || (shadowDistanceMode < 1 && model->flagC == 0))
        castsShadow = 0;
    // The entity manager places a new entity on its box before setting it up, so the footprint
    // its module gave it then came from a width of 0.
    CFrame3D *shadowView = nullptr;
    float shadowStrength = 0.0f;
    if (castsShadow && decMan && decMan->GetShadowViewFrame(owner, shadowView, shadowStrength))
        UpdateFootprint();

    UpdateShade();
    settled = 0;
    // A step of zero seconds runs the update once without advancing time. Valid is set only
    // afterwards, so this first update still sees the entity as not valid.
    Update(0.0);
    Valid = 1;
    return true;
}

bool Entite::CollidesLikeCharacter() const {
    if (!model)
        return false;
    // -1 means no override, and the marker decides. Otherwise only the bit of value 2 counts: 2, 3
    // and 6 answer true, 0, 1 and 4 false.
    if (model->markerOverride == -1)
        return model->markerFound != 0;
    return (model->markerOverride & 2) != 0;
}

CAutomaton *Entite::GetEffectiveAutomaton() const {
    if (automaton)
        return automaton;
    if (pauseOnly || !model)
        return nullptr;
    return model->GetAutomaton();
}

CAnimation *Entite::FindAnimation(const char *name, int32_t animationId_) const {
    if (!model || !model->model || !name)
        return nullptr;
    CObjList &animations = model->model->animations;
    CNamedObject *found = animations.FindByNameAndId(name, animationId_, nullptr, true, true);
    if (!found)
        found = animations.FindByName(name, nullptr, true, true);
    return static_cast<CAnimation *>(found);
}

void Entite::ApplyAnimation(const CAnimation &animation, float frameNumber) {
    std::list<CNamedFrame> &frames = HasBones() ? boneFrames.frames : meshFrames.frames;
    std::size_t index = 0;
    for (CNamedFrame &named : frames) {
        if (index >= animation.boneTracks.size())
            break;
        // Tracks and frames are paired by position, not by name, which works because CopyFrameList
        // keeps the model's order. The index advances past a null track too, so later tracks stay
        // with their frames; frames without a track keep their pose.
        if (const CAnimTrack *track = animation.boneTracks[index++])
            SampleTrack(*track, frameNumber, named.frame, kSampleRotation | kSamplePosition | kSampleScale);
    }
}

// The new module is stored before sounds, shadow and shade are refreshed, since these depend on
// it. Held and carried entities go through the same function, so the change reaches whatever they
// hold in turn; this relies on holding never forming a loop.
void Entite::SetModule(int32_t module) {
    if (module != owner)
        contacts.Clear();
    owner = module;
    RefreshSounds();
    for (Entite *entity : held) {
        if (entity) {
            // The area goes first because the nested SetModule call passes the entity's own Area
            // further down.
            entity->Area = Area;
            entity->SetModule(module);
        }
    }
    for (CNamedObject *node = attached.GetHead(); node; node = node->next) {
        Entite *entity = static_cast<CAttachedEntity *>(node)->entity;
        entity->Area = Area;
        entity->SetModule(module);
    }
    CFrame3D *shadowView = nullptr;
    float shadowStrength = 0.0f;
    if (castsShadow && decMan && decMan->GetShadowViewFrame(module, shadowView, shadowStrength))
        UpdateFootprint();
    settled = 0;
    UpdateShade();
}

bool Entite::MoveToBox(int32_t boxId, bool withOrientation) {
    CPolytope *box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
    if (!box)
        return false;
    // The body is moved before the module changes, so that the shade check ending SetModule tests
    // the new position. When the box is missing, nothing has been touched.
    PlaceAtFrame(box->GetFrame(), withOrientation);
    SetModule(box->owner);
    return true;
}

void Entite::PlaceAtFrame(CFrame3D *target, bool withOrientation) {
    if (!target)
        return;
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 position;
    rootFrame->SetPosition(world, target->GetPosition(position, world));
    if (withOrientation) {
        Quaternion orientation;
        rootFrame->SetOrientation(world, target->GetOrientation(orientation, world));
    }
    CFrame3D heightFrame = GetHeightFrame();
    heightFrame.GetPosition(groundPoint, world);
    InvalidateBounds();
    settled = 0;
}

void Entite::SetBaseFrame(CFrame3D *source) {
    if (!source)
        return;
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 position;
    Quaternion orientation;
    // The placement is read in full before the base frame is changed, so the source may be the
    // base frame itself or hang from it.
    source->GetPosition(position, world);
    source->GetOrientation(orientation, world);
    frame.SetParent(world, 1);
    frame.SetPosition(world, position);
    frame.SetOrientation(world, orientation);
}

void Entite::SnapToBase() {
    PlaceAtFrame(&frame, true);
}

CFrame3D *Entite::FindFrame(const char *frameName) {
    if (!frameName)
        return nullptr;
    for (CNamedFrame &named : HasBones() ? boneFrames.frames : meshFrames.frames)
        if (named.name == frameName)
            return &named.frame;
    return nullptr;
}

bool Entite::AttachHeld(Entite *entity, int32_t slot) {
    // An entity cannot hold itself, and slots are 0 to 3.
    if (!entity || entity == this || slot < 0 || slot >= kHoldSlots)
        return false;
    if (held[slot]) {
        // The same entity, compared by id, is already in this slot: success without placing it
        // again. Any other occupant is let go and becomes inactive.
        if (held[slot]->id == entity->id)
            return true;
        DetachHeld(slot);
    }
    // An entity held or carried elsewhere is let go there first, so that no holder keeps a
    // pointer to an entity it no longer holds.
    entity->ReleaseFromHolder();

    CFrame3D *attach = attachFrames[slot];
    // Placed on the attach frame before being hung from it, then turned upright, so the turn
    // applies to the final placement in the hand.
    entity->PlaceAtFrame(attach, true);
    entity->rootFrame->SetParent(attach, 1);
    entity->holder = this;
    TurnUpright(*entity->rootFrame);

    // Needed because being released from an earlier holder, or an earlier detach, leaves the
    // entity inactive.
    entity->SetActive(1);
    entity->Area = Area;
    entity->SetModule(Mod());
    // A held entity collides with neither decor nor other entities. DetachHeld does not set these
    // flags again, so they stay clear after it is let go.
    entity->ColDec = 0;
    entity->ColEnt = 0;
    held[slot] = entity;
    return true;
}

bool Entite::DetachHeld(int32_t slot) {
    if (slot < 0 || slot >= kHoldSlots || !held[slot])
        return false;
    Entite *entity = held[slot];
    held[slot] = nullptr;
    entity->rootFrame->SetParent(CFrame3D::WorldFrame(), 1);
    entity->holder = nullptr;
    entity->SetActive(0);
    return true;
}

bool Entite::DetachHeldEntity(Entite *entity) {
    // The null test keeps a null argument from matching an empty slot.
    for (int32_t slot = 0; slot < kHoldSlots; ++slot)
        if (entity && held[slot] == entity)
            return DetachHeld(slot);
    return false;
}

bool Entite::AttachToFrame(Entite *entity, const char *frameName, uint8_t keep) {
    if (!entity || entity == this)
        return false;
    // Looked up before the entity is released, so an unknown frame name leaves it with its current
    // holder. Unlike AttachHeld, this function does not activate the entity.
    CFrame3D *target = FindFrame(frameName);
    if (!target)
        return false;
    entity->ReleaseFromHolder();
    entity->PlaceAtFrame(target, true);
    entity->rootFrame->SetParent(target, 1);
    entity->holder = this;
    TurnUpright(*entity->rootFrame);
    entity->Area = Area;
    entity->SetModule(Mod());
    entity->ColDec = 0;
    entity->ColEnt = 0;
    attached.Insert(new CAttachedEntity(entity, target, keep));
    return true;
}

bool Entite::DetachFromFrame(Entite *entity) {
    CAttachedEntity *record = nullptr;
    for (CNamedObject *node = attached.GetHead(); node && entity; node = node->next) {
        if (static_cast<CAttachedEntity *>(node)->entity == entity) {
            record = static_cast<CAttachedEntity *>(node);
            break;
        }
    }
    if (!record)
        return false;
    // The record is unlinked from the list before it is deleted; the entity itself survives,
    // inactive.
    attached.Remove(record);
    entity->rootFrame->SetParent(CFrame3D::WorldFrame(), 1);
    entity->holder = nullptr;
    entity->SetActive(0);
    delete record;
    return true;
}

void Entite::QueueEvent(int32_t code) {
    eventQueue.Insert(new CNamedObject(code, 0), eventQueue.FindInsertPos(0));
}

CBoundingBox &Entite::GetBoundingBox() {
    if (boundingBoxValid)
        return boundingBox;
    boundingBoxValid = 1;

    if (HasBones()) {
        for (CNamedFrame &named : meshFrames.frames) {
            // The first mesh carrying bone weights stands for the whole skinned body; other meshes
            // are not included. If none has any, the box keeps its previous contents and still
            // counts as valid.
            if (named.mesh && named.mesh->boneVertexCounts.Size() > 0) {
                boundingBox = ComputeBoundingBox(rootFrame, boneFrames, *named.mesh);
                break;
            }
        }
        return boundingBox;
    }

    AxisBox bounds = AxisBox::Empty();
    bool any = false;
    for (CNamedFrame &named : meshFrames.frames) {
        if (!named.mesh)
            continue;
        const CBoundingBox &local = named.mesh->box;
        CFrameTransform toRoot;
        // Brings each mesh's own box into root coordinates, so meshes on differently placed frames
        // can be merged.
        toRoot.Set(rootFrame, &named.frame, 7);
        const Vec3 centre = toRoot.matrix * local.centre + toRoot.translation;
        Vec3 reach(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 3; ++k) {
            const Vec3 axis = toRoot.matrix * local.axes[k];
            // Summing the absolute axis components gives the half size of the upright box around a
            // turned one. Half sizes of 2 and 1 in X and Y, turned a quarter about Z, give 1 and
            // 2; a 1 by 1 square turned by 45 degrees gives about 1.414 each way.
            reach.x += std::fabs(axis.x) * local.extents[k];
            reach.y += std::fabs(axis.y) * local.extents[k];
            reach.z += std::fabs(axis.z) * local.extents[k];
        }
        bounds.Widen(centre - reach);
        bounds.Widen(centre + reach);
        any = true;
    }
    // Frames without any mesh give the empty box, not one spanning the float range.
    boundingBox = CBoundingBox();
    if (!any)
        return boundingBox;
    const Vec3 half = (bounds.maximum - bounds.minimum) * 0.5f;
    boundingBox.centre = (bounds.maximum + bounds.minimum) * 0.5f;
    boundingBox.axes[0] = Vec3(1.0f, 0.0f, 0.0f);
    boundingBox.axes[1] = Vec3(0.0f, 1.0f, 0.0f);
    boundingBox.axes[2] = Vec3(0.0f, 0.0f, 1.0f);
    boundingBox.extents[0] = half.x;
    boundingBox.extents[1] = half.y;
    boundingBox.extents[2] = half.z;
    // Half the diagonal, so a sphere of this radius about the centre encloses the box: half sizes
    // 3, 4 and 12 give 13.
    boundingBox.radius = std::sqrt(half.LengthSquared());
    return boundingBox;
}

bool Entite::UpdateShade() {
    Vec3 position;
    // Tests the reference point rather than the root. Without a decor manager the entity counts as
    // lit. Both outcomes write all four shade fields, so none is left over from an earlier check.
    referenceFrame->GetPosition(position, CFrame3D::WorldFrame());
    if (decMan && decMan->IsInShadow(position, -1)) {
        lightFactor = 0.0f;
        shaded = 1;
        lightColour.value = 0xff000000u;
        inShade = 1;
        return true;
    }
    lightFactor = 1.0f;
    shaded = 0;
    lightColour.value = 0xffffffffu;
    inShade = 0;
    return false;
}

bool Entite::IsStandby() const {
    if (!GetEffectiveAutomaton() || !currentState)
        return true;
    return currentState->standby != 0;
}

int32_t Entite::HeldSlotIn(const Entite *by) const {
    if (!by)
        return -1;
    // An entity carried on a named frame is in no slot and gives -1, so Save writes a "Parent" key
    // only for one held in hands.
    for (int32_t slot = 0; slot < kHoldSlots; ++slot)
        if (by->held[slot] == this)
            return slot;
    return -1;
}

bool Entite::Save() {
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 position;
    Quaternion orientation;
    rootFrame->GetPosition(position, world);
    rootFrame->GetOrientation(orientation, world);

    // The compound assignment still calls every writer after one has failed, so the block is
    // carried through to its end and the failure shows only in the result. Restore looks the keys
    // up without the spaces that pad them here.
    bool ok = SaveBeginObject();
    ok &= SaveWriteString("Class  ", "Entite");
    ok &= SaveWriteUInt("ID     ", static_cast<uint32_t>(id));
    ok &= SaveWriteString("Name   ", name ? name : "");
    ok &= SaveWriteBool("Active ", IsActive());
    ok &= SaveWriteBool("Visible", Visible != 0);
    ok &= SaveWriteBool("Valid  ", Valid != 0);
    ok &= SaveWriteBool("RndAni ", RndAni != 0);
    ok &= SaveWriteBool("ColDec ", ColDec != 0);
    ok &= SaveWriteBool("ColEnt ", ColEnt != 0);
    ok &= SaveWriteBool("ColBox ", ColBox != 0);
    ok &= SaveWriteInt2("Lock   ", Lock[0], Lock[1]);
    ok &= SaveWriteUInt("Area   ", static_cast<uint32_t>(Area));
    ok &= SaveWriteUInt("Mod    ", static_cast<uint32_t>(owner));
    ok &= SaveWriteUInt("VFX    ", static_cast<uint32_t>(VFX));
    ok &= SaveWriteBool("RunAni ", RunAni != 0);
    ok &= SaveWriteBool("Dead   ", Dead != 0);
    ok &= SaveWriteBool("Pulse  ", Pulse != 0);
    ok &= SaveWriteInt3("Trans", Thousandths(position.x), Thousandths(position.y), Thousandths(position.z));
    ok &= SaveWriteInt4("Orient", Thousandths(orientation.x), Thousandths(orientation.y),
                        Thousandths(orientation.z), Thousandths(orientation.w));
    const int32_t slot = HeldSlotIn(holder);
    if (slot >= 0)
        ok &= SaveWriteUInt2("Parent", static_cast<uint32_t>(holder->id), static_cast<uint32_t>(slot));
    // The name is empty when there is no running state; without an effective automaton the key is
    // left out.
    if (GetEffectiveAutomaton())
        ok &= SaveWriteString("AState", animated && currentState ? stateName.Text() : "");
    ok &= SaveEndObject();
    return ok;
}

bool Entite::Restore() {
    SaveValue values[4] = {};
    int32_t count = 0;
    if (SaveReadKey("RndAni", "b", values, count))
        RndAni = values[0] == 1 ? 1 : 0;
    // Only the user lock is taken back: lock counts belong to sequences that a save ends.
    if (SaveReadKey("Lock", "dd", values, count))
        Lock[1] = static_cast<int32_t>(values[1]);
    if (SaveReadKey("Area", "d", values, count))
        Area = static_cast<int32_t>(values[0]);
    // Stores the module directly instead of calling SetModule, so contacts, sounds and held
    // entities are not touched at this point.
    if (SaveReadKey("Mod", "d", values, count))
        owner = static_cast<int32_t>(values[0]);
    if (SaveReadKey("VFX", "d", values, count))
        VFX = static_cast<int32_t>(values[0]);
    if (SaveReadKey("RunAni", "b", values, count))
        RunAni = values[0] ? 1 : 0;
    if (SaveReadKey("Pulse", "b", values, count))
        Pulse = values[0] ? 1 : 0;
    CFrame3D *world = CFrame3D::WorldFrame();
    if (SaveReadKey("Trans", "ddd", values, count)) {
        const Vec3 position(FromThousandths(values[0]), FromThousandths(values[1]),
                            FromThousandths(values[2]));
        rootFrame->SetPosition(world, position);
        // The saved position itself becomes the ground point here, whereas PlaceAtFrame takes it
        // from the height frame.
        groundPoint = position;
    }
    if (SaveReadKey("Orient", "dddd", values, count)) {
        const Quaternion orientation(FromThousandths(values[0]), FromThousandths(values[1]),
                                     FromThousandths(values[2]), FromThousandths(values[3]));
        rootFrame->SetOrientation(world, orientation);
    }
    if (SaveReadKey("AState", "s", values, count)) {
        // Events queued before the restore belong to the old state and are dropped so that they
        // cannot drive the restored one. The name read is released only after the state change has
        // used it.
        eventQueue.Clear();
        SetAutomatonState(reinterpret_cast<const char *>(values[0]), true);
        SaveFreeValues(values, "s");
    }
    // Read after the state change, so the saved value stands whatever that change did to the flag.
    if (SaveReadKey("Dead", "b", values, count))
        Dead = values[0] ? 1 : 0;
    settled = 0;
    UpdateShade();
    return true;
}
