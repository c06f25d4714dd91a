// Statement sections, handler and IF bodies, PROG blocks, and the statement readers.
#include "narrative/narrative_parser.h"

#include "narrative/narrative_messages.h"

#include <cstring>
#include <utility>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentifier(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

const char *NameEnd(const char *prefix) {
    const char *p = prefix + 1;
    while (IsIdentifier(*p))
        ++p;
    return p;
}

const char *SkipBlanksOrEnd(const char *text) {
    while (*text && CTextFileReader::IsBlank(*text))
        ++text;
    return text;
}

// Only the text is folded, so the word has to be passed in capitals. A text that ends early fails
// on its terminator.
bool StartsWithFolded(const char *text, const char *word) {
    for (; *word; ++text, ++word) {
        char a = (*text >= 'a' && *text <= 'z') ? static_cast<char>(*text - 'a' + 'A') : *text;
        if (a != *word)
            return false;
    }
    return true;
}

std::unique_ptr<CScriptOperand> NameOperand(const char *begin, const char *end) {
    return std::make_unique<CScriptOperand>(OperandName, 0,
                                            CStr(begin, static_cast<int32_t>(end - begin)).Text());
}

std::unique_ptr<CScriptOperand> NumberOperand(const char *text) {
    int32_t number = 0;
    CTextFileReader::ReadInt(text, number, false);
    return std::make_unique<CScriptOperand>(OperandNumber, number, nullptr);
}

// Counts a body in for as long as ReadBlock runs and out again on every exit, unwinding from an
// exception included. A copy would count out twice, so copying is disabled.
class DepthGuard {
public:
    explicit DepthGuard(int32_t &depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    int32_t &depth_;
};

} // namespace

// Hands each line to the parser of its statement, which adds a record to list. IF and handler
// parsers call back into ReadBlock, so when they return the whole nested body has been consumed
// and the next line belongs to this level again.
bool CNarrativeParser::ReadBlock(CObjList &list, bool braced, bool syncAllowed) {
    // Bodies nest through recursion: a file of endless nested IFs must not exhaust the stack.
    if (blockDepth >= kMaxBlockDepth)
        FatalError(kMsgSyntax);
    // The depth is tested before the guard adds one, so at a depth of 200 the next body is
    // refused. An INIT section itself counts as the first level, which leaves room for 199 bodies
    // nested inside it.
    DepthGuard guard(blockDepth);
    for (;;) {
        if (!ReadNext())
            FatalError(kMsgUnexpectedEnd);
        if (braced) {
            // The "{" that follows the IF or handler line is taken here, so callers do not read
            // it. In an unbraced list "{" is no keyword and ends in a syntax error.
            if (lineBuffer[0] == '{')
                continue;
            if (lineBuffer[0] == '}')
                return true;
        }
        int32_t token = 0;
        const char *rest = nullptr;
        if (!FindToken(lineBuffer, token, rest)) {
            if (lineBuffer[0] != '#')
                FatalError(kMsgSyntax);
            ParseExternCall(lineBuffer, list);
            continue;
        }
        switch (token) {
        case TokSECTION:
            // SECTION END closes an unbraced list only. Inside braces it means that a "}" is
            // missing, and any other section name means that the current section was not ended.
            if (!braced && IsSectionEnd(rest))
                return true;
            FatalError(kMsgSectionParity);
        case TokIF:
        case TokSET:
        case TokADD:
        case TokSUB:
        case TokMUL:
        case TokDIV:
        case TokFIGHT:
        case TokRUN:
        case TokOVER:
        case TokCPC:
        case TokONEVENT:
        case TokONDIALOG:
        case TokONFIGHT:
            // These keywords all need an argument, and their parsers read the text without a null
            // test, so null has to be caught here. ENDC takes no argument and is handled apart.
            if (!rest)
                FatalError(kMsgSyntax);
            if (token == TokIF)
                ParseIf(rest, list);
            else if (token == TokONEVENT)
                ParseOnEvent(rest, list);
            else if (token == TokONDIALOG)
                ParseOnDialog(rest, list);
            else if (token == TokONFIGHT)
                ParseOnFight(rest, list);
            else
                ParseCommandStatement(rest, token, list);
            break;
        case TokENDC:
            ParseCommandStatement(rest, token, list);
            break;
        case TokSYNCSTATE:
        case TokSYNCFX:
        case TokSYNCTIME:
        case TokSYNCPULSE:
        case TokSYNCFIGHT:
        case TokSYNCGOTO:
        case TokSYNCORIENT:
        case TokSYNCCOMM:
            // IF and handler bodies are read with syncAllowed false, so SYNC statements are
            // accepted only directly in a list whose reader allows them.
            if (!syncAllowed)
                FatalError(kMsgSyntax);
            switch (token) {
            case TokSYNCSTATE:
                ParseSyncState(rest, list);
                break;
            case TokSYNCFX:
                ParseSyncFx(rest, list);
                break;
            case TokSYNCTIME:
                ParseSyncTime(rest, list);
                break;
            case TokSYNCPULSE:
                ParseSyncPulse(rest, list);
                break;
            case TokSYNCFIGHT:
                ParseSyncFight(rest, list);
                break;
            case TokSYNCGOTO:
                ParseSyncGoto(rest, list);
                break;
            case TokSYNCORIENT:
                ParseSyncOrient(rest, list);
                break;
            default:
                ParseSyncComm(rest, list);
                break;
            }
            break;
        default:
            // Also reached by real keywords that are not statements, such as TALK or ENDIF.
            FatalError(kMsgTokenOutOfContext);
        }
    }
}

