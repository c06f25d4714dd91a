// Loading the three script levels: the game header, the current quest's header and the current
// chapter, with their declarations, system constants and public values; and the restore of a
// saved position.
#include "narrative/interp.h"

#include "adventure/aengine.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "narrative/interp_check.h"
#include "narrative/narrative_parser.h"

#include <cstdio>
#include <string>

namespace {

const char *SideName(uint32_t side) {
    return side ? "paladin" : "celte";
}
char SideLetter(uint32_t side) {
    return side ? 'P' : 'C';
}

// Takes the parser's constants and variables over, in order, and gives the level one value per
// variable, its initial number, at the level's base.
void TakeDeclarations(CInterpScope &scope, CNarrativeParser &parser, int32_t base) {
    scope.constants.Clear();
    scope.variables.Clear();
    scope.constants.Splice(parser.constants);
    scope.variables.Splice(parser.variables);
    scope.base = base;
    scope.count = scope.variables.GetCount();
    scope.values = std::make_unique<uint32_t[]>(static_cast<size_t>(scope.count > 0 ? scope.count : 1));
    int32_t position = 0;
    for (CNamedObject *node = scope.variables.GetHead(); node; node = node->next, ++position) {
        // The parser numbers its variables by position; the values follow the list order.
        node->id = position;
        scope.values[position] = static_cast<uint32_t>(node->key);
    }
}

// Events, dialogs, combats, then the statement lists, in that order, at the level.
void CompileLevel(CInterp &interp, CNarrativeParser &parser, int32_t level) {
    interp.CompileEvents(parser, level, parser.events, false, kAdvNone);
    interp.CompileDialogs(parser, level);
    interp.CompileCombats(parser, level);
    interp.CompileBlocks(parser, level);
}

// A chapter scope about to be replaced: nothing may point into it any more.
void ForgetChapter(CInterp &interp) {
    interp.startedHandler = nullptr;
    interp.startedHandlerRunning = 0;
    interp.resumeStatement = nullptr;
    interp.ctrCursors.reset();
    interp.ctrCursorCount = 0;
    interp.GetScope(LevelChapter).Clear();
}

} // namespace

bool CInterp::LoadGameHeader() {
    char name[32];
    std::snprintf(name, sizeof name, "GH_%c.snr", SideLetter(side));
    unloadedScript = name;
    CNarrativeParser parser;
    if (!parser.ReadSections(kGameHeaderMagic, (std::string(scriptFolder.Text()) + name).c_str()))
        return false;
    for (CPublicValue &pair : publicValues)
        pair = CPublicValue{};
    CInterpScope &game = scopes[LevelGame];
    startedHandler = nullptr;
    startedHandlerRunning = 0;
    game.Clear();
    TakeDeclarations(game, parser, 0);
    for (CNamedObject *node = game.variables.GetHead(); node; node = node->next) {
        // A later variable of the same number takes the public value over.
        if (const int32_t k = PublicValueNumber(node->GetName()); k >= 0) {
            publicValues[k].index = node->id;
            publicValues[k].value = static_cast<uint32_t>(node->key);
        }
    }
    if (!FindSystemConstant(game.constants, "NBR", questCount))
        ThrowError("Ent\xeate de jeu voie %s:\nconstante syst\xe8me _NBR non d\xe9"
                   "clar\xe9"
                   "e...\n",
                   SideName(side));
    if (!FindSystemConstant(game.constants, "FIRST", firstQuest))
        ThrowError("Ent\xeate de jeu voie %s:\nconstante syst\xe8me _FIRST non d\xe9"
                   "clar\xe9"
                   "e...\n",
                   SideName(side));
    CompileLevel(*this, parser, LevelGame);
    if (RunList(game.init) != ListDone)
        return false;
    unloadedScript = "";
    RefreshPublicValues();
    return true;
}

bool CInterp::GetRestoredPosition(uint32_t &outSide, uint32_t &outQuest, uint32_t &outChapter,
                                  int32_t &outArea) const {
    if (!restoredPositionPending)
        return false;
    outSide = side;
    outQuest = quest;
    outChapter = chapter;
    outArea = restoredArea;
    return true;
}

