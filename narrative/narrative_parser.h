#pragma once
// The reader of narrative script files (.snr): turns one file into parsed records kept in ten
// lists, which the interpreter takes over (unlinking records or splicing whole lists) and
// compiles. What is left in the lists is deleted with the parser.
//
// Errors are shown in the warning box as "%s,\n\n[ligne %u]: %s" (file name, line, message).
// Most then raise the fatal error "Script narratif: erreur fatale"; errors of a dialog entry
// block, a FIGHT block of EVENTS or a CTR block's own lines make ReadSections return false.
// Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "framework/text_reader.h"
#include "narrative/narrative_tokens.h"
#include "narrative/script_declarations.h"
#include "narrative/script_operand.h"
#include "narrative/script_statements.h"

#include <cstdint>
#include <memory>

// The magics that begin the first line of each kind of file.
extern const char *const kGameHeaderMagic;  // "SCRIPT_GHEAD"
extern const char *const kQuestHeaderMagic; // "SCRIPT_QHEAD"
extern const char *const kChapterMagic;     // "SCRIPT_CHAPTER"

// The longest operand text (prefix or quotes included) and the longest declared or target name
// (without its prefix) that the language takes; a longer one is a syntax error.
constexpr int32_t kMaxTokenLength = 49;
constexpr int32_t kMaxNameLength = 50;
// How deeply IF and handler bodies may nest.
constexpr int32_t kMaxBlockDepth = 200;

// One argument slot of ParseArguments: "RS" fills `operand`, "S:" sets `present`, "MRC" fills
// `groups` with CScriptArgList nodes.
struct CScriptArgSlot {
    std::unique_ptr<CScriptOperand> operand;
    bool present = false;
    std::unique_ptr<CObjList> groups;
};

class CNarrativeParser : public CTextFileReader {
public:
    CNarrativeParser() = default;
    ~CNarrativeParser() override;

    // Loads the file, checks its magic and reads every section. False when the file cannot be
    // loaded, the magic does not match (no message) or a block failed without the fatal error.
    bool ReadSections(const char *magic, const char *fileName);
    // The first line must begin with the magic, case-sensitive; anything may follow it.
    bool CheckMagic(const char *magic);

    // Lexical lookups. `rest` is the text after the match with its blanks skipped, or null when
    // nothing follows; FindPrefix gives the text just after the prefix character.
    static bool FindToken(const char *text, int32_t &index, const char *&rest);
    static bool FindSection(const char *text, int32_t &index, const char *&rest);
    static bool FindOperator(const char *text, int32_t &index, const char *&rest);
    static bool FindPrefix(const char *text, int32_t &index, const char *&after);

    // After blanks: a number (text left empty), "*" (2147483647), a quoted text kept with its
    // quotes, or a "$" or "_" name. `end` (when given) receives the position after what was read.
    static bool ReadOperand(const char *text, int32_t &number, CStr &operandText, const char **end = nullptr);
    // Reads the text by the signature ("RS", "S:word" and "MRC" elements joined by ";") into
    // slotCount slots.
    static bool ParseArguments(const char *text, const char *signature, int32_t slotCount,
                               CScriptArgSlot *slots);
    // One "( ... )" group after blanks; `end` receives the position after its ")".
    static bool ReadArgList(const char *text, int32_t &count, std::unique_ptr<CScriptOperand[]> &elements,
                            const char **end = nullptr);
    // The elements between "(" and the first ")"; -1 when one of them is empty or blank.
    static int32_t CountArgs(const char *open, const char *close);
    static bool FillArgs(const char *open, int32_t count, CScriptOperand *elements);

