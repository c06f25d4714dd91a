// Compiling a level's declaration blocks: events, dialogs with their entries, fight events and
// combats are resolved and handed to the adventure engine, which keeps them; the interpreter keeps
// nothing. A value that does not resolve keeps its default, and a refusal by the engine is not an
// error of the script: these compilers always succeed.
#include "narrative/interp_compile_decls.h"
#include "adventure/aengine.h"
#include "adventure/combat.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event_server.h"
#include "adventure/events/evt_common.h"
#include "narrative/interp.h"
#include "narrative/narrative_parser.h"
#include "narrative/narrative_tokens.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The words of ORIENT and HEIGHT, by code: each in exactly its upper or its lower case.
const char *const kOrientWords[] = {"NONE", "AS", "TO", "FACE"};
// Index for index the same as the upper-case table, since the position of a word in either table
// is its code.
const char *const kOrientWordsLower[] = {"none", "as", "to", "face"};
const char *const kHeightWords[] = {"HS", "H0", "H1", "H2"};
const char *const kHeightWordsLower[] = {"hs", "h0", "h1", "h2"};
// The code of NONE, so a block without ORIENT and one that writes NONE come out the same.
constexpr int32_t kDefaultOrient = 0;
// The code of H1. A missing HEIGHT therefore differs from HS, which is code 0.
constexpr int32_t kDefaultHeight = 2;
constexpr int32_t kDefaultVolume = 100;
constexpr int32_t kDefaultChance = 100;

// Returns the index of the word in the two parallel tables: "TO" and "to" both give 2 among the
// orientations, while "To" matches neither table and gives the fallback. An absent operand or one
// without text gives the fallback too.
int32_t WordCode(const CScriptOperand *operand, const char *const upper[4], const char *const lower[4],
                 int32_t fallback) {
    // Reads the operand's own text instead of going through ResolveOperand, so these words do not
    // depend on the level.
    const char *word = operand ? operand->Text() : nullptr;
    if (!word)
        return fallback;
    for (int32_t code = 0; code < 4; ++code)
        if (std::strcmp(word, upper[code]) == 0 || std::strcmp(word, lower[code]) == 0)
            return code;
    return fallback;
}

// Resolves the operands of one block at one level.
class CResolver {
public:
    // Keeps a reference to the interpreter, so a resolver must not outlive it. The compilers below
    // each make one on the stack for the duration of a call.
    CResolver(const CInterp &interp, int32_t level) : interp_(interp), level_(level) {}

    // The fallback is placed in the result before resolving, and ResolveOperand's own return value
    // is not looked at: whatever it leaves in the variable is the answer. A null operand, meaning
    // the keyword was not written, gives the fallback directly.
    int32_t Number(const CScriptOperand *operand, int32_t fallback) const {
        int32_t value = fallback;
        if (operand)
            interp_.ResolveOperand(operand, level_, value);
        return value;
    }
    // Empty when absent or not a text.
    const char *Text(const CScriptOperand *operand) const {
        // Starts as null so that an operand which yields no text can be told from one that does.
        // The result is never null, but it is a borrowed pointer: nothing is copied here.
        const char *text = nullptr;
        if (operand) {
            // ResolveOperand wants a place for a number even when the text alone is of interest.
            int32_t ignored = 0;
            interp_.ResolveOperand(operand, level_, ignored, &text);
        }
        return text ? text : "";
    }
    // Any value other than 0 counts as true, so 2 and -1 are true as well. The fallback goes
    // through Number as 1 or 0, so an operand that does not resolve still ends up with it.
    bool Flag(const CScriptOperand *operand, bool fallback) const {
        return operand ? Number(operand, fallback ? 1 : 0) != 0 : fallback;
    }
    // A text names an automaton event; anything else is the event's number.
    int32_t AnimEvent(const CScriptOperand *operand) const {
        // The kind is tested before resolving because a text has to be looked up by name in the
        // engine, while Number would try to read it as a value. An absent operand falls through to
        // Number and gives kAdvNone.
        if (operand && operand->Kind() == OperandText)
            return interp_.GetEngine()->GetEventId(Text(operand));
        return Number(operand, kAdvNone);
    }
    int32_t Orient(const CScriptOperand *operand) const {
        return WordCode(operand, kOrientWords, kOrientWordsLower, kDefaultOrient);
    }
    int32_t Height(const CScriptOperand *operand) const {
        return WordCode(operand, kHeightWords, kHeightWordsLower, kDefaultHeight);
    }

private:
    const CInterp &interp_;
    // Handed to ResolveOperand with each operand, so one resolver serves one level.
    int32_t level_;
};

