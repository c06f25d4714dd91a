// Compiling the parser's statement records into runtime statements: INIT, LOOP and EXIT lists,
// IF chains, operations, external calls, handlers and the programs of CTR blocks. Names are
// resolved here once, so that running a statement never looks anything up.
#include "framework/errors.h"
#include "narrative/ctr_prog.h"
#include "narrative/interp.h"
#include "narrative/interp_handlers.h"
#include "narrative/narrative_messages.h"
#include "narrative/narrative_parser.h"

#include <string>
#include <string_view>

namespace {

// The literals are cut after \xe9 because a hexadecimal escape takes as many hex digits as follow:
// the "c" or "e" that comes next would otherwise become part of the character code.
const char *const kMsgUndeclaredVariable = "variable non d\xe9"
                                           "clar\xe9"
                                           "e.";
const char *const kMsgUndeclaredConstant = "constante non d\xe9"
                                           "clar\xe9"
                                           "e.";
const char *const kMsgIllegalType = "type ill\xe9"
                                    "gal.";

// Compares against the ASCII range directly, so the locale has no influence and a negative char is
// harmless, which the C library's isdigit does not promise.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsIdentifier(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

// The name that follows a prefix character, up to the first character a name cannot hold.
std::string NameAfterPrefix(std::string_view text) {
    // Starts at 1 to step over the prefix whatever it is. "$gold+1" gives "gold", and "$" alone
    // gives an empty name, which then goes through the ordinary lookup. An accented letter ends
    // the name too.
    size_t end = 1;
    while (end < text.size() && IsIdentifier(text[end]))
        ++end;
    return std::string(text.substr(1, end - 1));
}

// Shows the compile error at the record's line; the caller gives up.
bool Fail(CNarrativeParser &parser, int32_t line, const char *message) {
    parser.ShowMessage(line, message);
    return false;
}

std::unique_ptr<CInterpOperand> Number(int32_t value) {
    return std::make_unique<CInterpOperand>(InterpNumber, value);
}

// Translates the parser's keyword to the runtime code. The -1 for any other keyword is turned into
// a syntax error by Operation, so a new keyword needs a case here and, when it takes operands, one
// there.
int32_t OperationCode(int32_t keyword) {
    switch (keyword) {
    case TokSET:
        return OperationSet;
    case TokADD:
        return OperationAdd;
    case TokSUB:
        return OperationSub;
    case TokMUL:
        return OperationMul;
    case TokDIV:
        return OperationDiv;
    case TokENDC:
        return OperationEndc;
    case TokRUN:
        return OperationRun;
    case TokOVER:
        return OperationOver;
    case TokFIGHT:
        return OperationFight;
    case TokCPC:
        return OperationCpc;
    default:
        return -1;
    }
}

// Compiles one parsed record after another; the owner of the work is the interpreter, the record
// being compiled gives the line of any error.
class StatementCompiler {
public:
    // Holds references and the level but nothing about the records already compiled, so
    // CompileStatementList, CompileHandler and CompileExternCall can each make a short-lived one
    // of their own.
    StatementCompiler(CInterp &interp, CNarrativeParser &parser, int32_t level)
        : interp_(interp), parser_(parser), level_(level) {}

    // A "$" variable or a "_" constant written with its prefix; the message names what is unknown.
    // Anything else leaves `out` null and answers the syntax error.
    const char *NamedOperand(const char *text, std::unique_ptr<CInterpOperand> &out) const {
        // Errors are returned rather than shown, which lets the caller choose: HandlerOperand,
        // ValueOperand and If show the message as it is, while CompileExternCall replaces it with
        // the syntax error.
        if (!text)
            return kMsgSyntax;
        const std::string name = NameAfterPrefix(text);
        if (text[0] == '$') {
            int32_t index = 0;
            // The index found is the global one: local variable 2 of a level whose base is 10
            // comes back as 12. A compiled operand therefore depends on the bases in force now,
            // and they must not move while it is in use.
            if (!interp_.FindVariable(name.c_str(), level_, index))
                return kMsgUndeclaredVariable;
            out = std::make_unique<CInterpOperand>(InterpVariable, index);
            return nullptr;
        }
        if (text[0] == '_') {
            int32_t value = 0;
            if (!interp_.FindConstant(name.c_str(), level_, value))
                return kMsgUndeclaredConstant;
            // A constant is folded into a plain number, so the running script can no longer tell
            // it from a literal.
            out = Number(value);
            return nullptr;
        }
        return kMsgSyntax;
    }

