// The EVENTS, COMBATS and CTR sections and their declaration blocks.
#include "narrative/narrative_parser.h"

#include "narrative/narrative_messages.h"

#include <utility>

// Turns the text of three script sections into declaration objects. A section loop runs until its
// section end and hands each block to a reader, which fills a unique_ptr; the declaration reaches
// its list only after the required fields have been checked. Readers share one input, so a nested
// reader consumes its own lines and the outer loop resumes after the nested close. Readers working
// with Fatal severity ignore the results of the field readers, while Soft ones return false or
// null on a field error, which climbs to the section loop and stops it.
bool CNarrativeParser::ReadEvents() {
    for (;;) {
        if (!ReadNext())
            FatalError(kMsgUnexpectedEnd);
        int32_t token = 0;
        const char *rest = nullptr;
        // A line without a token is skipped, not treated as an error.
        if (!FindToken(lineBuffer, token, rest))
            continue;
        bool ok = true;
        switch (token) {
        // Only the end of the section is accepted here; a SECTION line of another form is fatal.
        // FatalError must not return, or control would run on into the DIALOG case.
        case TokSECTION:
            if (IsSectionEnd(rest))
                return true;
            FatalError(kMsgSectionParity);
        case TokDIALOG:
            ok = ReadDialog();
            break;
        // The token itself becomes the kind of the declaration. ACTION, COMMENT and SOUND are also
        // field names inside an event block, so their meaning depends on which loop meets them.
        case TokGIVE:
        case TokUSE:
        case TokACTION:
        case TokSAVE:
        case TokEXPLORE:
        case TokPICK:
        case TokCOMMENT:
        case TokSOUND:
        case TokPICK_CAD:
            ok = ReadEvent(token, events, false);
            break;
        case TokGIVEM:
        case TokUSEM:
            ok = ReadMultiEvent(token);
            break;
        case TokFIGHT:
            ok = ReadFightEvent();
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
        // Only ReadDialog, through ReadTalk, and ReadFightEvent can give false here; ReadEvent and
        // ReadMultiEvent have no other result than true.
        if (!ok)
            return false;
    }
}

bool CNarrativeParser::ReadCombatsSection() { return ReadBlocksOf(TokFIGHT, &CNarrativeParser::ReadCombat); }

bool CNarrativeParser::ReadCtrSection() { return ReadBlocksOf(TokCTR, &CNarrativeParser::ReadCtr); }

// Shared loop for sections that hold a single kind of block. readBlock is called just after the
// line with blockToken was read and must consume everything through the block's close, or the
// leftover lines would be taken for section lines. A section with no block at all is accepted, but
// input that ends before the section end is fatal.
bool CNarrativeParser::ReadBlocksOf(int32_t blockToken, bool (CNarrativeParser::*readBlock)()) {
    for (;;) {
        if (!ReadNext())
            FatalError(kMsgUnexpectedEnd);
        int32_t token = 0;
        const char *rest = nullptr;
        if (!FindToken(lineBuffer, token, rest))
            continue;
        // Tested before the block token, because the section end is the one other token allowed at
        // this level.
        if (token == TokSECTION) {
            if (IsSectionEnd(rest))
                return true;
            FatalError(kMsgSectionParity);
        }
        if (token != blockToken)
            FatalError(kMsgTokenOutOfContext);
        if (!(this->*readBlock)())
            return false;
    }
}

// Reads the block that follows a PRIMTRIG or SECTRIG line. None of its four entries is required,
// so one left out simply stays unset in the result and no error is raised.
void CNarrativeParser::ReadTriggerBlock(CTriggerBlock &block) {
    const Severity sev = Severity::Fatal;
    CTriggerBlock read;
    bool opened = false;
    LineKind kind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        // opened carries the state of this block from one call to the next, so it must start false
        // for each block and live outside the loop. Nested readers declare their own and leave the
        // outer one alone.
        NextBlockLine(sev, opened, kind, token, rest, false);
        if (kind == LineKind::Close)
            break;
        switch (token) {
        case TokTRIGGER:
            ReadOne(sev, rest, read.trigger);
            break;
        case TokDIST:
            ReadOne(sev, rest, read.dist);
            break;
        case TokORIENT:
            ReadOne(sev, rest, read.orient);
            break;
        case TokENTITE:
            ReadOne(sev, rest, read.entite);
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
    }
    // The result replaces the target as a whole instead of merging with it. If an event has two
    // PRIMTRIG blocks, the first with DIST and the second with only TRIGGER, the DIST of the first
    // is lost.
    block = std::move(read);
}

// Serves both the events of the section, which go to the parser's own list, and the sub-events of
// a GIVEM or USEM, which go to the list of their parent. subEvent changes only one thing: AREA is
// then not required.
bool CNarrativeParser::ReadEvent(int32_t kind, CObjList &destination, bool subEvent) {
    const Severity sev = Severity::Fatal;
    auto event = std::make_unique<CEventDecl>(kind);
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        NextBlockLine(sev, opened, lineKind, token, rest, false);
        if (lineKind == LineKind::Close)
            break;
        switch (token) {
        case TokPRIMTRIG:
            ReadTriggerBlock(event->trigger);
            break;
        case TokACTION:
            ReadOne(sev, rest, event->action);
            break;
        case TokITEM:
            ReadGroups(sev, rest, 2, event->items);
            break;
        case TokCOMMENT: {
            CScriptArgSlot slots[2];
            // Slot 0 holds the comment operand. Slot 1 counts only by being there: the flag
            // records whether PRE was written, and no operand is taken from it.
            ReadValues(sev, rest, "RS;S:PRE", 2, slots);
            event->comment = std::move(slots[0].operand);
            event->commentPre = slots[1].present ? 1 : 0;
            break;
        }
        case TokSOUND:
            ReadThree(sev, rest, event->sound1, event->sound2, event->sound3);
            break;
        case TokENTITE:
            ReadOne(sev, rest, event->entite);
            break;
        case TokID:
            ReadOne(sev, rest, event->idValue);
            break;
        case TokBASEDOC:
            ReadOne(sev, rest, event->baseDoc);
            break;
        case TokBASEJEU:
            ReadOne(sev, rest, event->baseJeu);
            break;
        case TokSTATUS:
            ReadOne(sev, rest, event->status);
            break;
        case TokCAMERA:
            ReadOne(sev, rest, event->camera);
            break;
        case TokAREA:
            ReadOne(sev, rest, event->area);
            break;
        case TokPERSIST:
            ReadOne(sev, rest, event->persist);
            break;
        case TokRANDOM:
            ReadOne(sev, rest, event->random);
            break;
        case TokDELAY:
            ReadOne(sev, rest, event->delay);
            break;
        case TokHEIGHT:
            ReadOne(sev, rest, event->height);
            break;
        case TokANIM:
            ReadTwo(sev, rest, event->anim1, event->anim2);
            break;
        case TokPAUSE:
            ReadOne(sev, rest, event->pause);
            break;
        case TokFX: {
            CScriptArgSlot slots[2];
            // Same scheme as COMMENT: the first slot gives the effect operand, the second only
            // sets the ACCESS flag.
            ReadValues(sev, rest, "RS;S:ACCESS", 2, slots);
            event->fx = std::move(slots[0].operand);
            event->fxAccess = slots[1].present ? 1 : 0;
            break;
        }
        case TokFXFRAME:
            ReadOne(sev, rest, event->fxFrame);
            break;
        case TokFXSYNC:
            ReadTwo(sev, rest, event->fxSync1, event->fxSync2);
            break;
        case TokSYNC:
            ReadTwo(sev, rest, event->sync1, event->sync2);
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
    }
    // Required fields are checked after the close, so the fields of a block may come in any order.
    if (!event->idValue)
        RequireMissing(sev, "ID");
    if (!subEvent && !event->area)
        RequireMissing(sev, "AREA");
    // The list receives a raw pointer, so release comes last: an error raised earlier leaves the
    // half-read event to its unique_ptr.
    destination.Insert(event.release());
    return true;
}

// Reads a GIVEM or USEM: a parent with the shared fields and a list of nested events. Unlike
// ReadEvent it has no destination argument, since its result goes straight into the section's
// list, and it accepts fewer fields; items, sounds and effects, for example, belong to the
// sub-events.
bool CNarrativeParser::ReadMultiEvent(int32_t kind) {
    const Severity sev = Severity::Fatal;
    auto event = std::make_unique<CEventDecl>(kind);
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        NextBlockLine(sev, opened, lineKind, token, rest, false);
        if (lineKind == LineKind::Close)
            break;
        switch (token) {
        case TokPRIMTRIG:
            ReadTriggerBlock(event->trigger);
            break;
        case TokGIVE:
            // The nested kind must match the parent: GIVEM takes only GIVE blocks and USEM only
            // USE blocks, so a USE inside a GIVEM is fatal.
            if (kind != TokGIVEM)
                FatalError(kMsgTokenOutOfContext);
            // Reads through the close of the nested block, so the next turn of this loop is back
            // at the parent's lines. The sub-event still needs its own ID but no AREA.
            ReadEvent(TokGIVE, event->subEvents, true);
            break;
        case TokUSE:
            if (kind != TokUSEM)
                FatalError(kMsgTokenOutOfContext);
            ReadEvent(TokUSE, event->subEvents, true);
            break;
        case TokID:
            ReadOne(sev, rest, event->idValue);
            break;
        case TokSTATUS:
            ReadOne(sev, rest, event->status);
            break;
        case TokCAMERA:
            ReadOne(sev, rest, event->camera);
            break;
        case TokAREA:
            ReadOne(sev, rest, event->area);
            break;
        case TokPERSIST:
            ReadOne(sev, rest, event->persist);
            break;
        case TokHEIGHT:
            ReadOne(sev, rest, event->height);
            break;
        case TokPAUSE:
            ReadOne(sev, rest, event->pause);
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
    }
    if (!event->idValue)
        RequireMissing(sev, "ID");
    // AREA is required of the parent here, which is why ReadEvent does not ask it of the
    // sub-events. A parent with no sub-event is accepted.
    if (!event->area)
        RequireMissing(sev, "AREA");
    events.Insert(event.release());
    return true;
}

// Mixes two severities: the dialog's own fields are read as Fatal, but its entries go through
// ReadTalk, which is Soft. That is the one way this method returns false, and the whole dialog,
// with the entries read so far, is then dropped.
bool CNarrativeParser::ReadDialog() {
    const Severity sev = Severity::Fatal;
    auto dialog = std::make_unique<CDialogDecl>();
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        NextBlockLine(sev, opened, lineKind, token, rest, false);
        if (lineKind == LineKind::Close)
            break;
        switch (token) {
        case TokPRIMTRIG:
            ReadTriggerBlock(dialog->primTrig);
            break;
        case TokSECTRIG:
            ReadTriggerBlock(dialog->secTrig);
            break;
        // All these tokens open an entry block of the same form, and the token is stored as the
        // kind of the entry. GIVE, USE and ACTION therefore mean a dialog entry here, not an event
        // as in ReadEvents.
        case TokSTAND:
        case TokRETOUR:
        case TokFIN:
        case TokSUJET:
        case TokGIVE:
        case TokUSE:
        case TokACTION:
        case TokRET_ACT_N:
        case TokRET_ACT_P:
        case TokACTOBJ:
        case TokRET_AOB_N:
        case TokRET_AOB_P:
        case TokRET_TC_N:
        case TokRET_TC_P: {
            std::unique_ptr<CTalkDecl> entry = ReadTalk(token);
            if (!entry)
                return false;
            dialog->entries.Insert(entry.release());
            break;
        }
        case TokENTITE:
            ReadOne(sev, rest, dialog->entite);
            break;
        case TokID:
            ReadOne(sev, rest, dialog->idValue);
            break;
        case TokSTATUS:
            ReadOne(sev, rest, dialog->status);
            break;
        case TokCAMERA:
            ReadOne(sev, rest, dialog->camera);
            break;
        case TokAREA:
            ReadOne(sev, rest, dialog->area);
            break;
        case TokAATARGET:
            ReadOne(sev, rest, dialog->aaTarget);
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
    }
    if (!dialog->idValue)
        RequireMissing(sev, "ID");
    if (!dialog->area)
        RequireMissing(sev, "AREA");
    // A dialog needs an entity besides ID and AREA, whereas for an event ENTITE is optional. The
    // number of entries is not checked.
    if (!dialog->entite)
        RequireMissing(sev, "ENTITE");
    dialogs.Insert(dialog.release());
    return true;
}

// Reads one dialog entry. Returns null on any error it reports, so the caller must test the
// pointer before inserting; a non-null entry has an ID and at least one TALK group.
std::unique_ptr<CTalkDecl> CNarrativeParser::ReadTalk(int32_t entryKind) {
    const Severity sev = Severity::Soft;
    auto talk = std::make_unique<CTalkDecl>(entryKind);
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        // With Soft severity a failed read comes back as false, so it must be tested before
        // lineKind is looked at.
        if (!NextBlockLine(sev, opened, lineKind, token, rest, false))
            return nullptr;
        if (lineKind == LineKind::Close)
            break;
        bool ok = true;
        switch (token) {
        case TokTALK:
            ok = ReadGroups(sev, rest, 2, talk->talk);
            break;
        case TokSOUND:
            ok = ReadThree(sev, rest, talk->sound1, talk->sound2, talk->sound3);
            break;
        case TokID:
            ok = ReadOne(sev, rest, talk->idValue);
            break;
        case TokATTACK:
            ok = ReadOne(sev, rest, talk->attack);
            break;
        case TokFIGHT:
            ok = ReadOne(sev, rest, talk->fight);
            break;
        case TokTEST:
            ok = ReadOne(sev, rest, talk->test);
            break;
        case TokBASEDOC:
            ok = ReadOne(sev, rest, talk->baseDoc);
            break;
        case TokBASEJEU:
            ok = ReadOne(sev, rest, talk->baseJeu);
            break;
        case TokBREAK:
            ok = ReadOne(sev, rest, talk->breakValue);
            break;
        case TokSTATUS:
            ok = ReadOne(sev, rest, talk->status);
            break;
        case TokHEIGHT:
            ok = ReadOne(sev, rest, talk->height);
            break;
        case TokANIM:
            ok = ReadTwo(sev, rest, talk->anim1, talk->anim2);
            break;
        case TokACCESS:
            ok = ReadOne(sev, rest, talk->access);
            break;
        case TokFX: {
            CScriptArgSlot slots[2];
            ok = ReadValues(sev, rest, "RS;S:ACCESS", 2, slots);
            // The slots are used only if the line was read in full; after a failure the entry is
            // dropped below.
            if (ok) {
                talk->fx = std::move(slots[0].operand);
                talk->fxAccess = slots[1].present ? 1 : 0;
            }
            break;
        }
        case TokFXFRAME:
            ok = ReadOne(sev, rest, talk->fxFrame);
            break;
        case TokFXSYNC:
            ok = ReadTwo(sev, rest, talk->fxSync1, talk->fxSync2);
            break;
        case TokSYNC:
            ok = ReadTwo(sev, rest, talk->sync1, talk->sync2);
            break;
        default:
            ok = Report(sev, kMsgTokenOutOfContext);
        }
        if (!ok)
            return nullptr;
    }
    if (!talk->idValue) {
        // The method returns a pointer, so the result of RequireMissing cannot be passed on as in
        // ReadFightEvent, and null is returned by hand.
        RequireMissing(sev, "ID");
        return nullptr;
    }
    if (talk->talk.GetCount() == 0) {
        RequireMissing(sev, "TALK");
        return nullptr;
    }
    return talk;
}