// Every value of an event block, resolved.
struct CEventFields {
    int32_t id, area, camera;
    bool action, enabled;
    int32_t comment;
    bool pre;
    // This and the other text fields come from CResolver::Text: empty rather than null when
    // absent, and not owned by this structure.
    const char *sound;
    int32_t volume;
    const char *sound2;
    int32_t journal, doc;
    bool persist;
    int32_t chance, delay, height, anim;
    const char *animText;
    bool pause;
    const char *sync1, *sync2;
    int32_t entity, fx;
    bool fxAccess;
    const char *fxFrame, *fxSync1, *fxSync2;
    std::vector<CEventGain> items; // empty without ITEM, else closed by (-1, -1)
    // The number of ITEM groups, without the closing pair: two groups give an itemCount of 2 and
    // three elements in items.
    int32_t itemCount;
    bool hasTrigger, hasDist;
    int32_t dist;           // DIST as written
    int32_t zone, distance; // the zone pair: (trigger, none) or (none, dist)
    int32_t triggerEntity, orient;

    // Null stands for a block without ITEM, which is what the GIVE and USE cases test. The pointer
    // leads into the vector, so it holds as long as this structure lives and items is left alone.
    const CEventGain *Items() const { return items.empty() ? nullptr : items.data(); }
    // The zone pair of the kinds that forget the trigger entity and orientation without a trigger.
    void ClearUnusedTrigger() {
        // Asks whether TRIGGER or DIST was written, not what it resolved to. A trigger that
        // resolves to kAdvNone still keeps the entity and the orientation.
        if (!hasTrigger && !hasDist) {
            triggerEntity = kAdvNone;
            orient = kDefaultOrient;
        }
    }
};

