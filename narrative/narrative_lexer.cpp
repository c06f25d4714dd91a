// Lexical rules of the narrative scripts: keywords, sections, operators, prefixes, operands,
// argument signatures and argument groups.
#include "narrative/narrative_parser.h"

#include <cstring>
#include <memory>

// A keyword's index here is the token number that FindToken reports and the readers compare with
// the Tok constants, so entries must keep the order of those constants. The words are in capitals,
// but the match ignores case.
const char *const NarrativeTokens[kNarrativeTokenCount] = {
    "IF",        "NOT",       "ENDIF",     "SECTION",   "SET",       "ADD",      "SUB",        "MUL",
    "DIV",       "DIALOG",    "PRIMTRIG",  "SECTRIG",   "STAND",     "RETOUR",   "FIN",        "SUJET",
    "GIVE",      "GIVEM",     "USE",       "USEM",      "ACTION",    "SAVE",     "RET_ACT_N",  "RET_ACT_P",
    "ACTOBJ",    "RET_AOB_N", "RET_AOB_P", "RET_TC_N",  "RET_TC_P",  "TALK",     "ITEM",       "EXPLORE",
    "PICK",      "COMMENT",   "SOUND",     "TRIGGER",   "DIST",      "ORIENT",   "ENTITE",     "ID",
    "ATTACK",    "FIGHT",     "TEST",      "BASEDOC",   "BASEJEU",   "BREAK",    "STATUS",     "CAMERA",
    "AREA",      "PERSIST",   "RANDOM",    "DELAY",     "HEIGHT",    "ANIM",     "ONEVENT",    "ONDIALOG",
    "LWEAPON",   "RWEAPON",   "LIST",      "BOX",       "TARGET",    "ONFIGHT",  "CTR",        "PROG",
    "SYNCSTATE", "SYNCFX",    "SYNCTIME",  "SYNCPULSE", "SYNCFIGHT", "SYNCGOTO", "SYNCORIENT", "SYNCCOMM",
    "RUN",       "ENDC",      "OVER",      "CPC",       "ACCESS",    "OPPONENT", "PICK_CAD",   "PAUSE",
    "DEAD",      "AATARGET",  "FX",        "FXFRAME",   "FXSYNC",    "SYNC",
};

// Indexed by the Sec constants. No name here begins another, so the order in which FindSection
// tries them does not matter.
const char *const NarrativeSections[kNarrativeSectionCount] = {
    "END", "DECLARE", "MACRO", "INIT", "LOOP", "EXIT", "DIALOG", "EVENTS", "COMBATS", "CTR",
};

// FindOperator looks an entry up by its Op constant, so each string has to stay at that constant's
// index.
const char *const NarrativeOperators[kNarrativeOperatorCount + 1] = {
    "", "=", "!=", ">", "<", ">=", "<=", "&", "|",
};

// The position in this table is the prefix index that FindPrefix returns and that callers compare
// with PrefixVariable ("$") and PrefixConstant ("_").
const char OperandPrefixes[kOperandPrefixCount] = {'#', '@', '$', '_', '/', '%'};

