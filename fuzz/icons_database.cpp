// Icon databases: loaded through the data roots, then every item number up to the counts looked up
// (bounded), and the numbers just past them and at the top of the range.
#include "app/icons_database.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("IconsC.cfg", data, size);
    fuzz::Guarded([&] {
        CIconsDatabase database;
        if (!database.Load("IconsC.cfg"))
            return;
        for (int32_t section = -1; section <= CIconsDatabase::kSectionCount; ++section) {
            const uint64_t count = database.GetCount(section);
            for (uint64_t item = 0; item < std::min<uint64_t>(count, 4096); ++item)
                database.GetIconName(section, static_cast<uint32_t>(item));
            database.GetEntry(section, static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX)));
            database.GetEntry(section, UINT32_MAX);
        }
    });
    return 0;
}
