// The encyclopaedia's and the journal's index files: the same bytes read by both databases.
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("BaseDoc/indexce.txt", data, size);
    fuzz::PutFile("BaseJeu/indexce.txt", data, size);
    fuzz::Guarded([] { CIntBaseDoc("BaseDoc\\", false, "Arial", 12, true, false); });
    fuzz::Guarded([] { CIntBaseJeu("BaseJeu\\", false, "Arial", 12, true, false); });
    return 0;
}
