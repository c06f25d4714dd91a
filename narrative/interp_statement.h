#pragma once
// What the interpreter runs: operands whose names are resolved, external calls bound to their
// command, statements (calls, operations, IF conditions, handlers, waits) and compiled CTR
// blocks. Compiled from the parser's records when a level loads; owned by the level's lists.
#include "framework/named_object.h"
#include "framework/str.h"
#include "narrative/commands/extern_command.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInterp;

enum InterpOperandKind : int32_t {
    InterpNumber = 1,   // value: the number (a literal or a constant resolved at compile time)
    InterpVariable = 2, // value: the variable's global index
    InterpText = 3,     // the text field holds it
    InterpCall = 4,     // a CExternCall
};

// One resolved operand, owned by the statement or call that holds it.
class CInterpOperand {
public:
    CInterpOperand(int32_t operandKind, int32_t operandValue, const char *operandText = nullptr)
        : value(operandValue), kind(operandKind), text(operandText) {}
    virtual ~CInterpOperand() = default;
    CInterpOperand(const CInterpOperand &) = delete;
    CInterpOperand &operator=(const CInterpOperand &) = delete;

    // The operand as one argument word: a number, a variable's current value, the address of its
    // own text (valid while the operand lives), or the result of the call.
    virtual CExternArg Evaluate(CInterp &interp, int32_t level);
    // Nothing in the base; a call runs its command.
    virtual int32_t Execute(CInterp &interp, int32_t level);

    int32_t value = 0;
    int32_t kind = InterpNumber;
    CStr text;
};

// The operand's number as a 32-bit word; 0 for a statement without that operand.
uint32_t OperandWord(CInterpOperand *operand, CInterp &interp, int32_t level);

// An external reference bound to its command (which belongs to the registry).
class CExternCall : public CInterpOperand {
public:
    CExternCall(CExternCommand *boundCommand, std::vector<std::unique_ptr<CInterpOperand>> argumentOperands)
        : CInterpOperand(InterpCall, 0), command(boundCommand), arguments(std::move(argumentOperands)) {}

    // Evaluates the arguments left to right, then runs the command; gives its result.
    int32_t Execute(CInterp &interp, int32_t level) override;
    CExternArg Evaluate(CInterp &interp, int32_t level) override;

    CExternCommand *command = nullptr;
    std::vector<std::unique_ptr<CInterpOperand>> arguments; // exactly the command's argument count
};

enum InterpStatementKind : int32_t {
    InterpStatementCall = 1,
    InterpStatementOperation = 2,
    InterpStatementBlock = 3, // IF conditions and handlers: Test, then the body, then AfterBody
    InterpStatementWait = 4,  // only in the programs of CTR blocks
};

// Every runtime statement. No name; id: the statement kind; key: the level it belongs to (0 game,
// 1 quest, 2 chapter). A call statement holds its CExternCall as `first`.
class CInterpStatement : public CNamedObject {
public:
    CInterpStatement(int32_t statementKind, int32_t level, int32_t sourceLine)
        : CNamedObject(statementKind, level), line(sourceLine) {}

    int32_t Kind() const { return id; }
    int32_t Level() const { return key; }

    // A call statement runs its call and drops the command's result. True.
    virtual bool Execute(CInterp &interp, bool consume);
    // Writes the statement's save record, when it has one. True.
    virtual bool Save(CInterp &interp);

    std::unique_ptr<CInterpOperand> first;
    std::unique_ptr<CInterpOperand> second;
    int32_t line = 0;
};

enum InterpOperationCode : int32_t {
    OperationSet = 0,
    OperationAdd = 1,
    OperationSub = 2,
    OperationMul = 3,
    OperationDiv = 4,
    OperationEndc = 5,
    OperationRun = 6,
    OperationOver = 7,
    OperationFight = 8,
    OperationCpc = 9,
};

// SET to DIV: first is the target variable, second the value. RUN and OVER: first is the number.
// FIGHT: first the group, second the combat. CPC: first the movie name.
class CInterpOperation : public CInterpStatement {
public:
    CInterpOperation(int32_t operationCode, int32_t level, int32_t sourceLine)
        : CInterpStatement(InterpStatementOperation, level, sourceLine), code(operationCode) {}

    bool Execute(CInterp &interp, bool consume) override;

    int32_t code = OperationSet;
};

enum ScriptHandlerKind : int32_t {
    HandlerIf = 0,
    HandlerOnEvent = 1,
    HandlerOnDial = 2,
    HandlerOnFight = 5,
};

// A conditional block: an IF condition (first and second are the compared operands, the chain
// hangs from `nextCondition`; only the head has a body) or a handler.
class CScriptHandler : public CInterpStatement {
public:
    CScriptHandler(int32_t kindOfHandler, int32_t level, int32_t sourceLine)
        : CInterpStatement(InterpStatementBlock, level, sourceLine), handlerKind(kindOfHandler) {}

    // Inside a CTR program a block is only tested: its body never runs there.
    bool Execute(CInterp &interp, bool consume) override { return Test(interp, consume); }
    // Called by every list run after the body ran. Nothing for an IF.
    virtual void AfterBody(bool consume) { (void)consume; }
    virtual bool Test(CInterp &interp, bool consume);

    CObjList body; // CInterpStatement
    std::unique_ptr<CScriptHandler> nextCondition;
    uint8_t join = 0;       // 1 "&", 0 "|": how the next condition joins this one
    uint8_t notFlag = 0;    // NOT
    int32_t comparison = 0; // 1 "=", 2 "!=", 3 ">", 4 "<", 5 ">=", 6 "<="
    int32_t handlerKind = HandlerIf;
    uint8_t done = 0;
};

// A wait of a CTR program. Check is asked every step with the clock's seconds since the previous
// step; true lets the program go on past it.
class CSyncWait : public CInterpStatement {
public:
    CSyncWait(int32_t level, int32_t sourceLine) : CInterpStatement(InterpStatementWait, level, sourceLine) {}

    // Outside a CTR block a wait does nothing.
    bool Execute(CInterp &, bool) override { return true; }
    virtual bool Check(CInterp &interp, double elapsed) = 0;

    uint8_t done = 0; // satisfied: the next Check lets the program go on
};

// One CTR block of the chapter: id is its number; `programs` holds CCtrProg nodes (id: the PROG
// number) whose `statements` hold compiled runtime statements.
class CCtrBlock : public CNamedObject {
public:
    explicit CCtrBlock(int32_t number) : CNamedObject(number, 0) {}

    CObjList programs;
};