void CNarrativeParser::ParseExternCall(const char *text, CObjList &list) {
    // The text keeps its "#", as "@" references keep theirs: the compiler reads the domain after
    // the prefix character of both.
    auto record = std::make_unique<CScriptStatement>(StatementExternCall, 0, GetLine());
    record->first = std::make_unique<CScriptOperand>(OperandName, 0, text);
    list.Insert(record.release());
}

// Builds one record per comparison, chained through nextCondition, and gives the body to the
// first. "$a = 1 & @f(2) > 3" becomes $a = 1 with connector 1, followed by @f(2) > 3; the lines in
// braces then go into the head's body.
void CNarrativeParser::ParseIf(const char *text, CObjList &list) {
    const char *p = text;
    uint8_t notFlag = 0;
    if (StartsWithFolded(p, "NOT")) {
        // NOT is read once at the start of the line and copied into every condition of the chain.
        // No blank is required after it.
        notFlag = 1;
        p = SkipBlanks(p + 3);
        if (!p)
            FatalError(kMsgSyntax);
    }
    const int32_t line = GetLine();
    std::unique_ptr<CBlockStatement> head;
    CBlockStatement *last = nullptr;
    for (;;) {
        if (*p != '@' && *p != '$')
            FatalError(kMsgSyntax);
        // The first "&" or "|" from here on marks the end of the current condition; null means
        // that it is the last one.
        const char *connector = std::strpbrk(p, "&|");
        std::unique_ptr<CScriptOperand> left;
        const char *q = nullptr;
        if (*p == '@') {
            const char *close = std::strchr(p, ')');
            // The reference runs to its first ")", arguments included. A connector before that
            // bracket would lie inside the arguments, and this is refused.
            if (!close || (connector && close > connector))
                FatalError(kMsgSyntax);
            left = NameOperand(p, close + 1);
            q = close + 1;
        } else {
            q = NameEnd(p);
            if (q - p > kMaxTokenLength)
                FatalError(kMsgSyntax);
            left = NameOperand(p, q);
        }
        int32_t op = 0;
        const char *r = nullptr;
        if (!FindOperator(SkipBlanksOrEnd(q), op, r))
            FatalError(kMsgSyntax);
        // The operator table also holds the connectors, so "$a & $b = 1" finds "&" where a
        // comparison belongs and gets its own message.
        if (op == OpAnd || op == OpOr)
            FatalError(kMsgIllegalOperator);
        if (!r)
            FatalError(kMsgSyntax);
        std::unique_ptr<CScriptOperand> right;
        if (*r == '@') {
            const char *close = std::strchr(r, ')');
            if (!close || (connector && close > connector))
                FatalError(kMsgSyntax);
            right = NameOperand(r, close + 1);
        } else if (*r == '$' || *r == '_') {
            const char *end = NameEnd(r);
            if (end - r > kMaxTokenLength)
                FatalError(kMsgSyntax);
            right = NameOperand(r, end);
        } else if (IsDigit(*r)) {
            right = NumberOperand(r);
        } else {
            FatalError(kMsgSyntax);
        }
        auto condition = std::make_unique<CBlockStatement>(op, line, BlockIf);
        condition->first = std::move(left);
        condition->second = std::move(right);
        condition->notFlag = notFlag;
        CBlockStatement *current = condition.get();
        if (!head)
            head = std::move(condition);
        else
            last->nextCondition = std::move(condition);
        last = current;
        if (!connector)
            break;
        // The connector is stored with the condition on its left: 1 for "&", 0 for "|".
        last->connector = *connector == '&' ? 1 : 0;
        // The next condition starts after the first blank that follows the connector.
        const char *blank = FindBlank(connector);
        // The connector needs a blank after it: in "$a = 1 &$b = 2" the first blank comes after
        // "$b", so the next condition would start at "=" and fail.
        p = blank ? SkipBlanks(blank) : nullptr;
        if (!p)
            FatalError(kMsgSyntax);
    }
    // Taken before release empties head; the list owns the record from Insert on, and the body is
    // filled in place afterwards.
    CBlockStatement *body = head.get();
    list.Insert(head.release());
    ReadBlock(body->body, true, false);
}