// Resolves all the values whatever the kind of the event; the switch in CompileEvents then picks
// those its kind takes. The plain members have no initial value, so a field added to CEventFields
// must be assigned here too.
CEventFields ResolveEvent(const CInterp &interp, int32_t level, const CResolver &r, const CEventDecl &e) {
    CEventFields f;
    f.id = r.Number(e.idValue.get(), kAdvNone);
    f.area = r.Number(e.area.get(), kAdvNone);
    f.camera = r.Number(e.camera.get(), kAdvNone);
    f.action = r.Flag(e.action.get(), false);
    f.enabled = r.Flag(e.status.get(), true);
    f.comment = r.Number(e.comment.get(), kAdvNone);
    // The flag counts only together with a comment.
    f.pre = e.comment && e.commentPre != 0;
    f.sound = r.Text(e.sound1.get());
    // The declaration's sound operands have mixed roles: sound1 is the sound's text, sound2 its
    // volume and sound3 the text of a second sound.
    f.volume = r.Number(e.sound2.get(), kDefaultVolume);
    f.sound2 = r.Text(e.sound3.get());
    f.journal = r.Number(e.baseJeu.get(), kAdvNone);
    f.doc = r.Number(e.baseDoc.get(), kAdvNone);
    f.persist = r.Flag(e.persist.get(), false);
    f.chance = r.Number(e.random.get(), kDefaultChance);
    f.delay = r.Number(e.delay.get(), 0);
    f.height = r.Height(e.height.get());
    f.anim = r.AnimEvent(e.anim1.get());
    f.animText = r.Text(e.anim2.get());
    f.pause = r.Flag(e.pause.get(), false);
    f.sync1 = r.Text(e.sync1.get());
    f.sync2 = r.Text(e.sync2.get());
    f.entity = r.Number(e.entite.get(), kAdvNone);
    f.fx = r.Number(e.fx.get(), kAdvNone);
    f.fxAccess = e.fxAccess != 0;
    f.fxFrame = r.Text(e.fxFrame.get());
    f.fxSync1 = r.Text(e.fxSync1.get());
    f.fxSync2 = r.Text(e.fxSync2.get());
    // CompileItemPairs closes its result even for an empty list, so calling it without ITEM would
    // make Items() non-null and let an empty GIVE or USE through. Hence the test on the count.
    f.itemCount = e.items.GetCount();
    if (f.itemCount > 0)
        f.items = CompileItemPairs(interp, level, e.items);
    // Presence is taken from the operands themselves, since a resolved value of kAdvNone could not
    // be told from a missing one.
    f.hasTrigger = e.trigger.trigger != nullptr;
    f.hasDist = e.trigger.dist != nullptr;
    const int32_t trigger = r.Number(e.trigger.trigger.get(), kAdvNone);
    f.dist = r.Number(e.trigger.dist.get(), kAdvNone);
    // TRIGGER wins over DIST. With trigger 7 and distance 150 the pair is (7, none) and dist still
    // holds 150; with the distance alone it is (none, 150).
    f.zone = f.hasTrigger ? trigger : kAdvNone;
    f.distance = f.hasTrigger ? kAdvNone : f.dist;
    f.triggerEntity = r.Number(e.trigger.entite.get(), kAdvNone);
    f.orient = r.Orient(e.trigger.orient.get());
    return f;
}

} // namespace

// Turns each group into an (Object, Inventory) pair in list order and closes the result with (-1,
// -1), so it is never empty. The nodes of the list must be CScriptArgList, as the cast is
// unchecked.
std::vector<CEventGain> CompileItemPairs(const CInterp &interp, int32_t level, const CObjList &groups) {
    const CResolver r(interp, level);
    std::vector<CEventGain> pairs;
    for (const CNamedObject *node = groups.GetHead(); node; node = node->next) {
        const auto *group = static_cast<const CScriptArgList *>(node);
        CEventGain pair;
        // Elements are read by position and those past the second are ignored. A group too short
        // for a member leaves it as CEventGain starts it.
        if (group->count > 0)
            pair.Object = r.Number(&group->elements[0], kAdvNone);
        if (group->count > 1)
            pair.Inventory = r.Number(&group->elements[1], kAdvNone);
        pairs.push_back(pair);
    }
    // The registrations of GIVE and USE receive no count, so this pair is what marks the end of
    // their items.
    pairs.push_back(CEventGain{-1, -1});
    return pairs;
}

