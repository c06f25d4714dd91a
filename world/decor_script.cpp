/*
 * Parses a decor script into sections, blocks and keyword lines, and answers lookups on the
 * result. Load has to succeed first: it checks the opening line, then hands every section heading
 * to ReadSection, which fills that section until its END heading. The lookups build on one
 * another, from section to block to keyword line, and a null from one step passes through the next
 * as "not found". A fault in the text ends the load by exception, while a failed lookup only
 * returns null or false. The sound getters also depend on the global Sound3DSoftware, which
 * selects the keyword they read.
 */
#include "world/decor_script.h"

#include "framework/str.h"
#include "media/sound_flags.h"

#include <cstring>

// Entries must stand in the order of the DecorKeyword enumerators, because ReadSection uses the
// position found here as the index into a block's lists and the lookups index the same lists by
// enumerator. A keyword added in the middle of one has to be added at the same place in the other.
const KeywordEntry kDecorKeywords[kDecorKeywordCount] = {
    {"ID", "u"},         {"NUM", "u"},          {"FIRST", "u"},
    {"IN", "uuu"},       {"FILE", "s"},         {"TYPE", "u"},
    {"OBJ", "usuu"},     {"OBJF", "usuu"},      {"TOZI", "uuuuu"},
    {"TOLAND", "uuuu"},  {"TODEC", "uuuuu"},    {"AREA", "uu"},
    {"PBOX", "uuu"},     {"BACK", "uuuu"},      {"LIGHT", "uuu"},
    {"ALIGHT", "uu"},    {"MLIGHT", "uu"},      {"SLIGHT", "uu"},
    {"COLLI", "uuu"},    {"BSND", "uuuuuus"},   {"BSNDD", "uuuuuusuu"},
    {"ASND", "uuuuus"},  {"ACT", "ususu"},      {"TELEP", "uuuu"},
    {"TRIG", "uuu"},     {"CAM", "uuu"},        {"NAME", "s"},
    {"AENV", "u"},       {"DOOR", "usuuuuu"},   {"ZFAR", "u"},
    {"ICON", "s"},       {"REGION", "s"},       {"SNDDIST", "uu"},
    {"ROLLOFF", "u"},    {"BSND_E", "uuuuuus"}, {"BSNDD_E", "uuuuuusuu"},
    {"SNDDIST_E", "uu"}, {"DOORANGLE", "u"},    {"PARENT", "u"},
    {"MASTERVOL", "uu"},
};

namespace {

constexpr int32_t kLineCapacity = 1024;
// The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
// "c" of "cor" would become part of the escape.
constexpr const char *kContext = "Script d\xE9"
                                 "cor";
constexpr const char *kSyntaxMessage = "Erreur de syntaxe.";
constexpr const char *kParityMessage = "Erreur de parit\xE9.";

// Whether the word, ignoring letter case, begins the text.
bool HasPrefix(const char *text, const char *word) {
    return CompareNoCaseN(text, word, static_cast<int32_t>(std::strlen(word))) == 0;
}

bool IsSectionLine(const char *line) {
    return HasPrefix(line, "SECTION");
}

// The section type named after "SECTION": the first of END, IN, LAND, ZINTER that begins the
// text, so "INSIDE" names IN. -1 for none (an empty type too).
int32_t SectionTypeOf(const char *line) {
    static const char *const kTypes[] = {"END", "IN", "LAND", "ZINTER"};
    // Skips the seven letters of "SECTION", so the line must already have passed IsSectionLine.
    const char *text = CTextFileReader::SkipBlanks(line + 7);
    if (!text)
        return -1;
    // The index of the matching name is the DecorSectionType value itself: "SECTION LAND" gives 2,
    // DECOR_SECTION_LAND.
    for (int32_t type = 0; type < 4; ++type)
        if (HasPrefix(text, kTypes[type]))
            return type;
    return -1;
}

// "[" kind "," number: the kind is "def" or "mod" matched like the section types, whatever
// follows the number is ignored. False for anything else.
bool ParseBlockHeader(const char *line, int32_t &kind, int32_t &number) {
    if (line[0] != '[')
        return false;
    const char *text = CTextFileReader::SkipBlanks(line + 1);
    if (!text)
        return false;
    if (HasPrefix(text, "def"))
        kind = DECOR_BLOCK_DEF;
    else if (HasPrefix(text, "mod"))
        kind = DECOR_BLOCK_MOD;
    else
        return false;
    // Both kind names have three letters, so the search for the comma starts just after them;
    // anything between is ignored. "[mod, 3]" gives kind DECOR_BLOCK_MOD and number 3.
    const char *comma = std::strchr(text + 3, ',');
    return comma && CTextFileReader::ReadInt(comma + 1, number, false);
}

// END is excluded because it has no list; for the types accepted here, type - 1 is a valid index
// into sections.
bool ValidType(int32_t type) {
    return type >= DECOR_SECTION_IN && type <= DECOR_SECTION_ZINTER;
}

bool ValidKeyword(int32_t keyword) {
    return keyword >= 0 && keyword < kDecorKeywordCount;
}

} // namespace

