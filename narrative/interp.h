#pragma once
// The narrative interpreter: holds the story's three script levels (game, quest, chapter), runs
// the chapter's LOOP once per frame, plays CTR blocks over several frames and moves the story
// from chapter to chapter and from quest to quest. Main thread only.
#include "adventure/adv_request.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "narrative/commands/extern_command.h"
#include "narrative/interp_statement.h"

#include <cstdint>
#include <memory>

class CAEngine;
class CLevelWorld;
class CNamedCallback;
class CNarrativeParser;
class CScriptOperand;
class CScriptStatement;
class CBlockStatement;

// Scope levels of scripts and of the scenario objects they create.
enum InterpLevel : int32_t { LevelGame = 0, LevelQuest = 1, LevelChapter = 2 };
constexpr int32_t kInterpLevelCount = 3;
constexpr int32_t kPublicValueCount = 5;

// What Step answers.
enum InterpStepResult : int32_t {
    StepFailed = -1, // a transition failed: the game ends
    StepRunning = 0,
    StepNewChapter = 1,   // the next chapter of the quest is loaded
    StepNewQuest = 2,     // the next quest and its first chapter are loaded
    StepStopped = 3,      // OVER: the stop value says how the story ended
    StepGameFinished = 4, // the last quest ended
    StepMoviePending = 6, // play the pending movie, then call EndMovie
};

// What a list run answers (RunList, ResumeList); 0 when the list ran to its end.
enum InterpListCode : int32_t {
    ListDone = 0,
    ListEndOfChapter = 1,
    ListCtrPending = 2,
    ListStopped = 4,
    ListAreaMove = 5, // the entity manager has an area change or a landscape return pending
    ListMoviePending = 6,
};

// One script level. Variables are numbered globally: a level's global indexes run from base to
// base + count - 1.
class CInterpScope {
public:
    // Frees the values (count and base 0) and empties the six lists with their objects.
    void Clear();
    // Reads the level's next "Scope" block of the save open for reading (section "Int") back over
    // the loaded scripts: the variables it names, then the handlers' states. The read position ends
    // after the block. False when the block is missing or damaged; what was read before stays.
    bool Restore(CInterp &interp);

    std::unique_ptr<uint32_t[]> values; // current word of each variable, by local index
    int32_t count = 0;
    int32_t base = 0;
    CObjList constants; // CScriptDecl: name without prefix, value in key
    CObjList variables; // CScriptDecl: name without prefix, local index in id, initial value in key
    CObjList init;      // CInterpStatement
    CObjList loop;      // chapter only
    CObjList exit;
    CObjList ctrBlocks; // chapter only: CCtrBlock
};

// A public value: a game variable the game task reads every frame.
struct CPublicValue {
    int32_t index = kAdvNone; // local index in the game level, kAdvNone when unbound
    uint32_t value = 0;
};

class CInterp {
public:
    // A new game: nothing loaded yet; registers the external commands and starts the clock. The
    // caller adds its listeners, then calls LoadScripts(kAdvNone, true).
    CInterp(CAEngine *engine, CLevelWorld *world, const char *scriptFolder, uint32_t side, uint32_t quest,
            uint32_t chapter);
    // A saved game, read from the save open for reading: the position of section "Int". A missing
    // section or key is fatal. The caller then calls Restore.
    CInterp(CAEngine *engine, CLevelWorld *world, const char *scriptFolder, bool restoring);
    ~CInterp();
    CInterp(const CInterp &) = delete;
    CInterp &operator=(const CInterp &) = delete;

    // ---- loading ----
    // 0 done, 1 a quest-start listener refused, 2 the quest header failed, -1 the game header or
    // the chapter failed.
    int32_t LoadScripts(int32_t area, bool flag);
    bool LoadGameHeader();
    // 0 done, 1 refused by a quest-start listener, 2 not loaded.
    int32_t LoadQuestHeader(int32_t area, bool flag);
    bool LoadChapter();
    // Loads the scripts, then the variables and handler states of "Int": 0 done, the loader's
    // code, or 2 without the section.
    int32_t Restore();
    bool GetRestoredPosition(uint32_t &outSide, uint32_t &outQuest, uint32_t &outChapter,
                             int32_t &outArea) const;
    bool Save();