// Registers each declared event with the call for its kind, and calls itself once more for the
// sub-events of GIVEM and USEM. In that nested pass subEventMode is true and parentId is the
// number of the multi-event; GIVE and USE are the kinds that look at them, the others register as
// they do at the top.
bool CInterp::CompileEvents(CNarrativeParser &parser, int32_t level, CObjList &events, bool subEventMode,
                            int32_t parentId) {
    CEventServer &server = engine->EventServer;
    const CResolver r(*this, level);
    for (CNamedObject *node = events.GetHead(); node; node = node->next) {
        auto &decl = *static_cast<CEventDecl *>(node);
        // Lives for one turn of the loop, and the item array passed to the server lives with it.
        CEventFields f = ResolveEvent(*this, level, r, decl);
        switch (decl.kind) {
        case TokPICK:
            server.RegisterPick(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity, f.orient,
                                f.entity, f.Items(), f.itemCount, f.height, f.enabled, f.action, f.comment,
                                f.sound, f.volume, f.fx, f.journal, f.doc, f.persist);
            break;
        // Takes the distance as written instead of the zone pair, so DIST counts here even when
        // TRIGGER is present. It has no height either.
        case TokPICK_CAD:
            server.RegisterPickCad(level, f.id, f.area, f.camera, f.dist, f.triggerEntity, f.orient, f.entity,
                                   f.Items(), f.itemCount, f.enabled, f.action, f.comment, f.sound, f.volume,
                                   f.fx, f.journal, f.doc, f.persist);
            break;
        case TokEXPLORE:
            server.RegisterExplore(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity,
                                   f.orient, f.entity, f.Items(), f.itemCount, f.height, f.enabled, f.action,
                                   f.comment, f.sound, f.volume, f.fx, f.journal, f.doc, f.persist, f.delay);
            break;
        case TokGIVE:
            // Without ITEM there is nothing to give, and the event is skipped in both modes.
            if (!f.Items())
                break;
            if (subEventMode)
                server.AddGiveSubEvent(level, parentId, f.id, f.Items(), f.comment, f.sound, f.volume, f.fx,
                                       f.journal, f.doc, f.persist);
            else
                server.RegisterGive(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity,
                                    f.orient, f.Items(), f.height, f.enabled, f.action, f.comment, f.sound,
                                    f.volume, f.fx, f.journal, f.doc, f.persist);
            break;
        case TokUSE:
            if (!f.Items())
                break;
            // A sub-event is attached by its parent's number and passes no area, camera, zone or
            // trigger of its own; those belong to the multi-event.
            if (subEventMode) {
                server.AddUseSubEvent(level, parentId, f.id, f.Items(), f.anim, f.animText, f.entity, f.sync1,
                                      f.sync2, f.comment, f.sound, f.volume, f.sound2, f.fx, f.fxFrame,
                                      f.fxAccess, f.fxSync1, f.fxSync2, f.journal, f.doc, f.persist, f.pre);
            } else {
                // Must come before the registration, which reads the two fields it resets.
                f.ClearUnusedTrigger();
                server.RegisterUse(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity,
                                   f.orient, f.Items(), f.anim, f.animText, f.entity, f.sync1, f.sync2,
                                   f.enabled, f.action, f.comment, f.sound, f.volume, f.sound2, f.fx,
                                   f.fxFrame, f.fxAccess, f.fxSync1, f.fxSync2, f.journal, f.doc, f.persist,
                                   f.pre);
            }
            break;
        // A multi-event is registered when its block declares a sub-event, even one that is then
        // skipped for want of ITEM; its sub-events follow it.
        case TokGIVEM:
            if (decl.subEvents.GetCount() == 0)
                break;
            server.RegisterGiveM(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity, f.orient,
                                 f.height, f.enabled, f.persist);
            // Runs after RegisterGiveM because the sub-events refer to the multi-event by f.id.
            CompileEvents(parser, level, decl.subEvents, true, f.id);
            break;
        case TokUSEM:
            if (decl.subEvents.GetCount() == 0)
                break;
            // Done here as for a plain USE; GIVEM, like GIVE, passes the trigger entity and
            // orientation as declared.
            f.ClearUnusedTrigger();
            server.RegisterUseM(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity, f.orient,
                                f.enabled, f.persist);
            CompileEvents(parser, level, decl.subEvents, true, f.id);
            break;
        case TokACTION:
            server.RegisterAction(level, f.id, f.area, f.camera, f.zone, f.distance, f.triggerEntity,
                                  f.orient, f.anim, f.animText, f.enabled, f.action, f.comment, f.sound,
                                  f.volume, f.journal, f.doc, f.persist, f.pause);
            break;
        case TokCOMMENT:
            f.ClearUnusedTrigger();
            server.RegisterComment(level, f.id, f.area, f.zone, f.distance, f.triggerEntity, f.orient,
                                   f.Items(), f.itemCount, f.enabled, f.action, f.comment, f.sound, f.volume,
                                   f.journal, f.doc, f.persist, f.chance, f.delay);
            break;
        case TokSOUND:
            server.RegisterSound(level, f.id, f.area, f.zone, f.distance, f.triggerEntity, f.orient,
                                 f.enabled, f.action, f.comment, f.sound, f.volume, f.journal, f.doc,
                                 f.persist, f.chance, f.delay);
            break;
        case TokSAVE:
            // A save event needs a place to fire: with neither TRIGGER nor DIST written it is not
            // registered.
            if (f.hasTrigger || f.hasDist)
                server.RegisterSave(level, f.id, f.area, f.zone, f.distance, f.triggerEntity, f.orient,
                                    f.enabled, f.persist);
            break;
        // A kind without a case is passed over, and the rest of the list goes on.
        default:
            break;
        }
    }
    return true;
}

