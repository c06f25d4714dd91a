#include "world/waypoints.h"

#include "host/message_box.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Collects the boxes shown while it lives.
class BoxCapture {
public:
    BoxCapture() : path_(dir_.Path() + "/boxes.log") { host::SetBoxLog(path_); }
    ~BoxCapture() { host::SetBoxLog(""); }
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

DbNode Node(const std::string &name, Vec3 position, const std::string &type = "") {
    DbNode node;
    node.name = name;
    node.meshName = name + "_mesh";
    node.typeName = type;
    node.position = position;
    return node;
}

void Add(CModelDbContent &model, const DbNode &node) {
    model.nodes[node.name] = node;
}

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

INSTANTIATE_TEST_SUITE_P(Names, WaypointNodeName,
                         testing::Values(NameCase{"PP_001", true}, NameCase{"pp_12", true},
                                         NameCase{"PP_001_ab12", true}, NameCase{"PP_1a", false},
                                         NameCase{"Pp_001", false}, NameCase{"PP_0", false},
                                         NameCase{"P001", false}));

} // namespace
