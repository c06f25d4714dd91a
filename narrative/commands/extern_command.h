#pragma once
// External commands of narrative scripts: the command object, the two registry tables (value
// commands for "@" operands, statement commands for "#" lines) and the resolution of a reference
// "DOM KEYWORD(args)" to its command.
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CAEngine;
class CLevelWorld;

constexpr int32_t kExternDomainCount = 18;
constexpr int32_t kMaxExternArgs = 8;

// The three-letter domain names; a domain's position here is its index in the tables.
extern const char *const ExternDomains[kExternDomainCount];

extern const char *const kMsgUnknownDomain;    // "domaine inconnu."
extern const char *const kMsgUnknownExtern;    // "variable/commande externe inconnue."
extern const char *const kMsgBadArgumentCount; // "nombre d'arguments invalide."

// One argument word. A number argument is a signed 32-bit value and leaves `text` null; a text
// written in double quotes is a pointer to its characters, valid for the call only (a body that
// keeps it copies it). A body that expects a text must treat a null `text` as a script error of
// its own kind, never read `number` as an address.
struct CExternArg {
    int32_t number = 0;
    const char *text = nullptr;
};

class CExternCommand;
// A command's behaviour: takes the scope level of the running script (0 game, 1 quest, 2 chapter)
// and exactly ArgCount() argument words (null when there are none).
using ExternBody = int32_t (*)(CExternCommand &command, int32_t scope, const CExternArg *args);

// name: the keyword in capitals; id: the argument count (0 to 8); key: 0; flags: 1 for a statement
// command, 0 for a value command (the statement form of SYS CDNUM carries 0 as well).
class CExternCommand : public CNamedObject {
public:
    CExternCommand(const char *keyword, int32_t argumentCount, uint8_t flag, const char *domainName,
                   CAEngine *engine, CLevelWorld *world, ExternBody body);

    // False for a registered command whose behaviour is not built yet: the caller must refuse to
    // run it. Executing one anyway throws std::logic_error rather than pretending it worked.
    bool IsBuilt() const { return body != nullptr; }
    int32_t ArgCount() const { return id; }
    const char *GetDomain() const { return domain.Text(); }

    // The argument array holds exactly ArgCount() words; the caller owns it.
    int32_t Execute(int32_t scope, const CExternArg *args);

    CAEngine *engine = nullptr;   // not owned
    CLevelWorld *world = nullptr; // not owned
    CStr domain;

private:
    ExternBody body = nullptr;
};

// One row of a domain's list, as registered.
struct CExternCommandDef {
    const char *keyword;
    int32_t argumentCount;
    uint8_t flag;
    ExternBody body;
};

struct CExternDomainTable {
    const CExternCommandDef *rows;
    size_t count;
};

// Every domain's rows in registration order, indexed by domain.
extern const CExternDomainTable kExternValueTable[kExternDomainCount];
extern const CExternDomainTable kExternStatementTable[kExternDomainCount];

// The registry the interpreter keeps: per domain, the list of its value commands and the list of
// its statement commands. The lists own the commands.
struct CExternTables {
    CObjList values[kExternDomainCount];
    CObjList statements[kExternDomainCount];
};

// Creates every command with the engine and world and appends it to its list, domain by domain in
// table order. Meant to run once on empty tables.
void RegisterExternCommands(CExternTables &tables, CAEngine *engine, CLevelWorld *world);

struct CExternResolution {
    CExternCommand *command = nullptr;
    int32_t domain = -1;
    // The written arguments in order, each without surrounding blanks and never empty; a quoted
    // text keeps its quotes. Views into the reference text.
    std::vector<std::string_view> arguments;
};

// `text` is the reference after its prefix character ("OBJ ENABLE(5)" of "#OBJ ENABLE(5)");
// `statement` chooses the statement table over the value table. Returns null on success, else the
// message to report: kMsgUnknownDomain, kMsgSyntax, kMsgUnknownExtern or kMsgBadArgumentCount.
const char *ResolveExternReference(const CExternTables &tables, const char *text, bool statement,
                                   CExternResolution &out);