    // ---- running ----
    int32_t Step(bool run);
    int32_t RunList(CObjList &list);
    int32_t ResumeList(CObjList &list, const CNamedObject *target, bool &found);
    bool StartCtr(int32_t number, bool waitForSpeech);
    void SetPendingMovie(const char *movieName);
    int32_t EndMovie();
    void PauseClock();
    void ResumeClock();
    // Seconds since the end of the previous step, paused time left out.
    double ReadClock() const;
    // Runs the body of a handler from the next step, as if its condition held: the first handler
    // of that kind (HandlerOnEvent, HandlerOnDial or HandlerOnFight) whose first operand names
    // `id`, looked for in the chapter, then the quest, then the game level (LOOP, INIT, EXIT, and
    // inside their blocks). While it runs it takes the LOOP's turn, with `run` true or false; a
    // CTR block, a movie or an area move that its body asks for suspends it as the LOOP would be,
    // and the body goes on after them. handlerDone is set once the body has run (also when an
    // ENDC or OVER in it cut it short). False when there is no such handler, and while a CTR
    // block, a movie, an unfinished LOOP run or another started handler is pending.
    bool StartHandler(int32_t id, int32_t kind);

    // ---- listeners (owned from then on; the callback's id is its quest filter, -1 any) ----
    bool AddQuestStartListener(CNamedCallback *callback);
    bool AddQuestEndListener(CNamedCallback *callback);
    bool AddCtrStartCallback(CNamedCallback *callback);
    bool AddCtrEndCallback(CNamedCallback *callback);
    bool FireQuestStart();
    bool FireQuestEnd();

    // ---- variables and compile-time lookups ----
    uint32_t GetVar(int32_t globalIndex) const;
    bool SetVar(int32_t globalIndex, uint32_t value);
    // Case-blind, from `level` down to the game; false when no level declares the name.
    bool FindConstant(const char *name, int32_t level, int32_t &value) const;
    bool FindVariable(const char *name, int32_t level, int32_t &globalIndex) const;
    // An operand of a declaration block, resolved at `level`: a number, a "_" constant's value, a
    // "$" variable's global index; `value` keeps its default otherwise. A text operand fills
    // `text` and leaves `value`.
    void ResolveOperand(const CScriptOperand *operand, int32_t level, int32_t &value,
                        const char **text = nullptr) const;

    // ---- compilation, at `level`, from the parser's lists ----
    bool CompileEvents(CNarrativeParser &parser, int32_t level, CObjList &events, bool subEventMode,
                       int32_t parentId);
    bool CompileDialogs(CNarrativeParser &parser, int32_t level);
    bool CompileCombats(CNarrativeParser &parser, int32_t level);
    bool CompileTalkLines(int32_t level, CObjList &groups, CObjList &output);
    // INIT, then at the chapter level LOOP, then EXIT, then at the chapter level the CTR blocks.
    // A failure is fatal ("Script narratif: erreur fatale") after the warning naming file and line.
    void CompileBlocks(CNarrativeParser &parser, int32_t level);
    bool CompileStatementList(CNarrativeParser &parser, int32_t level, CObjList &parsed, CObjList &output);
    bool CompileCtrBlocks(CNarrativeParser &parser, int32_t level);
    // An "@" or "#" reference of the parsed record (its first operand, or its second), bound to a
    // command of the statement table or of the value table. Null after the warning naming the line.
    std::unique_ptr<CExternCall> CompileExternCall(CNarrativeParser &parser, int32_t level,
                                                   const CScriptStatement &parsed, bool fromStatement,
                                                   bool useSecond);
    // Each appends the handler to `output`, then compiles its body into it. False after a warning.
    bool CompileOnEvent(CNarrativeParser &parser, int32_t level, CBlockStatement &parsed, CObjList &output);
    bool CompileOnDial(CNarrativeParser &parser, int32_t level, CBlockStatement &parsed, CObjList &output);
    bool CompileOnFight(CNarrativeParser &parser, int32_t level, CBlockStatement &parsed, CObjList &output);
    // A SYNC record of a CTR program (statement kinds 5 to 12) as its wait, appended to `output`.
    bool CompileWait(CNarrativeParser &parser, int32_t level, CScriptStatement &parsed, CObjList &output);