// Reads a FIGHT block of the EVENTS section, which ties objects and weapons to combats; the FIGHT
// blocks of the COMBATS section go to ReadCombat instead. The same token thus leads to two
// different declarations, depending on the section.
bool CNarrativeParser::ReadFightEvent() {
    const Severity sev = Severity::Soft;
    auto fight = std::make_unique<CFightEventDecl>();
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        if (!NextBlockLine(sev, opened, lineKind, token, rest, false))
            return false;
        if (lineKind == LineKind::Close)
            break;
        bool ok = true;
        switch (token) {
        case TokID:
            ok = ReadOne(sev, rest, fight->idValue);
            break;
        case TokAREA:
            ok = ReadOne(sev, rest, fight->area);
            break;
        case TokLIST:
            // Each group is (inventory object, weapon, combat).
            ok = ReadGroups(sev, rest, 3, fight->list);
            break;
        default:
            ok = Report(sev, kMsgTokenOutOfContext);
        }
        if (!ok)
            return false;
    }
    // The result of RequireMissing becomes the result of the method, so the section loop stops on
    // it. The checks run in turn, and only the first missing field is reported.
    if (!fight->idValue)
        return RequireMissing(sev, "ID");
    if (!fight->area)
        return RequireMissing(sev, "AREA");
    if (fight->list.GetCount() == 0)
        return RequireMissing(sev, "LIST");
    fightEvents.Insert(fight.release());
    return true;
}