CDecorBlock::CDecorBlock(int32_t kind, int32_t number_) : CNamedObject(kind, 0), number(number_) {}

CDecorSection::CDecorSection() : CNamedObject(0, 0) {}

CDecorScript::CDecorScript(const char *fileName) : CTextFileReader(fileName) {}

// Callers carry on as if the fault were excluded, so this must never return: Load, for one, would
// otherwise pass a type of -1 on to be used as an array index.
void CDecorScript::SyntaxError() const {
    Error(kContext, static_cast<uint32_t>(line), kSyntaxMessage);
}

void CDecorScript::ParityError() const {
    Error(kContext, static_cast<uint32_t>(line), kParityMessage);
}

bool CDecorScript::Load() {
    if (!CTextFileReader::Load(nullptr, false))
        return false;
    char text[kLineCapacity];
    // This match is case-sensitive, unlike the section headings and block kinds.
    if (!ReadLine(text, kLineCapacity) || std::strncmp(text, "SCRIPT_DECOR", 12) != 0)
        return false;
    while (ReadLine(text, kLineCapacity)) {
        // Text between sections is skipped without any check.
        if (!IsSectionLine(text))
            continue;
        const int32_t type = SectionTypeOf(text);
        if (type < 0)
            SyntaxError();
        // An END here closes nothing, since ReadSection consumes the END of each section it reads.
        if (type == DECOR_SECTION_END)
            ParityError();
        ReadSection(type);
    }
    return true;
}

// Expects type to be IN, LAND or ZINTER, which Load has ensured. The section joins its list before
// its content is read, so after a fatal fault the part already parsed is still there.
void CDecorScript::ReadSection(int32_t type) {
    auto *section = new CDecorSection();
    sections[type - 1].Insert(section);
    char text[kLineCapacity];
    for (;;) {
        // The text ran out before the section's END heading.
        if (!ReadLine(text, kLineCapacity))
            ParityError();
        if (IsSectionLine(text)) {
            if (SectionTypeOf(text) == DECOR_SECTION_END)
                return;
            SyntaxError(); // sections do not nest
        }
        int32_t kind = 0, number = 0;
        if (text[0] == '[') {
            if (!ParseBlockHeader(text, kind, number))
                SyntaxError();
            section->blocks.Insert(new CDecorBlock(kind, number));
            continue;
        }
        // A keyword line before any block header has nowhere to go.
        auto *block = static_cast<CDecorBlock *>(section->blocks.GetTail());
        // The line belongs to the block inserted last, so headers and their lines depend on file
        // order. An unmatched keyword or arguments that do not parse are as fatal as a missing
        // block.
        int32_t keyword = 0, count = 0;
        KeywordArg *values = nullptr;
        if (!block || !ParseCommand(kDecorKeywords, kDecorKeywordCount, text, keyword, values, count))
            SyntaxError();
        auto *entry = new CKeywordLine(count, values, kDecorKeywords[keyword].letters);
        block->lines[keyword].Insert(entry);
        // The section takes its id from the line's first argument: "ID 12" under "[def, 0]" makes
        // FindSection find it as 12. The kind of the block is not tested, and a later ID line in a
        // block numbered 0 replaces the value.
        if (keyword == DK_ID && block->number == 0)
            section->id = entry->id;
    }
}

CDecorSection *CDecorScript::FindSection(int32_t type, int32_t id) const {
    if (!ValidType(type))
        return nullptr;
    return static_cast<CDecorSection *>(sections[type - 1].FindById(id));
}

// When several blocks share a kind and number, the earliest one hides the others.
CDecorBlock *CDecorScript::FindBlock(const CDecorSection *section, int32_t kind, int32_t number) const {
    if (!section)
        return nullptr;
    for (CNamedObject *node = section->blocks.GetHead(); node; node = node->next) {
        auto *block = static_cast<CDecorBlock *>(node);
        if (block->id == kind && (number == -1 || block->number == number))
            return block;
    }
    return nullptr;
}

CKeywordLine *CDecorScript::FindLine(const CDecorBlock *block, int32_t keyword, int32_t id) const {
    if (!block || !ValidKeyword(keyword))
        return nullptr;
    const CObjList &list = block->lines[keyword];
    return static_cast<CKeywordLine *>(id == -1 ? list.GetHead() : list.FindById(id));
}

CDecorBlock *CDecorScript::FindBlockOf(int32_t type, int32_t sectionId, int32_t kind, int32_t number) const {
    return FindBlock(FindSection(type, sectionId), kind, number);
}