namespace {

// After the target: blanks, ",", blanks, then the value.
bool ReadCommandValue(const char *p, std::unique_ptr<CScriptOperand> &value) {
    p = SkipBlanksOrEnd(p);
    if (*p != ',')
        return false;
    p = SkipBlanksOrEnd(p + 1);
    // For "@f(1, 2)" the value is that whole text, comma included. No length limit is applied
    // here.
    if (*p == '@' || *p == '$' || *p == '_') {
        // The whole rest of the line: an external value keeps its arguments.
        value = std::make_unique<CScriptOperand>(OperandName, 0, p);
        return true;
    }
    if (IsDigit(*p)) {
        value = NumberOperand(p);
        return true;
    }
    return false;
}

} // namespace

// Stores a command as one record whose operands depend on the keyword: "SET $gold, 5" gives first
// = gold and second = 5, "RUN _intro" gives first = intro alone. Targets lose their prefix, values
// keep it.
void CNarrativeParser::ParseCommandStatement(const char *text, int32_t keyword, CObjList &list) {
    auto record = std::make_unique<CScriptStatement>(StatementCommand, keyword, GetLine());
    // A constant (stored without its "_") or a number; `end` receives what follows it.
    auto constantOrNumber = [this](const char *p, const char *&end) {
        if (*p == '_') {
            end = NameEnd(p);
            if (end - p - 1 > kMaxNameLength)
                FatalError(kMsgSyntax);
            return NameOperand(p + 1, end);
        }
        if (IsDigit(*p)) {
            end = p;
            while (IsDigit(*end))
                ++end;
            return NumberOperand(p);
        }
        int32_t prefix = 0;
        const char *after = nullptr;
        // A known prefix of the wrong kind, as in "RUN $x", gets the operand type message; any
        // other text is a plain syntax error.
        if (FindPrefix(p, prefix, after))
            FatalError(kMsgIllegalOperandType);
        FatalError(kMsgSyntax);
    };
    const char *end = nullptr;
    switch (keyword) {
    case TokSET:
    case TokADD:
    case TokSUB:
    case TokMUL:
    case TokDIV: {
        // Only a variable can be assigned, so even "_" is an illegal operand type here.
        if (*text != '$') {
            int32_t prefix = 0;
            const char *after = nullptr;
            if (FindPrefix(text, prefix, after))
                FatalError(kMsgIllegalOperandType);
            FatalError(kMsgSyntax);
        }
        end = NameEnd(text);
        if (end - text - 1 > kMaxNameLength)
            FatalError(kMsgSyntax);
        record->first = NameOperand(text + 1, end);
        if (!ReadCommandValue(end, record->second))
            FatalError(kMsgSyntax);
        break;
    }
    case TokFIGHT:
        record->first = constantOrNumber(text, end);
        if (!ReadCommandValue(end, record->second))
            FatalError(kMsgSyntax);
        break;
    case TokRUN:
    case TokOVER:
        record->first = constantOrNumber(text, end);
        break;
    // The text may be null here and must not be read.
    case TokENDC:
        break;
    case TokCPC: {
        int32_t number = 0;
        CStr operandText;
        if (!ReadOperand(text, number, operandText))
            FatalError(kMsgSyntax);
        int32_t n = operandText.Length();
        const char *t = operandText.Text();
        if (n >= 3 && t[0] == '"' && t[n - 1] == '"')
            record->first = std::make_unique<CScriptOperand>(OperandText, 0, CStr(t + 1, n - 2).Text());
        else
            // A number leaves a name operand without text, which the compiler refuses.
            record->first = std::make_unique<CScriptOperand>(OperandName, 0, n > 0 ? t : nullptr);
        break;
    }
    default:
        FatalError(kMsgTokenOutOfContext);
    }
    list.Insert(record.release());
}

// The optional PERM after the event becomes flags = 1. The record joins the list before its body
// is read, and the body may hold IFs and further handlers.
void CNarrativeParser::ParseOnEvent(const char *text, CObjList &list) {
    CScriptArgSlot slots[2];
    if (!ParseArguments(text, "RS;S:PERM", 2, slots))
        FatalError(kMsgSyntax);
    auto record = std::make_unique<COnEventStatement>(GetLine());
    record->first = std::move(slots[0].operand);
    record->flags = slots[1].present ? 1 : 0;
    CBlockStatement *body = record.get();
    list.Insert(record.release());
    ReadBlock(body->body, true, false);
}

