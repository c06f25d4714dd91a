// DLG: the entries of dialog events. Every command hands one operation code to the dialog event
// that the area's scope tree holds under the given id; whatever the dialog answers, the statement
// gives 0.
#include "adventure/aengine.h"
#include "adventure/dialogs/sub_dial.h"
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

// Turns DLG script statements into ApplyDialogOp calls on the engine's event server. A table row
// picks a handler, the handler arranges the script's arguments into code, index and value, and
// SendDialogOp adds the dialog and area ids and makes the call. Apart from DlgNotifyAction the
// handlers are template instances, so a row fixes the operation, and for flags and resets the
// entry kind, at compile time. Nothing is kept here between statements.
constexpr int32_t kOpNotifyAction = 1;
// The set, clear and reset codes serve several entry kinds, so 33 alone does not say whose flag
// changes; DlgEntryOp sends the kind beside it. The switch codes written in the table work the
// other way: the code itself settles the kind.
constexpr int32_t kOpSetOptc = 33;
constexpr int32_t kOpClearOptc = 34;
constexpr int32_t kOpSetAtt = 35;
constexpr int32_t kOpClearAtt = 36;
// Reset has no opposite code, so a kind has one RESET row where it has four flag rows.
constexpr int32_t kOpReset = 37;

// The handlers reach the engine only through here, so this one null check covers them: without an
// engine the statement does nothing and still gives 0. Arguments 0 and 1 are read here, the later
// ones by the handlers.
void SendDialogOp(CExternCommand &command, const CExternArg *args, int32_t code, int32_t index,
                  int32_t value) {
    if (command.engine)
        command.engine->EventServer.ApplyDialogOp(args[0].number, args[1].number, code, index, value);
}

// (dialog, area, entry): switches the entry of one kind on or off; the entry id rides in the index
// position.
template <int32_t Code> int32_t DlgSwitch(CExternCommand &command, int32_t, const CExternArg *args) {
    // On or off is carried by the code, not by the value, which stays 0. ENABLEACT with (12, 3, 7)
    // sends code 9, index 7, value 0 to dialog 12 in area 3.
    SendDialogOp(command, args, Code, args[2].number, 0);
    return 0;
}

// (dialog, area, entry): an entry's flags and its reset name the kind in the index position and
// the entry id in the value position.
template <int32_t Code, int32_t Kind>
int32_t DlgEntryOp(CExternCommand &command, int32_t, const CExternArg *args) {
    // ENABLEFINATT with (12, 3, 7) sends code 35, index kDialFin, value 7. The entry id sits one
    // position later than in DlgSwitch, so moving a row between the two templates changes what the
    // index means.
    SendDialogOp(command, args, Code, Kind, args[2].number);
    return 0;
}

// (dialog, area, entry, done): the ACTION entry's action was done only when the value is 1.
int32_t DlgNotifyAction(CExternCommand &command, int32_t, const CExternArg *args) {
    // Other numbers are not taken as true: (12, 3, 7, 2) sends code 1, index 7, value 0, the same
    // as a done argument of 0.
    SendDialogOp(command, args, kOpNotifyAction, args[2].number, args[3].number == 1 ? 1 : 0);
    return 0;
}

