// Walking to a target over the waypoints of the current area, turning to face points, and the
// goto and pulse callbacks. The route only steers: each update queues the walk event and, when
// needed, turn events, and the automaton's walking states move the body.
#include "entities/entite.h"

#include "app/named_callback.h"
#include "entities/automaton.h"
#include "world/dec_man.h"
#include "world/waypoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char *kStartPointName = "> DEPART <";
constexpr const char *kTargetPointName = "> CIBLE <";
constexpr float kEndMargin = 0.5f;
// A segment counts as walked a little before its end, so the walker never overshoots a waypoint.
constexpr float kSegmentDone = 0.95f;
// How far ahead of the walker's projection on the segment it aims, as a fraction of the segment.
constexpr float kAimAhead = 0.2f;
constexpr float kInitialTurnTolerance = 25.0f;
constexpr float kStepTurnTolerance = 15.0f;
constexpr float kFinalTurnTolerance = 30.0f;
// Radians to degrees as the turning test has always converted them: 180 / 3.14, not 180 / pi.
constexpr double kTurnRadiansToDegrees = 57.324840764331206;
constexpr int32_t kWalkEvent = 1;
constexpr int32_t kTurnEventA = 3;
constexpr int32_t kTurnEventB = 4;

float Distance(const Vec3 &a, const Vec3 &b) {
    return std::sqrt((a - b).LengthSquared());
}

// The walker's progress along [from, to]: the fraction of the segment up to the point of it
// closest to the position. A segment of no length is walked already.
float Progress(const Vec3 &from, const Vec3 &to, const Vec3 &position) {
    const Vec3 segment = to - from;
    const float lengthSquared = segment.LengthSquared();
    if (lengthSquared <= 0.0f)
        return 1.0f;
    const float t = std::clamp(Vec3::Dot(position - from, segment) / lengthSquared, 0.0f, 1.0f);
    const Vec3 closest = from + segment * t;
    return Distance(closest, from) / std::sqrt(lengthSquared);
}

// Inserts the callback at its sort-key position (equal keys keep their order).
bool InsertByKey(CObjList &list, CNamedCallback *callback) {
    if (!callback)
        return false;
    list.Insert(callback, list.FindInsertPos(callback->key));
    return true;
}

bool RemoveById(CObjList &list, int32_t callbackId) {
    CNamedObject *found = list.FindById(callbackId);
    if (!found)
        return false;
    list.Remove(found);
    delete found;
    return true;
}

bool IsListed(const CObjList &list, const CNamedObject *node) {
    for (CNamedObject *it = list.GetHead(); it; it = it->next)
        if (it == node)
            return true;
    return false;
}

CRoutePoint *PointAt(const CObjList &route, int32_t index) {
    return static_cast<CRoutePoint *>(route.GetAt(index));
}

} // namespace

// ---- planning ----

void Entite::GotoFrame(CFrame3D *target, float stop, bool atEndFace) {
    routeActive = 0;
    arrived = 0;
    route.Clear();
    targetFrame.SetParent(CFrame3D::WorldFrame(), 1);
    if (target) {
        targetFrame.SetPosition(CFrame3D::WorldFrame(), WorldPosition(target));
        targetFrame.SetOrientation(CFrame3D::WorldFrame(), WorldOrientation(target));
    }
    stopDistance = stop;

    const Vec3 start = WorldPosition(referenceFrame);
    const Vec3 goal = WorldPosition(&targetFrame);
    route.Insert(new CRoutePoint(kTargetPointName, goal, kEndMargin));

    if (CWaypointGraph *graph = decMan ? decMan->GetWaypointGraph() : nullptr) {
        const std::string first = graph->FindNearest(start);
        const std::string last = graph->FindNearest(goal);
        if (!first.empty() && !last.empty() && graph->FindPath(first, last)) {
            // Back from the last waypoint along the predecessors; never more steps than
            // waypoints, whatever the stored names say.
            std::string name = last;
            for (size_t steps = 0; name != "OK" && steps < graph->Count(); ++steps) {
                const CWaypoint *waypoint = graph->FindWaypoint(name);
                if (!waypoint)
                    break;
                route.Insert(new CRoutePoint(waypoint->name.c_str(), waypoint->position, waypoint->radius),
                             route.GetHead());
                name = waypoint->predecessor;
            }
        }
    }
    route.Insert(new CRoutePoint(kStartPointName, start, kEndMargin), route.GetHead());

    for (CNamedObject *node = route.GetHead(); node; node = node->next) {
        auto *point = static_cast<CRoutePoint *>(node);
        auto *previous = static_cast<CRoutePoint *>(node->previous);
        auto *next = static_cast<CRoutePoint *>(node->next);
        if (previous && next)
            point->tangentIn = point->tangentOut =
                (point->position - previous->position) * 0.5f + (next->position - point->position) * 0.5f;
        else if (previous)
            point->tangentIn = point->position - previous->position;
        else if (next)
            point->tangentOut = next->position - point->position;
    }

    segmentIndex = 1;
    routeActive = 1;
    faceAtEnd = atEndFace ? 1 : 0;
    initialTurn = 1;
}

bool Entite::StopRoute() {
    if (!routeActive && !finalTurn)
        return false;
    routeActive = 0;
    faceAtEnd = 0;
    finalTurn = 0;
    return true;
}

// ---- walking ----

