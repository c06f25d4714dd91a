#pragma once
// The decor script of one landscape ("SCRIPT_DECOR"): its sections (the script-wide IN section,
// one LAND section per landscape area, one ZINTER section per interior area), their [def, n] and
// [mod, n] blocks and the keyword lines of each block. Parsed once, whole, into memory; everything
// else in the world reads it through the lookups below. Main thread only.
#include "framework/keyword_table.h"
#include "framework/named_object.h"
#include "framework/text_reader.h"

#include <cstdint>

// Section types, in the order their names are tried against a SECTION line.
enum DecorSectionType : int32_t {
    DECOR_SECTION_END = 0,
    DECOR_SECTION_IN = 1,
    DECOR_SECTION_LAND = 2,
    DECOR_SECTION_ZINTER = 3,
};

// Block kinds: [def, n] and [mod, n].
enum DecorBlockKind : int32_t {
    DECOR_BLOCK_DEF = 0,
    DECOR_BLOCK_MOD = 1,
};

// Keyword numbers: each one's place in kDecorKeywords.
enum DecorKeyword : int32_t {
    DK_ID = 0,
    DK_NUM,
    DK_FIRST,
    DK_IN,
    DK_FILE,
    DK_TYPE,
    DK_OBJ,
    DK_OBJF,
    DK_TOZI,
    DK_TOLAND,
    DK_TODEC,
    DK_AREA,
    DK_PBOX,
    DK_BACK,
    DK_LIGHT,
    DK_ALIGHT,
    DK_MLIGHT,
    DK_SLIGHT,
    DK_COLLI,
    DK_BSND,
    DK_BSNDD,
    DK_ASND,
    DK_ACT,
    DK_TELEP,
    DK_TRIG,
    DK_CAM,
    DK_NAME,
    DK_AENV,
    DK_DOOR,
    DK_ZFAR,
    DK_ICON,
    DK_REGION,
    DK_SNDDIST,
    DK_ROLLOFF,
    DK_BSND_E,
    DK_BSNDD_E,
    DK_SNDDIST_E,
    DK_DOORANGLE,
    DK_PARENT,
    DK_MASTERVOL,
    kDecorKeywordCount
};

extern const KeywordEntry kDecorKeywords[kDecorKeywordCount];

// The rolloff every module gets while 3D sound is emulated, in tenths.
constexpr uint32_t kEmulatedRolloff = 10;

// One block: id = kind, `number` its number; one list of CKeywordLines per keyword number, in file
// order.
class CDecorBlock : public CNamedObject {
public:
    CDecorBlock(int32_t kind, int32_t number);

    int32_t number = 0;
    CObjList lines[kDecorKeywordCount];
};

// One SECTION: id = its section number (0 until an ID line of a block numbered 0 sets it).
class CDecorSection : public CNamedObject {
public:
    CDecorSection();

    CObjList blocks;
};

class CDecorScript : public CTextFileReader {
public:
    explicit CDecorScript(const char *fileName);

    // Reads and parses the file named at construction. False when it cannot be read or its first
    // line does not begin with "SCRIPT_DECOR"; a syntax fault is fatal (std::domain_error with
    // "Script d\xE9cor", the line number and "Erreur de syntaxe." or "Erreur de parit\xE9.").
    bool Load();

    // The first section of that type with that id; null for END or an unknown type.
    CDecorSection *FindSection(int32_t type, int32_t id) const;
    // The first block of that kind (and that number, unless number is -1); null for a null section.
    CDecorBlock *FindBlock(const CDecorSection *section, int32_t kind, int32_t number) const;
    // The first line of that keyword (and whose first argument is id, unless id is -1).
    CKeywordLine *FindLine(const CDecorBlock *block, int32_t keyword, int32_t id) const;
    CDecorBlock *FindBlockOf(int32_t type, int32_t sectionId, int32_t kind, int32_t number) const;

    // False when the block does not exist; else the number of lines of that keyword and, when
    // there is one, the argument count of the first.
    bool CountLines(int32_t type, int32_t sectionId, int32_t kind, int32_t number, int32_t keyword,
                    int32_t &count, int32_t &argCount) const;
    // Copies every argument cell of the index-th line of that keyword (file order) into dst, which
    // holds at least the argument count that CountLines gave (every line of a keyword has the
    // same). False when the block or the line does not exist.
    bool GetLineArgs(int32_t type, int32_t sectionId, int32_t kind, int32_t number, int32_t keyword,
                     int32_t index, KeywordArg *dst) const;

    // Module-block getters, on FindBlockOf(type, sectionId, mod, module); false when that block is
    // missing. While 3D sound is emulated they read the "_E" keyword of the same name.
    bool CountBoxSounds(int32_t type, int32_t sectionId, int32_t module, int32_t &count,
                        int32_t &argCount) const;
    bool GetBoxSound(int32_t type, int32_t sectionId, int32_t module, int32_t index, KeywordArg *dst) const;
    bool CountDistBoxSounds(int32_t type, int32_t sectionId, int32_t module, int32_t &count,
                            int32_t &argCount) const;
    bool GetDistBoxSound(int32_t type, int32_t sectionId, int32_t module, int32_t index,
                         KeywordArg *dst) const;
    // The two values of the first SNDDIST line (hundredths); false when there is none.
    bool GetSoundDistances(int32_t type, int32_t sectionId, int32_t module, uint32_t &minimum,
                           uint32_t &maximum) const;
    // The value of the first ROLLOFF line (tenths); while emulated always kEmulatedRolloff.
    bool GetRolloff(int32_t type, int32_t sectionId, int32_t module, uint32_t &value) const;
    // The value of the first DOORANGLE line; false when there is none.
    bool GetDoorAngle(int32_t type, int32_t sectionId, int32_t module, uint32_t &value) const;

    // Sections of IN, LAND and ZINTER, in file order.
    CObjList sections[3];
    // Set and advanced by a caller walking the module blocks of a section.
    CDecorBlock *cursor = nullptr;

private:
    void ReadSection(int32_t type);
    [[noreturn]] void SyntaxError() const;
    [[noreturn]] void ParityError() const;
    // The value of the first argument of the first line of that keyword in the module block.
    bool FirstValues(int32_t type, int32_t sectionId, int32_t module, int32_t keyword, uint32_t *values,
                     int32_t count) const;
};
