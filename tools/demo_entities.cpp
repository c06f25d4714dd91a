#include "tools/demo_entities.h"

#include "tools/warp_writer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

EntityCfgDefinition Definition(const char *name, int32_t id, const char *type, int32_t radius) {
    EntityCfgDefinition d;
    d.name = name;
    d.id = id;
    d.type = type;
    d.radius = radius;
    return d;
}

} // namespace

EntityCfg DemoEntityCfg() {
    EntityCfg cfg;
    cfg.anim = "Hero\\";
    cfg.automaton = "Hero\\";

    EntityCfgFamily hero;
    hero.name = "Hero";
    hero.id = 1;
    hero.automaton = "hero";
    cfg.families.push_back(hero);

    EntityCfgType heroType;
    heroType.name = "Hero\\hero";
    heroType.id = 1;
    heroType.family = "Hero";
    heroType.automaton = "walker";
    heroType.rotation = 90;
    heroType.rotationC = 45;
    // Authored with y vertical (its ground sphere rests on the floor under the reference bone),
    // and it collides like a character.
    heroType.flags = 3;
    cfg.types.push_back(heroType);

    EntityCfgType crateType;
    crateType.name = "Crate\\crate";
    crateType.id = 2;
    cfg.types.push_back(crateType);

    // Radii are in thousandths of a unit before the unit scale of 10.
    cfg.definitions.push_back(Definition("Hero", kDemoHeroId, "Hero\\hero", 2500));
    cfg.definitions.push_back(Definition("Crate", kDemoCrateId, "Crate\\crate", 2000));
    cfg.definitions.push_back(Definition("door", kDemoDoorEntityId, "Crate\\crate", 2000));
    return cfg;
}

std::vector<std::string> DemoAutoEventNames() {
    return {"rien", "avancer", "reculer", "gauche", "droite", "courir"};
}

std::string DemoWalkerAutomaton() {
    return "perso\n"
           "pause pause break standby rotation_1\n"
           "{\n"
           "avancer walk\n"
           "courir walk\n"
           "default pause\n"
           "}\n"
           "walk walk break rotation_1\n"
           "{\n"
           "avancer walk\n"
           "courir walk\n"
           "default pause\n"
           "}\n"
           "end\n";
}

bool WriteDemoEntities(const std::string &objectsFolder, const std::string &eventScript, std::string &error) {
    const fs::path objects = objectsFolder;
    if (!WriteEntityCfg((objects / "Entite.cfg").string(), DemoEntityCfg(), error) ||
        !WriteAutoEvents((objects / eventScript).string(), DemoAutoEventNames(), error))
        return false;
    std::error_code ec;
    fs::create_directories(objects / "Hero", ec);
    std::ofstream out(objects / "Hero" / "walker.aut", std::ios::binary | std::ios::trunc);
    out << DemoWalkerAutomaton();
    out.close();
    if (ec || !out) {
        error = "cannot write " + (objects / "Hero" / "walker.aut").string();
        return false;
    }
    return true;
}

bool WriteDemoWarps(const std::string &warpsFolder, std::string &error) {
    return WriteWarpDepthMaps(warpsFolder, "hall01", 0.0f, -250.0f, -480.0f, kDemoWarpSize, error) &&
           WriteWarpDepthMaps(warpsFolder, "hall02", 0.0f, -250.0f, 480.0f, kDemoWarpSize, error);
}

} // namespace tools
