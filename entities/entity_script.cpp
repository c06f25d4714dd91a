/*
 * Turns a text script into lists of records, one list per section, and answers queries about their
 * keyword lines by position. Load has to succeed first: after the header line, a bracketed line
 * opens a record, and the keyword lines below it are parsed and stored in that record until the
 * end line. The argument getters set their output to empty text or -1 before looking anything up,
 * so callers may ignore the result for optional lines. Sound queries go through SoundKeyword,
 * which chooses between two parallel groups of keywords.
 */
#include "entities/entity_script.h"

#include "media/sound_flags.h"

#include <cstring>

// The position of an entry is its keyword number, so the order must match EntityKeyword. The
// letters give the arguments in order, s for a text and u for a number: "ussuuu" is a number, two
// texts and three numbers, read back as arguments 0 to 5. The five sound keywords must stay
// together and in the same order in both groups, because SoundKeyword adds the kind to the first
// of a group.
const KeywordEntry kEntityKeywords[kEntityKeywordCount] = {
    {"Auto", "s"},
    {"Mesh", "s"},
    {"Anim", "s"},
    {"Texture", "s"},
    {"Program", "s"},
    {"Effet", "s"},
    {"Sound", "s"},
    {"Nom", "s"},
    {"ID", "u"},
    {"Squelette", "s"},
    {"Taille", "u"},
    {"Type", "s"},
    {"Radius", "u"},
    {"Rotation", "u"},
    {"RotationC", "u"},
    {"Flags", "u"},
    {"Shade", "u"},
    {"Shadow", "u"},
    {"Soft", "u"},
    {"Alter", "u"},
    {"Unit", "u"},
    {"Icon", "s"},
    {"GlobSound", "usuuu"},
    {"GlobSoundEx", "usuuu"},
    {"StatSound", "ussuuu"},
    {"StatSoundEx", "ussuuu"},
    {"SyncSound", "ussuuuu"},
    {"GlobSound_E", "usuuu"},
    {"GlobSoundEx_E", "usuuu"},
    {"StatSound_E", "ussuuu"},
    {"StatSoundEx_E", "ussuuu"},
    {"SyncSound_E", "ussuuuu"},
};

namespace {

constexpr int32_t kLineCapacity = 1024;
constexpr const char *kContext = "Script entites";
constexpr const char *kSyntaxMessage = "Erreur de syntaxe.";

// Whether the word, ignoring letter case, begins the text.
bool HasPrefix(const char *text, const char *word) {
    return CompareNoCaseN(text, word, static_cast<int32_t>(std::strlen(word))) == 0;
}

// The first section name the text begins with ("Entite 12" is Entite, "Types" is Type); -1 for
// none.
int32_t SectionOf(const char *text) {
    // The index found is returned as the EntitySection value, so both orders must agree. No name
    // here begins another, so the first match is also the sole one.
    static const char *const kNames[kEntitySectionCount] = {"Path",   "Squelette", "Type",
                                                            "Entite", "Config",    "VFX"};
    for (int32_t section = 0; section < kEntitySectionCount; ++section)
        if (HasPrefix(text, kNames[section]))
            return section;
    return -1;
}

bool ValidKeyword(int32_t keyword) {
    return keyword >= 0 && keyword < kEntityKeywordCount;
}

// The shared guard of both argument getters: a null record, a bad keyword and a line number out of
// range all give null. With two Mesh lines, n may be 0 or 1, and 2 gives null.
const CKeywordLine *LineOf(const CEntityScriptRecord *record, int32_t keyword, int32_t n) {
    if (!record || !ValidKeyword(keyword) || n < 0 || n >= record->lines[keyword].GetCount())
        return nullptr;
    return static_cast<const CKeywordLine *>(record->lines[keyword].GetAt(n));
}

} // namespace

CEntityScriptRecord::CEntityScriptRecord(const char *text) : CNamedObject(text, 0, 0) {}

bool CEntityScriptRecord::GetStringArg(int32_t keyword, CStr &text, int32_t n, int32_t i) const {
    return CEntityScriptReader::GetStringArg(this, keyword, text, n, i);
}

bool CEntityScriptRecord::GetUIntArg(int32_t keyword, int32_t &number, int32_t n, int32_t i) const {
    return CEntityScriptReader::GetUIntArg(this, keyword, number, n, i);
}

int32_t CEntityScriptRecord::CountLines(int32_t keyword) const {
    return ValidKeyword(keyword) ? lines[keyword].GetCount() : 0;
}

CEntityScriptReader::CEntityScriptReader(const char *fileName) : CTextFileReader(fileName) {}

// Load depends on this not returning: right after its checks it uses the bracket, the section and
// the record without testing them again.
void CEntityScriptReader::SyntaxError() const {
    Error(kContext, static_cast<uint32_t>(line), kSyntaxMessage);
}