void CNarrativeParser::ParseOnFight(const char *text, CObjList &list) {
    CScriptArgSlot slots[2];
    if (!ParseArguments(text, "RS;S:PERM", 2, slots))
        FatalError(kMsgSyntax);
    auto record = std::make_unique<COnFightStatement>(GetLine());
    record->first = std::move(slots[0].operand);
    record->flags = slots[1].present ? 1 : 0;
    CBlockStatement *body = record.get();
    list.Insert(record.release());
    ReadBlock(body->body, true, false);
}

// Slot 0 is the first operand, slots 1 to 14 are the entry words, slot 15 is the second operand
// and slot 16 is PERM. For "$bob GIVE 3 PERM" slots 5 and 16 are present and slot 15 holds 3, so
// the kind is 5.
void CNarrativeParser::ParseOnDialog(const char *text, CObjList &list) {
    constexpr int32_t kSlots = 17;
    CScriptArgSlot slots[kSlots];
    if (!ParseArguments(
            text,
            "RS;S:STAND;S:RETOUR;S:FIN;S:SUJET;S:GIVE;S:USE;S:ACTION;S:RETACTN;S:RETACTP;S:ACTOBJ;"
            "S:RETACTOBN;S:RETACTOBP;S:RETTESTP;S:RETTESTN;RS;S:PERM",
            kSlots, slots))
        FatalError(kMsgSyntax);
    int32_t entryKind = 0;
    // The slot index is used as the entry kind, so the words in the signature have to follow the
    // order of the Entry constants. The first word present wins.
    for (int32_t i = EntrySTAND; i <= EntryRETTESTN && entryKind == 0; ++i)
        if (slots[i].present)
            entryKind = i;
    if (entryKind == 0)
        FatalError(kMsgSyntax);
    auto record = std::make_unique<COnDialogStatement>(entryKind, GetLine());
    record->first = std::move(slots[0].operand);
    record->second = std::move(slots[15].operand);
    record->flags = slots[16].present ? 1 : 0;
    CBlockStatement *body = record.get();
    list.Insert(record.release());
    ReadBlock(body->body, true, false);
}

void CNarrativeParser::ParseSyncState(const char *text, CObjList &list) {
    CScriptArgSlot slots[4];
    // WIDE and BEGIN are recognised in this order only: with "BEGIN WIDE" begin is set, flags
    // stays 0 and the rest is not read.
    if (!ParseArguments(text, "RS;RS;S:WIDE;S:BEGIN", 4, slots))
        FatalError(kMsgSyntax);
    auto record = std::make_unique<CSyncStateStatement>(GetLine());
    record->first = std::move(slots[0].operand);
    record->second = std::move(slots[1].operand);
    record->flags = slots[2].present ? 1 : 0;
    record->begin = slots[3].present ? 1 : 0;
    list.Insert(record.release());
}

void CNarrativeParser::ParseSyncFx(const char *text, CObjList &list) {
    CScriptArgSlot slots[2];
    if (!ParseArguments(text, "RS;RS", 2, slots))
        FatalError(kMsgSyntax);
    auto record = std::make_unique<CSyncFxStatement>(GetLine());
    record->first = std::move(slots[0].operand);
    record->second = std::move(slots[1].operand);
    list.Insert(record.release());
}

// The caller picks the record type by the object it passes in, and this fills in the single
// operand.
void CNarrativeParser::ParseSimpleSync(const char *text, CObjList &list,
                                       std::unique_ptr<CSyncStatement> record) {
    CScriptArgSlot slot;
    if (!ParseArguments(text, "RS", 1, &slot))
        FatalError(kMsgSyntax);
    record->first = std::move(slot.operand);
    list.Insert(record.release());
}

void CNarrativeParser::ParseSyncTime(const char *text, CObjList &list) {
    ParseSimpleSync(text, list, std::make_unique<CSyncTimeStatement>(GetLine()));
}

void CNarrativeParser::ParseSyncPulse(const char *text, CObjList &list) {
    ParseSimpleSync(text, list, std::make_unique<CSyncPulseStatement>(GetLine()));
}

void CNarrativeParser::ParseSyncFight(const char *text, CObjList &list) {
    ParseSimpleSync(text, list, std::make_unique<CSyncFightStatement>(GetLine()));
}

void CNarrativeParser::ParseSyncGoto(const char *text, CObjList &list) {
    ParseSimpleSync(text, list, std::make_unique<CSyncGotoStatement>(GetLine()));
}

void CNarrativeParser::ParseSyncOrient(const char *text, CObjList &list) {
    ParseSimpleSync(text, list, std::make_unique<CSyncOrientStatement>(GetLine()));
}

// Takes no operand: text after the keyword is ignored.
void CNarrativeParser::ParseSyncComm(const char *, CObjList &list) {
    list.Insert(new CSyncCommStatement(GetLine()));
}
