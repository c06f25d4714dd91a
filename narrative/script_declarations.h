#pragma once
// Declaration records of a parsed narrative script: DECLARE names, the blocks of EVENTS, COMBATS
// and CTR. Every value is kept as it was written (an operand, a flag or argument groups); an
// operand is null when its keyword was not given. Records own everything they hold.
#include "framework/named_object.h"
#include "narrative/ctr_prog.h"
#include "narrative/script_operand.h"

#include <cstdint>
#include <memory>

using ScriptOperandPtr = std::unique_ptr<CScriptOperand>;

// name: the declared name without its prefix; id: its position in its list; key: the initial number.
class CScriptDecl : public CNamedObject {
public:
    CScriptDecl(const char *declaredName, int32_t number) : CNamedObject(declaredName, 0, number) {}
};

// PRIMTRIG and SECTRIG.
struct CTriggerBlock {
    ScriptOperandPtr trigger;
    ScriptOperandPtr dist;
    ScriptOperandPtr entite;
    ScriptOperandPtr orient;
};

// One event block; GIVEM and USEM blocks use it too, with their GIVE or USE blocks as sub-events.
class CEventDecl : public CNamedObject {
public:
    explicit CEventDecl(int32_t eventKind) : CNamedObject(0, 0), kind(eventKind) {}

    int32_t kind; // the keyword index: GIVE, GIVEM, USE, USEM, ACTION, SAVE, EXPLORE, PICK, ...
    ScriptOperandPtr idValue, area, camera, action, status, comment;
    ScriptOperandPtr sound1, sound2, sound3;
    ScriptOperandPtr baseJeu, baseDoc, persist, random, delay, height;
    ScriptOperandPtr anim1, anim2;
    ScriptOperandPtr pause;
    ScriptOperandPtr sync1, sync2;
    ScriptOperandPtr entite, fx, fxFrame;
    ScriptOperandPtr fxSync1, fxSync2;
    CObjList items; // CScriptArgList groups of ITEM
    CTriggerBlock trigger;
    uint8_t fxAccess = 0;
    uint8_t commentPre = 0;
    CObjList subEvents; // CEventDecl
};

// One dialog entry block.
class CTalkDecl : public CNamedObject {
public:
    explicit CTalkDecl(int32_t kind) : CNamedObject(0, 0), entryKind(kind) {}

    int32_t entryKind; // the entry keyword's index: STAND, RETOUR, FIN, SUJET, GIVE, USE, ...
    ScriptOperandPtr idValue, attack, fight, test;
    ScriptOperandPtr sound1, sound2, sound3;
    ScriptOperandPtr baseDoc, baseJeu, breakValue, status;
    ScriptOperandPtr anim1, anim2;
    ScriptOperandPtr access, height;
    ScriptOperandPtr sync1, sync2;
    ScriptOperandPtr fx, fxFrame;
    ScriptOperandPtr fxSync1, fxSync2;
    CObjList talk; // CScriptArgList groups of TALK
    uint8_t fxAccess = 0;
};

class CDialogDecl : public CNamedObject {
public:
    CDialogDecl() : CNamedObject(0, 0) {}

    CObjList entries; // CTalkDecl, in file order
    ScriptOperandPtr idValue, area, camera, status, entite;
    CTriggerBlock primTrig;
    CTriggerBlock secTrig;
    ScriptOperandPtr aaTarget;
};

// A FIGHT block of EVENTS.
class CFightEventDecl : public CNamedObject {
public:
    CFightEventDecl() : CNamedObject(0, 0) {}

    CObjList list; // CScriptArgList groups of LIST
    ScriptOperandPtr idValue, area;
};

class COpponentDecl : public CNamedObject {
public:
    COpponentDecl() : CNamedObject(0, 0) {}

    ScriptOperandPtr entite, anim1, anim2, box, lWeapon, rWeapon, dead, sound1, sound2;
};

// A FIGHT block of COMBATS.
class CCombatDecl : public CNamedObject {
public:
    CCombatDecl() : CNamedObject(0, 0) {}

    ScriptOperandPtr idValue, area, camera, target;
    CObjList opponents; // COpponentDecl, in file order
};

class CCtrDecl : public CNamedObject {
public:
    CCtrDecl() : CNamedObject(0, 0) {}

    ScriptOperandPtr idValue;
    CObjList programs; // CCtrProg, numbered from 0 in file order
};
