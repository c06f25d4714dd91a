/*
 * Loads a dialog table from a text file and answers lookups by line number with a voice name and a
 * flag. The first line must carry the magic; after it, lines that start with a digit become
 * entries and the rest are skipped. The entries share one list, and the highest number is kept
 * beside it so that a lookup can reject larger numbers without a search.
 */
#include "adventure/dial_infos.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kLineCapacity = 1024;
constexpr char kMagic[] = "ZARN_DIAL_INFOS";

bool StartsWithDigit(const char *text) {
    return text && *text >= '0' && *text <= '9';
}

} // namespace

CDialInfo::CDialInfo(const char *voiceName, int32_t number, bool flag) : CNamedObject(voiceName, number, 0) {
    flags = flag ? 1 : 0;
}

CDialInfos::CDialInfos(const char *fileName) : CTextFileReader(fileName) {}

CDialInfos::~CDialInfos() = default;

// Uses up the first line, so Load goes on with the second. The terminating zero is left out of the
// comparison, so more text may follow the magic.
bool CDialInfos::CheckMagic() {
    std::vector<char> text(kLineCapacity);
    if (!ReadLine(text.data(), kLineCapacity))
        return false;
    return std::strncmp(text.data(), kMagic, sizeof kMagic - 1) == 0;
}

bool CDialInfos::Load(const char *fileName) {
    if (!CTextFileReader::Load(fileName) || !CheckMagic())
        return false;
    std::vector<char> text(kLineCapacity);
    while (ReadLine(text.data(), kLineCapacity)) {
        if (StartsWithDigit(text.data()))
            ReadEntry(text.data());
    }
    return true;
}

// A line such as 12 1 "abc" 0 gives number 12, flag set and voice name abc. With a last token
// other than 0 the entry is stored without a name.
void CDialInfos::ReadEntry(const char *text) {
    int32_t number = 0;
    ReadInt(text, number, false);

    const char *flagToken = NextToken(text);
    if (!StartsWithDigit(flagToken))
        SyntaxError();
    int32_t flag = 0;
    ReadInt(flagToken, flag, false);

    const char *quotedToken = NextToken(flagToken);
    CStr quoted;
    if (!quotedToken || !ReadQuoted(quotedToken, quoted))
        SyntaxError();
    // The last token is looked for after the first blank past the opening quote, so a voice name
    // with a blank makes its second word the last token.
    const char *blank = FindBlank(quotedToken);
    const char *noVoiceToken = blank ? NextToken(blank) : nullptr;
    if (!StartsWithDigit(noVoiceToken))
        SyntaxError();
    int32_t noVoice = 0;
    ReadInt(noVoiceToken, noVoice, false);

    const char *name = quoted.Text() ? quoted.Text() : "";
    entries.Insert(new CDialInfo(noVoice != 0 ? nullptr : name, number, flag != 0));
    if (number > highest)
        highest = number;
}

void CDialInfos::SyntaxError() const {
    char context[1024];
    std::snprintf(context, sizeof context, "Script Dial %s", fileName ? fileName : "");
    Error(context, static_cast<uint32_t>(line), "Erreur de syntaxe.");
}

bool CDialInfos::Lookup(int32_t number, const char *&voiceName, bool &flag) const {
    voiceName = nullptr;
    flag = false;
    // Negative numbers and those above the highest loaded are refused before the list is searched.
    if (number < 0 || number > highest)
        return false;
    const CNamedObject *entry = entries.FindById(number);
    if (!entry)
        return false;
    voiceName = entry->GetName();
    flag = entry->flags != 0;
    return true;
}

// An entry without a voice is still found: it returns true with an empty name, so callers have to
// test the name too, as StartVoiceLine does.
bool CDialInfos::LookupText(int32_t number, bool &flag, CStr &voiceName) const {
    const char *name = nullptr;
    const bool found = Lookup(number, name, flag);
    voiceName = name ? name : "";
    return found;
}