    // A number, a "_" constant or a "$" variable: the operands of handlers.
    bool HandlerOperand(const CScriptOperand *operand, int32_t line,
                        std::unique_ptr<CInterpOperand> &out) const {
        // Also the filter that keeps external values out of handlers: an "@" name reaches
        // NamedOperand, which knows "$" and "_" alone and answers the syntax error.
        if (operand && operand->Kind() == OperandNumber) {
            out = Number(operand->Number());
            return true;
        }
        if (!operand || operand->Kind() != OperandName)
            return Fail(parser_, line, kMsgSyntax);
        if (const char *error = NamedOperand(operand->Text(), out))
            return Fail(parser_, line, error);
        return true;
    }

    // The value of SET to DIV and the right side of a condition: a number, a "_" constant, a "$"
    // variable or an "@" external value.
    bool ValueOperand(const CScriptStatement &parsed, bool useSecond, std::unique_ptr<CInterpOperand> &out) {
        const CScriptOperand *operand = useSecond ? parsed.second.get() : parsed.first.get();
        if (operand && operand->Kind() == OperandNumber) {
            out = Number(operand->Number());
            return true;
        }
        if (!operand || operand->Kind() != OperandName || !operand->Text())
            return Fail(parser_, parsed.line, kMsgSyntax);
        if (operand->Text()[0] == '@') {
            out = interp_.CompileExternCall(parser_, level_, parsed, false, useSecond);
            // CompileExternCall has already shown its message when it returns null, so failing
            // quietly here avoids reporting the same error twice.
            return out != nullptr;
        }
        if (const char *error = NamedOperand(operand->Text(), out))
            return Fail(parser_, parsed.line, error);
        return true;
    }

    // RUN, OVER and FIGHT take numbers: a literal or a constant (the parser keeps a constant
    // without its "_" in the first operand and with it in FIGHT's second).
    bool NumberOperand(const CScriptOperand *operand, bool prefixed, int32_t line,
                       std::unique_ptr<CInterpOperand> &out) const {
        if (operand && operand->Kind() == OperandNumber) {
            out = Number(operand->Number());
            return true;
        }
        if (!operand || operand->Kind() != OperandName || !operand->Text())
            return Fail(parser_, line, kMsgSyntax);
        const char *text = operand->Text();
        // A "$" variable as FIGHT's second operand ends here with the illegal type message instead
        // of being looked up.
        if (prefixed && text[0] != '_')
            return Fail(parser_, line, kMsgIllegalType);
        int32_t value = 0;
        // The two spellings need different handling: "_max" must lose its first character to
        // become "max", but a name already stored as "max" would turn into "ax" if it were
        // stripped again.
        const std::string name = prefixed ? NameAfterPrefix(text) : std::string(text);
        if (!interp_.FindConstant(name.c_str(), level_, value))
            return Fail(parser_, line, kMsgUndeclaredConstant);
        out = Number(value);
        return true;
    }

    // Builds the whole operation before handing it to the list. If an operand fails, the
    // unique_ptr frees the unfinished statement and the output list stays as it was.
    bool Operation(const CScriptStatement &parsed, CObjList &output) {
        const int32_t code = OperationCode(parsed.SubKind());
        if (code < 0)
            return Fail(parser_, parsed.line, kMsgSyntax);
        auto operation = std::make_unique<CInterpOperation>(code, level_, parsed.line);
        switch (code) {
        case OperationSet:
        case OperationAdd:
        case OperationSub:
        case OperationMul:
        case OperationDiv: {
            // The parser keeps the target's name without its "$".
            int32_t index = 0;
            if (!parsed.first || !parsed.first->Text())
                return Fail(parser_, parsed.line, kMsgSyntax);
            // The stored name is passed whole, as NameAfterPrefix would eat its first letter. The
            // lookup covers variables alone, so a constant used as a target is reported as an
            // undeclared variable.
            if (!interp_.FindVariable(parsed.first->Text(), level_, index))
                return Fail(parser_, parsed.line, kMsgUndeclaredVariable);
            operation->first = std::make_unique<CInterpOperand>(InterpVariable, index);
            if (!ValueOperand(parsed, true, operation->second))
                return false;
            break;
        }
        case OperationRun:
        case OperationOver:
            if (!NumberOperand(parsed.first.get(), false, parsed.line, operation->first))
                return false;
            break;
        case OperationFight:
            if (!NumberOperand(parsed.first.get(), false, parsed.line, operation->first) ||
                !NumberOperand(parsed.second.get(), true, parsed.line, operation->second))
                return false;
            break;
        case OperationCpc:
            if (!parsed.first || parsed.first->Kind() != OperandText || !parsed.first->Text())
                return Fail(parser_, parsed.line, kMsgSyntax);
            // The text goes into the third argument; the 0 fills the number slot, which a text
            // operand has no use for.
            operation->first = std::make_unique<CInterpOperand>(InterpText, 0, parsed.first->Text());
            break;
        default: // ENDC
            break;
        }
        // From here the list owns the statement, hence release rather than get.
        output.Insert(operation.release());
        return true;
    }

