// A saved game loaded into the demo installation in the game's order: the databases built and
// restored from "BDoc" and "BJeu", the interpreter restored over the scripts of the saved position
// from "Int", then the engine's "Adv", the world's "Eng" and the current area's state.
#include "adventure/aengine.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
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
    if (!OpenSaveArchive("Saves\\", 0, 0, 'C', true))
        return;
    auto world = std::make_unique<CLevelWorld>(
        DataFolder("Script Decor").c_str(), DataFolder("Modules Decor").c_str(), DataFolder("Objets").c_str(),
        DataFolder("Warps").c_str(), DataFolder("Sound").c_str(), tools::kDemoEventScript, 0, 0, 0);
    if (!world->Init())
        return;
    auto engine = std::make_unique<CAEngine>(world.get(), DataFolder("Scenario").c_str(), "", "",
                                             DataFolder("Sound").c_str(), false, 100);
    auto interp = std::make_unique<CInterp>(engine.get(), world.get(), DataFolder("Scenario").c_str(), true);
    CIntBaseDoc encyclopaedia(DataFolder("BaseDoc").c_str(), false, "Arial", 12, true, false);
    encyclopaedia.Restore();
    CIntBaseJeu journal(DataFolder("BaseJeu").c_str(), false, "Arial", 12, true, false);
    journal.Restore();
    if (interp->Restore() != 0 || !engine->Restore() || !world->Restore())
        return;
    engine->RestoreAreaState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    SoundIsOpen = 0;
    host::SetTestClock([] { return 100.0; });
    fuzz::PutFile("Saves/USER00/AUTOC.SAV", data, size);
    fuzz::Guarded(Load);
    CloseCurrentSave();
    return 0;
}
