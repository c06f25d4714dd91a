/*
 * Tests parsed script material before compilation: a constant's value, a public value's number,
 * and whether external references can be resolved. The first two are plain lookups. For the third,
 * ResolveScriptExterns sends a walker through the statement lists, and the walker descends into
 * block bodies, resolves each reference it meets and drops the result, keeping just a tally. The
 * first failure records its message and line in the walker, and false then travels back through
 * the recursion so that nothing later overwrites them.
 */
#include "narrative/interp_check.h"

#include "narrative/ctr_prog.h"
#include "narrative/interp.h"
#include "narrative/narrative_messages.h"
#include "narrative/narrative_parser.h"
#include "narrative/narrative_tokens.h"

#include <cctype>

bool FindSystemConstant(const CObjList &constants, const char *name, int32_t &value) {
    const CNamedObject *found = constants.FindByName(name, nullptr, true);
    if (!found)
        return false;
    value = found->key;
    return true;
}

int32_t PublicValueNumber(const char *name) {
    // The tests run left to right and stop at the first mismatch, so a name shorter than four
    // characters ends at its terminating zero and is not read past it.
    if (!name || std::tolower(static_cast<unsigned char>(name[0])) != 'p' ||
        std::tolower(static_cast<unsigned char>(name[1])) != 'u' ||
        std::tolower(static_cast<unsigned char>(name[2])) != 'b' ||
        !std::isdigit(static_cast<unsigned char>(name[3])))
        return -1;
    int32_t number = 0;
    for (const char *c = name + 3; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        // With the limit at 5, "pub3" and "pub03" both give 3, while "pub12" goes 1, then 12, and
        // is refused. Testing after each digit also keeps a long number from overflowing.
        // Characters after the digits are ignored.
        number = number * 10 + (*c - '0');
        if (number >= kPublicValueCount)
            return -1;
    }
    return number;
}

namespace {

class ExternWalker {
public:
    explicit ExternWalker(const CExternTables &tables) : tables_(tables) {}

    bool List(CObjList &list) {
        for (CNamedObject *node = list.GetHead(); node; node = node->next)
            if (!Statement(*static_cast<CScriptStatement *>(node)))
                return false;
        return true;
    }

    int32_t count = 0;
    int32_t line = 0;
    const char *message = nullptr;

private:
    bool Statement(CScriptStatement &parsed) {
        switch (parsed.Kind()) {
        case StatementExternCall:
            return Reference(parsed.first.get(), true, parsed.line);
        case StatementCommand:
            // The range test relies on SET, ADD, SUB, MUL and DIV having consecutive token values.
            if (parsed.SubKind() >= TokSET && parsed.SubKind() <= TokDIV)
                return Value(parsed.second.get(), parsed.line);
            return true;
        case StatementBlock: {
            auto &block = static_cast<CBlockStatement &>(parsed);
            // The body hangs from the first condition, so the chain is followed for operands
            // alone. Handler blocks have just their body walked, because the compiler refuses "@"
            // in their operands.
            if (block.blockKind == BlockIf)
                for (CBlockStatement *condition = &block; condition;
                     condition = condition->nextCondition.get())
                    if (!Value(condition->first.get(), condition->line) ||
                        !Value(condition->second.get(), condition->line))
                        return false;
            return List(block.body);
        }
        default:
            return true;
        }
    }

    // Only "@" operands are references among values.
    bool Value(const CScriptOperand *operand, int32_t at) {
        // Other operands, even a null one, pass here; the compiler judges them.
        if (!operand || operand->Kind() != OperandName || !operand->Text() || operand->Text()[0] != '@')
            return true;
        return Reference(operand, false, at);
    }

    bool Reference(const CScriptOperand *operand, bool statement, int32_t at) {
        const char *written = operand ? operand->Text() : nullptr;
        if (!written || !*written)
            return Fail(kMsgSyntax, at);
        const char *reference = written + 1;
        CExternResolution resolution;
        if (const char *error = ResolveExternReference(tables_, reference, statement, resolution))
            return Fail(error, at);
        ++count;
        return true;
    }

    bool Fail(const char *error, int32_t at) {
        message = error;
        line = at;
        return false;
    }

    const CExternTables &tables_;
};

} // namespace

const char *ResolveScriptExterns(const CExternTables &tables, CNarrativeParser &parser, int32_t &count,
                                 int32_t &line) {
    ExternWalker walker(tables);
    bool resolved = walker.List(parser.initStatements) && walker.List(parser.loopStatements) &&
                    walker.List(parser.exitStatements);
    for (CNamedObject *node = parser.controllers.GetHead(); resolved && node; node = node->next)
        for (CNamedObject *program = static_cast<CCtrDecl *>(node)->programs.GetHead(); resolved && program;
             program = program->next)
            resolved = walker.List(static_cast<CCtrProg *>(program)->statements);
    // After a failure this is the number resolved before it.
    count = walker.count;
    line = walker.line;
    return walker.message;
}
