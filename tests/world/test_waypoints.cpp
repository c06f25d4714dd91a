/*
 * Checks how the nodes of a module's model become a graph of linked waypoints, and how that graph
 * is searched. The loading tests build a model with Node and Add, turn it into waypoints through
 * LoadAll or AddModuleWaypoint, then look them up by lower-case name with the module appended;
 * BoxCapture collects the warnings shown on the way. The WaypointSearch fixture skips models and
 * puts waypoints and links straight into its graph. A search leaves its result in the graph as
 * predecessors, so a path is read after FindPath and before the next search.
 */
#include "world/waypoints.h"

#include "geometry/mesh_geometry.h"
#include "host/message_box.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects the boxes shown while it lives.
class BoxCapture {
public:
    // Members are built in the order they are declared, so dir_ must stay above path_, which is
    // made from it.
    BoxCapture() : path_(dir_.Path() + "/boxes.log") { host::SetBoxLog(path_); }
    ~BoxCapture() { host::SetBoxLog(""); }
    // When no box was logged and the file does not exist, nothing is copied and the result is
    // empty, which is how a test checks that no warning came.
    std::string Text() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    // A private folder: ctest runs the tests of this suite in parallel processes.
    test_support::TempDir dir_{"tbo_wp"};
    std::string path_;
};

// The type name carries the text that lists the node's links. The mesh name is derived from the
// node name, so a mesh table must use keys such as PP_001_mesh.
DbNode Node(const std::string &name, Vec3 position, const std::string &type = "") {
    DbNode node;
    node.name = name;
    node.meshName = name + "_mesh";
    node.typeName = type;
    node.position = position;
    return node;
}

// Nodes are keyed by name: adding the same name twice replaces the first node.
void Add(CModelDbContent &model, const DbNode &node) {
    model.nodes[node.name] = node;
}

// Passes an empty mesh table. A node may link to one that comes later in the loop, since link
// targets are looked up in the model and need not be in the graph yet.
void LoadAll(CWaypointGraph &graph, const std::string &module, const CModelDbContent &model) {
    for (const auto &[name, node] : model.nodes)
        if (IsWaypointNodeName(name))
            AddModuleWaypoint(graph, module, model, node, {});
}

TEST(Waypoints, LocalNamesTakeTheModuleNameAndTheSecondOfTwoIsDropped) {
    CModelDbContent model;
    Add(model, Node("PP_001", Vec3(1, 2, 3), "PP_001_ab12"));
    Add(model, Node("PP_001_ab12", Vec3(7, 7, 7), "PP_001"));
    CWaypointGraph graph;
    BoxCapture boxes;
    // Name order puts PP_001 first.
    LoadAll(graph, "ab12", model);
    // PP_001 gains the module and becomes pp_001_ab12, the name the second node already has in
    // full. The x of 1, not 7, shows that the first one stayed.
    ASSERT_EQ(graph.Count(), 1u);
    const CWaypoint *w = graph.FindWaypoint("pp_001_ab12");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->position.x, 1.0f);
    EXPECT_EQ(w->weight, 1.0f);
}

TEST(Waypoints, LinksOfTheSameModelCarryEuclideanDistances) {
    CModelDbContent model;
    Add(model, Node("PP_001", Vec3(0, 0, 0), "PP_002 PP_003"));
    Add(model, Node("PP_002", Vec3(3, 4, 0), "PP_001"));
    Add(model, Node("PP_003", Vec3(0, 0, -2), "PP_001"));
    CWaypointGraph graph;
    LoadAll(graph, "m1", model);
    const CWaypoint *w = graph.FindWaypoint("pp_001_m1");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->links.size(), 2u);
    // The offset (3, 4, 0) gives the square root of 9 + 16, which is 5.
    EXPECT_FLOAT_EQ(w->links.at("pp_002_m1"), 5.0f);
    EXPECT_FLOAT_EQ(w->links.at("pp_003_m1"), 2.0f);
    // Links are one-way: each lists its own.
    EXPECT_EQ(graph.FindWaypoint("pp_002_m1")->links.size(), 1u);
}

TEST(Waypoints, LowerCaseLinksFollowedByTextAreEachAddedOnce) {
    CModelDbContent model;
    Add(model, Node("pp_010", Vec3(0, 0, 0), "pp_011 pp_012 pp_013 and more text"));
    Add(model, Node("pp_011", Vec3(1, 0, 0), "pp_010"));
    Add(model, Node("pp_012", Vec3(2, 0, 0), "pp_010"));
    Add(model, Node("pp_013", Vec3(3, 0, 0), "pp_010"));
    CWaypointGraph graph;
    BoxCapture boxes;
    LoadAll(graph, "m", model);
    const CWaypoint *w = graph.FindWaypoint("pp_010_m");
    ASSERT_NE(w, nullptr);
    // The words after the last link are neither taken as links nor reported as missing targets.
    EXPECT_EQ(w->links.size(), 3u);
    EXPECT_FLOAT_EQ(w->links.at("pp_013_m"), 3.0f);
    EXPECT_EQ(boxes.Text(), "");
}