    // Declaration sections, each up to its SECTION END.
    bool ReadDeclare();
    bool ReadEvents();
    bool ReadCombatsSection();
    bool ReadCtrSection();
    // A section made only of blocks that each begin with `blockToken`, up to its end line.
    bool ReadBlocksOf(int32_t blockToken, bool (CNarrativeParser::*readBlock)());
    // Block readers, called after their keyword line; each reads its own braces.
    bool ReadDialog();
    std::unique_ptr<CTalkDecl> ReadTalk(int32_t entryKind);
    bool ReadEvent(int32_t kind, CObjList &destination, bool subEvent);
    bool ReadMultiEvent(int32_t kind);
    bool ReadFightEvent();
    bool ReadCombat();
    std::unique_ptr<COpponentDecl> ReadOpponent();
    bool ReadCtr();
    void ReadTriggerBlock(CTriggerBlock &block);
    // prefixIndex PrefixVariable ("$") or PrefixConstant ("_").
    void AddDeclaration(int32_t prefixIndex, const char *declaredName, int32_t number);

    // Statements, up to "}" (braced) or SECTION END; every error is fatal.
    bool ReadBlock(CObjList &list, bool braced, bool syncAllowed);
    void ParseIf(const char *text, CObjList &list);
    void ParseCommandStatement(const char *text, int32_t keyword, CObjList &list);
    void ParseOnEvent(const char *text, CObjList &list);
    void ParseOnDialog(const char *text, CObjList &list);
    void ParseOnFight(const char *text, CObjList &list);
    void ParseSyncState(const char *text, CObjList &list);
    void ParseSyncFx(const char *text, CObjList &list);
    void ParseSyncTime(const char *text, CObjList &list);
    void ParseSyncPulse(const char *text, CObjList &list);
    void ParseSyncFight(const char *text, CObjList &list);
    void ParseSyncGoto(const char *text, CObjList &list);
    void ParseSyncOrient(const char *text, CObjList &list);
    void ParseSyncComm(const char *text, CObjList &list);
    void ParseExternCall(const char *text, CObjList &list);

    // The warning box for this file at that line (the compiler reports through it too).
    void ShowMessage(int32_t lineNumber, const char *message) const;
    // The warning at the current line, then the fatal error.
    [[noreturn]] void FatalError(const char *message) const;

    // In this order; destroyed last first.
    CObjList variables;
    CObjList constants;
    CObjList events;
    CObjList dialogs;
    CObjList combats;
    CObjList fightEvents;
    CObjList initStatements;
    CObjList loopStatements;
    CObjList exitStatements;
    CObjList controllers;

private:
    enum class Severity { Fatal, Soft };
    enum class LineKind { End, Open, Close, Keyword, Other };

    // Shows the message; Fatal then raises the fatal error, Soft returns false.
    bool Report(Severity severity, const char *message) const;
    bool ReadNext();
    // The next line of a declaration block, classified; the common brace rules are applied
    // (EOF, a second "{", "}" before "{", a keyword before "{"). False after a Soft error.
    bool NextBlockLine(Severity severity, bool &opened, LineKind &kind, int32_t &token, const char *&rest,
                       bool strictLines);
    // Reads a keyword's value by its signature; false after a Soft syntax error.
    bool ReadValues(Severity severity, const char *rest, const char *signature, int32_t slotCount,
                    CScriptArgSlot *slots);
    bool ReadOne(Severity severity, const char *rest, std::unique_ptr<CScriptOperand> &operand);
    bool ReadTwo(Severity severity, const char *rest, std::unique_ptr<CScriptOperand> &a,
                 std::unique_ptr<CScriptOperand> &b);
    bool ReadThree(Severity severity, const char *rest, std::unique_ptr<CScriptOperand> &a,
                   std::unique_ptr<CScriptOperand> &b, std::unique_ptr<CScriptOperand> &c);
    // MRC whose every group has at least minElements elements.
    bool ReadGroups(Severity severity, const char *rest, int32_t minElements, CObjList &groups);
    bool RequireMissing(Severity severity, const char *keyword) const;
    // SECTION lines inside a section: true for SECTION END.
    bool IsSectionEnd(const char *rest) const;
    void ParseSimpleSync(const char *text, CObjList &list, std::unique_ptr<CSyncStatement> record);

    char lineBuffer[1024] = {};
    int32_t blockDepth = 0;
};
