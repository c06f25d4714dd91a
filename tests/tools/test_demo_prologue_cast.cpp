// The demo prologue's cast in metres: the entity configuration gives it its own types, the
// models and animations shrink to the plain's scale, and the automata play those animations.
#include "tools/demo_entities.h"
#include "tools/demo_models.h"
#include "tools/demo_prologue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

const tools::EntityCfgDefinition *FindDefinition(const tools::EntityCfg &cfg, int32_t id) {
    for (const auto &d : cfg.definitions)
        if (d.id == id)
            return &d;
    return nullptr;
}

struct CastRow {
    int32_t id;
    const char *type;
    int32_t radius; // thousandths of a unit before the unit scale of 10
};

const CastRow kCast[] = {
    {425, tools::kDemoCastType, 25},       {424, tools::kDemoGuideType, 25},
    {427, "Hero\\veilleur", 25},           {428, "Hero\\veilleuse", 25},
    {429, "Hero\\lutteur", 25},            {572, "Hero\\sombre", 25},
    {573, "Hero\\lueur", 25},              {574, "Hero\\arbitre", 25},
    {599, "Hero\\repere", 25},             {87, tools::kDemoCastObjectType, 20},
    {88, tools::kDemoCastObjectType, 20},  {144, tools::kDemoCastObjectType, 20},
    {145, tools::kDemoCastObjectType, 20}, {1194, tools::kDemoCastStaffType, 20},
    {tools::kDemoPrologueDoorId, tools::kDemoCastDoorType, 20},
};

TEST(DemoPrologueCast, EveryMemberHasATypeInMetresAndARadiusToMatch) {
    const tools::EntityCfg cfg = tools::DemoEntityCfg();
    for (const CastRow &row : kCast) {
        const tools::EntityCfgDefinition *d = FindDefinition(cfg, row.id);
        ASSERT_NE(d, nullptr) << row.id;
        EXPECT_EQ(d->type, row.type) << row.id;
        EXPECT_EQ(d->radius, row.radius) << row.id;
    }
    // The rest of the demo keeps its own scale: the hall's hero and door.
    EXPECT_EQ(FindDefinition(cfg, tools::kDemoHeroId)->type, "Hero\\hero");
    EXPECT_EQ(FindDefinition(cfg, tools::kDemoDoorEntityId)->type, tools::kDemoDoorType);
    bool familyFound = false;
    for (const auto &type : cfg.types)
        if (type.name == tools::kDemoCastType || type.name == tools::kDemoGuideType ||
            type.name == "Hero\\veilleur" || type.name == "Hero\\repere") {
            EXPECT_EQ(type.family, "Plaine");
            for (const auto &family : cfg.families)
                familyFound = familyFound || (family.name == "Plaine" && family.automaton == "plaine");
        }
    EXPECT_TRUE(familyFound);
}

const DbNode &Node(const tools::DbFile &file, const std::string &name) {
    for (const auto &entry : file.nodes)
        if (entry.key == name)
            return entry.record;
    ADD_FAILURE() << "no node " << name;
    return file.nodes.front().record;
}

TEST(DemoPrologueCast, ModelsAndAnimationsAreTheDemosAtAHundredthOfTheirSize) {
    const tools::DbFile hero = tools::DemoHeroModel(), small = tools::DemoCastHeroModel();
    EXPECT_FLOAT_EQ(Node(small, "hip").position.y, Node(hero, "hip").position.y * 0.01f);
    ASSERT_EQ(small.meshes.size(), hero.meshes.size());
    const auto &big = hero.meshes.front().record, &little = small.meshes.front().record;
    ASSERT_EQ(little.vertices.size(), big.vertices.size());
    EXPECT_FLOAT_EQ(little.vertices[5].x, big.vertices[5].x * 0.01f);
    EXPECT_FLOAT_EQ(little.transform.radius, big.transform.radius * 0.01f);
    EXPECT_FLOAT_EQ(little.facePlanes[3].distance, big.facePlanes[3].distance * 0.01f);
    EXPECT_FLOAT_EQ(little.facePlanes[3].normal.y, big.facePlanes[3].normal.y);
    EXPECT_EQ(little.uvs.size(), big.uvs.size());

    const tools::DbFile crate = tools::DemoCastCrateModel();
    EXPECT_FLOAT_EQ(crate.meshes.front().record.transform.extents[1], 0.2f);

    // A walk cycle carries the reference bone one unit forward.
    const tools::DbFile walk = tools::DemoCastAnimation("walk");
    bool found = false;
    for (const auto &track : walk.animTracks)
        if (track.record.name == "_Repere") {
            ASSERT_FALSE(track.record.posKeys.empty());
            EXPECT_NEAR(track.record.posKeys.back().value.z, -1.0f, 1e-6f);
            found = true;
        }
    EXPECT_TRUE(found);
}

