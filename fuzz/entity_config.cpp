// Entity configuration (Entite.cfg): the script reader's records and sound lines read through
// its getters, then the entity manager's definitions built from the file on the demo
// installation (families, types with their model libraries and automata, entity definitions,
// sound bank), every definition's sounds walked.
#include "entities/entity_script.h"
#include "entities/objman.h"
#include "fuzz/fuzz_support.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"

namespace {

// Reads the file that the entry point has already written. Records are asked for by position until
// the first null, and fixed limits bound the work however large the file's counts are.
void WalkScript() {
    CEntityScriptReader reader("Objets\\Entite.cfg");
    if (!reader.Load())
        return;
    for (int32_t section = 0; section < kEntitySectionCount; ++section) {
        CStr name;
        int32_t id = 0;
        for (int32_t n = 0; n < 256; ++n) {
            CEntityScriptRecord *record = reader.GetRecord(n, section, name, id);
            if (!record)
                break;
            // The id comes from GetRecord just above, so the same record is sought a second way,
            // by id instead of position.
            reader.FindRecordById(section, id);
            for (int32_t keyword = 0; keyword < kEntityKeywordCount; ++keyword) {
                const int32_t lines = record->CountLines(keyword);
                // At most 64 lines are read for a keyword, each asked for eight arguments however
                // many it has, and each argument is taken as text and as a number: up to 1024
                // getter calls per keyword.
                for (int32_t i = 0; i < lines && i < 64; ++i) {
                    CStr text;
                    int32_t number = 0;
                    for (int32_t arg = 0; arg < 8; ++arg) {
                        record->GetStringArg(keyword, text, i, arg);
                        record->GetUIntArg(keyword, number, i, arg);
                    }
                }
            }
            // Takes the record's position n, not the id that FindRecordById uses.
            for (int32_t kind = 0; kind < kEntitySoundKinds; ++kind)
                reader.CountSoundLines(section, kind, n);
            CStr sound, state;
            int32_t voice = 0, volume = 0, probability = 0, period = 0, loop = 0;
            // Positions 0 to 7 are asked for without regard to the counts above, so the getters
            // also meet positions past the last line.
            for (int32_t i = 0; i < 8; ++i) {
                CEntityScriptReader::GetGlobSound(record, i, voice, sound, volume, probability, period);
                CEntityScriptReader::GetGlobSoundEx(record, i, voice, sound, volume, probability, period);
                CEntityScriptReader::GetStatSound(record, i, voice, state, sound, volume, probability,
                                                  period);
                CEntityScriptReader::GetStatSoundEx(record, i, voice, state, sound, volume, probability,
                                                    period);
                CEntityScriptReader::GetSyncSound(record, i, voice, state, sound, volume, probability, period,
                                                  loop);
            }
        }
    }
    CStr name;
    int32_t id = 0, flags = 0, fxSize = 0;
    // The condition does all the work; the limit is tested first, so record 64 is never requested.
    for (int32_t n = 0; n < 64 && reader.GetVFXRecord(n, name, id, flags, fxSize); ++n)
        ;
}

void WalkDefinitions(const ObjMan &objects) {
    for (const CObjList *list : {&objects.families, &objects.types, &objects.definitions})
        for (CNamedObject *n = list->GetHead(); n; n = n->next) {
            // All three lists are read through CEntityType, so families and definitions must also
            // be of that type or derive from it; the cast does not check.
            auto *type = static_cast<CEntityType *>(n);
            (void)type->automatonName.Length();
            for (const CObjList &sounds : type->sounds)
                for (CNamedObject *s = sounds.GetHead(); s; s = s->next)
                    (void)s->GetName();
        }
}

} // namespace

// The demo is made before the first input, so that its making is no input's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseDemoInstallation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::UseDemoInstallation();
    fuzz::PutFile("Objets/Entite.cfg", data, size);
    // A global keeps its value between inputs, so it is cleared for every run.
    SoundIsOpen = 0;
    // The script and the manager are guarded separately, so an exception while reading the script
    // does not keep the definitions from being built.
    fuzz::Guarded(WalkScript);
    fuzz::Guarded([&] {
        // Declared before the manager that receives its address, and therefore destroyed after it.
        CDecMan decor("", "Decor\\");
        ObjMan objects("Objets\\", &decor, "events.txt");
        if (objects.LoadDefinitions())
            WalkDefinitions(objects);
    });
    return 0;
}
