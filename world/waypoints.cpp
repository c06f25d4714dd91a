#include "world/waypoints.h"

#include "framework/errors.h"

#include <cmath>

namespace {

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
    return AsciiLower(name.size() == 6 ? name + "_" + moduleName : name);
}

size_t FindLink(const std::string &text, size_t from) {
    size_t at = text.find("PP_", from);
    if (at == std::string::npos)
        at = text.find("pp_", from);
    return at;
}

} // namespace

bool CWaypointGraph::InsertWaypoint(std::unique_ptr<CWaypoint> waypoint) {
    const std::string key = waypoint->name;
    return waypoints_.emplace(key, std::move(waypoint)).second;
}

CWaypoint *CWaypointGraph::FindWaypoint(const std::string &name) {
    auto it = waypoints_.find(name);
    return it == waypoints_.end() ? nullptr : it->second.get();
}

const CWaypoint *CWaypointGraph::FindWaypoint(const std::string &name) const {
    auto it = waypoints_.find(name);
    return it == waypoints_.end() ? nullptr : it->second.get();
}

bool CWaypointGraph::InsertLink(const std::string &waypoint, const std::string &link, float distance) {
    CWaypoint *w = FindWaypoint(waypoint);
    return w != nullptr && w->links.emplace(link, distance).second;
}

bool IsWaypointNodeName(const std::string &name) {
    return name.size() >= 5 && (name.compare(0, 3, "PP_") == 0 || name.compare(0, 3, "pp_") == 0) &&
           IsDigit(name[3]) && IsDigit(name[4]);
}

void AddModuleWaypoint(CWaypointGraph &graph, const std::string &moduleName, const CModelDbContent &model,
                       const DbNode &node, const ProcessedMeshTable &meshes) {
    const std::string name = AreaWideName(node.name, moduleName);
    const std::string shortName = name.substr(0, 6);
    const Vec3 p = node.position;

    auto waypoint = std::make_unique<CWaypoint>();
    waypoint->name = name;
    waypoint->position = p;
    if (auto mesh = meshes.find(node.meshName); mesh != meshes.end())
        waypoint->mesh = mesh->second;
    waypoint->weight = 1.0f;
    graph.InsertWaypoint(std::move(waypoint));

    const std::string &text = node.typeName;
    size_t at = text.empty() ? std::string::npos : FindLink(text, 0);
    if (at == std::string::npos) {
        ShowWarning("Module %s:\nPt de passage %s n'a aucun lien...\n", moduleName.c_str(),
                    shortName.c_str());
        return;
    }
    while (at != std::string::npos) {
        const bool remote = text.size() - at > 6 && text[at + 6] == '_';
        std::string link = text.substr(at, remote ? 11 : 6);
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
        at = FindLink(text, at + 6);
    }
}
