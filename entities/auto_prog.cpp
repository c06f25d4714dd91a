/*
 * Builds automaton programs from text and steps them along. CAutoProgReader::Load turns each line
 * into an opcode and arguments through the keyword table, and AutoProg::AddInstruction makes the
 * matching instruction object and adds it to the list. Run then calls Execute on the instruction
 * at the cursor and moves on while it returns true; false leaves the cursor there for the next
 * run. Instructions that wait keep their progress in their own fields, and set themselves back
 * when done so that a loop can use them again.
 */
#include "entities/auto_prog.h"

#include "app/anim_callback.h"
#include "entities/auto_events.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/errors.h"

#include <cstdio>
#include <cstring>

// The place in the table is the opcode, so the order must match AutoProgOpcode. The letters give
// the number and kind of a line's arguments: AddInstruction reads an "s" through Text and a "u"
// through Number. The second number of GOTOOBJ, GOTOBOX and MOVETOBOX is parsed but no instruction
// takes it.
const KeywordEntry kAutoProgKeywords[kAutoProgKeywordCount] = {
    {"PULSE", "u"},    {"SYNCPULSE", "u"},  {"SYNCSTATE", "s"},  {"SYNCTIME", "u"},
    {"SYNCGOTO", ""},  {"SYNCTARGET", ""},  {"EVENT", "s"},      {"GOTOOBJ", "uu"},
    {"GOTOBOX", "uu"}, {"MOVETOBOX", "uu"}, {"TARGETBOX", "uu"}, {"TARGETOBJ", "uu"},
    {"LABEL", "s"},    {"LOOP", "su"},      {"TRACE", "u"},      {"END", ""},
};

namespace {

constexpr int32_t kLineCapacity = 1024;

const char *Text(KeywordArg value) {
    return reinterpret_cast<const char *>(value);
}

int32_t Number(KeywordArg value) {
    return static_cast<int32_t>(value);
}

bool Walking(const Entite &entity) {
    return entity.routeActive && entity.finalTurn;
}

// Sets the reached flag of the SYNCSTATE instruction that registered it.
class CSyncStateCallback : public CAnimCallback {
public:
    CSyncStateCallback(int32_t entityId, const char *stateName, CAutoProgInstr *instruction)
        : CAnimCallback(entityId, stateName, 0, instruction, 0, 0, 0) {}

