// Automaton programs (.pge): read for an entity manager of the demo installation, so that EVENT
// lines meet the demo's event names. Reading builds every instruction (and a LOOP looks for its
// label); nothing starts the program, as in the game.
#include "entities/auto_prog.h"
#include "entities/objman.h"
#include "fuzz/fuzz_support.h"

#include <memory>

// The demo is made before the first input, so that its making is no input's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseDemoInstallation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    fuzz::PutFile("Objets/Prog/fuzz.pge", data, size);
    static std::unique_ptr<ObjMan> manager;
    if (!manager)
        manager = std::make_unique<ObjMan>("Objets\\", nullptr, "events.txt");
    fuzz::Guarded([&] {
        CAutoProgReader reader;
        if (reader.Load(manager.get(), nullptr, "Objets\\Prog\\fuzz.pge"))
            reader.TakeProgram();
    });
    return 0;
}
