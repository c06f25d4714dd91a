// Narrative script (.snr): parsed as a game header, a quest header and a chapter (the magic
// decides which one reads past the first line), then every list counted and walked.
#include "framework/named_object.h"
#include "fuzz/fuzz_support.h"
#include "narrative/narrative_parser.h"

namespace {

int32_t Walk(const CObjList &list) {
    int32_t count = 0;
    for (CNamedObject *n = list.GetHead(); n; n = n->next)
        count += n->id != 0 ? 1 : 0;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Scenario/script.snr", data, size);
    for (const char *magic : {kGameHeaderMagic, kQuestHeaderMagic, kChapterMagic}) {
        fuzz::Guarded([&] {
            CNarrativeParser parser;
            if (!parser.ReadSections(magic, "Scenario\\script.snr"))
                return;
            for (const CObjList *list :
                 {&parser.variables, &parser.constants, &parser.events, &parser.dialogs, &parser.combats,
                  &parser.fightEvents, &parser.initStatements, &parser.loopStatements, &parser.exitStatements,
                  &parser.controllers})
                Walk(*list);
        });
    }
    return 0;
}