// Reads a FIGHT block of the COMBATS section. ID, AREA, CAMERA and TARGET are required, but the
// number of opponents is not checked. The block is Fatal throughout, opponents included, so the
// only value returned is true.
bool CNarrativeParser::ReadCombat() {
    const Severity sev = Severity::Fatal;
    auto combat = std::make_unique<CCombatDecl>();
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        NextBlockLine(sev, opened, lineKind, token, rest, true);
        if (lineKind == LineKind::Close)
            break;
        switch (token) {
        case TokID:
            ReadOne(sev, rest, combat->idValue);
            break;
        case TokCAMERA:
            ReadOne(sev, rest, combat->camera);
            break;
        case TokAREA:
            ReadOne(sev, rest, combat->area);
            break;
        case TokTARGET:
            ReadOne(sev, rest, combat->target);
            break;
        case TokOPPONENT:
            // ReadOpponent has no path that returns null, so its result is inserted without a
            // test.
            combat->opponents.Insert(ReadOpponent().release());
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
    }
    if (!combat->idValue)
        RequireMissing(sev, "ID");
    if (!combat->area)
        RequireMissing(sev, "AREA");
    if (!combat->camera)
        RequireMissing(sev, "CAMERA");
    if (!combat->target)
        RequireMissing(sev, "TARGET");
    combats.Insert(combat.release());
    return true;
}

