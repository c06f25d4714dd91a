// The per-frame update of an entity: light fade, pulse callbacks, route walking, the queued
// events turned into one automaton event, turning on turn events, the plain animation of entities
// without an automaton, the collider registration and the collision step through the decor.
#include "entities/entite.h"

#include "app/anim_callback.h"
#include "entities/automaton.h"
#include "geometry/bounding_volume.h"
#include "geometry/model_lib.h"
#include "world/dec_man.h"
#include "world/mesh_node_group.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kDefaultRadius = 20.0f;
constexpr float kQuarterTurn = 1.5707964f; // pi / 2

bool IsReferenceName(const std::string &name) {
    return name.compare(0, 7, "_REPERE") == 0 || name.compare(0, 7, "_repere") == 0 ||
           name.compare(0, 7, "_Repere") == 0;
}

bool SameIgnoringCase(const char *a, const char *b) {
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}

} // namespace

float Entite::CollisionRadius() const {
    if (size > 0.0f)
        return size;
    if (model && model->size > 0.0f)
        return model->size;
    return kDefaultRadius;
}

bool Entite::Update(double seconds) {
    const float step = static_cast<float>(0.5 * seconds);
    if (shaded)
        lightFactor = std::max(0.0f, lightFactor - step);
    else
        lightFactor = std::min(1.0f, lightFactor + step);

    int32_t currentArea = 0;
    const bool inCurrentArea = decMan && decMan->GetCurrentAreaId(currentArea) && currentArea == Area;
    if (!animated || Dead || !inCurrentArea) {
        eventQueue.Clear();
        StepSounds(seconds);
        RegisterCollider();
        return true;
    }

    if (Pulse)
        FirePulseCallbacks();

    if (!GetEffectiveAutomaton()) {
        eventQueue.Clear();
        StepPlainAnimation(seconds);
        StepSounds(seconds);
        RegisterCollider();
        return true;
    }

    // The route and a pending turn request steer through the events they queue.
    WalkRoute();
    StepTurnRequest();

    // Turn events only turn the body; any other event goes to the automaton, the last one winning.
    bool turn3 = false;
    bool turn4 = false;
    int32_t event = 0;
    bool haveEvent = false;
    while (CNamedObject *record = eventQueue.GetHead()) {
        const int32_t code = record->id;
        eventQueue.Remove(record);
        delete record;
        if (code == 0)
            continue;
        if (code == 3)
            turn3 = true;
        else if (code == 4)
            turn4 = true;
        else {
            event = code;
            haveEvent = true;
        }
    }
    if (!haveEvent)
        event = turn3 ? 3 : (turn4 ? 4 : 0);

    StepAutomaton(seconds, event);

    if (currentState && currentState->rotation != 0 && (turn3 || turn4)) {
        const float speed = currentState->rotation == 2 ? turnSpeed2 : turnSpeed1;
        float angle = static_cast<float>(speed * seconds);
        if (turn3)
            angle = -angle;
        // About the vertical through the reference point.
        CFrame3D *world = CFrame3D::WorldFrame();
        const Quaternion q = Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), angle);
        Vec3 pivot;
        Vec3 rootPosition;
        referenceFrame->GetPosition(pivot, world);
        rootFrame->GetPosition(rootPosition, world);
        rootFrame->SetPosition(world, pivot + Quaternion::Rotate(q, rootPosition - pivot));
        rootFrame->Rotate(world, q);
    }

    // A cylinder that collides with the decor is moved by the manager's collision pass, which
    // steps its sounds afterwards, at the place the body ends up.
    if (ColBox || !ColDec)
        StepSounds(seconds);
    RegisterCollider();
    return true;
}

