// Text reader with keyword lines: every meaningful line, 8-bit and wide, matched against the
// decor and entity keyword tables, every argument slot read back; position pushed and popped.
#include "framework/text_reader.h"
#include "entities/entity_script.h"
#include "framework/keyword_table.h"
#include "fuzz/fuzz_support.h"
#include "world/decor_script.h"

namespace {

void MatchLine(const KeywordEntry *table, int32_t count, const char *line) {
    int32_t index = -1;
    KeywordArg *values = nullptr;
    int32_t valueCount = 0;
    if (!CTextFileReader::ParseCommand(table, count, line, index, values, valueCount))
        return;
    // The line owns the slots from here, as the script readers keep them.
    CKeywordLine parsed(valueCount, values, table[index].letters);
    bool isText = false;
    for (int32_t i = -1; i <= parsed.argCount; ++i)
        parsed.GetArg(i, isText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("lines.txt", data, size);
    fuzz::Guarded([&] {
        CTextFileReader reader;
        if (!reader.Load("lines.txt"))
            return;
        char line[1024];
        char16_t wide[1024];
        reader.PushPosition();
        while (reader.ReadLine(line, sizeof line)) {
            MatchLine(kDecorKeywords, kDecorKeywordCount, line);
            MatchLine(kEntityKeywords, kEntityKeywordCount, line);
            int32_t number = 0;
            CTextFileReader::ReadInt(line, number, true);
            CStr quoted;
            CTextFileReader::ReadQuoted(line, quoted);
            CTextFileReader::ReadIdentifier(line, quoted, false);
            CTextFileReader::NextToken(line);
        }
        reader.PopPosition();
        while (reader.ReadLineW(wide, 1024)) {
            CWStr quoted;
            CTextFileReader::ReadQuotedW(wide, quoted);
            CTextFileReader::NextTokenW(wide);
        }
    });
    return 0;
}
