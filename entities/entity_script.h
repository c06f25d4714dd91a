#pragma once
// The entity configuration script ("Entite.cfg", also the layout of "fxauto.cfg"): its records by
// section with their keyword lines, and the definitions the entity manager builds from them
// (families, types and entity definitions with their sound definitions). Main thread only.
#include "framework/keyword_table.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "framework/text_reader.h"

#include <cstdint>

// Sections, in the order their names are tried against a bracket text.
enum EntitySection : int32_t {
    ES_PATH = 0,
    ES_SQUELETTE,
    ES_TYPE,
    ES_ENTITE,
    ES_CONFIG,
    ES_VFX,
    kEntitySectionCount
};

// Keyword numbers: each one's place in kEntityKeywords.
enum EntityKeyword : int32_t {
    EK_AUTO = 0,
    EK_MESH,
    EK_ANIM,
    EK_TEXTURE,
    EK_PROGRAM,
    EK_EFFET,
    EK_SOUND,
    EK_NOM,
    EK_ID,
    EK_SQUELETTE,
    EK_TAILLE,
    EK_TYPE,
    EK_RADIUS,
    EK_ROTATION,
    EK_ROTATIONC,
    EK_FLAGS,
    EK_SHADE,
    EK_SHADOW,
    EK_SOFT,
    EK_ALTER,
    EK_UNIT,
    EK_ICON,
    EK_GLOBSOUND,
    EK_GLOBSOUNDEX,
    EK_STATSOUND,
    EK_STATSOUNDEX,
    EK_SYNCSOUND,
    EK_GLOBSOUND_E,
    EK_GLOBSOUNDEX_E,
    EK_STATSOUND_E,
    EK_STATSOUNDEX_E,
    EK_SYNCSOUND_E,
    kEntityKeywordCount
};

extern const KeywordEntry kEntityKeywords[kEntityKeywordCount];

// Sound definition kinds: 0 ambient, 1 random group, 2 while in a state, 3 random group of a state,
// 4 at a state's start or an animation's end.
constexpr int32_t kEntitySoundKinds = 5;

// One bracketed record: name = the bracket text, id = the argument of its last ID line (0 without
// one); one list of CKeywordLines per keyword number, in file order.
class CEntityScriptRecord : public CNamedObject {
public:
    explicit CEntityScriptRecord(const char *text);

    // Text argument i of the n-th line of the keyword; empty and false when the line or a text
    // argument there is missing.
    bool GetStringArg(int32_t keyword, CStr &text, int32_t n, int32_t i) const;
    // Number argument i of the n-th line; -1 and false when the line or a number there is missing.
    bool GetUIntArg(int32_t keyword, int32_t &number, int32_t n, int32_t i) const;
    int32_t CountLines(int32_t keyword) const;

    CObjList lines[kEntityKeywordCount];
};

class CEntityScriptReader : public CTextFileReader {
public:
    // Nothing is read yet.
    explicit CEntityScriptReader(const char *fileName);

    // Reads and parses the file. False when it cannot be loaded or its first line does not begin
    // with "SCRIPT_ENTITE"; a syntax fault is fatal (std::domain_error with "Script entites", the
    // line number and "Erreur de syntaxe.").
    bool Load(bool forceDisk = false);

    // The n-th record (from 0) of the section, with its first Nom and first ID arguments. Null when
    // the record, its Nom or its ID is missing (name then empty, id -1 without ID).
    CEntityScriptRecord *GetRecord(int32_t n, int32_t section, CStr &name, int32_t &id) const;
    CEntityScriptRecord *FindRecordById(int32_t section, int32_t id) const;
    // Null records answer like missing lines.
    static bool GetStringArg(const CEntityScriptRecord *record, int32_t keyword, CStr &text, int32_t n,
                             int32_t i);
    static bool GetUIntArg(const CEntityScriptRecord *record, int32_t keyword, int32_t &number, int32_t n,
                           int32_t i);
    // The n-th VFX record's Nom, ID, Flags and Taille (size -1 without one); false when the record,
    // Nom, ID or Flags is missing.
    bool GetVFXRecord(int32_t n, CStr &name, int32_t &id, int32_t &flags, int32_t &size) const;

    // The keyword of a sound kind: the "_E" one while 3D sound is emulated in software.
    static int32_t SoundKeyword(int32_t kind);
    // Lines of the kind's keyword in the n-th record of the section (ES_SQUELETTE, ES_TYPE or
    // ES_ENTITE); 0 without such a record or for another section.
    int32_t CountSoundLines(int32_t section, int32_t kind, int32_t n) const;

    // The n-th line of the kind's keyword; missing numbers -1, missing texts empty. Always true.
    static bool GetGlobSound(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId, CStr &sound,
                             int32_t &volume, int32_t &probability, int32_t &period);
    static bool GetGlobSoundEx(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId, CStr &sound,
                               int32_t &volume, int32_t &probability, int32_t &period);
    static bool GetStatSound(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId, CStr &state,
                             CStr &sound, int32_t &volume, int32_t &probability, int32_t &period);
    static bool GetStatSoundEx(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId, CStr &state,
                               CStr &sound, int32_t &volume, int32_t &probability, int32_t &period);
    static bool GetSyncSound(const CEntityScriptRecord *record, int32_t n, int32_t &voiceId, CStr &state,
                             CStr &sound, int32_t &volume, int32_t &probability, int32_t &atStart,
                             int32_t &loop);

    // Records of each section, in file order.
    CObjList sections[kEntitySectionCount];

private:
    [[noreturn]] void SyntaxError() const;
};

// One sound line of a family, type or entity definition: id = the voice id, name = the sound name,
// flag byte = enabled (1).
class CEntitySoundDef : public CNamedObject {
public:
    CEntitySoundDef(const char *sound, int32_t voiceId);

    CStr stateName;
    int32_t volume = 0;      // 0 to 100
    int32_t probability = 0; // percent
    int32_t period = 0;      // for kind 4 the loop flag
    uint8_t atStart = 0;
    uint8_t synchronised = 0; // set for kind 4
};

// A family (Squelette), a type (Type) or an entity definition (Entite): name = Nom, id = ID. The
// words mean, by level (numbers of missing lines are -1):
//   family: all 0;
//   type:   word1 Flags, word2 Shade != 0, word3 1 when a family was named (0: orphan family),
//           word4 Shadow, word5 Soft;
//   entity: word1 Shade, word2 Shadow, word3 Alter, word4 and word5 0.
class CEntityType : public CNamedObject {
public:
    CEntityType(const char *name, int32_t id);

    CStr automatonName;
    CStr animationName;
    CStr iconName;
    int32_t parentId = 0; // type: its family's id; entity definition: its type's id
    int32_t scalePercent = 0;
    int32_t radius = 0;
    int32_t turnSpeed1 = 0;
    int32_t turnSpeed2 = 0;
    int32_t word1 = 0;
    int32_t word2 = 0;
    int32_t word3 = 0;
    int32_t word4 = 0;
    int32_t word5 = 0;
    CObjList sounds[kEntitySoundKinds]; // of CEntitySoundDef, by kind
};