// The first number of a row matches the arguments its handler reads: 3 for those that stop at
// args[2], 4 for NOTIFYACTION, which goes on to args[3]. Too small a number there would not fit
// the handler's reads. Switch codes mostly pair as neighbours, such as 9 and 10, but the RETTEST
// ones interleave: N uses 29 and 31, P uses 30 and 32. Do not derive the disabling code by adding
// one.
const CExternCommandDef kDlgStatements[] = {
    {"ENABLEACT", 3, 1, DlgSwitch<9>},
    {"DISABLEACT", 3, 1, DlgSwitch<10>},
    {"ENABLEACTOBJ", 3, 1, DlgSwitch<7>},
    {"DISABLEACTOBJ", 3, 1, DlgSwitch<8>},
    {"ENABLEFIN", 3, 1, DlgSwitch<13>},
    {"DISABLEFIN", 3, 1, DlgSwitch<14>},
    {"ENABLEGIV", 3, 1, DlgSwitch<19>},
    {"DISABLEGIV", 3, 1, DlgSwitch<20>},
    {"ENABLERET", 3, 1, DlgSwitch<4>},
    {"DISABLERET", 3, 1, DlgSwitch<5>},
    {"ENABLESUJ", 3, 1, DlgSwitch<15>},
    {"DISABLESUJ", 3, 1, DlgSwitch<16>},
    {"ENABLEUSE", 3, 1, DlgSwitch<17>},
    {"DISABLEUSE", 3, 1, DlgSwitch<18>},
    {"ENABLESTD", 3, 1, DlgSwitch<11>},
    {"DISABLESTD", 3, 1, DlgSwitch<12>},
    {"ENABLERETACTN", 3, 1, DlgSwitch<21>},
    {"DISABLERETACTN", 3, 1, DlgSwitch<22>},
    {"ENABLERETACTP", 3, 1, DlgSwitch<23>},
    {"DISABLERETACTP", 3, 1, DlgSwitch<24>},
    // The dialog event accepts codes 25 to 28 and changes nothing for them.
    {"ENABLERETACTOBJN", 3, 1, DlgSwitch<25>},
    {"DISABLERETACTOBJN", 3, 1, DlgSwitch<26>},
    {"ENABLERETACTOBJP", 3, 1, DlgSwitch<27>},
    {"DISABLERETACTOBJP", 3, 1, DlgSwitch<28>},
    {"ENABLERETTESTN", 3, 1, DlgSwitch<29>},
    {"DISABLERETTESTN", 3, 1, DlgSwitch<31>},
    {"ENABLERETTESTP", 3, 1, DlgSwitch<30>},
    {"DISABLERETTESTP", 3, 1, DlgSwitch<32>},
    {"NOTIFYACTION", 4, 1, DlgNotifyAction},
    {"ENABLEACTOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialAction>},
    {"DISABLEACTOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialAction>},
    {"ENABLEACTATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialAction>},
    {"DISABLEACTATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialAction>},
    {"ENABLEACTOBJOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialActObj>},
    {"DISABLEACTOBJOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialActObj>},
    {"ENABLEACTOBJATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialActObj>},
    {"DISABLEACTOBJATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialActObj>},
    {"ENABLEFINOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialFin>},
    {"DISABLEFINOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialFin>},
    {"ENABLEFINATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialFin>},
    {"DISABLEFINATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialFin>},
    {"ENABLEGIVOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialGive>},
    {"DISABLEGIVOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialGive>},
    {"ENABLEGIVATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialGive>},
    {"DISABLEGIVATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialGive>},
    {"ENABLERETOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetour>},
    {"DISABLERETOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetour>},
    {"ENABLERETATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetour>},
    {"DISABLERETATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetour>},
    {"ENABLESUJOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialSujet>},
    {"DISABLESUJOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialSujet>},
    {"ENABLESUJATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialSujet>},
    {"DISABLESUJATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialSujet>},
    {"ENABLEUSEOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialUse>},
    {"DISABLEUSEOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialUse>},
    {"ENABLEUSEATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialUse>},
    {"DISABLEUSEATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialUse>},
    {"ENABLESTDOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialStand>},
    {"DISABLESTDOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialStand>},
    {"ENABLESTDATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialStand>},
    {"DISABLESTDOPTCATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialStand>},
    {"ENABLERETACTNOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetActN>},
    {"DISABLERETACTNOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetActN>},
    {"ENABLERETACTNATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetActN>},
    {"DISABLERETACTNATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetActN>},
    {"ENABLERETACTPOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetActP>},
    {"DISABLERETACTPOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetActP>},
    {"ENABLERETACTPATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetActP>},
    {"DISABLERETACTPATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetActP>},
    {"ENABLERETACTOBJNOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetAobN>},
    {"DISABLERETACTOBJNOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetAobN>},
    {"ENABLERETACTOBJNATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetAobN>},
    {"DISABLERETACTOBJNATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetAobN>},
    {"ENABLERETACTOBJPOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetAobP>},
    {"DISABLERETACTOBJPOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetAobP>},
    {"ENABLERETACTOBJPATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetAobP>},
    {"DISABLERETACTOBJPATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetAobP>},
    {"ENABLERETTESTNOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetTcN>},
    {"DISABLERETTESTNOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetTcN>},
    {"ENABLERETTESTNATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetTcN>},
    {"DISABLERETTESTNATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetTcN>},
    {"ENABLERETTESTPOPTC", 3, 1, DlgEntryOp<kOpSetOptc, kDialRetTcP>},
    {"DISABLERETTESTPOPTC", 3, 1, DlgEntryOp<kOpClearOptc, kDialRetTcP>},
    {"ENABLERETTESTPATT", 3, 1, DlgEntryOp<kOpSetAtt, kDialRetTcP>},
    {"DISABLERETTESTPATT", 3, 1, DlgEntryOp<kOpClearAtt, kDialRetTcP>},
    {"RESETACT", 3, 1, DlgEntryOp<kOpReset, kDialAction>},
    {"RESETACTOBJ", 3, 1, DlgEntryOp<kOpReset, kDialActObj>},
    {"RESETFIN", 3, 1, DlgEntryOp<kOpReset, kDialFin>},
    {"RESETGIV", 3, 1, DlgEntryOp<kOpReset, kDialGive>},
    {"RESETRET", 3, 1, DlgEntryOp<kOpReset, kDialRetour>},
    {"RESETSUJ", 3, 1, DlgEntryOp<kOpReset, kDialSujet>},
    {"RESETUSE", 3, 1, DlgEntryOp<kOpReset, kDialUse>},
    {"RESETSTD", 3, 1, DlgEntryOp<kOpReset, kDialStand>},
    {"RESETRETACTN", 3, 1, DlgEntryOp<kOpReset, kDialRetActN>},
    {"RESETRETACTP", 3, 1, DlgEntryOp<kOpReset, kDialRetActP>},
    {"RESETRETACTOBJN", 3, 1, DlgEntryOp<kOpReset, kDialRetAobN>},
    {"RESETRETACTOBJP", 3, 1, DlgEntryOp<kOpReset, kDialRetAobP>},
    {"RESETRETTESTN", 3, 1, DlgEntryOp<kOpReset, kDialRetTcN>},
    {"RESETRETTESTP", 3, 1, DlgEntryOp<kOpReset, kDialRetTcP>},
};

} // namespace

// The row count comes from the array itself, so a new row needs no second edit. The array has
// static storage, which keeps the pointer held here valid for the whole run.
const CExternDomainTable kDlgStatementsRows = {kDlgStatements, std::size(kDlgStatements)};
