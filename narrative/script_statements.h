#pragma once
// Statement records of a parsed narrative script: what the statement sections, handler and IF
// bodies and the programs of CTR blocks hold. The interpreter compiles them; nothing here runs.
#include "framework/named_object.h"
#include "narrative/script_operand.h"

#include <cstdint>
#include <memory>

enum ScriptStatementKind : int32_t {
    StatementExternCall = 1,
    StatementBlock = 3, // IF conditions and the three handlers
    StatementCommand = 4,
    StatementSyncState = 5,
    StatementSyncTime = 6,
    StatementSyncPulse = 7,
    StatementSyncFx = 8,
    StatementSyncFight = 9,
    StatementSyncGoto = 10,
    StatementSyncOrient = 11,
    StatementSyncComm = 12,
};

enum BlockKind : int32_t {
    BlockIf = 0,
    BlockOnEvent = 1,
    BlockOnDialog = 2,
    BlockOnFight = 7,
};

// The entry words of ONDIALOG. RETTESTP comes before RETTESTN here, the reverse of the dialog
// entry keywords RET_TC_N and RET_TC_P.
enum DialogEntryKind : int32_t {
    EntrySTAND = 1,
    EntryRETOUR,
    EntryFIN,
    EntrySUJET,
    EntryGIVE,
    EntryUSE,
    EntryACTION,
    EntryRETACTN,
    EntryRETACTP,
    EntryACTOBJ,
    EntryRETACTOBN,
    EntryRETACTOBP,
    EntryRETTESTP,
    EntryRETTESTN,
};

// No name; id: the statement kind; key: the sub-kind (comparison code, keyword index or entry
// kind); flags: PERM of a handler, WIDE of SYNCSTATE. `line` is the line of the keyword.
class CScriptStatement : public CNamedObject {
public:
    CScriptStatement(int32_t kind, int32_t subKind, int32_t lineNumber)
        : CNamedObject(kind, subKind), line(lineNumber) {}

    // The statements this record runs as its body, or null.
    virtual CObjList *GetBody() { return nullptr; }

    int32_t Kind() const { return id; }
    int32_t SubKind() const { return key; }

    std::unique_ptr<CScriptOperand> first;
    std::unique_ptr<CScriptOperand> second;
    int32_t line = 0;
};

// An IF condition (with its chain of further conditions) or a handler. Only the head of an IF
// chain has a body; the linked conditions' bodies stay empty.
class CBlockStatement : public CScriptStatement {
public:
    CBlockStatement(int32_t subKind, int32_t lineNumber, int32_t kindOfBlock)
        : CScriptStatement(StatementBlock, subKind, lineNumber), blockKind(kindOfBlock) {}

    CObjList *GetBody() override { return &body; }

    CObjList body;
    std::unique_ptr<CBlockStatement> nextCondition;
    uint8_t connector = 0; // 1 when the next condition is joined by "&", 0 for "|"
    uint8_t notFlag = 0;
    int32_t blockKind = BlockIf;
};

class COnEventStatement : public CBlockStatement {
public:
    explicit COnEventStatement(int32_t lineNumber) : CBlockStatement(0, lineNumber, BlockOnEvent) {}
};

// Sub-kind: the DialogEntryKind; first: the dialog; second: the entry.
class COnDialogStatement : public CBlockStatement {
public:
    COnDialogStatement(int32_t entryKind, int32_t lineNumber)
        : CBlockStatement(entryKind, lineNumber, BlockOnDialog) {}
};

class COnFightStatement : public CBlockStatement {
public:
    explicit COnFightStatement(int32_t lineNumber) : CBlockStatement(0, lineNumber, BlockOnFight) {}
};

// The waits of CTR programs, one class per SYNC keyword.
class CSyncStatement : public CScriptStatement {
public:
    CSyncStatement(int32_t kind, int32_t lineNumber) : CScriptStatement(kind, 0, lineNumber) {}
};

class CSyncStateStatement : public CSyncStatement {
public:
    explicit CSyncStateStatement(int32_t lineNumber) : CSyncStatement(StatementSyncState, lineNumber) {}
    uint8_t begin = 0;
};

class CSyncFxStatement : public CSyncStatement {
public:
    explicit CSyncFxStatement(int32_t lineNumber) : CSyncStatement(StatementSyncFx, lineNumber) {}
};

class CSyncTimeStatement : public CSyncStatement {
public:
    explicit CSyncTimeStatement(int32_t lineNumber) : CSyncStatement(StatementSyncTime, lineNumber) {}
};

class CSyncPulseStatement : public CSyncStatement {
public:
    explicit CSyncPulseStatement(int32_t lineNumber) : CSyncStatement(StatementSyncPulse, lineNumber) {}
};

class CSyncFightStatement : public CSyncStatement {
public:
    explicit CSyncFightStatement(int32_t lineNumber) : CSyncStatement(StatementSyncFight, lineNumber) {}
};

class CSyncGotoStatement : public CSyncStatement {
public:
    explicit CSyncGotoStatement(int32_t lineNumber) : CSyncStatement(StatementSyncGoto, lineNumber) {}
};

class CSyncOrientStatement : public CSyncStatement {
public:
    explicit CSyncOrientStatement(int32_t lineNumber) : CSyncStatement(StatementSyncOrient, lineNumber) {}
};

class CSyncCommStatement : public CSyncStatement {
public:
    explicit CSyncCommStatement(int32_t lineNumber) : CSyncStatement(StatementSyncComm, lineNumber) {}
};