void Entite::WalkRoute() {
    const auto finalFacing = [&] {
        CNamedObject *targetPoint = route.FindByName(kTargetPointName);
        if (!targetPoint) {
            // Nothing left to face.
            finalTurn = 0;
            FireGotoCallbacks();
            return;
        }
        Vec3 aim = static_cast<CRoutePoint *>(targetPoint)->position;
        aim.y = WorldPosition(referenceFrame).y;
        if (TurnToward(aim, kFinalTurnTolerance, false)) {
            finalTurn = 0;
            FireGotoCallbacks();
        }
    };

    if (finalTurn) {
        finalFacing();
        return;
    }
    if (!routeActive)
        return;
    if (arrived) {
        if (!IsStandby())
            return;
        // The walk is over before anything is fired, so that a callback may start another.
        routeActive = 0;
        if (faceAtEnd) {
            faceAtEnd = 0;
            finalTurn = 1;
            finalFacing();
        } else {
            FireGotoCallbacks();
        }
        return;
    }
    if (route.GetCount() == 0) {
        routeActive = 0;
        return;
    }

    const Vec3 here = WorldPosition(referenceFrame);
    Vec3 from;
    Vec3 to;
    float progress = 0.0f;
    const auto measure = [&]() -> bool {
        CRoutePoint *end = PointAt(route, segmentIndex);
        CRoutePoint *begin = PointAt(route, segmentIndex - 1);
        if (!end || !begin)
            return false;
        to = Vec3(end->position.x, here.y, end->position.z);
        from = Vec3(begin->position.x, here.y, begin->position.z);
        progress = Progress(from, to, here);
        return true;
    };
    if (!measure()) {
        routeActive = 0;
        return;
    }
    const bool onLast = segmentIndex == route.GetCount() - 1;
    const float reach = PointAt(route, segmentIndex)->margin + 2.0f * CollisionRadius() + stopDistance;
    if (progress >= kSegmentDone || (onLast && Distance(to, here) < reach)) {
        if (onLast) {
            arrived = 1;
            return;
        }
        ++segmentIndex;
        measure();
    }

    const Vec3 aim = from + (to - from) * std::min(progress + kAimAhead, 1.0f);
    if (initialTurn) {
        if (!TurnToward(aim, kInitialTurnTolerance, false))
            return;
        initialTurn = 0;
    }
    // Steering happens while a walking step passes from one foot to the other.
    if (std::strcmp(stateName.Text(), "marche gauche - marche droite") == 0 ||
        std::strcmp(stateName.Text(), "marche droite - marche gauche") == 0)
        TurnToward(aim, kStepTurnTolerance, false);
    QueueEvent(kWalkEvent);
}

// ---- turning ----

bool Entite::TurnToward(const Vec3 &point, float toleranceDegrees, bool immediate) {
    Vec3 origin = WorldPosition(&actionFrame);
    origin.y = point.y;
    Vec3 c = Quaternion::RotateInverse(WorldOrientation(&actionFrame), point - origin);
    if (c.LengthSquared() > 0.0f)
        c = c.Normalized();
    // Rounding may put the cosine of aligned vectors just beyond 1.
    const double angle = std::acos(std::clamp(static_cast<double>(-c.z), -1.0, 1.0));
    if (toleranceDegrees >= angle * kTurnRadiansToDegrees)
        return true;
    const float signedAngle = static_cast<float>(c.x >= 0.0f ? angle : -angle);
    if (!immediate) {
        QueueEvent(c.x >= 0.0f ? kTurnEventA : kTurnEventB);
        return false;
    }
    rootFrame->Rotate(rootFrame, Quaternion::FromAxisAngle(Vec3(0.0f, -1.0f, 0.0f), signedAngle));
    InvalidateBounds();
    return true;
}

bool Entite::RequestTurn(const Vec3 &point, int32_t toleranceDegrees) {
    // Walking clears route-active as it sets final-turn, so a final turn alone refuses.
    if (finalTurn || turnPending)
        return false;
    if (TurnToward(point, static_cast<float>(toleranceDegrees), false))
        return true;
    turnPending = 1;
    turnPoint = point;
    turnTolerance = toleranceDegrees;
    return true;
}

void Entite::StepTurnRequest() {
    if (turnPending && TurnToward(turnPoint, static_cast<float>(turnTolerance), false))
        turnPending = 0;
}

// ---- callbacks ----

void Entite::FireGotoCallbacks() {
    // Only the callbacks of the walk that ended: one a callback registers for a new walk waits.
    CObjList firing;
    firing.Splice(gotoCallbacks);
    while (auto *callback = static_cast<CNamedCallback *>(firing.GetHead())) {
        firing.Remove(callback);
        callback->Fire(id, GetName(), callback->value, 0);
        delete callback;
    }
}

void Entite::FirePulseCallbacks() {
    // A callback may remove others (or itself) while it fires: each is checked before and after.
    std::vector<CNamedObject *> snapshot;
    for (CNamedObject *node = pulseCallbacks.GetHead(); node; node = node->next)
        snapshot.push_back(node);
    for (CNamedObject *node : snapshot) {
        if (!IsListed(pulseCallbacks, node))
            continue;
        auto *callback = static_cast<CNamedCallback *>(node);
        callback->Fire(id, GetName(), callback->value, 0);
        if (!callback->keep && IsListed(pulseCallbacks, callback)) {
            pulseCallbacks.Remove(callback);
            delete callback;
        }
    }
}

bool Entite::AddPulseCallback(CNamedCallback *callback) {
    return InsertByKey(pulseCallbacks, callback);
}

bool Entite::RemovePulseCallback(int32_t callbackId) {
    return RemoveById(pulseCallbacks, callbackId);
}

bool Entite::AddGotoCallback(CNamedCallback *callback) {
    return InsertByKey(gotoCallbacks, callback);
}

bool Entite::RemoveGotoCallback(int32_t callbackId) {
    return RemoveById(gotoCallbacks, callbackId);
}
