#pragma once
// The waypoint graph of a decor area ("Pt de passage" in the messages). Its waypoints are nodes
// of the area's module models: each lists the waypoints it leads to in its type text. Modules
// fill the graph while they load; the route builder of the characters searches it afterwards.
#include "geometry/model_db.h"
#include "geometry/vec3.h"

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
    // Linked waypoint name (lower case) -> distance. Links are one-way.
    std::map<std::string, float> links;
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

    size_t Count() const { return waypoints_.size(); }
    const std::map<std::string, std::unique_ptr<CWaypoint>> &Waypoints() const { return waypoints_; }

private:
    std::map<std::string, std::unique_ptr<CWaypoint>> waypoints_;
};

// "PP_" or "pp_" followed by two digits.
bool IsWaypointNodeName(const std::string &name);

// Turns one waypoint node of a module's model into a graph entry with its links; faults of the
// data are warned about and skipped.
void AddModuleWaypoint(CWaypointGraph &graph, const std::string &moduleName, const CModelDbContent &model,
                       const DbNode &node, const ProcessedMeshTable &meshes);
