// Effect descriptor (.eff): read from the demo installation's effects folder, so that part lines
// naming the demo's part model and scripts make instances; each is created, started, updated for
// a while, stopped, saved nowhere and removed.
#include "fuzz/fuzz_support.h"
#include "fx/fx_effet.h"
#include "fx/fx_seed.h"

namespace {

uint32_t FixedSeed() {
    return 1;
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
    fuzz::PutFile("Objets/Effets/fuzz.eff", data, size);
    fuzz::Guarded([&] {
        CFXEffet effet(nullptr, nullptr, "Objets\\Effets\\", "fuzz");
        if (!effet.LoadEff())
            return;
        if (!effet.CreateAutonomes(1, nullptr, 0, 100))
            return;
        effet.StartInstance(1);
        for (int k = 0; k < 40; ++k)
            effet.Update(0.05);
        effet.PauseInstance(1);
        effet.ResumeInstance(1);
        effet.StopInstance(1);
        effet.IsInstanceDone(1);
        effet.RemoveInstance(1);
    });
    return 0;
}