namespace {

char Fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentifier(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// The text begins with the word, letter case ignored.
bool StartsWithFolded(const char *text, const char *word, size_t length) {
    // The length is given because the word need not end there: ParseArguments points into its
    // signature, where ";" may follow.
    for (size_t i = 0; i < length; ++i)
        if (text[i] == 0 || Fold(text[i]) != Fold(word[i]))
            return false;
    return true;
}

const char *Rest(const char *after) {
    return CTextFileReader::SkipBlanks(after);
}

// Stops on the terminator where SkipBlanks gives null, so the result can be dereferenced without a
// test.
const char *SkipBlanksOrEnd(const char *text) {
    while (*text && CTextFileReader::IsBlank(*text))
        ++text;
    return text;
}

// Prefix and the run of letters, digits and "_" after it.
const char *NameEnd(const char *prefix) {
    const char *p = prefix + 1;
    while (IsIdentifier(*p))
        ++p;
    return p;
}

} // namespace

// Tries the keywords in table order against the very start of the text; leading blanks are not
// skipped. "GIVEM 3" first meets GIVE, which is turned down because "M" follows, and then matches
// GIVEM with rest "3". On failure index and rest keep their old values.
bool CNarrativeParser::FindToken(const char *text, int32_t &index, const char *&rest) {
    if (!text)
        return false;
    for (int32_t i = 0; i < kNarrativeTokenCount; ++i) {
        size_t n = std::strlen(NarrativeTokens[i]);
        if (!StartsWithFolded(text, NarrativeTokens[i], n))
            continue;
        // A letter or "_" after it makes a longer word (GIVEM, PICK_CAD); a digit does not (ID3).
        if (text[n] != 0 && (IsLetter(text[n]) || text[n] == '_'))
            continue;
        index = i;
        rest = Rest(text + n);
        return true;
    }
    return false;
}

bool CNarrativeParser::FindSection(const char *text, int32_t &index, const char *&rest) {
    if (!text)
        return false;
    for (int32_t i = 0; i < kNarrativeSectionCount; ++i) {
        size_t n = std::strlen(NarrativeSections[i]);
        // What follows the name is not examined here; the beginning of the word decides.
        if (StartsWithFolded(text, NarrativeSections[i], n)) {
            index = i;
            rest = Rest(text + n);
            return true;
        }
    }
    return false;
}

bool CNarrativeParser::FindOperator(const char *text, int32_t &index, const char *&rest) {
    if (!text)
        return false;
    // Two-character operators first, so that ">=" is not read as ">".
    static const int32_t order[kNarrativeOperatorCount] = {OpGreaterEqual, OpLessEqual, OpNotEqual, OpEqual,
                                                           OpGreater,      OpLess,      OpAnd,      OpOr};
    for (int32_t op : order) {
        size_t n = std::strlen(NarrativeOperators[op]);
        if (std::strncmp(text, NarrativeOperators[op], n) == 0) {
            index = op;
            rest = Rest(text + n);
            return true;
        }
    }
    return false;
}

bool CNarrativeParser::FindPrefix(const char *text, int32_t &index, const char *&after) {
    if (!text || !*text)
        return false;
    for (int32_t i = 0; i < kOperandPrefixCount; ++i) {
        if (text[0] == OperandPrefixes[i]) {
            index = i;
            after = text + 1;
            return true;
        }
    }
    return false;
}

// Callers tell a number from a text by an empty operandText, so the number and "*" branches clear
// it. The other two branches leave number as it was, so callers set it beforehand.
bool CNarrativeParser::ReadOperand(const char *text, int32_t &number, CStr &operandText, const char **end) {
    if (!text)
        return false;
    const char *p = SkipBlanksOrEnd(text);
    const char *stop = nullptr;
    if (IsDigit(*p)) {
        ReadInt(p, number, false);
        stop = p;
        while (IsDigit(*stop))
            ++stop;
        operandText = "";
    } else if (*p == '*') {
        number = 2147483647;
        stop = p + 1;
        operandText = "";
    } else if (*p == '"') {
        // The text ends at the next quote, with no escape for a quote inside. The limit counts
        // both quotes, so 47 characters fit between them.
        const char *close = std::strchr(p + 1, '"');
        if (!close)
            return false;
        stop = close + 1;
        if (stop - p > kMaxTokenLength)
            return false;
        operandText = CStr(p, static_cast<int32_t>(stop - p));
    } else if (*p == '$' || *p == '_') {
        stop = NameEnd(p);
        if (stop - p > kMaxTokenLength)
            return false;
        operandText = CStr(p, static_cast<int32_t>(stop - p));
    } else {
        return false;
    }
    if (end)
        *end = stop;
    return true;
}

// Walks the signature and the text side by side, one slot for each element. With "RS;S:PERM" and
// "$door PERM", slot 0 gets the name "$door", the blank is skipped, and slot 1 gets present =
// true. Text left after the last element is not an error. On failure the slots filled so far keep
// their contents, so the caller has to drop them.
bool CNarrativeParser::ParseArguments(const char *text, const char *signature, int32_t slotCount,
                                      CScriptArgSlot *slots) {
    // A keyword with nothing after it arrives as null and is treated as an empty text, which only
    // optional elements accept.
    const char *p = SkipBlanksOrEnd(text ? text : "");
    const char *element = signature;
    int32_t slot = 0;
    while (element && *element) {
        const char *separator = std::strchr(element, ';');
        size_t length = separator ? static_cast<size_t>(separator - element) : std::strlen(element);
        if (slot >= slotCount)
            return false;
        CScriptArgSlot &out = slots[slot++];
        if (length == 2 && std::strncmp(element, "RS", 2) == 0) {
            if (!*p)
                return false;
            int32_t number = 0;
            CStr operandText;
            const char *end = nullptr;
            if (!ReadOperand(p, number, operandText, &end))
                return false;
            if (!operandText.IsEmpty()) {
                int32_t n = operandText.Length();
                const char *t = operandText.Text();
                // A quoted text loses its quotes and becomes OperandText; a "$" or "_" name keeps
                // its prefix, which is what still tells a variable from a constant.
                if (n >= 3 && t[0] == '"' && t[n - 1] == '"') {
                    CStr inner(t + 1, n - 2);
                    out.operand = std::make_unique<CScriptOperand>(OperandText, 0, inner.Text());
                } else {
                    out.operand = std::make_unique<CScriptOperand>(OperandName, 0, t);
                }
                p = end;
            } else {
                out.operand = std::make_unique<CScriptOperand>(OperandNumber, number, nullptr);
                // After a number or "*" the whole word is passed over, so in "12abc PERM" the next
                // element starts at PERM.
                const char *blank = FindBlank(p);
                p = blank ? blank : p + std::strlen(p);
            }
        } else if (length > 2 && std::strncmp(element, "S:", 2) == 0) {
            size_t n = length - 2;
            // A missing optional word leaves p where it was, and the next element is tried on the
            // same text. Words are therefore recognised only in signature order.
            out.present = StartsWithFolded(p, element + 2, n);
            if (out.present)
                p += n;
        } else if (length == 3 && std::strncmp(element, "MRC", 3) == 0) {
            out.groups = std::make_unique<CObjList>();
            if (!*p)
                return false;
            // Takes groups until the text ends, so MRC makes sense only as the last element, and
            // anything but a group among them fails the whole parse.
            while (*p) {
                int32_t count = 0;
                std::unique_ptr<CScriptOperand[]> elements;
                const char *end = nullptr;
                if (!ReadArgList(p, count, elements, &end))
                    return false;
                out.groups->Insert(new CScriptArgList(count, std::move(elements)));
                p = SkipBlanksOrEnd(end);
            }
        } else {
            return false;
        }
        p = SkipBlanksOrEnd(p);
        element = separator ? separator + 1 : nullptr;
    }
    return true;
}

bool CNarrativeParser::ReadArgList(const char *text, int32_t &count,
                                   std::unique_ptr<CScriptOperand[]> &elements, const char **end) {
    if (!text)
        return false;
    const char *open = SkipBlanksOrEnd(text);
    if (*open != '(')
        return false;
    const char *close = std::strchr(open, ')');
    if (!close)
        return false;
    int32_t n = CountArgs(open, close);
    if (n <= 0)
        return false;
    auto filled = std::make_unique<CScriptOperand[]>(static_cast<size_t>(n));
    if (!FillArgs(open, n, filled.get()))
        return false;
    count = n;
    elements = std::move(filled);
    if (end)
        *end = close + 1;
    return true;
}

int32_t CNarrativeParser::CountArgs(const char *open, const char *close) {
    int32_t count = 0;
    bool content = false;
    // The loop runs up to and including ")", which closes the last element as "," closes the
    // others: "(1, $a)" counts 2, while "()" and "(1,,2)" give -1.
    for (const char *p = open + 1; p <= close; ++p) {
        if (*p == ',' || p == close) {
            if (!content)
                return -1;
            ++count;
            content = false;
        } else if (!IsBlank(*p)) {
            content = true;
        }
    }
    return count;
}

bool CNarrativeParser::FillArgs(const char *open, int32_t count, CScriptOperand *elements) {
    const char *p = open + 1;
    for (int32_t i = 0; i < count; ++i) {
        p = SkipBlanksOrEnd(p);
        CScriptOperand &out = elements[i];
        int32_t prefix = 0;
        const char *after = nullptr;
        if (*p == '$' || *p == '_') {
            const char *stop = NameEnd(p);
            if (stop - p > kMaxTokenLength)
                return false;
            out.Set(OperandName, 0, CStr(p, static_cast<int32_t>(stop - p)).Text());
        } else if (IsDigit(*p)) {
            int32_t number = 0;
            ReadInt(p, number, false);
            out.Set(OperandNumber, number, nullptr);
        } else if (FindPrefix(p, prefix, after)) {
            // A "#", "@", "/" or "%" element is accepted but stored as OperandNone, which keeps
            // later elements at their own index. "*" and quoted texts are refused here, unlike in
            // ReadOperand.
            out.Set(OperandNone, 0, nullptr);
        } else {
            return false;
        }
        // The rest of the element is not read; the next one starts after the next ",".
        const char *comma = std::strchr(p, ',');
        if (!comma && i + 1 < count)
            return false;
        // After the last element the search may land in the following group, but p is not used
        // again.
        p = comma ? comma + 1 : p;
    }
    return true;
}
