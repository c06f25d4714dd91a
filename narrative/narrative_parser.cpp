// The narrative parser's file loop, its error reporting, the DECLARE section and the helpers the
// block readers share.
#include "narrative/narrative_parser.h"

#include "framework/errors.h"
#include "narrative/narrative_messages.h"

#include <cstdio>
#include <cstring>

const char *const kGameHeaderMagic = "SCRIPT_GHEAD";
const char *const kQuestHeaderMagic = "SCRIPT_QHEAD";
const char *const kChapterMagic = "SCRIPT_CHAPTER";

CNarrativeParser::~CNarrativeParser() = default;

void CNarrativeParser::ShowMessage(int32_t lineNumber, const char *message) const {
    Warning(GetFileName(), static_cast<uint32_t>(lineNumber), message);
}

void CNarrativeParser::FatalError(const char *message) const {
    ShowMessage(GetLine(), message);
    ThrowError("%s", kNarrativeFatalError);
}

bool CNarrativeParser::Report(Severity severity, const char *message) const {
    if (severity == Severity::Fatal)
        FatalError(message);
    ShowMessage(GetLine(), message);
    return false;
}

bool CNarrativeParser::ReadNext() {
    return ReadLine(lineBuffer, sizeof lineBuffer);
}

bool CNarrativeParser::CheckMagic(const char *magic) {
    // The magic line is consumed here, so this has to run right after Load and before the section
    // loop.
    if (!magic || !ReadNext())
        return false;
    return std::strncmp(lineBuffer, magic, std::strlen(magic)) == 0;
}

bool CNarrativeParser::IsSectionEnd(const char *rest) const {
    int32_t section = 0;
    const char *after = nullptr;
    return rest && FindSection(rest, section, after) && section == SecEND;
}

bool CNarrativeParser::ReadSections(const char *magic, const char *fileName) {
    if (!Load(fileName))
        return false;
    if (!CheckMagic(magic))
        return false;
    while (ReadNext()) {
        int32_t token = 0;
        const char *rest = nullptr;
        // Text between sections (notes written without "//") is not read.
        if (!FindToken(lineBuffer, token, rest) || token != TokSECTION)
            continue;
        int32_t section = 0;
        const char *after = nullptr;
        if (!rest || !FindSection(rest, section, after))
            FatalError(kMsgSyntax);
        bool ok = true;
        switch (section) {
        case SecEND:
            // A section reader consumes its own END line, so one that turns up here closes
            // nothing. FatalError does not return, which is why such cases need no break.
            FatalError(kMsgSectionParity);
        case SecDECLARE:
            ok = ReadDeclare();
            break;
        // Known section names, but with no reader at file level.
        case SecMACRO:
        case SecDIALOG:
            FatalError(kMsgSectionOutOfContext);
        case SecINIT:
            // The statement sections end at SECTION END, not at a brace, and take no SYNC
            // statements. A section that occurs twice adds to the same list.
            ok = ReadBlock(initStatements, false, false);
            break;
        case SecLOOP:
            ok = ReadBlock(loopStatements, false, false);
            break;
        case SecEXIT:
            ok = ReadBlock(exitStatements, false, false);
            break;
        case SecEVENTS:
            ok = ReadEvents();
            break;
        case SecCOMBATS:
            ok = ReadCombatsSection();
            break;
        case SecCTR:
            ok = ReadCtrSection();
            break;
        default:
            FatalError(kMsgSyntax);
        }
        // A Soft error ends the reading of the file; records already read stay in the lists.
        if (!ok)
            return false;
    }
    return true;
}

void CNarrativeParser::AddDeclaration(int32_t prefixIndex, const char *declaredName, int32_t number) {
    CObjList &list = prefixIndex == PrefixConstant ? constants : variables;
    auto *decl = new CScriptDecl(declaredName, number);
    // Insert gives the id, so it can be set only once the record is in the list, which owns it
    // from then on.
    decl->id = list.Insert(decl);
}

// Takes one declaration per line: "_MAX 10" adds MAX = 10 to the constants, "$count" adds count =
// 0 to the variables. Other prefixes are syntax errors, and the only line accepted without a
// prefix is SECTION END.
bool CNarrativeParser::ReadDeclare() {
    for (;;) {
        if (!ReadNext())
            FatalError(kMsgUnexpectedEnd);
        int32_t prefix = 0;
        const char *after = nullptr;
        if (!FindPrefix(lineBuffer, prefix, after)) {
            int32_t token = 0;
            const char *rest = nullptr;
            if (FindToken(lineBuffer, token, rest) && token == TokSECTION && IsSectionEnd(rest))
                return true;
            FatalError(kMsgSyntax);
        }
        CStr declaredName;
        int32_t value = 0;
        const char *blank = FindBlank(after);
        int32_t number = 0;
        CStr operandText;
        if (prefix == PrefixConstant) {
            // A constant must have a readable value after its name, whereas a variable may go
            // without.
            if (!blank || !ReadOperand(blank, number, operandText))
                FatalError(kMsgSyntax);
            declaredName = CStr(after, static_cast<int32_t>(blank - after));
        } else if (prefix == PrefixVariable) {
            // "$gold 5" gives the name gold and the value 5; in "$old key" the word after the
            // blank is no operand, so the name becomes "old key".
            if (blank && ReadOperand(blank, number, operandText)) {
                declaredName = CStr(after, static_cast<int32_t>(blank - after));
            } else {
                // No value, or one that does not read: the whole rest of the line is the name.
                declaredName = after;
                number = 0;
                operandText = "";
            }
        } else {
            FatalError(kMsgSyntax);
        }
        // A quoted text or a name as the value gives no number.
        value = operandText.IsEmpty() ? number : 0;
        // Trimmed first so that trailing blanks do not count towards the length limit.
        declaredName.TrimRight();
        if (declaredName.Length() > kMaxNameLength)
            FatalError(kMsgSyntax);
        AddDeclaration(prefix, declaredName.Text(), value);
    }
}