    // ---- services of the statements and waits ----
    bool StartFight(int32_t group, int32_t combat);
    bool IsCombatDone(int32_t combat) const;
    bool HasStoppedTurning(int32_t character) const;
    bool IsVoiceLineShown() const;

    CAEngine *GetEngine() const { return engine; }
    CLevelWorld *GetWorld() const { return world; }
    const CExternTables &GetCommands() const { return commands; }
    CInterpScope &GetScope(int32_t level) { return scopes[level]; }
    const CPublicValue &GetPublicValue(int32_t k) const { return publicValues[k]; }

    // ---- state (public for the statements, the waits, the save section and the tests) ----
    CAEngine *engine = nullptr;   // not owned
    CLevelWorld *world = nullptr; // not owned
    CStr scriptFolder;            // ends with a separator
    uint32_t side = 0;            // 0 celte, 1 paladin
    uint32_t quest = 0;
    uint32_t chapter = 0;
    int32_t firstQuest = 0;
    int32_t questCount = 0;
    int32_t firstChapter = 0;
    int32_t chapterCount = 0;
    int32_t volumeCode = 1;
    int32_t pendingCtr = kAdvNone;
    CStr pendingMovie;
    // The script file (in the script folder) that the last load could not read or start; empty
    // after a load that went through.
    CStr unloadedScript;
    uint8_t endOfChapter = 0;
    uint8_t stop = 0;
    int32_t stopValue = 0;
    const CNamedObject *resumeStatement = nullptr; // not owned
    std::unique_ptr<CNamedObject *[]> ctrCursors;  // one per PROG block of the running CTR block
    int32_t ctrCursorCount = 0;
    CObjList questStartListeners;
    CObjList questEndListeners;
    CObjList ctrStartCallbacks;
    CObjList ctrEndCallbacks;
    CInterpScope scopes[kInterpLevelCount];
    CPublicValue publicValues[kPublicValueCount];
    double pausedSeconds = 0.0;
    double startSeconds = 0.0;
    uint8_t paused = 0;
    CExternTables commands;
    uint8_t restoredPositionPending = 0;
    int32_t restoredArea = kAdvNone;
    uint8_t ctrStartRequested = 0;
    uint8_t ctrFinished = 0;
    uint8_t ctrWaitsForSpeech = 0;
    CScriptHandler *startedHandler = nullptr; // not owned; the handler StartHandler chose
    uint8_t startedHandlerRunning = 0;        // its body has begun
    uint8_t handlerDone = 0;                  // a started handler's body has run; the caller clears it
    // Who mounts and who holds the horse when the player arrives by a landscape trip; mode 0 the
    // rider mounts alone, 1 the holder brings the horse and leads it away, 2 the second rider
    // mounts; any other mode (none by default): no horse.
    int32_t horseRider = kAdvNone;
    int32_t horseSecondRider = kAdvNone;
    int32_t horseHolder = kAdvNone;
    int32_t horseMode = kAdvNone;
    // 1: area changes cross-fade without the area's loading picture; 0 by default.
    uint8_t areaTransition = 0;

private:
    void BeginCtr();
    bool StepCtr();
    int32_t FinishCtr();
    void RefreshPublicValues();
    void ResetClock();
    // Resumes after the statement where the LOOP, or the started handler's body, stopped.
    int32_t ResumeAfter(const CNamedObject *target);
    // The code a run of the started handler's body ended with: a suspension keeps it running;
    // anything else ends it (after its AfterBody when the body ran to its end).
    int32_t EndHandlerRun(int32_t code);
};