void Entite::StepPlainAnimation(double seconds) {
    CAnimation *animation = FindAnimation(stateName.Text(), animationId);
    if (RunAni) {
        if (animTime >= 0.0)
            animTime += animSpeed * seconds;
        else
            animTime = 0.0;
        if (lastFrame > animTime) {
            animationEnded = 0;
            stateChanged = 0;
        } else {
            animationEnded = 1;
            stateChanged = 1;
            if (lastFrame > 0) {
                // A time exactly at the last frame starts the next cycle at 0.
                while (animTime >= lastFrame) {
                    if (animation)
                        ApplyAnimation(*animation, static_cast<float>(lastFrame + 1));
                    animTime -= lastFrame;
                }
            } else {
                // A single frame carries nothing over; subtracting its length would never end.
                animTime = 0.0;
            }
            // A callback that stays registered is passed over; one that goes restarts the search.
            CNamedObject *node = endCallbacks.GetHead();
            while (node) {
                auto *callback = static_cast<CAnimCallback *>(node);
                if (!SameIgnoringCase(callback->GetName(), stateName.Text())) {
                    node = node->next;
                    continue;
                }
                callback->Fire(id, GetName(), callback->value);
                if (callback->keep) {
                    node = callback->next;
                } else {
                    endCallbacks.Remove(callback);
                    delete callback;
                    node = endCallbacks.GetHead();
                }
            }
        }
    }
    if (animation)
        ApplyAnimation(*animation, static_cast<float>(animTime >= 0.0 ? animTime + 1.0 : 1.0));
    InvalidateBounds();
}

void Entite::RegisterCollider() {
    CColNodeGroup *group = decMan ? decMan->GetColGroup(Mod()) : nullptr;
    if (!ColEnt || !group)
        return;
    if (ColBox || Dead)
        group->AddBoxCollider(id, &GetBodyBox(), *bodyFrame);
    else
        group->AddSphereCollider(id, referenceFrame, CollisionRadius());
}

CBoundingBox &Entite::GetBodyBox() {
    if (bodyBoxValid)
        return bodyBox;
    if (HasBones()) {
        for (CNamedFrame &named : meshFrames.frames) {
            if (named.mesh && named.mesh->boneVertexCounts.Size() > 0) {
                bodyBox = ComputeBoundingBox(bodyFrame, boneFrames, *named.mesh);
                break;
            }
        }
    } else {
        for (CNamedFrame &named : meshFrames.frames) {
            if (named.mesh && !IsReferenceName(named.name)) {
                bodyBox = named.mesh->box;
                break;
            }
        }
    }
    bodyBoxValid = 1;
    return bodyBox;
}

void Entite::InvalidateBounds() {
    boundingBoxValid = 0;
    bodyBoxValid = 0;
    for (Entite *entity : held) {
        if (entity)
            entity->InvalidateBounds();
    }
    for (CNamedObject *node = attached.GetHead(); node; node = node->next) {
        if (Entite *entity = static_cast<CAttachedEntity *>(node)->entity)
            entity->InvalidateBounds();
    }
}

CFrame3D Entite::GetHeightFrame() {
    CFrame3D height(*referenceFrame);
    height.SetScale(CFrame3D::WorldFrame(), 1.0f);
    // Models authored with Z up measure their height along their own Z axis.
    if (!model || model->markerOverride == -1 || (model->markerOverride & 1) == 0)
        height.Rotate(&height, Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), -kQuarterTurn));
    height.Translate(&height, Vec3(0.0f, -CollisionRadius(), 0.0f));
    return height;
}

void Entite::CollisionStep() {
    CColNodeGroup *group = decMan ? decMan->GetColGroup(Mod()) : nullptr;
    if (!ColDec || (GetEffectiveAutomaton() && !collisionActive) || !group)
        return;
    CFrame3D *world = CFrame3D::WorldFrame();
    CFrame3D height = GetHeightFrame();
    Vec3 before;
    height.GetPosition(before, world);
    uint8_t noGround = 0;
    const Vec3 previousGround = groundPoint;
    group->SweepSphere(&previousGround, &height, CollisionRadius(), true, id, ColEnt != 0, &noGround, 0);
    Vec3 after;
    height.GetPosition(after, world);
    rootFrame->Translate(world, after - before);
    {
        CFrame3D fresh = GetHeightFrame();
        fresh.GetPosition(groundPoint, world);
    }
    // Each object touched in this test replaces an older contact with the same id.
    for (CNamedObject *touched = group->contacts.GetHead(); touched; touched = touched->next) {
        if (CNamedObject *old = contacts.FindById(touched->id)) {
            contacts.Remove(old);
            delete old;
        }
        contacts.Insert(new CNamedObject(touched->id, touched->key));
    }
    settled = 1;
}

bool Entite::HasCameraMotion() const {
    if (GetEffectiveAutomaton())
        return !(currentState && currentState->staticFlag);
    return animated != 0;
}
