// String catalog, 8-bit or UTF-16 (the byte-order mark decides): loaded through the data roots,
// then every number up to the highest looked up.
#include "framework/catalog.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("strings.cat", data, size);
    fuzz::Guarded([&] {
        CCatalog catalog;
        if (!catalog.Load("strings.cat"))
            return;
        CWStr text;
        // Numbers can be sparse and large; the lookups below the highest are bounded.
        const int32_t highest = catalog.GetHighestNumber();
        for (int32_t n = -1; n <= std::min(highest, 4096); ++n)
            catalog.GetString(n, text);
        catalog.GetString(highest, text);
        catalog.GetString(highest + (highest < INT32_MAX ? 1 : 0), text);
        catalog.GetEntryCount();
    });
    return 0;
}