    void Fire(int32_t, const char *, int32_t) override { static_cast<CAutoProgInstr *>(owner)->reached = 1; }
};

class CPulseInstr : public CAutoProgInstr {
public:
    CPulseInstr() : CAutoProgInstr(AP_PULSE, nullptr) {}
    bool Execute(ObjMan *, Entite *entity, double, int32_t) override {
        entity->Pulse = static_cast<uint8_t>(argument);
        return true;
    }
};

class CSyncPulseInstr : public CAutoProgInstr {
public:
    CSyncPulseInstr() : CAutoProgInstr(AP_SYNCPULSE, nullptr) {}
    bool Execute(ObjMan *manager, Entite *, double, int32_t) override { return manager->GetPulse(argument); }
};

class CSyncStateInstr : public CAutoProgInstr {
public:
    explicit CSyncStateInstr(const char *state) : CAutoProgInstr(AP_SYNCSTATE, state) {}
    bool Execute(ObjMan *, Entite *entity, double, int32_t) override {
        if (armed) {
            // The arming call registers the callback; later ones only look at reached, which Fire
            // sets. Clearing it before registering keeps a Fire from an earlier pass from ending
            // this wait.
            reached = 0;
            auto *callback = new CSyncStateCallback(entity->id, GetName(), this);
            if (!entity->AddAnimCallback(callback))
                delete callback; // no such state: the wait never ends
            armed = 0;
        }
        if (!reached)
            return false;
        armed = 1;
        return true;
    }
};

class CSyncTimeInstr : public CAutoProgInstr {
public:
    CSyncTimeInstr() : CAutoProgInstr(AP_SYNCTIME, nullptr) {}
    // The arming call does not count its own seconds, so even an argument of 0 blocks for one run.
    // With argument 2 and runs of 0.5 s, the first run arms, the next four add up to 2.0 and the
    // fifth run passes.
    bool Execute(ObjMan *, Entite *, double seconds, int32_t) override {
        if (armed) {
            elapsed = 0.0;
            armed = 0;
            return false;
        }
        elapsed += seconds;
        if (elapsed >= static_cast<double>(argument)) {
            armed = 1;
            return true;
        }
        return false;
    }
};

class CSyncGotoInstr : public CAutoProgInstr {
public:
    CSyncGotoInstr() : CAutoProgInstr(AP_SYNCGOTO, nullptr) {}
    // True lets the program go on, so this waits until Walking holds; CGotoInstr uses the same
    // test the other way round and waits until it no longer holds.
    bool Execute(ObjMan *, Entite *entity, double, int32_t) override { return Walking(*entity); }
};

class CSyncTargetInstr : public CAutoProgInstr {
public:
    CSyncTargetInstr() : CAutoProgInstr(AP_SYNCTARGET, nullptr) {}
    bool Execute(ObjMan *, Entite *entity, double, int32_t) override { return entity->turnPending != 0; }
};

class CEventInstr : public CAutoProgInstr {
public:
    CEventInstr() : CAutoProgInstr(AP_EVENT, nullptr) {}
    bool Execute(ObjMan *, Entite *entity, double, int32_t) override {
        entity->QueueEvent(argument);
        return true;
    }
};

// GOTOOBJ and GOTOBOX: start the walk, then wait for its end.
class CGotoInstr : public CAutoProgInstr {
public:
    explicit CGotoInstr(int32_t opcode) : CAutoProgInstr(opcode, nullptr) {}
    // The walk is ordered once, on the armed call, and that call blocks whatever came of the
    // order. Later runs test Walking, and the run that finds it false arms the instruction again
    // and passes.
    bool Execute(ObjMan *manager, Entite *entity, double, int32_t) override {
        if (armed) {
            if (id == AP_GOTOOBJ)
                manager->GotoEntity(entity->id, argument, 0, true);
            else
                manager->GotoBox(entity->id, argument, 0, true);
            armed = 0;
            return false;
        }
        if (Walking(*entity))
            return false;
        armed = 1;
        return true;
    }
};

class CMoveToBoxInstr : public CAutoProgInstr {
public:
    CMoveToBoxInstr() : CAutoProgInstr(AP_MOVETOBOX, nullptr) {}
    bool Execute(ObjMan *manager, Entite *entity, double, int32_t) override {
        manager->MoveToBox(entity->id, argument, true);
        return true;
    }
};

class CTargetBoxInstr : public CAutoProgInstr {
public:
    CTargetBoxInstr() : CAutoProgInstr(AP_TARGETBOX, nullptr) {}
    // The armed flag is not used here: the call is repeated on each run until the manager returns
    // true. value, 1 or 0 from the second argument, picks between facing and orienting.
    bool Execute(ObjMan *manager, Entite *entity, double, int32_t) override {
        if (value == 1)
            return manager->FaceBox(entity->id, argument, true, 30.0f);
        return manager->OrientToBox(entity->id, argument);
    }
};

class CTargetObjInstr : public CAutoProgInstr {
public:
    CTargetObjInstr() : CAutoProgInstr(AP_TARGETOBJ, nullptr) {}
    bool Execute(ObjMan *manager, Entite *entity, double, int32_t) override {
        if (value == 1)
            return manager->FaceEntity(entity->id, argument, true, 30.0f);
        return manager->OrientToEntity(entity->id, argument);
    }
};

class CLabelInstr : public CAutoProgInstr {
public:
    explicit CLabelInstr(const char *label) : CAutoProgInstr(AP_LABEL, label) {}
    bool Execute(ObjMan *, Entite *, double, int32_t) override { return true; }
};

// A count of 0 blocks, which sends the next run back to the label. A positive count only counts
// its passes and goes on: it never jumps back, as programs have always run.
class CLoopInstr : public CAutoProgInstr {
public:
    explicit CLoopInstr(const char *label) : CAutoProgInstr(AP_LOOP, label) {}
    // With a count of 3, three passes raise value to 1, 2 and 3, and the third sets restart, so a
    // fourth begins again from 0. A negative count fails the value < argument test and simply
    // passes.
    bool Execute(ObjMan *, Entite *, double, int32_t) override {
        if (argument == 0)
            return false;
        if (restart) {
            value = 0;
            restart = 0;
        }
        if (value < argument && ++value == argument)
            restart = 1;
        return true;
    }
};

bool SameNoCase(const char *a, const char *b) {
    if (!a || !b)
        return a == b;
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // True only when both texts ended together: "walk" and "walk2" stop here with the terminator
    // against '2'.
    return *a == *b;
}

// The first LABEL instruction named so (case ignored), or null.
CAutoProgInstr *FindLabel(const CObjList &instructions, const char *label) {
    // The opcode is tested as well as the name because SYNCSTATE and LOOP carry names too.
    for (CNamedObject *node = instructions.GetHead(); node; node = node->next)
        if (node->id == AP_LABEL && SameNoCase(node->GetName(), label))
            return static_cast<CAutoProgInstr *>(node);
    return nullptr;
}

} // namespace

AutoProg::AutoProg(ObjMan *manager_, Entite *entity_)
    : CNamedObject(entity_ ? entity_->id : 0, 0), manager(manager_), entity(entity_) {}