    // Turns a chain of parsed conditions into a chain of handlers in the same order. Two joined
    // conditions give two handlers: the first goes into the output list and carries the body, the
    // second hangs from its nextCondition and holds just a test. An error in any condition frees
    // the chain built so far, since nothing has been inserted yet.
    bool If(CBlockStatement &parsed, CObjList &output) {
        std::unique_ptr<CScriptHandler> head;
        CScriptHandler *last = nullptr;
        for (CBlockStatement *condition = &parsed; condition; condition = condition->nextCondition.get()) {
            auto handler = std::make_unique<CScriptHandler>(HandlerIf, level_, condition->line);
            handler->comparison = condition->SubKind();
            handler->notFlag = condition->notFlag;
            handler->join = condition->connector;
            const CScriptOperand *left = condition->first.get();
            const char *leftText = left && left->Kind() == OperandName ? left->Text() : nullptr;
            // The left side must be a variable or an external value; a number or a "_" constant is
            // accepted on the right side alone.
            if (!leftText || (leftText[0] != '$' && leftText[0] != '@'))
                return Fail(parser_, condition->line, kMsgSyntax);
            if (leftText[0] == '@') {
                handler->first = interp_.CompileExternCall(parser_, level_, *condition, false, false);
                if (!handler->first)
                    return false;
            } else if (const char *error = NamedOperand(leftText, handler->first)) {
                return Fail(parser_, condition->line, error);
            }
            if (!ValueOperand(*condition, true, handler->second))
                return false;
            // The raw pointer is taken before the move, which leaves handler empty; last needs it
            // to attach the following condition.
            CScriptHandler *current = handler.get();
            if (!head)
                head = std::move(handler);
            else
                last->nextCondition = std::move(handler);
            last = current;
        }
        CScriptHandler *compiled = head.get();
        output.Insert(head.release());
        // The chain is already in the output when its body is compiled, so a failure in the body
        // leaves a partly filled IF there. That is tolerable because CompileBlocks makes any
        // failure fatal.
        return interp_.CompileStatementList(parser_, level_, parsed.body, compiled->body);
    }

private:
    CInterp &interp_;
    CNarrativeParser &parser_;
    int32_t level_;
};

// The operand of a handler and its body, shared by the three kinds.
template <class Handler>
bool CompileHandler(CInterp &interp, CNarrativeParser &parser, int32_t level, CBlockStatement &parsed,
                    CObjList &output, std::unique_ptr<Handler> handler, bool withEntry) {
    // Operands come first and the handler is inserted after them, so a bad operand leaves no trace
    // in the output. A bad body does leave the handler behind, with the statements compiled before
    // the error.
    StatementCompiler compiler(interp, parser, level);
    if (!compiler.HandlerOperand(parsed.first.get(), parsed.line, handler->first))
        return false;
    if (withEntry && !compiler.HandlerOperand(parsed.second.get(), parsed.line, handler->second))
        return false;
    // Bit 0 alone decides, reduced to 0 or 1: flags of 3 repeat, flags of 2 do not.
    handler->repeat = (parsed.flags & 1) ? 1 : 0;
    // Must be read before release, which empties the unique_ptr; the body is compiled through this
    // pointer while the list owns the handler.
    Handler *compiled = handler.get();
    output.Insert(handler.release());
    return interp.CompileStatementList(parser, level, parsed.body, compiled->body);
}

} // namespace