// A block without such lines still gives true, with count 0. In that case argCount is left
// untouched, and on false both outputs are, so callers should set them beforehand.
bool CDecorScript::CountLines(int32_t type, int32_t sectionId, int32_t kind, int32_t number, int32_t keyword,
                              int32_t &count, int32_t &argCount) const {
    const CDecorBlock *block = FindBlockOf(type, sectionId, kind, number);
    if (!block || !ValidKeyword(keyword))
        return false;
    const CObjList &list = block->lines[keyword];
    count = list.GetCount();
    if (count > 0)
        argCount = static_cast<const CKeywordLine *>(list.GetHead())->argCount;
    return true;
}

bool CDecorScript::GetLineArgs(int32_t type, int32_t sectionId, int32_t kind, int32_t number, int32_t keyword,
                               int32_t index, KeywordArg *dst) const {
    const CDecorBlock *block = FindBlockOf(type, sectionId, kind, number);
    if (!block || !ValidKeyword(keyword) || index < 0)
        return false;
    const auto *entry = static_cast<const CKeywordLine *>(block->lines[keyword].GetAt(index));
    // The count test rejects an index past the end whatever GetAt returned for it.
    if (!entry || index >= block->lines[keyword].GetCount())
        return false;
    for (int32_t i = 0; i < entry->argCount; ++i)
        dst[i] = entry->argValues[i];
    return true;
}

// There is no fallback between the two keywords: under emulation a block with only BSND lines
// counts 0. An index is valid for GetBoxSound only while Sound3DSoftware stays as it was for the
// count.
bool CDecorScript::CountBoxSounds(int32_t type, int32_t sectionId, int32_t module, int32_t &count,
                                  int32_t &argCount) const {
    return CountLines(type, sectionId, DECOR_BLOCK_MOD, module, Sound3DSoftware ? DK_BSND_E : DK_BSND, count,
                      argCount);
}

bool CDecorScript::GetBoxSound(int32_t type, int32_t sectionId, int32_t module, int32_t index,
                               KeywordArg *dst) const {
    return GetLineArgs(type, sectionId, DECOR_BLOCK_MOD, module, Sound3DSoftware ? DK_BSND_E : DK_BSND, index,
                       dst);
}

bool CDecorScript::CountDistBoxSounds(int32_t type, int32_t sectionId, int32_t module, int32_t &count,
                                      int32_t &argCount) const {
    return CountLines(type, sectionId, DECOR_BLOCK_MOD, module, Sound3DSoftware ? DK_BSNDD_E : DK_BSNDD,
                      count, argCount);
}

bool CDecorScript::GetDistBoxSound(int32_t type, int32_t sectionId, int32_t module, int32_t index,
                                   KeywordArg *dst) const {
    return GetLineArgs(type, sectionId, DECOR_BLOCK_MOD, module, Sound3DSoftware ? DK_BSNDD_E : DK_BSNDD,
                       index, dst);
}

// Takes the first line of the keyword and fails if it has fewer than count arguments; values is
// written only on success.
bool CDecorScript::FirstValues(int32_t type, int32_t sectionId, int32_t module, int32_t keyword,
                               uint32_t *values, int32_t count) const {
    const CKeywordLine *entry = FindLine(FindBlockOf(type, sectionId, DECOR_BLOCK_MOD, module), keyword, -1);
    if (!entry || entry->argCount < count)
        return false;
    for (int32_t i = 0; i < count; ++i)
        values[i] = static_cast<uint32_t>(entry->argValues[i]);
    return true;
}

// The numbers come back unscaled, so a line "SNDDIST 250 4000" gives 250 and 4000, meaning 2.5 and
// 40.
bool CDecorScript::GetSoundDistances(int32_t type, int32_t sectionId, int32_t module, uint32_t &minimum,
                                     uint32_t &maximum) const {
    uint32_t values[2];
    if (!FirstValues(type, sectionId, module, Sound3DSoftware ? DK_SNDDIST_E : DK_SNDDIST, values, 2))
        return false;
    minimum = values[0];
    maximum = values[1];
    return true;
}

bool CDecorScript::GetRolloff(int32_t type, int32_t sectionId, int32_t module, uint32_t &value) const {
    // The block is looked up before the emulation test so that a missing module gives false in
    // both modes. Under emulation a ROLLOFF line is not consulted, and the result is 10 tenths, or
    // 1.0.
    if (!FindBlockOf(type, sectionId, DECOR_BLOCK_MOD, module))
        return false;
    if (Sound3DSoftware) {
        value = kEmulatedRolloff;
        return true;
    }
    return FirstValues(type, sectionId, module, DK_ROLLOFF, &value, 1);
}

// Reads the same keyword whether or not 3D sound is emulated; value keeps its old content when the
// result is false.
bool CDecorScript::GetDoorAngle(int32_t type, int32_t sectionId, int32_t module, uint32_t &value) const {
    return FirstValues(type, sectionId, module, DK_DOORANGLE, &value, 1);
}
