// Character-effect script (.ses read for a character): read for a character wearing the demo's
// part model (whose "glow" frame is an effect frame), then played for a while.
#include "entities/entite.h"
#include "fuzz/fuzz_support.h"
#include "fx/fx_perso.h"
#include "fx/fx_seed.h"
#include "geometry/mesh_object.h"
#include "geometry/model_lib.h"

#include <cstdlib>
#include <memory>

namespace {

uint32_t FixedSeed() {
    return 1;
}

// The character, made once per process.
Entite &Character() {
    static CModelLib library("glowball", 0, "Objets\\Effets\\Mesh\\", 0);
    static std::unique_ptr<CStaticMeshObject> model;
    static std::unique_ptr<Entite> character;
    if (!character) {
        model = std::make_unique<CStaticMeshObject>("glowball", 0, 100, &library, 0, 0, 1, 0, 1, 0);
        if (!model->BuildFromDb("Objets\\Effets\\Mesh\\", nullptr))
            std::abort();
        character = std::make_unique<Entite>(nullptr, "hero", 1, model.get(), nullptr, 0, 0, 100, 0.0f, 90.0f,
                                             30.0f, -1, -1);
        if (!character->Setup(nullptr, nullptr, nullptr, nullptr, nullptr))
            std::abort();
    }
    return *character;
}

} // namespace

// The demo is made before the first input, so that its making is no input's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseDemoInstallation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    SetFXSeedSource(&FixedSeed);
    fuzz::PutFile("Objets/Effets/fuzz.ses", data, size);
    Entite &character = Character();
    fuzz::Guarded([&] {
        CFXPersoDef def;
        def.Script = "fuzz";
        CFXPerso perso(nullptr, 1, "Objets\\Effets\\", def, &character);
        if (!perso.IsLoaded())
            return;
        perso.Start();
        for (int k = 0; k < 12; ++k)
            perso.FrameUpdate(0.25);
        perso.Stop();
        perso.RewindIfStarted();
    });
    return 0;
}
