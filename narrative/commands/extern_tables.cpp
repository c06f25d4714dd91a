// The keyword, argument count and kind of every external command, domain by domain, in the
// order the registry lists them. A row with a null body is registered but not built yet.
#include "narrative/commands/extern_bodies.h"
#include "narrative/commands/extern_command.h"

#include <iterator>

namespace {

const CExternCommandDef kSysValues[] = {
    {"CDNUM", 0, 0, SysCdnumValue},
};

const CExternCommandDef kSysStatements[] = {
    {"CDNUM", 1, 0, SysCdnumStatement},
};

const CExternCommandDef kNarValues[] = {
    {"COMMENT", 0, 0, nullptr},
};

const CExternCommandDef kNarStatements[] = {
    {"COMMENT", 1, 1, nullptr},
};

const CExternCommandDef kObjValues[] = {
    {"ACTIVE", 1, 0, nullptr},  {"LOCKED", 1, 0, nullptr},  {"USRLOCKED", 1, 0, nullptr},
    {"ENMAING", 1, 0, nullptr}, {"ENMAIND", 1, 0, nullptr}, {"ENMAIN", 1, 0, nullptr},
    {"SURTETE", 1, 0, nullptr},
};

const CExternCommandDef kObjStatements[] = {
    {"AATARGET", 2, 1, nullptr},       {"DISABLE", 1, 1, nullptr},
    {"ENABLE", 1, 1, nullptr},         {"SHOW", 1, 1, nullptr},
    {"HIDE", 1, 1, nullptr},           {"ENMAIND", 2, 1, nullptr},
    {"SUPMAIND", 1, 1, nullptr},       {"ENMAING", 2, 1, nullptr},
    {"SUPMAING", 1, 1, nullptr},       {"SURTETE", 2, 1, nullptr},
    {"SUPTETE", 1, 1, nullptr},        {"LOAD", 6, 1, nullptr},
    {"LOADMAING", 7, 1, nullptr},      {"LOADMAIND", 7, 1, nullptr},
    {"LOADMAINGD", 8, 1, nullptr},     {"LOADACCESS", 2, 1, nullptr},
    {"UNLOAD", 1, 1, nullptr},         {"UNLOADACCESS", 1, 1, nullptr},
    {"LOCK", 1, 1, nullptr},           {"UNLOCK", 1, 1, nullptr},
    {"USRLOCK", 1, 1, nullptr},        {"USRUNLOCK", 1, 1, nullptr},
    {"SENDEVENT", 2, 1, nullptr},      {"ORIENTE", 2, 1, nullptr},
    {"MOVETOBOX", 2, 1, nullptr},      {"MOVETOOBJ", 2, 1, nullptr},
    {"GOTOBOX", 3, 1, nullptr},        {"GOTOBOXNEAR", 4, 1, nullptr},
    {"GOTOIBOX", 3, 1, nullptr},       {"GOTOIBOXNEAR", 4, 1, nullptr},
    {"GOTOOBJ", 3, 1, nullptr},        {"GOTOOBJNEAR", 4, 1, nullptr},
    {"ENABLECOLLIOBJ", 1, 1, nullptr}, {"DISABLECOLLIOBJ", 1, 1, nullptr},
    {"ENABLECOLLIDEC", 1, 1, nullptr}, {"DISABLECOLLIDEC", 1, 1, nullptr},
    {"ENABLECOLLIBOX", 1, 1, nullptr}, {"DISABLECOLLIBOX", 1, 1, nullptr},
    {"ENABLEDECF", 2, 1, nullptr},     {"DISABLEDECF", 2, 1, nullptr},
};

const CExternCommandDef kEvtValues[] = {
    {"SUBSEL", 1, 0, nullptr},
};

const CExternCommandDef kEvtStatements[] = {
    {"ENABLE", 1, 1, nullptr},
    {"DISABLE", 1, 1, nullptr},
    {"ENABLESUB", 2, 1, nullptr},
    {"DISABLESUB", 2, 1, nullptr},
};

const CExternCommandDef kDlgStatements[] = {
    {"ENABLEACT", 3, 1, nullptr},
    {"DISABLEACT", 3, 1, nullptr},
    {"ENABLEACTOBJ", 3, 1, nullptr},
    {"DISABLEACTOBJ", 3, 1, nullptr},
    {"ENABLEFIN", 3, 1, nullptr},
    {"DISABLEFIN", 3, 1, nullptr},
    {"ENABLEGIV", 3, 1, nullptr},
    {"DISABLEGIV", 3, 1, nullptr},
    {"ENABLERET", 3, 1, nullptr},
    {"DISABLERET", 3, 1, nullptr},
    {"ENABLESUJ", 3, 1, nullptr},
    {"DISABLESUJ", 3, 1, nullptr},
    {"ENABLEUSE", 3, 1, nullptr},
    {"DISABLEUSE", 3, 1, nullptr},
    {"ENABLESTD", 3, 1, nullptr},
    {"DISABLESTD", 3, 1, nullptr},
    {"ENABLERETACTN", 3, 1, nullptr},
    {"DISABLERETACTN", 3, 1, nullptr},
    {"ENABLERETACTP", 3, 1, nullptr},
    {"DISABLERETACTP", 3, 1, nullptr},
    {"ENABLERETACTOBJN", 3, 1, nullptr},
    {"DISABLERETACTOBJN", 3, 1, nullptr},
    {"ENABLERETACTOBJP", 3, 1, nullptr},
    {"DISABLERETACTOBJP", 3, 1, nullptr},
    {"ENABLERETTESTN", 3, 1, nullptr},
    {"DISABLERETTESTN", 3, 1, nullptr},
    {"ENABLERETTESTP", 3, 1, nullptr},
    {"DISABLERETTESTP", 3, 1, nullptr},
    {"NOTIFYACTION", 4, 1, nullptr},
    {"ENABLEACTOPTC", 3, 1, nullptr},
    {"DISABLEACTOPTC", 3, 1, nullptr},
    {"ENABLEACTATT", 3, 1, nullptr},
    {"DISABLEACTATT", 3, 1, nullptr},
    {"ENABLEACTOBJOPTC", 3, 1, nullptr},
    {"DISABLEACTOBJOPTC", 3, 1, nullptr},
    {"ENABLEACTOBJATT", 3, 1, nullptr},
    {"DISABLEACTOBJATT", 3, 1, nullptr},
    {"ENABLEFINOPTC", 3, 1, nullptr},
    {"DISABLEFINOPTC", 3, 1, nullptr},
    {"ENABLEFINATT", 3, 1, nullptr},
    {"DISABLEFINATT", 3, 1, nullptr},
    {"ENABLEGIVOPTC", 3, 1, nullptr},
    {"DISABLEGIVOPTC", 3, 1, nullptr},
    {"ENABLEGIVATT", 3, 1, nullptr},
    {"DISABLEGIVATT", 3, 1, nullptr},
    {"ENABLERETOPTC", 3, 1, nullptr},
    {"DISABLERETOPTC", 3, 1, nullptr},
    {"ENABLERETATT", 3, 1, nullptr},
    {"DISABLERETATT", 3, 1, nullptr},
    {"ENABLESUJOPTC", 3, 1, nullptr},
    {"DISABLESUJOPTC", 3, 1, nullptr},
    {"ENABLESUJATT", 3, 1, nullptr},
    {"DISABLESUJATT", 3, 1, nullptr},
    {"ENABLEUSEOPTC", 3, 1, nullptr},
    {"DISABLEUSEOPTC", 3, 1, nullptr},
    {"ENABLEUSEATT", 3, 1, nullptr},
    {"DISABLEUSEATT", 3, 1, nullptr},
    {"ENABLESTDOPTC", 3, 1, nullptr},
    {"DISABLESTDOPTC", 3, 1, nullptr},
    {"ENABLESTDATT", 3, 1, nullptr},
    {"DISABLESTDOPTCATT", 3, 1, nullptr},
    {"ENABLERETACTNOPTC", 3, 1, nullptr},
    {"DISABLERETACTNOPTC", 3, 1, nullptr},
    {"ENABLERETACTNATT", 3, 1, nullptr},
    {"DISABLERETACTNATT", 3, 1, nullptr},
    {"ENABLERETACTPOPTC", 3, 1, nullptr},
    {"DISABLERETACTPOPTC", 3, 1, nullptr},
    {"ENABLERETACTPATT", 3, 1, nullptr},
    {"DISABLERETACTPATT", 3, 1, nullptr},
    {"ENABLERETACTOBJNOPTC", 3, 1, nullptr},
    {"DISABLERETACTOBJNOPTC", 3, 1, nullptr},
    {"ENABLERETACTOBJNATT", 3, 1, nullptr},
    {"DISABLERETACTOBJNATT", 3, 1, nullptr},
    {"ENABLERETACTOBJPOPTC", 3, 1, nullptr},
    {"DISABLERETACTOBJPOPTC", 3, 1, nullptr},
    {"ENABLERETACTOBJPATT", 3, 1, nullptr},
    {"DISABLERETACTOBJPATT", 3, 1, nullptr},
    {"ENABLERETTESTNOPTC", 3, 1, nullptr},
    {"DISABLERETTESTNOPTC", 3, 1, nullptr},
    {"ENABLERETTESTNATT", 3, 1, nullptr},
    {"DISABLERETTESTNATT", 3, 1, nullptr},
    {"ENABLERETTESTPOPTC", 3, 1, nullptr},
    {"DISABLERETTESTPOPTC", 3, 1, nullptr},
    {"ENABLERETTESTPATT", 3, 1, nullptr},
    {"DISABLERETTESTPATT", 3, 1, nullptr},
    {"RESETACT", 3, 1, nullptr},
    {"RESETACTOBJ", 3, 1, nullptr},
    {"RESETFIN", 3, 1, nullptr},
    {"RESETGIV", 3, 1, nullptr},
    {"RESETRET", 3, 1, nullptr},
    {"RESETSUJ", 3, 1, nullptr},
    {"RESETUSE", 3, 1, nullptr},
    {"RESETSTD", 3, 1, nullptr},
    {"RESETRETACTN", 3, 1, nullptr},
    {"RESETRETACTP", 3, 1, nullptr},
    {"RESETRETACTOBJN", 3, 1, nullptr},
    {"RESETRETACTOBJP", 3, 1, nullptr},
    {"RESETRETTESTN", 3, 1, nullptr},
    {"RESETRETTESTP", 3, 1, nullptr},
};

const CExternCommandDef kInvValues[] = {
    {"OWN", 3, 0, nullptr},
    {"OWNPL", 2, 0, nullptr},
    {"EXIST", 2, 0, nullptr},
    {"EXISTPL", 1, 0, nullptr},
};

const CExternCommandDef kInvStatements[] = {
    {"REM", 3, 1, nullptr}, {"PUTPL", 2, 1, nullptr}, {"PUTPLQ", 2, 1, nullptr}, {"REMPL", 2, 1, nullptr},
    {"ADD", 2, 1, nullptr}, {"DEL", 2, 1, nullptr},   {"PUT", 3, 1, nullptr},
};

const CExternCommandDef kBdcStatements[] = {
    {"ENABLE", 1, 1, nullptr},
};

const CExternCommandDef kBjeStatements[] = {
    {"ENABLE", 1, 1, nullptr},   {"BASIC", 1, 1, nullptr},  {"EVENT", 2, 1, nullptr},
    {"SUBEVENT", 3, 1, nullptr}, {"OPTION", 3, 1, nullptr}, {"FIGHT", 2, 1, nullptr},
    {"CTR", 2, 1, nullptr},
};

const CExternCommandDef kIntStatements[] = {
    {"CONTROL", 1, 1, nullptr},
    {"GOZI", 2, 1, nullptr},
    {"GOLAND", 2, 1, nullptr},
};

const CExternCommandDef kCamValues[] = {
    {"LOCKED", 0, 0, nullptr},
    {"FIXED", 0, 0, nullptr},
    {"ACTIVE", 1, 0, nullptr},
    {"TRIGACTIVE", 1, 0, nullptr},
};

const CExternCommandDef kCamStatements[] = {
    {"TRACK", 1, 1, nullptr},       {"LOCK", 0, 1, nullptr},     {"UNLOCK", 0, 1, nullptr},
    {"FIX", 0, 1, nullptr},         {"UNFIX", 0, 1, nullptr},    {"FORCE", 2, 1, nullptr},
    {"ENABLE", 1, 1, nullptr},      {"DISABLE", 1, 1, nullptr},  {"ENABLETRIG", 1, 1, nullptr},
    {"DISABLETRIG", 1, 1, nullptr}, {"RETARGET", 1, 1, nullptr},
};

const CExternCommandDef kDooValues[] = {
    {"LOCKED", 2, 0, nullptr},
};

const CExternCommandDef kDooStatements[] = {
    {"LOCK", 2, 1, nullptr},
    {"UNLOCK", 2, 1, nullptr},
    {"OPEN", 3, 1, nullptr},
    {"CLOSE", 3, 1, nullptr},
};

const CExternCommandDef kColValues[] = {
    {"ACTIVE", 2, 0, nullptr},
};

const CExternCommandDef kColStatements[] = {
    {"ENABLE", 2, 1, nullptr},
    {"DISABLE", 2, 1, nullptr},
};

const CExternCommandDef kVfxValues[] = {
    {"DONE", 1, 0, nullptr},
    {"PAUSED", 1, 0, nullptr},
};

const CExternCommandDef kVfxStatements[] = {
    {"START", 1, 1, nullptr},    {"STOP", 1, 1, nullptr},   {"PAUSE", 1, 1, nullptr},
    {"RESUME", 1, 1, nullptr},   {"LOAD", 3, 1, nullptr},   {"LOADBOX", 4, 1, nullptr},
    {"LOADLINK", 4, 1, nullptr}, {"UNLOAD", 1, 1, nullptr}, {"LOADFLOAT", 1, 1, nullptr},
    {"LINK", 3, 1, nullptr},     {"UNLINK", 2, 1, nullptr},
};

const CExternCommandDef kTrgStatements[] = {
    {"DISABLESL", 2, 1, nullptr}, {"ENABLESL", 2, 1, nullptr},  {"DISABLESM", 2, 1, nullptr},
    {"ENABLESM", 2, 1, nullptr},  {"DISABLEST", 2, 1, nullptr}, {"ENABLEST", 2, 1, nullptr},
    {"DISABLESZ", 2, 1, nullptr}, {"ENABLESZ", 2, 1, nullptr},
};

const CExternCommandDef kTimValues[] = {
    {"ACTIVE", 1, 0, nullptr},
    {"PAUSE", 1, 0, nullptr},
    {"VALUE", 1, 0, nullptr},
};

const CExternCommandDef kTimStatements[] = {
    {"ADD", 1, 1, nullptr},  {"DEL", 1, 1, nullptr},   {"START", 1, 1, nullptr},
    {"STOP", 1, 1, nullptr}, {"PAUSE", 1, 1, nullptr}, {"CONT", 1, 1, nullptr},
};

const CExternCommandDef kSndValues[] = {
    {"STREAMING", 0, 0, nullptr},
    {"STRVOL", 0, 0, nullptr},
};

const CExternCommandDef kSndStatements[] = {
    {"ENABLEDEC", 2, 1, nullptr}, {"DISABLEDEC", 2, 1, nullptr}, {"LOAD2D", 2, 1, nullptr},
    {"LOAD3D", 4, 1, nullptr},    {"UNLOAD", 1, 1, nullptr},     {"PLAY", 3, 1, nullptr},
    {"STOP", 1, 1, nullptr},      {"STREAM2D", 2, 1, nullptr},   {"STOPSTR", 1, 1, nullptr},
    {"SETSTRVOL", 2, 1, nullptr}, {"RSTSTRVOL", 1, 1, nullptr},
};

const CExternCommandDef kFigValues[] = {
    {"RUNNING", 1, 0, nullptr},
};

const CExternCommandDef kDecValues[] = {
    {"AREA", 0, 0, nullptr},
    {"AREAZI", 0, 0, nullptr},
};

const CExternCommandDef kDecStatements[] = {
    {"PUSHPARENT", 1, 1, nullptr},
};

} // namespace

