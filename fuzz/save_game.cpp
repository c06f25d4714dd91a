// A saved game loaded into the demo installation in the game's order: the databases built and
// restored from "BDoc" and "BJeu", the interpreter restored over the scripts of the saved position
// from "Int", then the engine's "Adv", the world's "Eng" and the current area's state.
#include "adventure/aengine.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "framework/save_archive.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"
#include "media/sound_flags.h"
#include "narrative/interp.h"
#include "world/level_world.h"

#include <string>

namespace {

using fuzz::DataFolder;

void Load() {
    if (!OpenSaveArchive("Saves\\", 0, 0, 'C', true))
        return;
    fuzz::RestoringGame game;
    if (!fuzz::MakeRestoringGame(game))
        return;
    CLevelWorld *world = game.world.get();
    CAEngine *engine = game.engine.get();
    CInterp *interp = game.interp.get();
    CIntBaseDoc encyclopaedia(DataFolder("BaseDoc").c_str(), false, "Arial", 12, true, false);
    encyclopaedia.Restore();
    CIntBaseJeu journal(DataFolder("BaseJeu").c_str(), false, "Arial", 12, true, false);
    journal.Restore();
    if (interp->Restore() != 0 || !engine->Restore() || !world->Restore())
        return;
    engine->RestoreAreaState();
}

} // namespace

// The demo is made before the first input, so that its making is no input's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseDemoInstallation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    SoundIsOpen = 0;
    host::SetTestClock([] { return 100.0; });
    fuzz::PutFile("Saves/USER00/AUTOC.SAV", data, size);
    fuzz::Guarded(Load);
    CloseCurrentSave();
    return 0;
}