// The state lines outside the braces: name, then animation file.
std::vector<std::pair<std::string, std::string>> StateFiles(const std::string &automaton) {
    std::vector<std::pair<std::string, std::string>> states;
    std::istringstream in(automaton);
    bool inMoves = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "{" || line == "}") {
            inMoves = line == "{";
            continue;
        }
        if (inMoves || line.empty() || line == "perso" || line == "end")
            continue;
        const size_t nameEnd = line[0] == '"' ? line.find('"', 1) + 1 : line.find(' ');
        const size_t fileEnd = line.find(' ', nameEnd + 1);
        states.emplace_back(line.substr(0, nameEnd), line.substr(nameEnd + 1, fileEnd - nameEnd - 1));
    }
    return states;
}

TEST(DemoPrologueCast, TheAutomataPlayTheAnimationsInMetresAndKeepTheirMoves) {
    for (const std::string &automaton :
         {tools::DemoPrologueAutomaton(), tools::DemoGuideAutomaton(), tools::DemoCastFamilyAutomaton()}) {
        const auto states = StateFiles(automaton);
        ASSERT_GE(states.size(), 2u);
        for (const auto &[state, file] : states)
            EXPECT_EQ(file.rfind("m_", 0), 0u) << state << " plays " << file;
    }
    const std::string prologue = tools::DemoPrologueAutomaton();
    EXPECT_NE(prologue.find("\"pause - pick 2\" m_bend\n"), std::string::npos);
    EXPECT_NE(prologue.find("\"tenir cheval\" m_pause break standby\n"), std::string::npos);
    // The moves name states, which keep their names.
    EXPECT_NE(prologue.find("\navancer walk\n"), std::string::npos);
    EXPECT_EQ(prologue.find("m_m_"), std::string::npos);
}

} // namespace

namespace {

Vec3 NodePosition(const tools::DbFile &file, const std::string &name) {
    for (const auto &node : file.nodes)
        if (node.key == name)
            return node.record.position;
    ADD_FAILURE() << "no node " << name;
    return {};
}

// The opening camera (C04) looks at the hero on his opening walk, boxes 11, 13 and 15: the guide's
// box 16 lies far enough off that line that the whole guide is seen beside the hero, not behind him.
TEST(DemoPrologueCast, TheOpeningCameraSeesTheGuideBesideTheHeroesWalk) {
    const tools::DbFile plain = tools::DemoPrologueModel();
    Vec3 camera;
    bool found = false;
    for (const auto &entry : plain.cameras)
        if (entry.key == "C04") {
            camera = entry.record.position;
            found = true;
        }
    ASSERT_TRUE(found);
    const Vec3 guide = NodePosition(plain, "P016");
    // Half a person's width (0.25) at each one's distance, and a margin.
    const float guideAngle = std::atan2(guide.x - camera.x, camera.z - guide.z);
    for (const char *box : {"P011", "P013", "P015"}) {
        const Vec3 hero = NodePosition(plain, box);
        const float heroAngle = std::atan2(hero.x - camera.x, camera.z - hero.z);
        const float apart = std::abs(guideAngle - heroAngle);
        EXPECT_GT(apart, 0.25f / (camera.z - hero.z) + 0.25f / (camera.z - guide.z) + 0.02f) << box;
    }
}

// The guide's staff is what he holds: the demo's people have no hand bones, so it stands at his
// feet, and it must stand beside him, not round them as the crate did.
TEST(DemoPrologueCast, TheGuidesStaffStandsBesideHisFeet) {
    const tools::EntityCfg cfg = tools::DemoEntityCfg();
    const tools::EntityCfgDefinition *staff = FindDefinition(cfg, 1194);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->type, tools::kDemoCastStaffType);
    const tools::DbFile model = tools::DemoCastStaffModel();
    ASSERT_EQ(model.meshes.size(), 1u);
    // Held, the model's root turns a quarter about x: its -z is up, its y the holder's -z.
    float nearest = 1e9f, top = 0.0f;
    for (const Vec3 &v : model.meshes[0].record.vertices) {
        nearest = std::min(nearest, std::hypot(v.x, v.y));
        top = std::min(top, v.z);
    }
    EXPECT_GT(nearest, 0.25f) << "clear of the body's half-width";
    EXPECT_LT(top, -1.4f) << "as tall as its holder";
}

} // namespace