bool CEntityScriptReader::Load(bool forceDisk) {
    if (!CTextFileReader::Load(nullptr, forceDisk))
        return false;
    char text[kLineCapacity];
    // The 13 characters are the length of the marker, so anything after it on the line is ignored.
    // Letter case counts.
    if (!ReadLine(text, kLineCapacity) || std::strncmp(text, "SCRIPT_ENTITE", 13) != 0)
        return false;
    // Null until the first bracketed line, which makes a keyword line above any section a syntax
    // error.
    CEntityScriptRecord *record = nullptr;
    while (ReadLine(text, kLineCapacity)) {
        if (text[0] == '[') {
            // The last bracket closes the name, so the name may hold a ']' itself, and text after
            // it is dropped: "[Entite 12] x" gives "Entite 12".
            char *close = std::strrchr(text, ']');
            if (!close)
                SyntaxError();
            *close = 0;
            const char *name = SkipBlanks(text + 1);
            if (!name)
                SyntaxError();
            // The one successful way out of the loop; lines below it are not read. Just these
            // three spellings count: "eND" matches no section either and is a syntax error.
            if (std::strcmp(name, "end") == 0 || std::strcmp(name, "END") == 0 ||
                std::strcmp(name, "End") == 0)
                return true;
            const int32_t section = SectionOf(name);
            if (section < 0)
                SyntaxError();
            record = new CEntityScriptRecord(name);
            sections[section].Insert(record);
            continue;
        }
        int32_t keyword = 0, count = 0;
        KeywordArg *values = nullptr;
        if (!record || !ParseCommand(kEntityKeywords, kEntityKeywordCount, text, keyword, values, count))
            SyntaxError();
        // The letters go along with the values so that a later read can tell a text from a number.
        auto *entry = new CKeywordLine(count, values, kEntityKeywords[keyword].letters);
        record->lines[keyword].Insert(entry);
        // FindRecordById searches by this id. A later ID line replaces an earlier one, while
        // GetRecord reports the first: with ID 5 and then ID 7, the record is found under 7 but
        // GetRecord gives 5.
        if (keyword == EK_ID)
            record->id = entry->id;
    }
    SyntaxError(); // the end line is missing
}

CEntityScriptRecord *CEntityScriptReader::GetRecord(int32_t n, int32_t section, CStr &name,
                                                    int32_t &id) const {
    name = "";
    id = -1;
    if (section < 0 || section >= kEntitySectionCount || n < 0 || n >= sections[section].GetCount())
        return nullptr;
    auto *record = static_cast<CEntityScriptRecord *>(sections[section].GetAt(n));
    // Both reads run before the results are combined, so a record with ID 12 but no Nom returns
    // null and still sets id to 12.
    const bool named = GetStringArg(record, EK_NOM, name, 0, 0);
    const bool numbered = GetUIntArg(record, EK_ID, id, 0, 0);
    return named && numbered ? record : nullptr;
}

CEntityScriptRecord *CEntityScriptReader::FindRecordById(int32_t section, int32_t id) const {
    if (section < 0 || section >= kEntitySectionCount)
        return nullptr;
    return static_cast<CEntityScriptRecord *>(sections[section].FindById(id));
}

bool CEntityScriptReader::GetStringArg(const CEntityScriptRecord *record, int32_t keyword, CStr &text,
                                       int32_t n, int32_t i) {
    text = "";
    const CKeywordLine *entry = LineOf(record, keyword, n);
    if (!entry)
        return false;
    // Starts false, so a text is returned only when GetArg reports one.
    bool isText = false;
    const KeywordArg value = entry->GetArg(i, isText);
    if (!isText)
        return false;
    text = reinterpret_cast<const char *>(value);
    return true;
}

bool CEntityScriptReader::GetUIntArg(const CEntityScriptRecord *record, int32_t keyword, int32_t &number,
                                     int32_t n, int32_t i) {
    number = -1;
    const CKeywordLine *entry = LineOf(record, keyword, n);
    // The index is tested here because a false isText means success below and could not reveal a
    // missing argument.
    if (!entry || i < 0 || i >= entry->argCount)
        return false;
    bool isText = false;
    const KeywordArg value = entry->GetArg(i, isText);
    if (isText)
        return false;
    number = static_cast<int32_t>(value);
    return true;
}

bool CEntityScriptReader::GetVFXRecord(int32_t n, CStr &name, int32_t &id, int32_t &flags,
                                       int32_t &size) const {
    // A null record can be passed on: the reads below then leave flags and size at -1.
    CEntityScriptRecord *record = GetRecord(n, ES_VFX, name, id);
    const bool hasFlags = GetUIntArg(record, EK_FLAGS, flags, 0, 0);
    // The result is ignored because Taille is optional.
    GetUIntArg(record, EK_TAILLE, size, 0, 0);
    return record && hasFlags;
}

// Kind 2 gives EK_STATSOUND, or EK_STATSOUND_E in software mode. The kind must be 0 to 4, as it is
// not checked here. The mode is read at each call, so counting lines and reading them must happen
// under the same mode to refer to the same keyword.
int32_t CEntityScriptReader::SoundKeyword(int32_t kind) {
    return (Sound3DSoftware ? EK_GLOBSOUND_E : EK_GLOBSOUND) + kind;
}

