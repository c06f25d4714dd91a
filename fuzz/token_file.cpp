// Blank-separated word files (8-bit or UTF-16) through CTokenFile: words, numbers and booleans
// read to the end.
#include "fuzz/fuzz_support.h"
#include "ui/token_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("tokens.txt", data, size);
    fuzz::Guarded([&] {
        CTokenFile file("tokens.txt");
        // Each read takes at least one word, so the file's length bounds the loop.
        for (size_t i = 0; i <= size && !file.AtEnd(); ++i) {
            switch (i % 3) {
            case 0:
                file.ReadWord(i % 7 == 0);
                break;
            case 1:
                file.ReadInt(false);
                break;
            default:
                file.ReadBool(false);
                break;
            }
        }
    });
    return 0;
}
