// Decor script (.sdc): loaded, then every section, block and keyword looked up through the
// script's own getters, each line's arguments copied out, and the module-block sound getters run.
#include "world/decor_script.h"
#include "fuzz/fuzz_support.h"

#include <memory>

namespace {

// Most getters here find the block again from its type, section id, kind and number; only FindLine
// takes the block itself. Each block's number is tried under both kinds, so a definition's number
// is also asked for among the modules.
void WalkBlock(const CDecorScript &script, int32_t type, int32_t sectionId, const CDecorBlock &block) {
    for (int32_t kind : {DECOR_BLOCK_DEF, DECOR_BLOCK_MOD}) {
        for (int32_t keyword = 0; keyword < kDecorKeywordCount; ++keyword) {
            int32_t count = 0, argCount = 0;
            // A refusal ends the keywords of this kind only; the next kind is still tried.
            if (!script.CountLines(type, sectionId, kind, block.number, keyword, count, argCount))
                break;
            script.FindLine(&block, keyword, -1);
            // Exactly the room the getter promises to need, so an overrun shows.
            std::unique_ptr<KeywordArg[]> args(new KeywordArg[argCount > 0 ? argCount : 0]);
            // One array serves all the lines of a keyword, so argCount has to cover the longest of
            // them. A count of zero or less gives an empty array, which is still a valid pointer
            // to pass.
            for (int32_t i = 0; i < count; ++i)
                script.GetLineArgs(type, sectionId, kind, block.number, keyword, i, args.get());
        }
    }
    // The number is used as a module number whatever kind the block is, so the sound getters also
    // meet numbers that may belong to no module.
    const int32_t module = block.number;
    int32_t count = 0, argCount = 0;
    if (script.CountBoxSounds(type, sectionId, module, count, argCount)) {
        std::unique_ptr<KeywordArg[]> args(new KeywordArg[argCount > 0 ? argCount : 0]);
        for (int32_t i = 0; i < count; ++i)
            script.GetBoxSound(type, sectionId, module, i, args.get());
    }
    if (script.CountDistBoxSounds(type, sectionId, module, count, argCount)) {
        std::unique_ptr<KeywordArg[]> args(new KeywordArg[argCount > 0 ? argCount : 0]);
        for (int32_t i = 0; i < count; ++i)
            script.GetDistBoxSound(type, sectionId, module, i, args.get());
    }
    uint32_t a = 0, b = 0;
    script.GetSoundDistances(type, sectionId, module, a, b);
    script.GetRolloff(type, sectionId, module, a);
    script.GetDoorAngle(type, sectionId, module, a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Q001.sdc", data, size);
    fuzz::Guarded([&] {
        CDecorScript script("Q001.sdc");
        if (!script.Load())
            return;
        for (int32_t list = 0; list < 3; ++list) {
            // Section types count from 1 and the lists from 0: list 0 holds type 1 and list 2
            // holds type 3.
            const int32_t type = list + 1;
            for (CNamedObject *s = script.sections[list].GetHead(); s; s = s->next) {
                // The cast is unchecked and relies on these lists holding nothing but
                // CDecorSection nodes, as the inner one relies on CDecorBlock.
                auto *section = static_cast<CDecorSection *>(s);
                script.FindSection(type, section->id);
                for (CNamedObject *b = section->blocks.GetHead(); b; b = b->next)
                    WalkBlock(script, type, section->id, *static_cast<CDecorBlock *>(b));
            }
        }
        // Being outside the loops, these two lookups run even for a script that loads without a
        // single section.
        script.FindSection(DECOR_SECTION_END, 0);
        script.FindBlock(nullptr, DECOR_BLOCK_MOD, -1);
    });
    return 0;
}
