// The swept-sphere test of a "Col" group: how a character's body moves through the decor.
#include "geometry/bounding_volume.h"
#include "geometry/geo_query.h"
#include "geometry/scale_factor.h"
#include "world/mesh_node_group.h"

#include <cmath>
#include <vector>

namespace {

// The body is lifted this far while it is tested, so that the ground probe starts above it.
constexpr float kLift = 0.26f;
constexpr float kSubStepFactor = 0.75f;
constexpr float kProbeLength = 6.0f;
constexpr float kPushFactor = 1.01f;
constexpr float kEdgeTolerance = 0.001f;
constexpr float kContactScale = 1000.0f;
// A move of absurd length (or a radius far too small for it) is cut to this many sub-steps rather
// than looping for ever.
constexpr float kMaxSubSteps = 100000.0f;

struct Candidate {
    CGroupNamedFrame *frame;
    uint16_t face;
};

CFrame3D *World() {
    return CFrame3D::WorldFrame();
}

Vec3 BodyPosition(CFrame3D *body) {
    body->UpdateWorld();
    return body->worldPosition;
}

float Length(const Vec3 &v) {
    return std::sqrt(v.LengthSquared());
}

// Pushes the body along w (from the contact point to the centre) so that the centre ends `target`
// from the contact, scaled by `factor`, in the frame's coordinates. A zero w has no direction: no
// push, and false.
bool PushOut(CFrame3D *body, CFrame3D *frame, const Vec3 &w, float target, float factor) {
    const float length = Length(w);
    if (!(length > 0.0f))
        return false;
    body->Translate(frame, Vec3::ScaleBy((target - length) * factor, w / length));
    return true;
}

void RecordContact(CObjList &contacts, int32_t id, CFrame3D &colliderFrame, CFrame3D *body) {
    CNamedObject *contact = contacts.FindById(id);
    if (!contact) {
        contact = new CNamedObject(id, 0);
        contacts.Insert(contact);
    }
    colliderFrame.UpdateWorld();
    const float distance = Length(colliderFrame.worldPosition - BodyPosition(body));
    contact->key = static_cast<int32_t>(distance * kContactScale);
}

} // namespace