// Here n selects the record; in the sound getters it selects a line, and this count is its upper
// bound.
int32_t CEntityScriptReader::CountSoundLines(int32_t section, int32_t kind, int32_t n) const {
    if ((section != ES_SQUELETTE && section != ES_TYPE && section != ES_ENTITE) || kind < 0 ||
        kind >= kEntitySoundKinds || n < 0 || n >= sections[section].GetCount())
        return 0;
    const auto *record = static_cast<const CEntityScriptRecord *>(sections[section].GetAt(n));
    return record->CountLines(SoundKeyword(kind));
}

namespace {

// Reads the arguments in the order of "usuuu". Results are ignored, since a failed read has
// already set its output to -1 or empty.
void GlobSound(const CEntityScriptRecord *record, int32_t kind, int32_t n, int32_t &voiceId, CStr &sound,
               int32_t &volume, int32_t &probability, int32_t &period) {
    const int32_t keyword = CEntityScriptReader::SoundKeyword(kind);
    CEntityScriptReader::GetUIntArg(record, keyword, voiceId, n, 0);
    CEntityScriptReader::GetStringArg(record, keyword, sound, n, 1);
    CEntityScriptReader::GetUIntArg(record, keyword, volume, n, 2);
    CEntityScriptReader::GetUIntArg(record, keyword, probability, n, 3);
    CEntityScriptReader::GetUIntArg(record, keyword, period, n, 4);
}

// The state text comes before the sound and shifts the rest by one: volume is argument 3 here, but
// 2 in GlobSound.
void StatSound(const CEntityScriptRecord *record, int32_t kind, int32_t n, int32_t &voiceId, CStr &state,
               CStr &sound, int32_t &volume, int32_t &probability, int32_t &period) {
    const int32_t keyword = CEntityScriptReader::SoundKeyword(kind);
    CEntityScriptReader::GetUIntArg(record, keyword, voiceId, n, 0);
    CEntityScriptReader::GetStringArg(record, keyword, state, n, 1);
    CEntityScriptReader::GetStringArg(record, keyword, sound, n, 2);
    CEntityScriptReader::GetUIntArg(record, keyword, volume, n, 3);
    CEntityScriptReader::GetUIntArg(record, keyword, probability, n, 4);
    CEntityScriptReader::GetUIntArg(record, keyword, period, n, 5);
}

} // namespace

// The result does not show whether line n exists, so a loop over the lines must be bounded by
// their count.
bool CEntityScriptReader::GetGlobSound(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId,
                                       CStr &sound, int32_t &volume, int32_t &probability, int32_t &period) {
    GlobSound(record, 0, n, voiceId, sound, volume, probability, period);
    return true;
}

bool CEntityScriptReader::GetGlobSoundEx(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId,
                                         CStr &sound, int32_t &volume, int32_t &probability,
                                         int32_t &period) {
    GlobSound(record, 1, n, voiceId, sound, volume, probability, period);
    return true;
}

bool CEntityScriptReader::GetStatSound(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId,
                                       CStr &state, CStr &sound, int32_t &volume, int32_t &probability,
                                       int32_t &period) {
    StatSound(record, 2, n, voiceId, state, sound, volume, probability, period);
    return true;
}

bool CEntityScriptReader::GetStatSoundEx(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId,
                                         CStr &state, CStr &sound, int32_t &volume, int32_t &probability,
                                         int32_t &period) {
    StatSound(record, 3, n, voiceId, state, sound, volume, probability, period);
    return true;
}

bool CEntityScriptReader::GetSyncSound(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId,
                                       CStr &state, CStr &sound, int32_t &volume, int32_t &probability,
                                       int32_t &atStart, int32_t &loop) {
    // Kind 4 has seven arguments, "ussuuuu": atStart and loop take the place of the period.
    const int32_t keyword = SoundKeyword(4);
    GetUIntArg(record, keyword, voiceId, n, 0);
    GetStringArg(record, keyword, state, n, 1);
    GetStringArg(record, keyword, sound, n, 2);
    GetUIntArg(record, keyword, volume, n, 3);
    GetUIntArg(record, keyword, probability, n, 4);
    GetUIntArg(record, keyword, atStart, n, 5);
    GetUIntArg(record, keyword, loop, n, 6);
    return true;
}

// The remaining fields keep their defaults, empty or 0, until a caller fills them; 0 is not the -1
// that the getters give for a missing number.
CEntitySoundDef::CEntitySoundDef(const char *sound, int32_t voiceId) : CNamedObject(sound, voiceId, 0) {
    flags = 1;
}

// The parent id and the words stay 0, which already suits a family; a type or entity definition
// needs them filled in afterwards.
CEntityType::CEntityType(const char *name, int32_t id) : CNamedObject(name, id, 0) {}
