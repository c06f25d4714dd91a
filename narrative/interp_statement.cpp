// Running compiled statements: operands, external calls, operations and IF conditions.
#include "narrative/interp.h"

#include <array>

// The value of an operand is taken afresh each time it is asked for, so a variable gives what it
// holds at that moment. A kind outside the four leaves the word as it was constructed.
CExternArg CInterpOperand::Evaluate(CInterp &interp, int32_t level) {
    CExternArg word;
    switch (kind) {
    case InterpNumber:
        word.number = value;
        break;
    case InterpVariable:
        word.number = static_cast<int32_t>(interp.GetVar(value));
        break;
    case InterpText:
        // The operand's own characters: they live as long as the statement that holds it.
        word.text = text.Text();
        break;
    case InterpCall:
        word.number = Execute(interp, level);
        break;
    default:
        break;
    }
    return word;
}

int32_t CInterpOperand::Execute(CInterp &, int32_t) {
    return 0;
}

// Arguments are evaluated before the command starts, so a nested call has already run its own
// command by then. At most kMaxExternArgs words are passed, and operands beyond that are not
// evaluated. A call without arguments hands the command a null pointer.
int32_t CExternCall::Execute(CInterp &interp, int32_t level) {
    std::array<CExternArg, kMaxExternArgs> words{};
    const size_t count = arguments.size() < words.size() ? arguments.size() : words.size();
    for (size_t i = 0; i < count; ++i)
        words[i] = arguments[i]->Evaluate(interp, level);
    return command->Execute(level, count ? words.data() : nullptr);
}

CExternArg CExternCall::Evaluate(CInterp &interp, int32_t level) {
    CExternArg word;
    word.number = Execute(interp, level);
    return word;
}

bool CInterpStatement::Execute(CInterp &interp, bool) {
    if (Kind() == InterpStatementCall && first)
        first->Execute(interp, Level());
    return true;
}

bool CInterpStatement::Save(CInterp &) {
    return true;
}

// Asking for the word of a call operand runs its command, so each use should fetch it once and
// keep the result.
uint32_t OperandWord(CInterpOperand *operand, CInterp &interp, int32_t level) {
    return operand ? static_cast<uint32_t>(operand->Evaluate(interp, level).number) : 0u;
}

bool CInterpOperation::Execute(CInterp &interp, bool) {
    const int32_t level = Level();
    switch (code) {
    case OperationSet:
    case OperationAdd:
    case OperationSub:
    case OperationMul:
    case OperationDiv: {
        if (!first)
            break;
        // The target is the variable's global index, read straight from the operand; evaluating it
        // would give the variable's content instead.
        const int32_t target = first->value;
        const uint32_t operand = OperandWord(second.get(), interp, level);
        // Read after the operand, so a change that a call in the operand makes to the target is
        // counted.
        const uint32_t current = interp.GetVar(target);
        uint32_t result = operand;
        if (code == OperationAdd)
            result = current + operand;
        else if (code == OperationSub)
            result = current - operand;
        else if (code == OperationMul)
            result = operand * current;
        else if (code == OperationDiv) {
            // Division by zero has no answer: the variable keeps its value and the script goes on.
            if (operand == 0)
                break;
            result = current / operand;
        }
        interp.SetVar(target, result);
        break;
    }
    case OperationEndc:
        interp.endOfChapter = 1;
        break;
    case OperationRun:
        // Only the number is noted here; a second RUN before it is picked up replaces the first.
        interp.pendingCtr = static_cast<int32_t>(OperandWord(first.get(), interp, level));
        break;
    case OperationOver:
        interp.stop = 1;
        interp.stopValue = static_cast<int32_t>(OperandWord(first.get(), interp, level));
        break;
    case OperationFight:
        interp.StartFight(static_cast<int32_t>(OperandWord(first.get(), interp, level)),
                          static_cast<int32_t>(OperandWord(second.get(), interp, level)));
        break;
    case OperationCpc:
        if (first)
            interp.SetPendingMovie(first->text.Text());
        break;
    default:
        break;
    }
    return true;
}

bool CScriptHandler::Test(CInterp &interp, bool consume) {
    // The chain groups from the right: "a & b | c" is a and (b or c). NOT stands on each
    // condition and decides what a short cut answers, as the scripts were written against.
    if (nextCondition) {
        // The rest of the chain is tested first, down to the last condition. When it settles the
        // answer, this condition's operands are not evaluated and their calls do not run.
        const bool rest = nextCondition->Test(interp, consume);
        if (join == 1 && !rest)
            return notFlag != 0;
        if (join == 0 && rest)
            return notFlag == 0;
    }
    const int32_t level = Level();
    // Both words are unsigned, so -1 compares as 4294967295 and is greater than 5.
    const uint32_t left = OperandWord(first.get(), interp, level);
    const uint32_t right = OperandWord(second.get(), interp, level);
    bool result = false;
    switch (comparison) {
    case 1:
        result = left == right;
        break;
    case 2:
        result = left != right;
        break;
    case 3:
        result = left > right;
        break;
    case 4:
        result = left < right;
        break;
    case 5:
        result = left >= right;
        break;
    case 6:
        result = left <= right;
        break;
    default:
        // An unknown comparison is false even under NOT, since it returns before the inversion.
        return false;
    }
    return notFlag ? !result : result;
}