const CExternDomainTable kExternValueTable[kExternDomainCount] = {
    {kSysValues, std::size(kSysValues)}, // SYS
    {kNarValues, std::size(kNarValues)}, // NAR
    {kObjValues, std::size(kObjValues)}, // OBJ
    {kEvtValues, std::size(kEvtValues)}, // EVT
    {nullptr, 0},                        // DLG
    {kInvValues, std::size(kInvValues)}, // INV
    {nullptr, 0},                        // BDC
    {nullptr, 0},                        // BJE
    {nullptr, 0},                        // INT
    {kCamValues, std::size(kCamValues)}, // CAM
    {kDooValues, std::size(kDooValues)}, // DOO
    {kColValues, std::size(kColValues)}, // COL
    {kVfxValues, std::size(kVfxValues)}, // VFX
    {nullptr, 0},                        // TRG
    {kTimValues, std::size(kTimValues)}, // TIM
    {kSndValues, std::size(kSndValues)}, // SND
    {kFigValues, std::size(kFigValues)}, // FIG
    {kDecValues, std::size(kDecValues)}, // DEC
};

const CExternDomainTable kExternStatementTable[kExternDomainCount] = {
    {kSysStatements, std::size(kSysStatements)}, // SYS
    {kNarStatements, std::size(kNarStatements)}, // NAR
    {kObjStatements, std::size(kObjStatements)}, // OBJ
    {kEvtStatements, std::size(kEvtStatements)}, // EVT
    {kDlgStatements, std::size(kDlgStatements)}, // DLG
    {kInvStatements, std::size(kInvStatements)}, // INV
    {kBdcStatements, std::size(kBdcStatements)}, // BDC
    {kBjeStatements, std::size(kBjeStatements)}, // BJE
    {kIntStatements, std::size(kIntStatements)}, // INT
    {kCamStatements, std::size(kCamStatements)}, // CAM
    {kDooStatements, std::size(kDooStatements)}, // DOO
    {kColStatements, std::size(kColStatements)}, // COL
    {kVfxStatements, std::size(kVfxStatements)}, // VFX
    {kTrgStatements, std::size(kTrgStatements)}, // TRG
    {kTimStatements, std::size(kTimStatements)}, // TIM
    {kSndStatements, std::size(kSndStatements)}, // SND
    {nullptr, 0},                                // FIG
    {kDecStatements, std::size(kDecStatements)}, // DEC
};
