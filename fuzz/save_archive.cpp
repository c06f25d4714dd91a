// Save archive: the bytes up to a line "#THUMBNAIL" are the save, what follows is its picture.
// The save is opened as the game opens it (header checked), then every section is walked: its
// keys, its object blocks with their class and id, each value parsed in every format; then the
// thumbnail is loaded.
#include "framework/save_archive.h"
#include "fuzz/fuzz_support.h"

#include <cstring>
#include <set>
#include <string>

namespace {

const char kThumbnailMark[] = "\n#THUMBNAIL\n";

void ParseEveryWay(const CStr &text) {
    static const char *const kFormats[] = {"u",    "d",  "s",  "b",       "uu", "uuu",
                                           "dddd", "us", "ub", "uuuuuuu", "sss"};
    for (const char *format : kFormats) {
        SaveValue values[8] = {};
        int32_t count = 0;
        SaveParseValues(text.Text(), format, values, count);
        SaveFreeValues(values, format);
    }
}

// Keys up to the end of the block or section; nested blocks are skipped by the reader.
void WalkKeys() {
    CStr key, text;
    bool end = false;
    for (int n = 0; n < 10000 && SaveNextKey(key, text, end) && !end; ++n)
        ParseEveryWay(text);
}

void WalkSection(const std::string &name) {
    if (!SaveSeekSection(name.c_str(), false))
        return;
    SaveArchiveInfo.reader->PushPosition();
    WalkKeys();
    SaveArchiveInfo.reader->PopPosition();
    CStr className;
    uint32_t id = 0;
    for (int n = 0; n < 10000 && SaveNextObject(true, className, id); ++n) {
        WalkKeys();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes = fuzz::AsString(data, size);
    const size_t mark = bytes.find(kThumbnailMark);
    fuzz::PutFile("USER01/G03C.SAV", bytes.substr(0, mark));
    if (mark != std::string::npos)
        fuzz::PutFile("USER01/G03C.tga", bytes.substr(mark + std::strlen(kThumbnailMark)));
    else
        fuzz::RemoveFile("USER01/G03C.tga");
    fuzz::Guarded([&] {
        if (!OpenSaveArchive("", 1, 3, 'C', false)) {
            CloseCurrentSave();
            return;
        }
        std::set<std::string> sections;
        const std::string text = bytes.substr(0, mark);
        for (size_t at = text.find('['); at != std::string::npos && sections.size() < 64;
             at = text.find('[', at + 1)) {
            const size_t close = text.find(']', at);
            if (close == std::string::npos)
                break;
            sections.insert(text.substr(at + 1, close - at - 1));
        }
        for (const std::string &name : sections)
            if (name.find('\0') == std::string::npos)
                WalkSection(name);
        GetSaveThumbnail();
        CloseCurrentSave();
    });
    CloseCurrentSave();
    return 0;
}
