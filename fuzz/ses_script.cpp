// Effect script (.ses): every token scanned from the file through the data roots, then the script
// read as an unbound part's script, and each main block's tree played for a while on a part and
// on a character with copies of its components.
#include "entities/entite.h"
#include "fuzz/fuzz_support.h"
#include "fx/fx_script.h"
#include "fx/fx_seed.h"

#include <map>
#include <memory>
#include <vector>

namespace {

uint32_t FixedSeed() {
    return 1;
}

// Re-points the call nodes of the tree from the declared components to their copies.
void Retarget(CFXNode &node, const std::map<CFXComponent *, CFXComponent *> &copies) {
    if (node.Kind == CFXNode::kCall) {
        auto found = copies.find(node.Target);
        node.Target = found == copies.end() ? nullptr : found->second;
    }
    for (auto &child : node.Children)
        Retarget(*child, copies);
}

void Play(const CFXTableEntry &entry, bool forPart) {
    Entite owner(nullptr, "fuzz_1", 1, nullptr, nullptr, 0, -1, 100, 0.0f, 0.0f, 0.0f, -1, -1);
    owner.partMaterials.resize(2);
    owner.partOffsets.resize(2);
    std::unique_ptr<CFXNode> tree = entry.Root->Clone();
    std::vector<std::unique_ptr<CFXComponent>> copies;
    std::map<CFXComponent *, CFXComponent *> byDeclared;
    for (const CFXComponentRef &ref : entry.Components) {
        copies.push_back(ref.Component->Copy());
        if (forPart)
            copies.back()->SetPartOwner(&owner);
        else
            copies.back()->SetCharacterOwner(&owner);
        byDeclared[ref.Component.get()] = copies.back().get();
    }
    Retarget(*tree, byDeclared);
    tree->HoldsEndlessLoop();
    for (uint32_t counter = 0; counter < 90; counter += 3) {
        if (tree->Evaluate(CFXNode::kInSequence, counter, 0, nullptr, 1, 0.1, forPart))
            break;
        for (const auto &copy : copies) {
            float u = 0.0f, v = 0.0f;
            copy->GetOffset(u, v);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SetFXSeedSource(&FixedSeed);
    fuzz::PutFile("Objets/Effets/script.ses", data, size);
    fuzz::Guarded([&] {
        CFXScriptLexer lexer;
        if (!lexer.Open("Objets\\Effets\\", "script.ses"))
            return;
        while (lexer.TokenKind() != CFXScriptLexer::kEnd)
            lexer.Next();
    });
    fuzz::Guarded([&] {
        const std::string text = fuzz::AsString(data, size);
        CObjetEffets reader(nullptr, "Objets\\Effets\\");
        if (!reader.Parse(text.data(), static_cast<int32_t>(text.size()), "script"))
            return;
        for (const CFXTableEntry &entry : reader.ScriptTable()) {
            Play(entry, true);
            Play(entry, false);
        }
    });
    return 0;
}
