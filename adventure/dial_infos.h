#pragma once
// The chapter's dialog text table (".din"): for each line number said in the chapter, the name of
// its voice stream (none for a line without voice) and the flag that picks the speaker's talk
// animation. The subtitles themselves live in the chapter's catalog. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "framework/text_reader.h"

#include <cstdint>

// One line: name = the voice name (null without voice), id = the line number, key = 0, flag byte =
// the line's flag.
class CDialInfo : public CNamedObject {
public:
    CDialInfo(const char *voiceName, int32_t number, bool flag);
};

class CDialInfos : public CTextFileReader {
public:
    explicit CDialInfos(const char *fileName = nullptr);
    ~CDialInfos() override;

    // False when the file cannot be read or does not begin with "ZARN_DIAL_INFOS". An entry line
    // that does not scan is fatal ("Script Dial <file>" ... "Erreur de syntaxe."). Entries are
    // appended to those of an earlier load.
    bool Load(const char *fileName);

    // The first entry with that number; a number below 0 or above the highest read is not found
    // without a search. The name may be null (a line without voice).
    bool Lookup(int32_t number, const char *&voiceName, bool &flag) const;
    // The same, the name copied (emptied when the entry has none or is not found).
    bool LookupText(int32_t number, bool &flag, CStr &voiceName) const;

    int32_t GetHighestNumber() const { return highest; }
    const CObjList &GetEntries() const { return entries; }

private:
    bool CheckMagic();
    void ReadEntry(const char *text);
    [[noreturn]] void SyntaxError() const;

    CObjList entries; // CDialInfo, in file order
    int32_t highest = 0;
};
