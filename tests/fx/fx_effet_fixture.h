#pragma once
// What the tests of effect descriptors, parts and character effects share: an effects folder in a
// data root of its own ("Effects\" with its "fxauto.cfg", the part model "Mesh\flame.db" whose
// frames "fire" and "smoke" are effect frames, scripts and ".eff" files written with the writers),
// a test callback, and the game save in which records are written.
#include "fx/fx_effet.h"
#include "fx_fixture.h"
#include "tests/support/save_fixture.h"
#include "tools/eff_writer.h"

#include <fstream>
#include <sstream>

namespace fxtest {

// A colour variation that plays for one second (keys at steps 0 and 30).
inline tools::SesComponent OneSecondGlow(const std::string &name) {
    return tools::SesTransparency(name, "additive", "LINEAR", {{0, 0, 0, 0}, {30, 255, 255, 255}});
}

// A script of one "main" block on the frames.
inline tools::SesScript Script(const std::vector<tools::SesComponent> &components,
                               const std::vector<std::string> &frames,
                               const std::vector<std::string> &statements) {
    tools::SesScript script;
    script.components = components;
    script.mains.push_back({frames, statements});
    return script;
}

// Records the fires it sees.
class RecordingCallback : public CFXCallback {
public:
    RecordingCallback(int32_t id, int32_t key, int32_t fxId, double threshold, int32_t user, int32_t *fires)
        : CFXCallback(id, key, fxId, threshold, user), fires_(fires) {}
    bool Fire(int32_t fxId, const char *, int32_t user, int32_t) override {
        ++*fires_;
        lastFx = fxId;
        lastUser = user;
        return true;
    }
    int32_t lastFx = 0;
    int32_t lastUser = 0;

private:
    int32_t *fires_;
};

class EffetFolder : public modeltest::ModelFolder {
protected:
    void SetUp() override {
        ModelFolder::SetUp();
        Put("Saves/USER00/keep", "");
        tools::FxAutoCfg cfg;
        cfg.mesh = "Mesh\\";
        cfg.texture = "Mesh\\";
        cfg.anim = "Anim\\";
        Put("Effects/fxauto.cfg", tools::FxAutoCfgText(cfg));
        PutDb("Effects/Mesh/flame.db", FlameDb());
        // A character wearing the same model, for character effects and bound parts.
        characterModel_ = std::make_unique<CStaticMeshObject>("flame", 0, 100, &lib_, 0, 0, 1, 0, 1, 0);
        ASSERT_TRUE(characterModel_->BuildFromDb("Effects\\Mesh\\", nullptr));
        character_ = std::make_unique<Entite>(nullptr, "hero", 9, characterModel_.get(), nullptr, 4, 2, 100,
                                              0.0f, 90.0f, 30.0f, -1, -1);
        ASSERT_TRUE(character_->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        CloseCurrentSave();
        character_.reset();
        characterModel_.reset();
        ModelFolder::TearDown();
    }

    void PutScript(const std::string &name, const tools::SesScript &script) {
        Put("Effects/" + name + ".ses", tools::SesText(script));
    }
    void PutEff(const std::string &name, const tools::EffFile &file) {
        Put("Effects/" + name + ".eff", tools::EffText(file));
    }
    std::unique_ptr<CFXEffet> Load(const std::string &name) {
        auto effet = std::make_unique<CFXEffet>(nullptr, nullptr, "Effects\\", name.c_str());
        EXPECT_TRUE(effet->LoadEff()) << name;
        return effet;
    }
    std::string BoxLog() const {
        std::ifstream in(boxLog_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The game save of slot 7 holding what the writer writes in section "Eng"; its text.
    template <class F> std::string SaveEng(F &&write) {
        EXPECT_TRUE(test_support::BeginGameSave(7));
        SaveWriteSection("Eng");
        write();
        EXPECT_TRUE(CloseSaveArchive());
        std::ifstream in(dir_.Path() + "/hd/Saves/USER00/G07C.SAV", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Opens the save of slot 7 inside its first object of "Eng" (a descriptor's).
    bool OpenEng() {
        CStr className;
        uint32_t id = 0;
        return test_support::OpenGameSaveObject(7, "Eng", false, className, id);
    }

    CModelLib lib_{"flame", 0, "Effects\\Anim\\", 1};
    std::unique_ptr<CStaticMeshObject> characterModel_;
    std::unique_ptr<Entite> character_;
};

} // namespace fxtest