// Reads the block of one opponent inside a combat. It handles ENTITE, SOUND and ANIM itself, so
// inside an OPPONENT block these fill the opponent and not the combat, whose own loop rejects
// them.
std::unique_ptr<COpponentDecl> CNarrativeParser::ReadOpponent() {
    const Severity sev = Severity::Fatal;
    auto opponent = std::make_unique<COpponentDecl>();
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        NextBlockLine(sev, opened, lineKind, token, rest, false);
        if (lineKind == LineKind::Close)
            break;
        switch (token) {
        case TokSOUND:
            ReadTwo(sev, rest, opponent->sound1, opponent->sound2);
            break;
        case TokENTITE:
            ReadOne(sev, rest, opponent->entite);
            break;
        case TokANIM:
            ReadTwo(sev, rest, opponent->anim1, opponent->anim2);
            break;
        case TokLWEAPON:
            ReadOne(sev, rest, opponent->lWeapon);
            break;
        case TokRWEAPON:
            ReadOne(sev, rest, opponent->rWeapon);
            break;
        case TokBOX:
            ReadOne(sev, rest, opponent->box);
            break;
        case TokDEAD:
            ReadOne(sev, rest, opponent->dead);
            break;
        default:
            FatalError(kMsgTokenOutOfContext);
        }
    }
    if (!opponent->entite)
        RequireMissing(sev, "ENTITE");
    // Only the first ANIM operand is checked here; anim2 is not tested. Sounds, weapons and DEAD
    // may also be left out.
    if (!opponent->anim1)
        RequireMissing(sev, "ANIM");
    if (!opponent->box)
        RequireMissing(sev, "BOX");
    return opponent;
}