// The caller has to keep opened between calls, or the brace rules would start afresh on each line.
// Only Close and Keyword are ever reported; "{" is used up here.
bool CNarrativeParser::NextBlockLine(Severity severity, bool &opened, LineKind &kind, int32_t &token,
                                     const char *&rest, bool strictLines) {
    for (;;) {
        if (!ReadNext())
            return Report(severity, kMsgUnexpectedEnd);
        // Only the first character counts: whatever follows a brace on its line is dropped.
        if (lineBuffer[0] == '{') {
            if (opened)
                return Report(severity, kMsgBlockParity);
            opened = true;
            continue;
        }
        if (lineBuffer[0] == '}') {
            if (!opened)
                return Report(severity, kMsgBlockParity);
            kind = LineKind::Close;
            return true;
        }
        if (FindToken(lineBuffer, token, rest)) {
            if (!opened)
                return Report(severity, kMsgTokenOutOfContext);
            kind = LineKind::Keyword;
            return true;
        }
        // Without strictLines a line that starts with no keyword is skipped, before as well as
        // after "{".
        if (strictLines)
            return Report(severity, kMsgSyntax);
    }
}

bool CNarrativeParser::ReadValues(Severity severity, const char *rest, const char *signature,
                                  int32_t slotCount, CScriptArgSlot *slots) {
    // When rest is null, an RS or MRC element finds no text and the keyword ends in a syntax
    // error.
    if (!ParseArguments(rest, signature, slotCount, slots))
        return Report(severity, kMsgSyntax);
    return true;
}

bool CNarrativeParser::ReadOne(Severity severity, const char *rest,
                               std::unique_ptr<CScriptOperand> &operand) {
    CScriptArgSlot slot;
    if (!ReadValues(severity, rest, "RS", 1, &slot))
        return false;
    // Reached only after a full match, so a Soft error leaves the caller's earlier operand in
    // place.
    operand = std::move(slot.operand);
    return true;
}

bool CNarrativeParser::ReadTwo(Severity severity, const char *rest, std::unique_ptr<CScriptOperand> &a,
                               std::unique_ptr<CScriptOperand> &b) {
    CScriptArgSlot slots[2];
    if (!ReadValues(severity, rest, "RS;RS", 2, slots))
        return false;
    a = std::move(slots[0].operand);
    b = std::move(slots[1].operand);
    return true;
}

bool CNarrativeParser::ReadThree(Severity severity, const char *rest, std::unique_ptr<CScriptOperand> &a,
                                 std::unique_ptr<CScriptOperand> &b, std::unique_ptr<CScriptOperand> &c) {
    CScriptArgSlot slots[3];
    if (!ReadValues(severity, rest, "RS;RS;RS", 3, slots))
        return false;
    a = std::move(slots[0].operand);
    b = std::move(slots[1].operand);
    c = std::move(slots[2].operand);
    return true;
}

bool CNarrativeParser::ReadGroups(Severity severity, const char *rest, int32_t minElements,
                                  CObjList &groups) {
    CScriptArgSlot slot;
    if (!ReadValues(severity, rest, "MRC", 1, &slot))
        return false;
    // Consumers read a fixed number of elements from every group: a shorter group is refused here
    // rather than read past its end later.
    for (CNamedObject *node = slot.groups->GetHead(); node; node = node->next)
        if (static_cast<CScriptArgList *>(node)->count < minElements)
            return Report(severity, kMsgSyntax);
    // Replaces what the list held, so a keyword given twice keeps only its last groups. The nodes
    // change owner, and the slot's list can then be destroyed without them.
    groups.Clear();
    groups.Splice(*slot.groups);
    return true;
}

// Never returns true: Fatal does not come back and Soft gives false, so a caller can return the
// result directly. A message too long for the buffer is cut short.
bool CNarrativeParser::RequireMissing(Severity severity, const char *keyword) const {
    char message[96];
    std::snprintf(message, sizeof message, kMsgMissingParameterFormat, keyword);
    return Report(severity, message);
}
