#pragma once
// What the effect tests share: scripts written with the .ses writer and read back, owners for the
// components, the debug stream captured, a fixed random seed, and a small effect model.
#include "entities/entite.h"
#include "framework/debug_stream.h"
#include "fx/fx_script.h"
#include "fx/fx_seed.h"
#include "geometry/model_fixture.h"
#include "geometry/model_lib.h"
#include "tools/ses_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fxtest {

// Collects the debug stream's lines while it lives.
class DebugCapture {
public:
    DebugCapture() : saved_(DebugOutput) {
        Text().clear();
        DebugOutput = &Collect;
    }
    ~DebugCapture() { DebugOutput = saved_; }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    static std::string &Text() {
        static std::string text;
        return text;
    }

private:
    static void Collect(const char *line) { Text() += line; }
    DebugOutputFunction saved_;
};

// The effects reseed from a fixed value while it lives.
class FixedSeed {
public:
    explicit FixedSeed(uint32_t seed) {
        Seed() = seed;
        SetFXSeedSource([] { return Seed(); });
    }
    ~FixedSeed() { SetFXSeedSource(nullptr); }
    FixedSeed(const FixedSeed &) = delete;
    FixedSeed &operator=(const FixedSeed &) = delete;

private:
    static uint32_t &Seed() {
        static uint32_t seed = 0;
        return seed;
    }
};

// An entity with that many part records and no model, to own components.
inline std::unique_ptr<Entite> Owner(size_t parts) {
    auto owner = std::make_unique<Entite>(nullptr, "owner_1", 1, nullptr, nullptr, 0, -1, 100, 0.0f, 0.0f,
                                          0.0f, -1, -1);
    owner->partMaterials.resize(parts);
    owner->partOffsets.resize(parts);
    return owner;
}

// The script read without a part; the reader is kept so its tables live on.
inline std::unique_ptr<CObjetEffets> Read(const std::string &text, bool expectParsed = true) {
    auto reader = std::make_unique<CObjetEffets>(nullptr, "");
    EXPECT_EQ(reader->Parse(text.data(), static_cast<int32_t>(text.size()), "test"), expectParsed) << text;
    return reader;
}

inline std::unique_ptr<CObjetEffets> Read(const tools::SesScript &script) {
    return Read(tools::SesText(script));
}

// The declared component of that name, or null.
inline CFXComponent *Declared(const CObjetEffets &reader, const std::string &name) {
    for (const CFXComponentRef &ref : reader.DeclaredComponents())
        if (name == ref.Name.Text())
            return ref.Component.get();
    return nullptr;
}

// A played copy of the declared component of that name, owned by the part.
inline std::unique_ptr<CFXComponent> PartCopy(const CObjetEffets &reader, const std::string &name,
                                              Entite *part) {
    CFXComponent *declared = Declared(reader, name);
    EXPECT_NE(declared, nullptr) << name;
    if (!declared)
        return nullptr;
    auto copy = declared->Copy();
    copy->SetPartOwner(part);
    return copy;
}

inline std::unique_ptr<CFXComponent> CharacterCopy(const CObjetEffets &reader, const std::string &name,
                                                   Entite *character) {
    CFXComponent *declared = Declared(reader, name);
    EXPECT_NE(declared, nullptr) << name;
    if (!declared)
        return nullptr;
    auto copy = declared->Copy();
    copy->SetCharacterOwner(character);
    return copy;
}

// The flame model: mesh frames "fire" and "smoke" marked as effect frames, "base" not, each with a
// mesh of its own material, under a root "_Repere".
inline tools::DbFile FlameDb() {
    tools::DbFile file;
    DbMaterial hot = modeltest::Material("hot", "", 0.25f, 0x1000000);
    modeltest::AddMaterial(file, hot);
    modeltest::AddMaterial(file, modeltest::Material("grey", "", 0.5f, 0x1000002));
    modeltest::AddMesh(file, modeltest::Triangle("firemesh", 1, {"hot"}));
    modeltest::AddMesh(file, modeltest::Triangle("smokemesh", 1, {"grey"}));
    modeltest::AddMesh(file, modeltest::Triangle("basemesh", 1, {"grey"}));
    modeltest::AddNode(file, modeltest::Node("_Repere", "", ""), "a");
    DbNode fire = modeltest::Node("fire", "_Repere", "firemesh");
    fire.kind = kFXEffectFrameKind;
    modeltest::AddNode(file, fire, "b");
    modeltest::AddNode(file, modeltest::Node("base", "_Repere", "basemesh"), "c");
    DbNode smoke = modeltest::Node("smoke", "_Repere", "smokemesh");
    smoke.kind = kFXEffectFrameKind;
    modeltest::AddNode(file, smoke, "d");
    return file;
}

// An effect model: mesh frames "fire" and "smoke" marked as effect frames, "base" not, each with
// a mesh of its own material, under a root "_Repere".
class EffectModel : public modeltest::ModelFolder {
protected:
    void SetUp() override {
        ModelFolder::SetUp();
        tools::DbFile file = FlameDb();
        file.materials[0].record.colour4 = 0x80FF4020; // the "hot" material
        PutDb("Fx/flame.db", file);
        model_ = std::make_unique<CStaticMeshObject>("flame", 0, 100, &lib_, 0, 0, 1, 0, 1, 0);
        ASSERT_TRUE(model_->BuildFromDb("Fx\\", nullptr));
        part_ = std::make_unique<Entite>(nullptr, "flame_3", 3, model_.get(), nullptr, 0, -1, 100, 0.0f,
                                         90.0f, 30.0f, -1, -1);
        ASSERT_TRUE(part_->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        part_.reset();
        model_.reset();
        ModelFolder::TearDown();
    }

    CModelLib lib_{"flame", 0, "Fx\\", 1};
    std::unique_ptr<CStaticMeshObject> model_;
    std::unique_ptr<Entite> part_;
};

} // namespace fxtest
