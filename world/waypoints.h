#pragma once
// The waypoint graph of a decor area ("Pt de passage" in the messages). Its waypoints are nodes
// of the area's module models: each lists the waypoints it leads to in its type text. Modules
// fill the graph while they load; the route builder of the characters searches it afterwards
// (an A* search whose fields live in the waypoints, made fresh by a generation counter).
#include "geometry/model_db.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CMeshGeometry;

// Compiled meshes of one model, by mesh name; shared so that waypoints keep theirs after the
// module's loading has let the table go.
using ProcessedMeshTable = std::map<std::string, std::shared_ptr<const CMeshGeometry>>;

struct CWaypoint {
    std::string name; // lower case
    Vec3 position;    // the node position as stored in the model
    std::shared_ptr<const CMeshGeometry> mesh;
    float weight = 1.0f;
    // How close a walker must come; the radius of the node's mesh, 0 without one.
    float radius = 0.0f;
    // Linked waypoint name (lower case) -> distance. Links are one-way.
    std::map<std::string, float> links;

    // Written by the search. A field counts only when its generation is the search's own.
    float g = 0.0f; // cost from the start
    float h = 0.0f; // straight distance to the goal
    float f = 0.0f; // weight * h + g
    int32_t openGeneration = 0;
    int32_t closedGeneration = 0;
    std::string predecessor; // "OK" for the start
};

class CWaypointGraph {
public:
    // An existing waypoint of that name is kept and the new one dropped; answers whether it
    // was inserted.
    bool InsertWaypoint(std::unique_ptr<CWaypoint> waypoint);
    CWaypoint *FindWaypoint(const std::string &name);
    const CWaypoint *FindWaypoint(const std::string &name) const;
    // An existing link of that name is kept. False when the waypoint is not in the graph or
    // already had the link.
    bool InsertLink(const std::string &waypoint, const std::string &link, float distance);

    // The waypoint minimising its distance to the position times its weight; on ties the first
    // in name order. Empty when the graph has none.
    std::string FindNearest(const Vec3 &position) const;
    // A* from start to goal over the links. On success every waypoint of the path holds its
    // predecessor's name and the start holds "OK". False when either name is unknown or the goal
    // cannot be reached; links naming a missing waypoint are passed over.
    bool FindPath(const std::string &start, const std::string &goal);
    // The predecessor the last search stored; empty for an unknown name.
    std::string GetPredecessor(const std::string &name) const;

    size_t Count() const { return waypoints_.size(); }
    const std::map<std::string, std::unique_ptr<CWaypoint>> &Waypoints() const { return waypoints_; }

private:
    std::map<std::string, std::unique_ptr<CWaypoint>> waypoints_;
    int32_t generation_ = 0; // one more per search
};

// "PP_" or "pp_" followed by two digits.
bool IsWaypointNodeName(const std::string &name);

// Turns one waypoint node of a module's model into a graph entry with its links; faults of the
// data are warned about and skipped.
void AddModuleWaypoint(CWaypointGraph &graph, const std::string &moduleName, const CModelDbContent &model,
                       const DbNode &node, const ProcessedMeshTable &meshes);
