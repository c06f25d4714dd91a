#pragma once
// Automaton programs: short lists of instructions, read from ".pge" files, that drive an object
// of the active layer: they wait for pulses, automaton states, time, walks and turns, post
// automaton events, move the entity and loop. The entity manager keeps one per active-layer object
// that names one and runs it once per frame; a program runs only once something has started it.
// Main thread only.
#include "framework/keyword_table.h"
#include "framework/named_object.h"
#include "framework/text_reader.h"

#include <cstdint>
#include <memory>

class Entite;
class ObjMan;

// Opcodes: each keyword's place in kAutoProgKeywords.
enum AutoProgOpcode : int32_t {
    AP_PULSE = 0,
    AP_SYNCPULSE,
    AP_SYNCSTATE,
    AP_SYNCTIME,
    AP_SYNCGOTO,
    AP_SYNCTARGET,
    AP_EVENT,
    AP_GOTOOBJ,
    AP_GOTOBOX,
    AP_MOVETOBOX,
    AP_TARGETBOX,
    AP_TARGETOBJ,
    AP_LABEL,
    AP_LOOP,
    AP_TRACE,
    AP_END,
    kAutoProgKeywordCount
};

extern const KeywordEntry kAutoProgKeywords[kAutoProgKeywordCount];

// One instruction: id = its opcode, name = the text argument of SYNCSTATE, LABEL and LOOP.
class CAutoProgInstr : public CNamedObject {
public:
    CAutoProgInstr(int32_t opcode, const char *name) : CNamedObject(name, opcode, 0) {}

    // True when the instruction is done and the program goes on; false when it blocks (it is
    // tried again on the next run). The last argument is always 0.
    virtual bool Execute(ObjMan *manager, Entite *entity, double seconds, int32_t unused) = 0;

    int32_t argument = 0; // number, event code or count
    int32_t value = 0;    // flag or pass counter
    uint8_t armed = 1;
    uint8_t reached = 0;
    double elapsed = 0.0;
    uint8_t restart = 0;
};

// A program: id = the id of the entity it drives.
class AutoProg : public CNamedObject {
public:
    enum : int32_t { kEmpty = 0, kLoaded = 1, kRunning = 2, kFinished = 4 };

    // The manager and entity are not owned.
    AutoProg(ObjMan *manager, Entite *entity);

    // Appends the instruction of the opcode with its parsed arguments (the letters of its
    // keyword); TRACE and END build nothing. A LOOP to a label not yet in the program is fatal.
    // Always true.
    bool AddInstruction(int32_t opcode, const KeywordArg *values, int32_t valueCount);
    // Executes instructions from the cursor until one blocks; only in the running state. True
    // when the program finished during this run.
    bool Run(double seconds);

    int32_t state = kEmpty;
    ObjMan *manager = nullptr;
    Entite *entity = nullptr;
    CAutoProgInstr *cursor = nullptr;
    CObjList instructions; // CAutoProgInstr, in file order; owned
};

// Reads ".pge" files: the "SCRIPT_PROG_AUTO" line, then one instruction a line up to END.
class CAutoProgReader : public CTextFileReader {
public:
    CAutoProgReader() = default;

    // Reads the file into a new program for the entity. False when the file cannot be loaded or
    // does not begin with "SCRIPT_PROG_AUTO". A line that does not parse, or the end of the file
    // before END, is fatal (std::domain_error with "Prog automate '<file>'", the line number and
    // "Erreur de syntaxe\nou\nfin de fichier inattendue..."). On true, take the program.
    bool Load(ObjMan *manager, Entite *entity, const char *fileName);
    std::unique_ptr<AutoProg> TakeProgram() { return std::move(program); }

    std::unique_ptr<AutoProg> program;
};
