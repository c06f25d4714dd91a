/*
 * Builds a graph of named waypoints from model nodes and searches it for routes. AddModuleWaypoint
 * turns a node into a waypoint, reads its links out of the type text and stores both under
 * area-wide lower-case names. FindNearest maps a position to a waypoint name, FindPath then
 * searches between two names, and GetPredecessor lets the caller walk the result back from the
 * goal. Search state is kept inside the waypoints, so a new search overwrites the previous route.
 */
#include "world/waypoints.h"

#include "framework/errors.h"

#include "geometry/mesh_geometry.h"

#include <cmath>
#include <vector>

namespace {

// Changes only A to Z, whatever the locale; other bytes stay as they are.
std::string AsciiLower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Names of exactly six characters are local to their model.
std::string AreaWideName(const std::string &name, const std::string &moduleName) {
    // With module "Mod1", "PP_01A" becomes "pp_01a_mod1", while the longer "PP_01A_MOD2" is only
    // lowered.
    return AsciiLower(name.size() == 6 ? name + "_" + moduleName : name);
}

// The lower-case prefix is tried only when no upper-case one remains from this position on.
size_t FindLink(const std::string &text, size_t from) {
    size_t at = text.find("PP_", from);
    if (at == std::string::npos)
        at = text.find("pp_", from);
    return at;
}

} // namespace

bool CWaypointGraph::InsertWaypoint(std::unique_ptr<CWaypoint> waypoint) {
    // The map key equals the waypoint's name, and links and predecessors refer to it by that name;
    // renaming a stored waypoint would break those lookups.
    const std::string key = waypoint->name;
    return waypoints_.emplace(key, std::move(waypoint)).second;
}

// The match is exact in case, so names must be given in the lower-case form AddModuleWaypoint
// stores.
CWaypoint *CWaypointGraph::FindWaypoint(const std::string &name) {
    auto it = waypoints_.find(name);
    return it == waypoints_.end() ? nullptr : it->second.get();
}

const CWaypoint *CWaypointGraph::FindWaypoint(const std::string &name) const {
    auto it = waypoints_.find(name);
    return it == waypoints_.end() ? nullptr : it->second.get();
}

// The link's target need not exist yet, so modules can be added in any order.
bool CWaypointGraph::InsertLink(const std::string &waypoint, const std::string &link, float distance) {
    CWaypoint *w = FindWaypoint(waypoint);
    return w != nullptr && w->links.emplace(link, distance).second;
}

std::string CWaypointGraph::FindNearest(const Vec3 &position) const {
    const CWaypoint *best = nullptr;
    float bestDistance = 0.0f;
    for (const auto &[name, waypoint] : waypoints_) {
        // A weight below 1 makes a waypoint more attractive: distance 10 at weight 0.5 counts as 5
        // and beats distance 6 at weight 1.
        const float distance = std::sqrt((waypoint->position - position).LengthSquared()) * waypoint->weight;
        // Strictly smaller: the first in name order keeps a tie.
        if (!best || distance < bestDistance) {
            best = waypoint.get();
            bestDistance = distance;
        }
    }
    return best ? best->name : std::string();
}

bool CWaypointGraph::FindPath(const std::string &startName, const std::string &goalName) {
    CWaypoint *start = FindWaypoint(startName);
    CWaypoint *goal = FindWaypoint(goalName);
    if (!start || !goal)
        return false;
    // Raising the number makes the open and closed marks of earlier searches stale at once,
    // without a pass over the waypoints.
    const int32_t current = ++generation_;
    const auto distance = [](const CWaypoint &a, const CWaypoint &b) {
        return std::sqrt((a.position - b.position).LengthSquared());
    };
    start->g = 0.0f;
    start->h = distance(*start, *goal);
    start->f = start->weight * start->h + start->g;
    start->predecessor = "OK";
    start->openGeneration = current;
    std::vector<CWaypoint *> open{start};
    while (!open.empty()) {
        // The f of a waypoint already in the list can drop in place, so the list is scanned each
        // time instead of being kept sorted. On a tie the earlier entry wins.
        auto best = open.begin();
        for (auto it = open.begin() + 1; it != open.end(); ++it)
            if ((*it)->f < (*best)->f)
                best = it;
        CWaypoint *node = *best;
        open.erase(best);
        // Tested when the goal is taken out, not when first reached, so a cheaper way found
        // meanwhile still counts. With start equal to goal this succeeds at once.
        if (node == goal)
            return true;
        for (const auto &[linkName, length] : node->links) {
            CWaypoint *next = FindWaypoint(linkName);
            if (!next)
                continue;
            const float cost = node->g + length;
            const bool seen = next->openGeneration == current || next->closedGeneration == current;
            // With g 5 and a link of 3 the cost is 8: a waypoint already seen at 9 is updated, one
            // at 8 or less is left alone.
            if (seen && !(cost < next->g))
                continue;
            next->g = cost;
            next->h = distance(*next, *goal);
            next->f = next->weight * next->h + cost;
            next->predecessor = node->name;
            // A cheaper way reopens a closed waypoint.
            if (next->closedGeneration == current)
                --next->closedGeneration;
            if (next->openGeneration != current) {
                open.push_back(next);
                next->openGeneration = current;
            }
        }
        node->closedGeneration = current;
    }
    return false;
}

