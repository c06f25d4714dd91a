// The encyclopaedia's and the journal's index files: the same bytes read by both databases, and
// every card the index names walked through the card reader (the card files may be missing).
#include "docdb/bd_fiche.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "fuzz/fuzz_support.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

void WalkCards(CIntBD &database) {
    for (CNamedObject *node = database.Fiches().GetHead(); node; node = node->next) {
        database.LoadFiche(node->id);
        database.IsFicheActive(node->id);
    }
}

// The card files of the summaries the index names (an empty card file is a card without pages):
// the databases refuse a summary without a file, and the walk should reach past that refusal.
std::vector<std::string> PutSummaryFiles(const uint8_t *data, size_t size) {
    std::istringstream words(std::string(reinterpret_cast<const char *>(data), size));
    std::vector<std::string> paths;
    std::string word, previous;
    while (words >> word) {
        if (previous == "SOMMAIRE" && word.size() < 12) {
            char *end = nullptr;
            errno = 0;
            const long id = std::strtol(word.c_str(), &end, 10);
            if (end != word.c_str() && *end == 0 && errno == 0)
                for (const char *base : {"BaseDoc/640x480/fic_", "BaseJeu/640x480/fic_"})
                    paths.push_back(fuzz::PutFile(base + std::to_string(id) + ".txt", ""));
        }
        previous = word;
    }
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("BaseDoc/indexce.txt", data, size);
    fuzz::PutFile("BaseJeu/indexce.txt", data, size);
    const std::vector<std::string> summaries = PutSummaryFiles(data, size);
    fuzz::Guarded([] {
        CIntBaseDoc doc("BaseDoc\\", false, "Arial", 12, true, false);
        WalkCards(doc);
    });
    fuzz::Guarded([] {
        CIntBaseJeu jeu("BaseJeu\\", false, "Arial", 12, true, false);
        WalkCards(jeu);
    });
    for (const std::string &path : summaries) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return 0;
}