namespace {

// The entry keyword's kind code; -1 for a keyword that is not an entry.
int32_t EntryKind(int32_t keyword) {
    // Some tokens, such as GIVE, USE and ACTION, also name events; inside a dialog they map to
    // dialog codes instead. The caller skips any negative result, so the codes must not be
    // negative.
    switch (keyword) {
    case TokSTAND:
        return kDialStand;
    case TokRETOUR:
        return kDialRetour;
    case TokFIN:
        return kDialFin;
    case TokSUJET:
        return kDialSujet;
    case TokGIVE:
        return kDialGive;
    case TokUSE:
        return kDialUse;
    case TokACTION:
        return kDialAction;
    case TokRET_ACT_N:
        return kDialRetActN;
    case TokRET_ACT_P:
        return kDialRetActP;
    case TokACTOBJ:
        return kDialActObj;
    case TokRET_AOB_N:
        return kDialRetAobN;
    case TokRET_AOB_P:
        return kDialRetAobP;
    case TokRET_TC_N:
        return kDialRetTcN;
    case TokRET_TC_P:
        return kDialRetTcP;
    default:
        return -1;
    }
}

// The entry as its kind builds it: each kind keeps only some of the declared values.
SubDial *MakeEntry(CLevelWorld *world, const CResolver &r, const CTalkDecl &t, int32_t kind,
                   int32_t character, CObjList &groups) {
    // Filled first with what the kinds have in common and with neutral voice values; the switch
    // then removes or adds what the kind differs in.
    CSubDialValues v;
    v.Id = r.Number(t.idValue.get(), kAdvNone);
    v.Type = kind;
    v.Character = character;
    v.Attack = r.Number(t.attack.get(), kAdvNone);
    v.Fight = r.Number(t.fight.get(), kAdvNone);
    v.TestLine = kAdvNone;
    v.VoiceName = "";
    v.Volume = 0;
    v.Fx = kAdvNone;
    v.DocCard = r.Number(t.baseDoc.get(), kAdvNone);
    v.Journal = r.Number(t.baseJeu.get(), kAdvNone);
    v.Break = r.Flag(t.breakValue.get(), false);
    v.Active = r.Flag(t.status.get(), true);
    // Resolved for any kind, but it reaches the entry for SUJET and GIVE alone.
    const int32_t test = r.Number(t.test.get(), kAdvNone);
    switch (kind) {
    case kDialRetour:
    case kDialFin:
        // These two kinds drop the document, the journal and the break, and keep the attack and
        // the fight.
        v.DocCard = kAdvNone;
        v.Journal = kAdvNone;
        v.Break = false;
        break;
    case kDialSujet:
        v.TestLine = test;
        break;
    case kDialGive:
        v.TestLine = test;
        v.VoiceName = r.Text(t.sound1.get());
        // The volume falls back to kAdvNone here, not to the 100 that events use.
        v.Volume = r.Number(t.sound2.get(), kAdvNone);
        v.Fx = r.Number(t.fx.get(), kAdvNone);
        v.Height = r.Height(t.height.get());
        break;
    case kDialAction:
    case kDialActObj:
        // The reverse of RETOUR and FIN: the attack goes, while the document, journal and break
        // stay.
        v.Attack = kAdvNone;
        break;
    // USE carries animation, synchronisation and effect values that CSubDialValues has no part in
    // here, so it builds its own class and returns without reaching MakeSubDial.
    case kDialUse: {
        v.VoiceName = r.Text(t.sound1.get());
        v.Volume = r.Number(t.sound2.get(), kAdvNone);
        v.Fx = r.Number(t.fx.get(), kAdvNone);
        CUseDialValues use;
        use.Anim = r.AnimEvent(t.anim1.get());
        use.AnimName = r.Text(t.anim2.get());
        use.Access = r.Number(t.access.get(), kAdvNone);
        use.Sync1 = r.Text(t.sync1.get());
        use.Sync2 = r.Text(t.sync2.get());
        use.Sound2 = r.Text(t.sound3.get());
        use.FxFrame = r.Text(t.fxFrame.get());
        use.FxAccess = t.fxAccess != 0;
        use.FxSync1 = r.Text(t.fxSync1.get());
        use.FxSync2 = r.Text(t.fxSync2.get());
        return new SubDialUse(world, v, use, groups);
    }
    default:
        break;
    }
    // The caller checks the result for null before handing it on.
    return MakeSubDial(world, v, groups);
}

} // namespace

