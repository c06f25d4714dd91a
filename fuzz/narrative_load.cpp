// Narrative script (.snr) as the interpreter loads it, without an engine: parsed under each magic,
// then the level's system constants, the public values of a game header and the resolution of
// every external reference against the registry.
#include "framework/named_object.h"
#include "fuzz/fuzz_support.h"
#include "narrative/commands/extern_command.h"
#include "narrative/interp.h"
#include "narrative/interp_check.h"
#include "narrative/narrative_parser.h"

#include <cstring>

namespace {

const CExternTables &Registry() {
    static CExternTables tables;
    static const bool registered = (RegisterExternCommands(tables, nullptr, nullptr), true);
    (void)registered;
    return tables;
}

// The constants the loader reads for the kind of file; the count of those present.
int32_t ReadSystemConstants(const CObjList &constants, const char *magic) {
    static const char *const game[] = {"NBR", "FIRST"};
    static const char *const quest[] = {"NBR", "FIRST", "VOL", "AREA"};
    int32_t present = 0;
    int32_t value = 0;
    if (std::strcmp(magic, kGameHeaderMagic) == 0) {
        for (const char *name : game)
            present += FindSystemConstant(constants, name, value) ? 1 : 0;
    } else if (std::strcmp(magic, kQuestHeaderMagic) == 0) {
        for (const char *name : quest)
            present += FindSystemConstant(constants, name, value) ? 1 : 0;
    }
    return present;
}

// Binds the public values as the game header does and reads each bound one back.
uint32_t BindPublicValues(const CObjList &variables) {
    CPublicValue pairs[kPublicValueCount];
    const int32_t count = variables.GetCount();
    for (CNamedObject *node = variables.GetHead(); node; node = node->next)
        if (const int32_t k = PublicValueNumber(node->GetName()); k >= 0) {
            if (k >= kPublicValueCount)
                __builtin_trap();
            pairs[k].index = node->id;
            pairs[k].value = static_cast<uint32_t>(node->key);
        }
    uint32_t sum = 0;
    for (const CPublicValue &pair : pairs)
        if (pair.index != kAdvNone) {
            if (pair.index < 0 || pair.index >= count)
                __builtin_trap();
            sum += pair.value;
        }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Scenario/load.snr", data, size);
    for (const char *magic : {kGameHeaderMagic, kQuestHeaderMagic, kChapterMagic}) {
        fuzz::Guarded([&] {
            CNarrativeParser parser;
            if (!parser.ReadSections(magic, "Scenario\\load.snr"))
                return;
            ReadSystemConstants(parser.constants, magic);
            if (std::strcmp(magic, kGameHeaderMagic) == 0)
                BindPublicValues(parser.variables);
            int32_t externals = 0;
            int32_t line = 0;
            ResolveScriptExterns(Registry(), parser, externals, line);
        });
    }
    return 0;
}