bool CMeshNodeGroup::SweepSphere(const Vec3 *previous, CFrame3D *body, float radius, bool probeGround,
                                 int32_t selfId, bool testColliders, uint8_t *noGround, int32_t reserved) {
    (void)reserved;
    auto *col = dynamic_cast<CColNodeGroup *>(this);
    if (col)
        col->contacts.Clear();
    const float r = radius;

    body->Translate(body, Vec3(0.0f, -kLift, 0.0f));
    const Vec3 start(previous->x, previous->y - kLift, previous->z);
    const Vec3 move = BodyPosition(body) - start;
    const float moveLength = Length(move);
    const float stepLength = kSubStepFactor * r;
    int32_t steps = 1;
    Vec3 step;
    if (stepLength > 0.0f && moveLength >= stepLength) {
        body->Translate(World(), Vec3::ScaleBy(-1.0f, move));
        const float count = std::floor(moveLength / stepLength) + 1.0f;
        steps = static_cast<int32_t>(count < kMaxSubSteps ? count : kMaxSubSteps);
        step = move / static_cast<float>(steps);
    }

    bool result = false;
    std::vector<Candidate> candidates;
    CCollisionQuery query;
    const float rho = r == 0.0f ? 1.0f : r;
    for (int32_t i = 0; i < steps; ++i) {
        // Candidate faces near the body.
        body->Translate(World(), step);
        const Vec3 p = BodyPosition(body);
        const AxisBox worldBox{Vec3(p.x - r, p.y - 3.0f * r, p.z - r),
                               Vec3(p.x + r, p.y + kProbeLength, p.z + r)};
        candidates.clear();
        for (CGroupNamedFrame &named : frameList.frames) {
            if (!named.mesh || named.collisionFlag != 1)
                continue;
            query.QueryBox(named.mesh->tree, TransformBox(&named.frame, World(), worldBox));
            for (uint16_t face : query.result)
                candidates.push_back({&named, face});
        }

        // Ground: the nearest face crossed by the probe below the centre.
        if (probeGround) {
            bool found = false;
            float best = 0.0f;
            Vec3 bestCentre, bestHit;
            CGroupNamedFrame *bestFrame = nullptr;
            uint16_t bestFace = 0;
            for (const Candidate &c : candidates) {
                const Vec3 centre = WorldToFrame(&c.frame->frame, BodyPosition(body));
                const Vec3 probe = WorldToFrame(&c.frame->frame, Vec3(0.0f, kProbeLength, 0.0f)) -
                                   WorldToFrame(&c.frame->frame, Vec3(0.0f, 0.0f, 0.0f));
                const CollisionHit hit = CollideSegmentFace(centre, centre + probe, c.frame->mesh->geometry,
                                                            c.face, kHitFront | kHitFace);
                if (!hit.flags)
                    continue;
                const float value = Vec3::Dot(probe, centre - hit.point);
                if (!found || value > best) {
                    found = true;
                    best = value;
                    bestCentre = centre;
                    bestHit = hit.point;
                    bestFrame = c.frame;
                    bestFace = c.face;
                }
            }
            if (found) {
                float g = 1.0f;
                bestFrame->frame.GetScale(g, World());
                const Vec3 w = bestCentre - bestHit;
                float length = Length(w);
                Vec3 direction;
                if (length > 0.0f) {
                    direction = w / length;
                } else {
                    // A centre exactly on the ground has no direction of its own: up the face's
                    // normal.
                    direction = bestFrame->mesh->geometry.facePlanes[bestFace].normal;
                    length = 0.0f;
                }
                body->Translate(&bestFrame->frame, Vec3::ScaleBy((kLift + r) / g - length, direction));
                if (noGround)
                    *noGround = 0;
                result = true;
            } else if (noGround) {
                *noGround = 1;
            }
        }

        // Faces, then edges.
        for (uint32_t flags : {kHitFront | kHitFace, kHitFront | kHitEdge}) {
            for (const Candidate &c : candidates) {
                CFrame3D *frame = &c.frame->frame;
                const Vec3 centre = WorldToFrame(frame, BodyPosition(body));
                frame->UpdateWorld();
                float scaled = 1.0f, local = 1.0f;
                ScaleProduct(scaled, World()->worldScale, rho);
                ScaleQuotient(local, frame->worldScale, scaled);
                const CollisionHit hit =
                    CollideSphereFace(centre, local, c.frame->mesh->geometry, c.face, flags, kEdgeTolerance);
                if (hit.flags && PushOut(body, frame, centre - hit.point, local, kPushFactor))
                    result = true;
            }
        }

        if (!testColliders || !col)
            continue;

        // Other characters' boxes, lifted like the body.
        for (CNamedObject *node = col->boxColliders.GetHead(); node; node = node->next) {
            auto *collider = static_cast<CBoxCollider *>(node);
            if (collider->id == selfId || !collider->box)
                continue;
            CFrame3D copy = CFrame3D::CFrame3DCopy(collider->frame);
            copy.Translate(World(), Vec3(0.0f, -kLift, 0.0f));
            for (uint32_t flags : {kHitFront | kHitFace, kHitFront | kHitEdge}) {
                const Vec3 centre = WorldToFrame(&copy, BodyPosition(body));
                const CollisionHit hit = CollideSphereBox(centre, rho, *collider->box, flags);
                if (!hit.flags)
                    continue;
                // A centre inside the box has no way out of its own: it is not pushed, but it
                // touches.
                if (PushOut(body, &copy, centre - hit.point, rho, kPushFactor))
                    result = true;
                RecordContact(col->contacts, collider->id, copy, body);
            }
        }

        // Other characters' spheres, as upright cylinders.
        for (CNamedObject *node = col->sphereColliders.GetHead(); node; node = node->next) {
            auto *collider = static_cast<CSphereCollider *>(node);
            if (collider->id == selfId || !collider->frame)
                continue;
            const Vec3 p = BodyPosition(body);
            collider->frame->UpdateWorld();
            const Vec3 q = collider->frame->worldPosition;
            const Vec3 d(q.x - p.x, 0.0f, q.z - p.z);
            const float distance = Length(d);
            // Two centres on one vertical have no horizontal direction to part along: left as they are.
            if (distance < collider->radius + r && distance > 0.0f)
                body->Translate(World(), Vec3::ScaleBy(distance - collider->radius - r, d / distance));
        }
    }

    body->Translate(body, Vec3(0.0f, kLift, 0.0f));
    return result;
}