TEST(Waypoints, AMissingLinkTargetWarnsAndTheOthersStillCount) {
    CModelDbContent model;
    Add(model, Node("PP_001", Vec3(0, 0, 0), "PP_009 PP_002"));
    Add(model, Node("PP_002", Vec3(0, 1, 0), "PP_001"));
    CWaypointGraph graph;
    BoxCapture boxes;
    LoadAll(graph, "ab12", model);
    const CWaypoint *w = graph.FindWaypoint("pp_001_ab12");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->links.size(), 1u);
    EXPECT_EQ(w->links.count("pp_002_ab12"), 1u);
    // The warning gives the waypoint's own name in lower case without the module, but the missing
    // target as the node's text spells it.
    EXPECT_EQ(
        boxes.Text(),
        "[Warning] Module ab12:\nDans pt de passage pp_001,\n le pt de passage PP_009 n'existe pas...\n\n");
}

TEST(Waypoints, AWaypointWithoutLinksWarns) {
    CModelDbContent model;
    Add(model, Node("PP_004", Vec3(0, 0, 0), ""));
    Add(model, Node("PP_005", Vec3(0, 0, 0), "no links here"));
    CWaypointGraph graph;
    BoxCapture boxes;
    LoadAll(graph, "zz", model);
    // An empty text and a text without a link name are treated alike: the waypoint is still added,
    // with one warning each.
    EXPECT_EQ(graph.Count(), 2u);
    EXPECT_EQ(boxes.Text(), "[Warning] Module zz:\nPt de passage pp_004 n'a aucun lien...\n\n"
                            "[Warning] Module zz:\nPt de passage pp_005 n'a aucun lien...\n\n");
}

TEST(Waypoints, ALongLinkNamesAWaypointOfAnotherModuleAsItIs) {
    CModelDbContent model;
    Add(model, Node("PP_001", Vec3(0, 0, 0), "PP_007_cd34"));
    Add(model, Node("PP_007_cd34", Vec3(0, 0, 6), ""));
    CWaypointGraph graph;
    BoxCapture boxes;
    // Just PP_001 is added, so the length of 6 comes from the target's node in the model. The
    // target already has a module suffix, so ab12 is not appended to it.
    AddModuleWaypoint(graph, "ab12", model, model.nodes.at("PP_001"), {});
    const CWaypoint *w = graph.FindWaypoint("pp_001_ab12");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->links.at("pp_007_cd34"), 6.0f);
}

struct NameCase {
    const char *name;
    bool waypoint;
};

class WaypointNodeName : public testing::TestWithParam<NameCase> {};

TEST_P(WaypointNodeName, NeedsThePrefixAndTwoDigits) {
    EXPECT_EQ(IsWaypointNodeName(GetParam().name), GetParam().waypoint) << GetParam().name;
}

// The prefix is all upper or all lower case, so Pp_001 fails. Two digits must follow it directly:
// PP_1a and PP_0 have one. Text after the digits is allowed, as in PP_001_ab12.
INSTANTIATE_TEST_SUITE_P(Names, WaypointNodeName,
                         testing::Values(NameCase{"PP_001", true}, NameCase{"pp_12", true},
                                         NameCase{"PP_001_ab12", true}, NameCase{"PP_1a", false},
                                         NameCase{"Pp_001", false}, NameCase{"PP_0", false},
                                         NameCase{"P001", false}));

// ---- the search ----

class WaypointSearch : public testing::Test {
protected:
    void Put(const std::string &name, Vec3 position, float weight = 1.0f) {
        auto waypoint = std::make_unique<CWaypoint>();
        waypoint->name = name;
        waypoint->position = position;
        waypoint->weight = weight;
        // The graph takes ownership; the local pointer is empty afterwards.
        graph_.InsertWaypoint(std::move(waypoint));
    }
    // The length is given, not computed from the positions, and the target need not exist.
    void Link(const std::string &from, const std::string &to, float length) {
        graph_.InsertLink(from, to, length);
    }
    // The path found, from the goal back along the predecessors to the start.
    std::vector<std::string> PathBack(const std::string &goal) const {
        std::vector<std::string> names;
        // The start's predecessor is OK, which ends the walk. The limit of ten names ends it too
        // if the predecessors form a loop, so a broken search fails the comparison instead of
        // hanging.
        for (std::string name = goal; name != "OK" && names.size() < 10; name = graph_.GetPredecessor(name))
            names.push_back(name);
        return names;
    }

    // GoogleTest builds a new fixture for each test, so the graph starts empty.
    CWaypointGraph graph_;
};

