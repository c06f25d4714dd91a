// A saved game loaded into the demo installation as the game loads it: a fresh world and engine,
// the interpreter built from section "Int" and restored over the scripts of the saved position,
// then the engine's section "Adv", the world's "Eng" and the current area's state.
#include "adventure/aengine.h"
#include "framework/ini_file.h"
#include "framework/save_archive.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"
#include "media/sound_flags.h"
#include "narrative/interp.h"
#include "tools/demo_entities.h"
#include "world/level_world.h"

#include <memory>
#include <string>

namespace {

using fuzz::DataFolder;

void Load() {
    if (!OpenSaveArchive("Saves\\", 0, 1, 'C', false))
        return;
    auto world = std::make_unique<CLevelWorld>(
        DataFolder("Script Decor").c_str(), DataFolder("Modules Decor").c_str(), DataFolder("Objets").c_str(),
        DataFolder("Warps").c_str(), DataFolder("Sound").c_str(), tools::kDemoEventScript, 0, 0, 0);
    if (!world->Init())
        return;
    auto engine = std::make_unique<CAEngine>(world.get(), DataFolder("Scenario").c_str(), "", "",
                                             DataFolder("Sound").c_str(), false, 100);
    auto interp = std::make_unique<CInterp>(engine.get(), world.get(), DataFolder("Scenario").c_str(), true);
    if (interp->Restore() != 0 || !engine->Restore())
        return;
    world->Restore();
    engine->RestoreAreaState();
    // The restored story takes one frame.
    engine->Update();
    interp->Step(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    SoundIsOpen = 0;
    // A clock that stands still: a run depends on the bytes alone.
    host::SetTestClock([] { return 100.0; });
    fuzz::PutFile("Saves/USER00/G01C.SAV", data, size);
    fuzz::Guarded(Load);
    CloseCurrentSave();
    return 0;
}