// Works in two stages: ResolveExternReference finds the command and splits the written arguments,
// then each argument becomes an operand according to its first character. Failures are shown here,
// so callers just pass the null on. The operand is taken from the second slot for right-hand
// values and from the first for "#" statements and the left side of a condition.
std::unique_ptr<CExternCall> CInterp::CompileExternCall(CNarrativeParser &parser, int32_t level,
                                                        const CScriptStatement &parsed, bool fromStatement,
                                                        bool useSecond) {
    const CScriptOperand *operand = useSecond ? parsed.second.get() : parsed.first.get();
    const char *written = operand ? operand->Text() : nullptr;
    if (!written || !*written) {
        Fail(parser, parsed.line, kMsgSyntax);
        return nullptr;
    }
    // The text after the prefix character ("#" of a statement, "@" of a value).
    const char *reference = written + 1;
    CExternResolution resolution;
    // fromStatement picks the table. A command that exists just in the other one is not a match,
    // so a value cannot stand as a statement merely because its name is known.
    if (const char *error = ResolveExternReference(commands, reference, fromStatement, resolution)) {
        Fail(parser, parsed.line, error);
        return nullptr;
    }

    std::vector<std::unique_ptr<CInterpOperand>> arguments;
    arguments.reserve(resolution.arguments.size());
    for (const std::string_view argument : resolution.arguments) {
        // front() is undefined on an empty view, so the resolver's arguments must hold at least
        // one character each.
        const char first = argument.front();
        std::unique_ptr<CInterpOperand> value;
        if (first == '$' || first == '_') {
            // An unknown name in an argument list is a plain syntax error.
            StatementCompiler compiler(*this, parser, level);
            // The view is copied to a string because NamedOperand reads up to a terminating zero,
            // which a string_view does not guarantee. The temporary lasts until the call returns,
            // and the operand keeps an index or a number, not a pointer into it.
            if (compiler.NamedOperand(std::string(argument).c_str(), value)) {
                Fail(parser, parsed.line, kMsgSyntax);
                return nullptr;
            }
        } else if (IsDigit(first)) {
            int32_t number = 0;
            CTextFileReader::ReadInt(std::string(argument).c_str(), number, false);
            value = Number(number);
        } else if (first == '"') {
            CStr text;
            CTextFileReader::ReadQuoted(std::string(argument).c_str(), text);
            value = std::make_unique<CInterpOperand>(InterpText, 0, text.Text());
        } else {
            int32_t prefix = 0;
            const char *after = nullptr;
            // Called just to learn whether the character is a known prefix; the prefix and the
            // position it reports are not used.
            if (!CNarrativeParser::FindPrefix(std::string(argument).c_str(), prefix, after)) {
                Fail(parser, parsed.line, kMsgSyntax);
                return nullptr;
            }
            // Another prefix ("@", "#", "/", "%") is not read: the argument is 0.
            value = Number(0);
        }
        // Each argument adds exactly one operand, even an unread one, so positions in the vector
        // match those in the script.
        arguments.push_back(std::move(value));
    }
    return std::make_unique<CExternCall>(resolution.command, std::move(arguments));
}

// The centre of the recursion: IF and the three handler kinds come back here for their bodies,
// always at the same level, so nesting in the script becomes nesting of calls. Compiled statements
// keep the order of the records. The first failure stops the list and leaves the earlier
// statements in the output.
bool CInterp::CompileStatementList(CNarrativeParser &parser, int32_t level, CObjList &parsed,
                                   CObjList &output) {
    StatementCompiler compiler(*this, parser, level);
    for (CNamedObject *node = parsed.GetHead(); node; node = node->next) {
        auto &record = *static_cast<CScriptStatement *>(node);
        bool compiled = true;
        switch (record.Kind()) {
        case StatementExternCall: {
            auto call = CompileExternCall(parser, level, record, true, false);
            if (!call)
                return false;
            // A call is an operand, not a statement, so it is wrapped in one to stand in a list.
            auto statement = std::make_unique<CInterpStatement>(InterpStatementCall, level, record.line);
            statement->first = std::move(call);
            output.Insert(statement.release());
            break;
        }
        case StatementBlock: {
            auto &block = static_cast<CBlockStatement &>(record);
            switch (block.blockKind) {
            case BlockIf:
                compiled = compiler.If(block, output);
                break;
            case BlockOnEvent:
                compiled = CompileOnEvent(parser, level, block, output);
                break;
            case BlockOnDialog:
                compiled = CompileOnDial(parser, level, block, output);
                break;
            case BlockOnFight:
                compiled = CompileOnFight(parser, level, block, output);
                break;
            default:
                // An unknown block is an error, unlike an unknown record kind, which the outer
                // default passes over without producing a statement.
                compiled = Fail(parser, record.line, kMsgSyntax);
                break;
            }
            break;
        }
        case StatementCommand:
            compiled = compiler.Operation(record, output);
            break;
        case StatementSyncState:
        case StatementSyncTime:
        case StatementSyncPulse:
        case StatementSyncFx:
        case StatementSyncFight:
        case StatementSyncGoto:
        case StatementSyncOrient:
        case StatementSyncComm:
            compiled = CompileWait(parser, level, record, output);
            break;
        default:
            break;
        }
        if (!compiled)
            return false;
    }
    return true;
}

