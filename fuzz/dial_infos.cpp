// Dialog text tables (.din): loaded through the data roots, then every number up to the highest
// looked up (bounded), and the numbers just outside.
#include "adventure/dial_infos.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("lines.din", data, size);
    fuzz::Guarded([&] {
        CDialInfos table;
        if (!table.Load("lines.din"))
            return;
        const char *voice = nullptr;
        bool flag = false;
        CStr text;
        const int32_t highest = table.GetHighestNumber();
        for (int32_t n = -1; n <= std::min(highest, 4096); ++n)
            table.Lookup(n, voice, flag);
        table.LookupText(highest, flag, text);
        table.LookupText(highest + (highest < INT_MAX ? 1 : 0), flag, text);
    });
    return 0;
}
