// A saved game loaded into the demo installation as the game loads it: a fresh world and engine,
// the interpreter built from section "Int" and restored over the scripts of the saved position,
// then the engine's section "Adv", the world's "Eng" and the current area's state.
#include "adventure/aengine.h"
#include "framework/save_archive.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"
#include "media/sound_flags.h"
#include "narrative/interp.h"
#include "world/level_world.h"

#include <string>

namespace {

void Load() {
    if (!OpenSaveArchive("Saves\\", 0, 1, 'C', false))
        return;
    fuzz::RestoringGame game;
    if (!fuzz::MakeRestoringGame(game))
        return;
    CLevelWorld *world = game.world.get();
    CAEngine *engine = game.engine.get();
    CInterp *interp = game.interp.get();
    if (interp->Restore() != 0 || !engine->Restore())
        return;
    world->Restore();
    engine->RestoreAreaState();
    // The restored story takes one frame.
    engine->Update();
    interp->Step(true);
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
    // A clock that stands still: a run depends on the bytes alone.
    host::SetTestClock([] { return 100.0; });
    fuzz::PutFile("Saves/USER00/G01C.SAV", data, size);
    fuzz::Guarded(Load);
    CloseCurrentSave();
    return 0;
}