bool AutoProg::AddInstruction(int32_t opcode, const KeywordArg *values, int32_t valueCount) {
    auto arg = [&](int32_t i) -> KeywordArg { return i < valueCount && values ? values[i] : 0; };
    // Labels are searched among the instructions built so far, so a LABEL must stand above its
    // LOOP. Run counts on this when it jumps back to the label.
    if (opcode == AP_LOOP && !FindLabel(instructions, Text(arg(0)))) {
        const char *label = Text(arg(0)) ? Text(arg(0)) : "";
        ThrowError("AutoProg: label '%s' pas d\xE9"
                   "fini...",
                   label);
    }
    if (opcode < 0 || opcode > AP_LOOP)
        return true;

    CAutoProgInstr *instruction = nullptr;
    switch (opcode) {
    case AP_PULSE:
        instruction = new CPulseInstr;
        instruction->argument = Number(arg(0)) == 1 ? 1 : 0;
        break;
    case AP_SYNCPULSE:
        instruction = new CSyncPulseInstr;
        instruction->argument = Number(arg(0));
        break;
    case AP_SYNCSTATE:
        instruction = new CSyncStateInstr(Text(arg(0)));
        break;
    case AP_SYNCTIME:
        instruction = new CSyncTimeInstr;
        instruction->argument = Number(arg(0));
        break;
    case AP_SYNCGOTO:
        instruction = new CSyncGotoInstr;
        break;
    case AP_SYNCTARGET:
        instruction = new CSyncTargetInstr;
        break;
    case AP_EVENT: {
        instruction = new CEventInstr;
        const CNamedObject *event = manager && manager->eventNames
                                        ? manager->eventNames->FindByName(Text(arg(0)), nullptr, true)
                                        : nullptr;
        // A name not in the event list gives -1, which CEventInstr will queue as it is.
        instruction->argument = event ? event->id : -1;
        break;
    }
    case AP_GOTOOBJ:
    case AP_GOTOBOX:
        instruction = new CGotoInstr(opcode);
        instruction->argument = Number(arg(0));
        break;
    case AP_MOVETOBOX:
        instruction = new CMoveToBoxInstr;
        instruction->argument = Number(arg(0));
        break;
    case AP_TARGETBOX:
    case AP_TARGETOBJ:
        instruction = opcode == AP_TARGETBOX ? static_cast<CAutoProgInstr *>(new CTargetBoxInstr)
                                             : static_cast<CAutoProgInstr *>(new CTargetObjInstr);
        instruction->argument = Number(arg(0));
        instruction->value = Number(arg(1)) == 1 ? 1 : 0;
        break;
    case AP_LABEL:
        instruction = new CLabelInstr(Text(arg(0)));
        break;
    default: // AP_LOOP
        instruction = new CLoopInstr(Text(arg(0)));
        instruction->argument = Number(arg(1));
        instruction->restart = 1;
        break;
    }
    instructions.Insert(instruction);
    // Adding an instruction puts even a running program back to loaded, where Run does nothing
    // until state is kRunning again.
    state = kLoaded;
    return true;
}

bool AutoProg::Run(double seconds) {
    if (state != kRunning)
        return false;
    // A null cursor means the start of the program, both at first and after it has finished, since
    // the loop below ends with it null.
    if (!cursor) {
        cursor = static_cast<CAutoProgInstr *>(instructions.GetHead());
        if (!cursor) {
            state = kFinished;
            return true;
        }
    }
    // The cursor rests on a LOOP only when its count of 0 blocked the last run. The loop body thus
    // runs once per run: with LABEL a, PULSE 1, LOOP a 0, the first run stops at LOOP and the next
    // goes back to the label, pulses and stops there again.
    if (cursor->id == AP_LOOP && !cursor->Execute(manager, entity, seconds, 0))
        cursor = FindLabel(instructions, cursor->GetName());
    while (cursor) {
        if (!cursor->Execute(manager, entity, seconds, 0))
            return false;
        cursor = static_cast<CAutoProgInstr *>(cursor->next);
    }
    state = kFinished;
    return true;
}

bool CAutoProgReader::Load(ObjMan *manager, Entite *entity, const char *fileName) {
    program.reset();
    if (!CTextFileReader::Load(fileName, false))
        return false;
    char text[kLineCapacity];
    if (!ReadLine(text, kLineCapacity) || std::strncmp(text, "SCRIPT_PROG_AUTO", 16) != 0)
        return false;
    auto built = std::make_unique<AutoProg>(manager, entity);
    auto fail = [&]() {
        built.reset();
        char title[512];
        std::snprintf(title, sizeof title, "Prog automate '%s'", GetFileName() ? GetFileName() : "");
        // Error throws, so the code after a call of fail is not reached with built already empty.
        Error(title, static_cast<uint32_t>(GetLine()), "Erreur de syntaxe\nou\nfin de fichier inattendue...");
    };
    while (ReadLine(text, kLineCapacity)) {
        int32_t opcode = 0, count = 0;
        KeywordArg *values = nullptr;
        if (!ParseCommand(kAutoProgKeywords, kAutoProgKeywordCount, text, opcode, values, count))
            fail();
        if (opcode == AP_END) {
            FreeCommandArgs(count, values, kAutoProgKeywords[opcode].letters);
            program = std::move(built);
            return true;
        }
        try {
            built->AddInstruction(opcode, values, count);
        } catch (...) {
            // A ThrowError from AddInstruction passes through here, and the parsed arguments still
            // have to be freed.
            FreeCommandArgs(count, values, kAutoProgKeywords[opcode].letters);
            throw;
        }
        FreeCommandArgs(count, values, kAutoProgKeywords[opcode].letters);
    }
    fail();
    return false;
}