int32_t CInterp::LoadQuestHeader(int32_t area, bool flag) {
    char name[32];
    std::snprintf(name, sizeof name, "Q%02uH_%c.snr", quest, SideLetter(side));
    unloadedScript = name;
    CNarrativeParser parser;
    if (!parser.ReadSections(kQuestHeaderMagic, (std::string(scriptFolder.Text()) + name).c_str()))
        return 2;
    scopes[LevelQuest].Clear();
    ForgetChapter(*this);
    endOfChapter = 0;
    CInterpScope &header = scopes[LevelQuest];
    TakeDeclarations(header, parser, scopes[LevelGame].count);
    if (!FindSystemConstant(header.constants, "NBR", chapterCount))
        ThrowError("Ent\xeate de qu\xeate #%u voie %s:\nconstante syst\xe8me _NBR non d\xe9"
                   "clar\xe9"
                   "e...\n",
                   quest, SideName(side));
    if (!FindSystemConstant(header.constants, "FIRST", firstChapter))
        ThrowError("Ent\xeate de qu\xeate #%u voie %s:\nconstante syst\xe8me _FIRST non d\xe9"
                   "clar\xe9"
                   "e...\n",
                   quest, SideName(side));
    if (!FindSystemConstant(header.constants, "VOL", volumeCode))
        volumeCode = 1;
    if (!FireQuestStart()) {
        unloadedScript = "";
        return 1;
    }
    int32_t startArea = area;
    if (restoredPositionPending)
        startArea = restoredArea;
    else if (area == kAdvNone && !FindSystemConstant(header.constants, "AREA", startArea))
        ThrowError("Ent\xeate de qu\xeate #%u voie %s:\nconstante syst\xe8me _AREA non d\xe9"
                   "clar\xe9"
                   "e...\n",
                   quest, SideName(side));
    if (engine) {
        engine->SetQuest(static_cast<int32_t>(quest), side == 1, flag);
        engine->SetArea(startArea);
    }
    CompileLevel(*this, parser, LevelQuest);
    if (RunList(header.init) != ListDone)
        return 2;
    unloadedScript = "";
    RefreshPublicValues();
    return 0;
}

bool CInterp::LoadChapter() {
    char name[32];
    std::snprintf(name, sizeof name, "Q%02uC%02u_%c.snr", quest, chapter, SideLetter(side));
    unloadedScript = name;
    CNarrativeParser parser;
    if (!parser.ReadSections(kChapterMagic, (std::string(scriptFolder.Text()) + name).c_str()))
        return false;
    ForgetChapter(*this);
    endOfChapter = 0;
    CInterpScope &current = scopes[LevelChapter];
    TakeDeclarations(current, parser, scopes[LevelGame].count + scopes[LevelQuest].count);
    if (engine)
        engine->OpenChapter(static_cast<int32_t>(chapter));
    CompileLevel(*this, parser, LevelChapter);
    endOfChapter = 0;
    stop = 0;
    pendingCtr = kAdvNone;
    if (RunList(current.init) != ListDone)
        return false;
    unloadedScript = "";
    RefreshPublicValues();
    ResetClock();
    return true;
}

// A game header or a chapter that does not load is a failure too (-1), so that the game task stops
// with a message instead of running empty scopes.
int32_t CInterp::LoadScripts(int32_t area, bool flag) {
    if (!LoadGameHeader())
        return -1;
    if (const int32_t code = LoadQuestHeader(area, flag))
        return code;
    return LoadChapter() ? 0 : -1;
}

int32_t CInterp::Restore() {
    if (const int32_t code = LoadScripts(kAdvNone, true))
        return code;
    if (!SaveSeekSection("Int", false))
        return 2;
    // A damaged level keeps what its INIT list made; the next one still reads its own block.
    for (CInterpScope &scope : scopes)
        scope.Restore(*this);
    restoredPositionPending = 0;
    return 0;
}