// Reads a controller: an ID and its programs, in either order. An error reported in the
// controller's own lines drops it with the programs already read, because it enters the list only
// at the end.
bool CNarrativeParser::ReadCtr() {
    const Severity sev = Severity::Soft;
    auto ctr = std::make_unique<CCtrDecl>();
    bool opened = false;
    LineKind lineKind = LineKind::Other;
    int32_t token = 0;
    const char *rest = nullptr;
    for (;;) {
        if (!NextBlockLine(sev, opened, lineKind, token, rest, false))
            return false;
        if (lineKind == LineKind::Close)
            break;
        if (token == TokID) {
            if (!ReadOne(sev, rest, ctr->idValue))
                return false;
        } else if (token == TokPROG) {
            // The rest of the PROG line is not read; its statements follow in braces.
            auto program = std::make_unique<CCtrProg>(ctr->programs.GetCount());
            // The program got its number from the count before it is inserted, so the first PROG
            // is 0 and the second 1. Inserting it before the count is taken would shift these
            // numbers by one.
            ReadBlock(program->statements, true, true);
            ctr->programs.Insert(program.release());
        } else {
            return Report(sev, kMsgTokenOutOfContext);
        }
    }
    // Only the ID is required; a controller without a PROG is accepted.
    if (!ctr->idValue)
        return RequireMissing(sev, "ID");
    controllers.Insert(ctr.release());
    return true;
}