TEST_F(WaypointSearch, TheNearestMinimisesDistanceTimesWeightAndKeepsTheFirstByNameOnTies) {
    EXPECT_EQ(graph_.FindNearest(Vec3(0, 0, 0)), "");
    Put("pp_b", Vec3(3, 0, 0));
    Put("pp_c", Vec3(-3, 0, 0));
    EXPECT_EQ(graph_.FindNearest(Vec3(0, 0, 0)), "pp_b");
    // Twice as far at half the weight: a tie, which pp_b keeps.
    Put("pp_d", Vec3(0, 0, 6), 0.5f);
    EXPECT_EQ(graph_.FindNearest(Vec3(0, 0, 0)), "pp_b");
    // Three times as far at a quarter of the weight: nearer.
    Put("pp_e", Vec3(0, 0, 9), 0.25f);
    // The scores are now 3 for pp_b, pp_c and pp_d, and 9 * 0.25 = 2.25 for pp_e.
    EXPECT_EQ(graph_.FindNearest(Vec3(0, 0, 0)), "pp_e");
    Put("pp_a", Vec3(0, 0, -2.25f));
    // pp_a also scores 2.25. It wins although it was put in last, so ties go by name and not by
    // order of insertion.
    EXPECT_EQ(graph_.FindNearest(Vec3(0, 0, 0)), "pp_a");
}

TEST_F(WaypointSearch, ThePathTakesTheCheapestLinksAndTheStartHoldsOK) {
    // a -> b -> d costs 4, a -> c -> d costs 12, and a -> d does not exist.
    Put("pp_a", Vec3(0, 0, 0));
    Put("pp_b", Vec3(2, 0, 0));
    Put("pp_c", Vec3(0, 0, 2));
    Put("pp_d", Vec3(2, 0, 2));
    Link("pp_a", "pp_c", 2);
    // Costs 10 although the two points are 2 apart: the search must add up link lengths, not
    // distances between positions.
    Link("pp_c", "pp_d", 10);
    Link("pp_a", "pp_b", 2);
    Link("pp_b", "pp_d", 2);
    ASSERT_TRUE(graph_.FindPath("pp_a", "pp_d"));
    EXPECT_EQ(PathBack("pp_d"), (std::vector<std::string>{"pp_d", "pp_b", "pp_a"}));
    EXPECT_EQ(graph_.GetPredecessor("pp_a"), "OK");
    EXPECT_EQ(graph_.GetPredecessor("pp_none"), "");
    // Links are one-way: nothing leads back.
    EXPECT_FALSE(graph_.FindPath("pp_d", "pp_a"));
    // A new search needs no clearing: the same graph answers again.
    ASSERT_TRUE(graph_.FindPath("pp_c", "pp_d"));
    EXPECT_EQ(PathBack("pp_d"), (std::vector<std::string>{"pp_d", "pp_c"}));
    // A start that is also the goal counts as found, and the path is that one name.
    ASSERT_TRUE(graph_.FindPath("pp_b", "pp_b"));
    EXPECT_EQ(PathBack("pp_b"), (std::vector<std::string>{"pp_b"}));
}

TEST_F(WaypointSearch, ALinkToAMissingWaypointIsPassedOverAndUnknownEndsFail) {
    Put("pp_a", Vec3(0, 0, 0));
    Put("pp_b", Vec3(1, 0, 0));
    // At 0.5 this link is cheaper than the one to pp_b, so the search meets the missing waypoint
    // and must still go on to pp_b.
    Link("pp_a", "pp_gone", 0.5f);
    Link("pp_a", "pp_b", 1);
    ASSERT_TRUE(graph_.FindPath("pp_a", "pp_b"));
    EXPECT_EQ(PathBack("pp_b"), (std::vector<std::string>{"pp_b", "pp_a"}));
    EXPECT_FALSE(graph_.FindPath("pp_a", "pp_gone"));
    EXPECT_FALSE(graph_.FindPath("pp_gone", "pp_a"));
}

TEST(Waypoints, AWaypointsArrivalRadiusIsItsMeshRadius) {
    CModelDbContent model;
    Add(model, Node("PP_001", Vec3(0, 0, 0), "PP_002"));
    Add(model, Node("PP_002", Vec3(0, 0, 6), "PP_001"));
    auto mesh = std::make_shared<CMeshGeometry>();
    mesh->box.radius = 12.5f;
    // PP_002 has no mesh in the table, so its radius stays 0 and it is still added.
    ProcessedMeshTable meshes{{"PP_001_mesh", mesh}};
    CWaypointGraph graph;
    BoxCapture boxes;
    for (const char *name : {"PP_001", "PP_002"})
        AddModuleWaypoint(graph, "ab12", model, model.nodes.at(name), meshes);
    EXPECT_FLOAT_EQ(graph.FindWaypoint("pp_001_ab12")->radius, 12.5f);
    EXPECT_FLOAT_EQ(graph.FindWaypoint("pp_002_ab12")->radius, 0.0f);
}

} // namespace
