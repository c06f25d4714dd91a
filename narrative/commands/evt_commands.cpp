// EVT, NAR, FIG, BJE, BDC and INT: scenario events, narration comments, combats, the journal,
// the encyclopaedia and player control.
// The statements give 0 whatever the engine answered.
#include "adventure/aengine.h"
#include "entities/objman.h"
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

// EVT: events are found by id in every area's scope tree.

Event *FindEvent(const CExternCommand &command, int32_t id) {
    return command.engine ? command.engine->EventServer.FindEvent(id) : nullptr;
}

// The id of the event's last completed sub-event: 0 for a kind without sub-events, none for an id
// that names no event.
int32_t EvtSubselValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const Event *event = FindEvent(command, args[0].number);
    return event ? event->GetLastSubEvent() : kAdvNone;
}

template <bool Active> int32_t EvtSetActive(CExternCommand &command, int32_t, const CExternArg *args) {
    if (Event *event = FindEvent(command, args[0].number))
        event->SetActive(Active);
    return 0;
}

template <bool Active> int32_t EvtSetSubActive(CExternCommand &command, int32_t, const CExternArg *args) {
    if (Event *event = FindEvent(command, args[0].number))
        event->SetSubEventActive(args[1].number, Active);
    return 0;
}

// NAR: a comment is only queued, so the value form stays 0 until the engine's next update has
// started the line.
int32_t NarCommentValue(CExternCommand &command, int32_t, const CExternArg *) {
    return command.engine && command.engine->TimedLine != kAdvNone ? 1 : 0;
}

int32_t NarCommentStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->PlayComment(args[0].number);
    return 0;
}

// FIG: already 1 for a combat armed but not begun.
int32_t FigRunningValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine && command.engine->IsFightRunning(args[0].number) ? 1 : 0;
}

// BJE: journal entries (text block, event, sub-event, fight, counter).
void AddJournal(CExternCommand &command, int32_t textBlock, int32_t eventId, int32_t subEventId, bool fight,
                bool counter) {
    if (command.engine)
        command.engine->AddJournalInfo(textBlock, eventId, subEventId, fight, counter);
}

int32_t BjeEnable(CExternCommand &, int32_t, const CExternArg *) {
    return 0;
}

int32_t BjeBasic(CExternCommand &command, int32_t, const CExternArg *args) {
    AddJournal(command, args[0].number, kAdvNone, kAdvNone, false, false);
    return 0;
}

int32_t BjeEvent(CExternCommand &command, int32_t, const CExternArg *args) {
    AddJournal(command, args[0].number, args[1].number, kAdvNone, false, false);
    return 0;
}

int32_t BjeSubevent(CExternCommand &command, int32_t, const CExternArg *args) {
    AddJournal(command, args[0].number, args[1].number, args[2].number, false, false);
    return 0;
}

int32_t BjeOption(CExternCommand &command, int32_t, const CExternArg *args) {
    AddJournal(command, args[0].number, args[1].number, args[2].number, true, false);
    return 0;
}

// The engine files the fight under the combat group that holds it.
int32_t BjeFight(CExternCommand &command, int32_t, const CExternArg *args) {
    AddJournal(command, args[0].number, args[1].number, kAdvNone, true, false);
    return 0;
}

int32_t BjeCtr(CExternCommand &command, int32_t, const CExternArg *args) {
    AddJournal(command, args[0].number, args[1].number, kAdvNone, false, true);
    return 0;
}

// BDC: the game task opens the card on its next frame.
int32_t BdcEnable(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->EnableDocCard(args[0].number);
    return 0;
}

// INT: the moves are only recorded; the entity manager carries them out in a later update.
int32_t IntControl(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetPlayer(args[0].number);
    return 0;
}

int32_t IntGozi(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objMan = EntityManager(command))
        objMan->RequestGotoZI(args[0].number, args[1].number, 0);
    return 0;
}

int32_t IntGoland(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objMan = EntityManager(command))
        objMan->RequestLandscapeReturn(args[0].number, args[1].number);
    return 0;
}

const CExternCommandDef kEvtValues[] = {
    {"SUBSEL", 1, 0, EvtSubselValue},
};

const CExternCommandDef kEvtStatements[] = {
    {"ENABLE", 1, 1, EvtSetActive<true>},
    {"DISABLE", 1, 1, EvtSetActive<false>},
    {"ENABLESUB", 2, 1, EvtSetSubActive<true>},
    {"DISABLESUB", 2, 1, EvtSetSubActive<false>},
};

const CExternCommandDef kNarValues[] = {
    {"COMMENT", 0, 0, NarCommentValue},
};

const CExternCommandDef kNarStatements[] = {
    {"COMMENT", 1, 1, NarCommentStatement},
};

const CExternCommandDef kFigValues[] = {
    {"RUNNING", 1, 0, FigRunningValue},
};

const CExternCommandDef kBjeStatements[] = {
    {"ENABLE", 1, 1, BjeEnable},     {"BASIC", 1, 1, BjeBasic},   {"EVENT", 2, 1, BjeEvent},
    {"SUBEVENT", 3, 1, BjeSubevent}, {"OPTION", 3, 1, BjeOption}, {"FIGHT", 2, 1, BjeFight},
    {"CTR", 2, 1, BjeCtr},
};

const CExternCommandDef kBdcStatements[] = {
    {"ENABLE", 1, 1, BdcEnable},
};

const CExternCommandDef kIntStatements[] = {
    {"CONTROL", 1, 1, IntControl},
    {"GOZI", 2, 1, IntGozi},
    {"GOLAND", 2, 1, IntGoland},
};

} // namespace

const CExternDomainTable kEvtValuesRows = {kEvtValues, std::size(kEvtValues)};
const CExternDomainTable kEvtStatementsRows = {kEvtStatements, std::size(kEvtStatements)};
const CExternDomainTable kNarValuesRows = {kNarValues, std::size(kNarValues)};
const CExternDomainTable kNarStatementsRows = {kNarStatements, std::size(kNarStatements)};
const CExternDomainTable kFigValuesRows = {kFigValues, std::size(kFigValues)};
const CExternDomainTable kBjeStatementsRows = {kBjeStatements, std::size(kBjeStatements)};
const CExternDomainTable kBdcStatementsRows = {kBdcStatements, std::size(kBdcStatements)};
const CExternDomainTable kIntStatementsRows = {kIntStatements, std::size(kIntStatements)};
