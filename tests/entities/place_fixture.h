#pragma once
// A small installation for the entity manager: a landscape area of four modules made of one room
// model (4 holds entry box 1 and position boxes 2 and 3), the demo crate and hero models with the
// demo walker automaton, an entity configuration and decor script of the test's making, and the
// null sound device opened as start-up opens a driver.
#include "entities/entite.h"
#include "entities/objman.h"
#include "host/message_box.h"
#include "host/sound.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "support/sound_support.h"
#include "support/test_support.h"
#include "tools/db_writer.h"
#include "tools/demo_entities.h"
#include "tools/demo_models.h"
#include "tools/entity_cfg_writer.h"
#include "world/dec_man.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace placetest {

struct RoomBox {
    const char *name;
    Vec3 position;
};

// A room module: camera C01 and a 100-unit box mesh placed at each of the boxes given.
inline tools::DbFile RoomModel(const std::vector<RoomBox> &boxes = {{"P001", Vec3(0, 0, 0)},
                                                                    {"P002", Vec3(100, 0, 0)}}) {
    tools::DbFile file;
    DbCamera camera;
    camera.name = "C01";
    camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    file.cameras.push_back({"C01", 11, camera});
    DbMeshNode box;
    box.name = "box";
    for (int i = 0; i < 8; ++i)
        box.vertices.push_back(Vec3(i & 1 ? 50.0f : -50.0f, i & 2 ? 50.0f : -50.0f, i & 4 ? 50.0f : -50.0f));
    box.vertexCount = 8;
    file.meshes.push_back({"box", 11, box, {}});
    for (const auto &[name, position] : boxes) {
        DbNode node;
        node.name = name;
        node.meshName = "box";
        node.typeName = "mesh";
        node.position = position;
        file.nodes.push_back({name, 11, node});
    }
    return file;
}

// The decor script: landscape 1, one area; modules 4 to 7 with the module lines given (module 4
// also gets the entry and position boxes and the extra lines, ACT entries for instance).
inline std::string DecorScript(const std::string &module4Lines, const std::string &module5Lines = "",
                               const std::string &module6Lines = "", const std::string &module7Lines = "") {
    return "SCRIPT_DECOR\n"
           "SECTION IN\n[def, 0]\nID 0\n[def, 1]\nAREA 0 1\nSECTION END\n"
           "SECTION LAND\n[def, 0]\nID 1\n[def, 1]\nNAME \"Test\"\n"
           "[mod, 4]\nFILE \"room\"\nIN 1 1 0\nPBOX 2 2 0\n" +
           module4Lines + "[mod, 5]\nFILE \"room\"\nIN 5 1 0\n" + module5Lines +
           "[mod, 6]\nFILE \"room\"\nIN 6 1 0\n" + module6Lines + "[mod, 7]\nFILE \"room\"\nIN 7 1 0\n" +
           module7Lines + "SECTION END\n";
}

// Types "crate" (id 20, static) and "hero" (id 10, the walker automaton, family "Humain" id 1);
// the tests add their definitions and sounds.
inline tools::EntityCfg BaseConfiguration() {
    tools::EntityCfg cfg;
    cfg.mesh = "Mesh\\";
    cfg.texture = "Mesh\\";
    cfg.anim = "Anim\\";
    cfg.automaton = "Auto\\";
    cfg.program = "Prog\\";
    cfg.sound = "Sons\\";
    cfg.families.push_back({"Humain", 1, "", {}});
    tools::EntityCfgType hero;
    hero.name = "hero";
    hero.id = 10;
    hero.family = "Humain";
    hero.automaton = "walker";
    cfg.types.push_back(hero);
    tools::EntityCfgType crate;
    crate.name = "crate";
    crate.id = 20;
    cfg.types.push_back(crate);
    return cfg;
}

inline tools::EntityCfgDefinition Definition(const char *name, int32_t id, const char *type) {
    tools::EntityCfgDefinition d;
    d.name = name;
    d.id = id;
    d.type = type;
    d.radius = 20;
    return d;
}

class PlaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SoundIsOpen = 0;
        Sound3DEnabled = 0;
        Sound3DSoftware = 0;
        host::SetBoxLog(root_.Path() + "/boxes.log");
        std::string error;
        for (const char *folder : {"Modules", "Objets/Mesh", "Objets/Anim", "Objets/Sons", "Objets/Prog"})
            std::filesystem::create_directories(root_.Path() + "/" + folder);
        ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Modules/room.db", RoomModel(), error)) << error;
        ASSERT_TRUE(
            tools::WriteAutoEvents(root_.Path() + "/Objets/events.txt", tools::DemoAutoEventNames(), error));
        ASSERT_TRUE(
            tools::WriteDbFile(root_.Path() + "/Objets/Mesh/crate.db", tools::DemoCrateModel(), error));
        ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Objets/Mesh/hero.db", tools::DemoHeroModel(), error));
        for (const char *animation : {"pause", "walk", "bend", "gesture", "fight"})
            ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Objets/Anim/" + animation + ".db",
                                           tools::DemoHeroAnimation(animation), error));
        root_.Put("Objets/Auto/walker.aut", tools::DemoWalkerAutomaton());
    }
    void TearDown() override {
        objMan_.reset();
        decMan_.reset();
        sound_support::CloseTestSound();
        host::SetBoxLog("");
    }

    // The null device opened as start-up opens a driver (with 3D or not).
    void OpenSound(bool with3D) {
        ASSERT_TRUE(sound_support::OpenTestSound(with3D));
    }

    // Writes the configuration and decor script, enters the area and reads the definitions.
    void Start(const tools::EntityCfg &cfg, const std::string &decorScript) {
        std::string error;
        ASSERT_TRUE(tools::WriteEntityCfg(root_.Path() + "/Objets/Entite.cfg", cfg, error)) << error;
        root_.Put("Decor/Q001.sdc", decorScript);
        decMan_ = std::make_unique<CDecMan>("Decor\\", "Modules\\");
        ASSERT_TRUE(decMan_->LoadLandscape(1, true));
        ASSERT_TRUE(decMan_->GetCurrentAreaId(area_));
        objMan_ = std::make_unique<ObjMan>("Objets\\", decMan_.get(), tools::kDemoEventScript);
        ASSERT_TRUE(objMan_->LoadDefinitions());
    }

    std::string Boxes() const {
        std::ifstream in(root_.Path() + "/boxes.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void ClearBoxes() const { std::ofstream(root_.Path() + "/boxes.log", std::ios::trunc); }

    // Stereo frames of the device's output.
    std::vector<int16_t> Mix(size_t frames) {
        return sound_support::MixTestSound(frames);
    }

    test_support::DataRootFolder root_{"tbo_place"};
    std::unique_ptr<CDecMan> decMan_;
    std::unique_ptr<ObjMan> objMan_;
    int32_t area_ = -1;
};

} // namespace placetest
