// Automaton (.aut): read into the demo hero's model library, so that its states load the demo's
// animations and its transitions meet the demo's event names; every state's transitions are then
// looked up by every code.
#include "entities/automaton.h"
#include "framework/named_object.h"
#include "fuzz/fuzz_support.h"
#include "geometry/model_lib.h"

// The demo is made before the first input, so that its making is no input's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseDemoInstallation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    fuzz::PutFile("Objets/Hero/fuzz.aut", data, size);
    static CObjList events;
    if (events.GetCount() == 0) {
        int32_t code = 1;
        for (const char *name : {"rien", "avancer", "reculer", "gauche", "droite", "courir"})
            events.Insert(new CNamedObject(name, code++, 0));
    }
    fuzz::Guarded([&] {
        CModelLib lib("hero", 1, "Objets\\Hero\\", 1);
        if (!lib.LoadAutomaton("fuzz", "Objets\\Hero\\", &events, true) || !lib.automaton)
            return;
        CAutomaton &automaton = *lib.automaton;
        for (auto &[name, state] : automaton.states)
            for (int32_t code = 0; code <= 7; ++code)
                for (bool random : {false, true})
                    automaton.FindTransition(&state, code, random);
        if (automaton.defaultState)
            automaton.FindTransition(automaton.defaultState, 1, false);
    });
    return 0;
}
