// The encyclopaedia's and the journal's index files: the same bytes read by both databases, and
// every card the index names walked through the card reader (the card files may be missing).
#include "docdb/bd_fiche.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "fuzz/fuzz_support.h"

namespace {

void WalkCards(CIntBD &database) {
    for (CNamedObject *node = database.Fiches().GetHead(); node; node = node->next) {
        database.LoadFiche(node->id);
        database.IsFicheActive(node->id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("BaseDoc/indexce.txt", data, size);
    fuzz::PutFile("BaseJeu/indexce.txt", data, size);
    fuzz::Guarded([] {
        CIntBaseDoc doc("BaseDoc\\", false, "Arial", 12, true, false);
        WalkCards(doc);
    });
    fuzz::Guarded([] {
        CIntBaseJeu jeu("BaseJeu\\", false, "Arial", 12, true, false);
        WalkCards(jeu);
    });
    return 0;
}
