/*
 * Turns the text of a script's external reference into a registered command and its argument
 * views, and runs the command's body. RegisterExternCommands has to fill the lists first, since
 * ResolveExternReference searches only them and an empty list matches no keyword. Resolution
 * checks the argument count but leaves the arguments as text; the caller converts them to
 * CExternArg words before Execute.
 */
#include "narrative/commands/extern_command.h"

#include "narrative/narrative_messages.h"

#include <stdexcept>
#include <string>

// The order must match the rows of kExternValueTable and kExternStatementTable: a position found
// here indexes both tables and both sets of lists.
const char *const ExternDomains[kExternDomainCount] = {"SYS", "NAR", "OBJ", "EVT", "DLG", "INV",
                                                       "BDC", "BJE", "INT", "CAM", "DOO", "COL",
                                                       "VFX", "TRG", "TIM", "SND", "FIG", "DEC"};

const char *const kMsgUnknownDomain = "domaine inconnu.";
const char *const kMsgUnknownExtern = "variable/commande externe inconnue.";
const char *const kMsgBadArgumentCount = "nombre d'arguments invalide.";

// The argument count travels in the base object's id, which ArgCount() reads back.
CExternCommand::CExternCommand(const char *keyword, int32_t argumentCount, uint8_t flag,
                               const char *domainName, CAEngine *engine, CLevelWorld *world, ExternBody body)
    : CNamedObject(keyword, argumentCount, 0), engine(engine), world(world), domain(domainName), body(body) {
    flags = flag;
}

// The argument count is not checked here; bodies index args directly, so a short array would be
// read past its end.
int32_t CExternCommand::Execute(int32_t scope, const CExternArg *args) {
    if (!body)
        throw std::logic_error(std::string("external command ") + domain.Text() + " " + name +
                               " is registered but not built yet");
    return body(*this, scope, args);
}

void RegisterExternCommands(CExternTables &tables, CAEngine *engine, CLevelWorld *world) {
    for (int32_t domain = 0; domain < kExternDomainCount; ++domain) {
        // The pairs hold pointers to the arrays, not copies, so Insert fills the caller's own
        // lists.
        for (const auto &[table, lists] : {std::pair{kExternValueTable, tables.values},
                                           std::pair{kExternStatementTable, tables.statements}}) {
            const CExternDomainTable &rows = table[domain];
            for (size_t i = 0; i < rows.count; ++i) {
                const CExternCommandDef &row = rows.rows[i];
                lists[domain].Insert(new CExternCommand(row.keyword, row.argumentCount, row.flag,
                                                        ExternDomains[domain], engine, world, row.body));
            }
        }
    }
}

namespace {

// Only a to z change; accented letters and other bytes must match exactly, whatever the locale.
char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The test for the end of b inside the loop stops a longer a from reading past it; the final test
// rejects a mere prefix, so "ENABLE" does not match "ENABLESUB".
bool EqualsFolded(std::string_view a, const char *b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == '\0' || FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return b[i] == '\0';
}

// Splits "(a, b, "x, y")" at the commas outside double quotes. `list` starts at "(" and ends at
// its first ")" outside quotes; what follows is not read, as scripts may carry anything there.
// Blanks begin an item; a ")" there ends the list without counting an item ("()", "( )" and
// "(5, )" hold 0, 0 and 1), a "," there is an empty item. False for an empty item or a list that
// is never closed: both are a wrong argument count in the language's terms.
bool SplitArguments(std::string_view list, std::vector<std::string_view> &arguments) {
    arguments.clear();
    // Index 0 is the opening parenthesis.
    size_t i = 1;
    for (;;) {
        while (i < list.size() && IsBlank(list[i]))
            ++i;
        if (i >= list.size() || list[i] == ',')
            return false;
        if (list[i] == ')')
            return true;
        const size_t start = i;
        bool quoted = false;
        // A quote only flips the state and has no escape form. In ("x, y", 5) the first comma is
        // passed over, giving "x, y" with its quotes, then 5.
        for (; i < list.size(); ++i) {
            const char c = list[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ',' || c == ')'))
                break;
        }
        // An unbalanced quote also ends here, because it hides the closing parenthesis.
        if (i >= list.size())
            return false;
        arguments.push_back(Trim(list.substr(start, i - start)));
        if (list[i] == ')')
            return true;
        ++i;
    }
}

} // namespace

// For "OBJ ENABLE(5)", the domain is "OBJ", rest is "ENABLE(5)", open is 6, the keyword is
// "ENABLE" and the single argument is "5".
const char *ResolveExternReference(const CExternTables &tables, const char *text, bool statement,
                                   CExternResolution &out) {
    // Clearing first means a failed call leaves a null command and domain -1, never an earlier
    // result.
    out = CExternResolution{};
    const std::string_view reference = text ? std::string_view(text) : std::string_view();

    int32_t domain = -1;
    if (reference.size() >= 3) {
        for (int32_t i = 0; i < kExternDomainCount && domain < 0; ++i)
            if (EqualsFolded(reference.substr(0, 3), ExternDomains[i]))
                domain = i;
    }
    if (domain < 0)
        return kMsgUnknownDomain;

    // The character after the domain is skipped whatever it is; a reference that ends there has
    // no argument list.
    if (reference.size() < 5)
        return kMsgSyntax;
    // Only blanks before the parenthesis are dropped from the keyword; a second blank after the
    // domain stays in it and prevents a match.
    const std::string_view rest = reference.substr(4);
    const size_t open = rest.find('(');
    if (open == std::string_view::npos)
        return kMsgSyntax;
    std::string_view keyword = rest.substr(0, open);
    while (!keyword.empty() && IsBlank(keyword.back()))
        keyword.remove_suffix(1);

    const CObjList &list = statement ? tables.statements[domain] : tables.values[domain];
    CExternCommand *command = nullptr;
    // The first match wins if a keyword is registered twice in one list.
    for (CNamedObject *node = list.GetHead(); node && !command; node = node->next)
        if (node->name && EqualsFolded(keyword, node->name))
            command = static_cast<CExternCommand *>(node);
    if (!command)
        return kMsgUnknownExtern;

    std::vector<std::string_view> arguments;
    if (!SplitArguments(rest.substr(open), arguments) ||
        static_cast<int32_t>(arguments.size()) != command->ArgCount())
        return kMsgBadArgumentCount;

    // The views point into text, so the caller must keep it alive while it uses out.arguments.
    out.command = command;
    out.domain = domain;
    out.arguments = std::move(arguments);
    return nullptr;
}