void CInterp::CompileBlocks(CNarrativeParser &parser, int32_t level) {
    // Tested before the level is used, because it indexes the scopes array, which has entries 0 to
    // 2.
    if (level < LevelGame || level > LevelChapter)
        ThrowError("%s", kNarrativeFatalError);
    CInterpScope &scope = scopes[level];
    bool compiled = CompileStatementList(parser, level, parser.initStatements, scope.init);
    // LOOP statements in a game or quest script are passed over without a message, and so are CTR
    // blocks below. The compiled flag makes the first failure skip the remaining lists, so a
    // single throw at the end serves them all.
    if (compiled && level == LevelChapter)
        compiled = CompileStatementList(parser, level, parser.loopStatements, scope.loop);
    if (compiled)
        compiled = CompileStatementList(parser, level, parser.exitStatements, scope.exit);
    if (compiled && level == LevelChapter)
        compiled = CompileCtrBlocks(parser, level);
    if (!compiled)
        ThrowError("%s", kNarrativeFatalError);
}

bool CInterp::CompileCtrBlocks(CNarrativeParser &parser, int32_t level) {
    for (CNamedObject *node = parser.controllers.GetHead(); node; node = node->next) {
        auto &record = *static_cast<CCtrDecl *>(node);
        // ResolveOperand leaves the number alone when it cannot resolve the operand, so such a
        // block is kept under kAdvNone instead of stopping the load.
        int32_t number = kAdvNone;
        ResolveOperand(record.idValue.get(), level, number);
        auto block = std::make_unique<CCtrBlock>(number);
        for (CNamedObject *p = record.programs.GetHead(); p; p = p->next) {
            auto &parsedProgram = *static_cast<CCtrProg *>(p);
            // The same class holds parsed and compiled programs. A new object with the same id is
            // needed so that runtime statements never mix with the parser's records, which stay in
            // the parser's list.
            auto program = std::make_unique<CCtrProg>(parsedProgram.id);
            if (!CompileStatementList(parser, level, parsedProgram.statements, program->statements))
                return false;
            block->programs.Insert(program.release());
        }
        // A block is added once all its programs have compiled; on a failure the block in progress
        // is freed and those before it remain. The target is the chapter scope whatever the level,
        // and CompileBlocks calls this for the chapter alone.
        scopes[LevelChapter].ctrBlocks.Insert(block.release());
    }
    return true;
}

bool CInterp::CompileOnEvent(CNarrativeParser &parser, int32_t level, CBlockStatement &parsed,
                             CObjList &output) {
    return CompileHandler(*this, parser, level, parsed, output, std::make_unique<OnEvent>(level, parsed.line),
                          false);
}

bool CInterp::CompileOnDial(CNarrativeParser &parser, int32_t level, CBlockStatement &parsed,
                            CObjList &output) {
    auto handler = std::make_unique<OnDial>(level, parsed.line);
    // Set before the handler is moved into CompileHandler, after which this pointer is empty. The
    // final true makes the second operand, the entry, compulsory for this kind; the other two
    // kinds pass false and ignore a second operand.
    handler->entryKind = parsed.SubKind();
    return CompileHandler(*this, parser, level, parsed, output, std::move(handler), true);
}

bool CInterp::CompileOnFight(CNarrativeParser &parser, int32_t level, CBlockStatement &parsed,
                             CObjList &output) {
    return CompileHandler(*this, parser, level, parsed, output, std::make_unique<OnFight>(level, parsed.line),
                          false);
}