// Registers each dialog, then builds its entries one by one and attaches them. The dialog has to
// come first, since AddSubDialog finds it by level, number and area.
bool CInterp::CompileDialogs(CNarrativeParser &parser, int32_t level) {
    CEventServer &server = engine->EventServer;
    const CResolver r(*this, level);
    for (CNamedObject *node = parser.dialogs.GetHead(); node; node = node->next) {
        const auto &dialog = *static_cast<const CDialogDecl *>(node);
        const int32_t id = r.Number(dialog.idValue.get(), kAdvNone);
        const int32_t area = r.Number(dialog.area.get(), kAdvNone);
        const int32_t entity = r.Number(dialog.entite.get(), kAdvNone);
        // The trigger positions before the two distances are fixed to kAdvNone: a dialog passes
        // its distances, not a trigger zone.
        server.RegisterDialog(level, id, area, r.Number(dialog.camera.get(), kAdvNone), entity, kAdvNone,
                              r.Number(dialog.primTrig.dist.get(), kAdvNone), kAdvNone,
                              r.Number(dialog.secTrig.dist.get(), kAdvNone),
                              r.Number(dialog.primTrig.entite.get(), kAdvNone),
                              r.Orient(dialog.primTrig.orient.get()), r.Orient(dialog.secTrig.orient.get()),
                              r.Flag(dialog.status.get(), true));
        for (CNamedObject *entryNode = dialog.entries.GetHead(); entryNode; entryNode = entryNode->next) {
            auto &talk = *static_cast<CTalkDecl *>(entryNode);
            // Decided before anything is allocated, so an unknown keyword costs nothing and leaves
            // nothing to free.
            const int32_t kind = EntryKind(talk.entryKind);
            if (kind < 0)
                continue;
            CObjList groups;
            // The result is not tested: an entry without lines is still built, with an empty list.
            CompileTalkLines(level, talk.talk, groups);
            // The entity of the dialog becomes the character of each of its entries.
            SubDial *entry = MakeEntry(world, r, talk, kind, entity, groups);
            // Refused (no such dialog, or the dialog would not take it): the entry is still ours.
            if (entry && !server.AddSubDialog(level, id, area, entry))
                delete entry;
        }
    }
    return true;
}