// Waypoints the last search did not reach keep names from older ones, so follow the chain only
// from the goal of a successful FindPath and stop at "OK".
std::string CWaypointGraph::GetPredecessor(const std::string &name) const {
    const CWaypoint *waypoint = FindWaypoint(name);
    return waypoint ? waypoint->predecessor : std::string();
}

bool IsWaypointNodeName(const std::string &name) {
    // The length test comes first because characters 3 and 4 are read; "PP_01" passes, mixed case
    // such as "Pp_01" does not.
    return name.size() >= 5 && (name.compare(0, 3, "PP_") == 0 || name.compare(0, 3, "pp_") == 0) &&
           IsDigit(name[3]) && IsDigit(name[4]);
}

void AddModuleWaypoint(CWaypointGraph &graph, const std::string &moduleName, const CModelDbContent &model,
                       const DbNode &node, const ProcessedMeshTable &meshes) {
    const std::string name = AreaWideName(node.name, moduleName);
    // Used only in the warnings, without the module suffix.
    const std::string shortName = name.substr(0, 6);
    const Vec3 p = node.position;

    auto waypoint = std::make_unique<CWaypoint>();
    waypoint->name = name;
    waypoint->position = p;
    if (auto mesh = meshes.find(node.meshName); mesh != meshes.end() && mesh->second) {
        waypoint->mesh = mesh->second;
        waypoint->radius = mesh->second->box.radius;
    }
    waypoint->weight = 1.0f;
    // If the name is already taken, the earlier waypoint stays and the links read below are added
    // to it.
    graph.InsertWaypoint(std::move(waypoint));

    const std::string &text = node.typeName;
    size_t at = text.empty() ? std::string::npos : FindLink(text, 0);
    // The waypoint is already in the graph here, so one without links remains as a place to arrive
    // at, with no way onward.
    if (at == std::string::npos) {
        ShowWarning("Module %s:\nPt de passage %s n'a aucun lien...\n", moduleName.c_str(),
                    shortName.c_str());
        return;
    }
    while (at != std::string::npos) {
        // An underscore right after six characters marks a name with a module suffix:
        // "PP_01A_MOD2" is taken as 11 characters, "PP_01A PP_02B" as 6. The size test keeps the
        // index inside the text.
        const bool remote = text.size() - at > 6 && text[at + 6] == '_';
        std::string link = text.substr(at, remote ? 11 : 6);
        // Looked up in the model's own spelling, before any lowering. Even a suffixed name must be
        // a node of this model, since its position there gives the link's length.
        auto target = model.nodes.find(link);
        if (target == model.nodes.end()) {
            ShowWarning("Module %s:\nDans pt de passage %s,\n le pt de passage %s n'existe pas...\n",
                        moduleName.c_str(), shortName.c_str(), link.c_str());
        } else {
            const Vec3 d = p - target->second.position;
            graph.InsertLink(name, AreaWideName(link, moduleName), std::sqrt(d.LengthSquared()));
        }
        if (at + 6 >= text.size())
            break;
        // Steps six characters on even after an 11-character name, so the suffix is searched too.
        at = FindLink(text, at + 6);
    }
}