// Builds one CTalkGroup per argument list and adds it to output, which holds the new objects from
// then on. Returns false when there were no groups, which is not an error.
bool CInterp::CompileTalkLines(int32_t level, CObjList &groups, CObjList &output) {
    const CResolver r(*this, level);
    for (CNamedObject *node = groups.GetHead(); node; node = node->next) {
        const auto &group = *static_cast<const CScriptArgList *>(node);
        const int32_t playerLine = group.count > 0 ? r.Number(&group.elements[0], kAdvNone) : kAdvNone;
        const int32_t npcLine = group.count > 1 ? r.Number(&group.elements[1], kAdvNone) : kAdvNone;
        std::vector<CTalkPair> pairs;
        // An odd element left at the end has no partner and is dropped.
        for (int32_t i = 2; i + 1 < group.count; i += 2)
            pairs.push_back(CTalkPair{r.Number(&group.elements[i], kAdvNone),
                                      r.Number(&group.elements[i + 1], kAdvNone)});
        output.Insert(new CTalkGroup(playerLine, npcLine, std::move(pairs)));
    }
    return groups.GetCount() > 0;
}

// Hands over the fight events first, then the combats. Each gets a fresh local list that is filled
// completely before the engine sees it.
bool CInterp::CompileCombats(CNarrativeParser &parser, int32_t level) {
    const CResolver r(*this, level);
    for (CNamedObject *node = parser.fightEvents.GetHead(); node; node = node->next) {
        const auto &fight = *static_cast<const CFightEventDecl *>(node);
        CObjList entries;
        for (const CNamedObject *groupNode = fight.list.GetHead(); groupNode; groupNode = groupNode->next) {
            const auto &group = *static_cast<const CScriptArgList *>(groupNode);
            // Makes short groups harmless: a position past the end reads as kAdvNone instead of
            // reaching outside the array.
            auto element = [&](int32_t i) {
                return i < group.count ? r.Number(&group.elements[i], kAdvNone) : kAdvNone;
            };
            // The second and third elements change places: a group written (4, 7, 9) becomes an
            // entry built from 4, 9, 7.
            entries.Insert(new CCombatEntry(element(0), element(2), element(1)));
        }
        // Refused, the entries stay in the list and go with it.
        engine->AddCombatGroup(level, r.Number(fight.idValue.get(), kAdvNone),
                               r.Number(fight.area.get(), kAdvNone), entries);
    }
    // Walks the opponents of each combat in the same way, with one CCombatant per opponent. Values
    // missing from a declaration take their defaults, so an incomplete opponent still takes part.
    for (CNamedObject *node = parser.combats.GetHead(); node; node = node->next) {
        const auto &combat = *static_cast<const CCombatDecl *>(node);
        CObjList combatants;
        for (const CNamedObject *o = combat.opponents.GetHead(); o; o = o->next) {
            const auto &opponent = *static_cast<const COpponentDecl *>(o);
            // The dead mark is compared with 1 exactly, unlike CResolver::Flag: a value of 2
            // leaves the combatant alive, as does a missing one. The volume falls back to 100 as
            // for events.
            combatants.Insert(new CCombatant(
                r.Number(opponent.entite.get(), kAdvNone), r.Number(opponent.box.get(), kAdvNone),
                r.Number(opponent.lWeapon.get(), kAdvNone), r.Number(opponent.rWeapon.get(), kAdvNone),
                r.AnimEvent(opponent.anim1.get()), r.Text(opponent.anim2.get()),
                r.Number(opponent.dead.get(), 0) == 1, r.Text(opponent.sound1.get()),
                r.Number(opponent.sound2.get(), kDefaultVolume), world));
        }
        // Called even when the combat declares no opponents, with an empty list; what to do with
        // it is left to the engine.
        engine->AddCombat(level, r.Number(combat.idValue.get(), kAdvNone),
                          r.Number(combat.area.get(), kAdvNone), combatants,
                          r.Number(combat.camera.get(), kAdvNone), r.Number(combat.target.get(), kAdvNone));
    }
    return true;
}
