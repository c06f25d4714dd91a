/*
 * Runs one entry of a conversation as a small state machine. Start says the first group's player
 * line, and each continuing Step then moves the talk on by one line, handing over a group's
 * objects when that group is left. After the last group the closing requests go out and Status
 * becomes done. Requests collect in the entry's own list, while the give and use kinds also call
 * the entity manager and the voice directly. Their animation callbacks only set flags that a later
 * Step reads, so the talk and the animation may finish in either order.
 */
#include "adventure/dialogs/sub_dial.h"

#include "app/anim_callback.h"
#include "docdb/bj_info.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "world/level_world.h"

#include <cstring>

namespace {

// Gives null for a missing world too, so callers need a single check before they touch entities.
ObjMan *ObjManOf(CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

// A null text and an empty one both count as not given.
bool Named(const CStr &name) {
    return name.Text() && name.Text()[0];
}

// Height is added to this to get the event of a give: height 2 posts event 19 and waits for the
// state "give 2 - pause".
constexpr int32_t kGiveEventBase = 17;
constexpr int32_t kGiveHeights = 4;
const char *const kGiveStates[kGiveHeights] = {"give 0 - pause", "give 1 - pause", "give 2 - pause",
                                               "give 3 - pause"};
// Callback ids of a use's steps, added to the entry id.
enum : int32_t {
    // An entry with id 12 registers its take as 3012; OnAnimEnd subtracts the id and gets 3000
    // back.
    kUseFxStart = 1000,
    kUseFxStop = 2000,
    kUseTake = 3000,
    kUseRelease = 4000,
    kUseAnimEnd = 5000,
    kUseVoice = 6000,
};
// The player's right hand.
constexpr int32_t kHandSlot = 1;

// Fires once, when the player's state of that name ends; an entry deleted first is never called.
class CSubDialCallback : public CAnimCallback {
public:
    // Keeps a weak reference to the entry's Alive pointer, so a callback still waiting on the
    // player does not keep the entry in existence.
    CSubDialCallback(SubDial &entry, int32_t id, const char *stateName)
        : CAnimCallback(id, stateName, 0, &entry, 0, 0, 0), entry_(entry.Alive) {}
    void Fire(int32_t entityId, const char *entityName, int32_t value) override {
        if (std::shared_ptr<SubDial *> entry = entry_.lock())
            (*entry)->OnAnimEnd(id);
    }

private:
    std::weak_ptr<SubDial *> entry_;
};

} // namespace

// The base is initialised before the members, so the pair count is read while the vector is still
// full; only then is it moved into Pairs.
CTalkGroup::CTalkGroup(int32_t playerLine, int32_t npcLine, std::vector<CTalkPair> pairs)
    : CNamedObject(nullptr, 0, static_cast<int32_t>(pairs.size())), PlayerLine(playerLine), NpcLine(npcLine),
      Pairs(std::move(pairs)) {}

// Reads the values two at a time, and only a pair with -1 in both places closes the list. With 5,
// 0, -1, -1 and a count of 4 the group gets one pair; with a count of 3 the closing pair is out of
// reach and the result is null. The caller owns the group.
CTalkGroup *CTalkGroup::FromList(int32_t playerLine, int32_t npcLine, const int32_t *values, int32_t count) {
    std::vector<CTalkPair> pairs;
    for (int32_t i = 0; values && i + 1 < count; i += 2) {
        if (values[i] == -1 && values[i + 1] == -1)
            return new CTalkGroup(playerLine, npcLine, std::move(pairs));
        pairs.push_back({values[i], values[i + 1]});
    }
    return nullptr;
}

SubDial::SubDial(CLevelWorld *world, const CSubDialValues &values, CObjList &groups)
    : CNamedObject(nullptr, values.Id, values.Type), Character(values.Character), Attack(values.Attack),
      Fight(values.Fight), DocCard(values.DocCard), Journal(values.Journal), TestLine(values.TestLine),
      VoiceName(values.VoiceName), Volume(values.Volume), Fx(values.Fx), Break(values.Break), World(world) {
    flags = values.Active ? 1 : 0;
    Groups.Splice(groups);
    if (Fx != kAdvNone) {
        ObjMan *objMan = ObjManOf(world);
        // A failed load is recorded as no FX, so the later link, start and unload calls are
        // skipped for something that was never loaded.
        if (!objMan || !objMan->LoadFXFloating(Fx))
            Fx = kAdvNone;
        FxFrame = "mainD";
    }
}

SubDial::~SubDial() {
    if (Fx != kAdvNone)
        if (ObjMan *objMan = ObjManOf(World))
            objMan->UnloadFX(Fx);
}

void SubDial::Attach(CSndBank *bank, int32_t voiceGroup, int32_t character, int32_t dialogId) {
    SoundBank = bank;
    VoiceGroup = voiceGroup;
    Character = character;
    DialogId = dialogId;
    // The voice needs the bank and the scope level's group, which arrive only here. Without a bank
    // or a voice name no voice is created, and PlayVoice then does nothing.
    if (bank && Named(VoiceName))
        Voice = bank->CreateGroupVoice(voiceGroup, VoiceName.Text(), id, false);
}

// Group must be set. PlayerLine and NpcLine mirror the line being said, so one of them is cleared
// whenever the other is set.
void SubDial::SayPlayerLine() {
    Post(new CAdvRequest(ReqVoiceLine, Group->PlayerLine, static_cast<int32_t>(kPlayerLineColour), 0));
    PlayerLine = Group->PlayerLine;
    NpcLine = kAdvNone;
}

bool SubDial::Start(int32_t target) {
    auto *first = static_cast<CTalkGroup *>(Groups.GetHead());
    // Without a group there is no first line to say.
    if (Status == kSubDone || !first)
        return false;
    // Group has to be set before SayPlayerLine, which reads the line from it.
    Group = first;
    Status = kSubPlayerSaid;
    SayPlayerLine();
    Post(new CAdvRequest(ReqHudMode, 1));
    // Stays true only while the first group is being said; NextGroup clears it.
    FirstEc = true;
    return true;
}

void SubDial::SayNpcLine(bool offerAlways) {
    Post(new CAdvRequest(ReqVoiceLine, Group->NpcLine, static_cast<int32_t>(kNpcLineColour), 0));
    PlayerLine = kAdvNone;
    NpcLine = Group->NpcLine;
    Status = kSubNpcSaid;
    // The fight is offered on the last group only, the one without a successor. Give and use pass
    // offerAlways and so ignore Optc. OptComb remembers the open offer for PostEndOfTalk.
    if (!Group->next && Fight != kAdvNone && (offerAlways || Optc)) {
        Post(new CAdvRequest(ReqOfferFight, Fight, 1));
        OptComb = true;
    }
}

// The objects of the group just said are posted before Group moves on, since the pairs are reached
// through it. After the last group Group is null, so no line may be said until Start sets it
// again.
bool SubDial::NextGroup() {
    for (const CTalkPair &pair : Group->Pairs)
        Post(new CAdvRequest(ReqPutItem, pair.Object, pair.Inventory));
    FirstEc = false;
    Group = static_cast<CTalkGroup *>(Group->next);
    if (!Group)
        return false;
    SayPlayerLine();
    Status = kSubPlayerSaid;
    return true;
}

void SubDial::PostJournal(int32_t player) {
    if (Journal == kAdvNone)
        return;
    std::unique_ptr<CBJInfo> record = MakeJournalRecord(player);
    // The state a replay of the scene gives the character.
    record->characterName = "pause";
    Post(new CAdvRequest(Journal, std::move(record)));
}

// Answers the offer made by SayNpcLine with the same request and a 0 in place of the 1. Clearing
// OptComb keeps it from going out twice.
void SubDial::PostEndOfTalk() {
    if (OptComb) {
        Post(new CAdvRequest(ReqOfferFight, Fight, 0));
        OptComb = false;
    }
}

// The one place where an entry becomes done. Once and Count are not touched by Reset, so they
// still tell that the entry was played and how often.
void SubDial::Ended() {
    Status = kSubDone;
    Once = true;
    ++Count;
}

// With two groups, Start says the first player line, and four continuing steps then bring the
// first answer, the second player line, the second answer, and false. A step that does not
// continue leaves Status alone, so the talk resumes where it stood.
bool SubDial::TalkOn(bool continuing, bool offerAlways) {
    if (!continuing) {
        PlayerLine = kAdvNone;
        NpcLine = kAdvNone;
        return true;
    }
    if (Status == kSubPlayerSaid) {
        SayNpcLine(offerAlways);
        return true;
    }
    // Any status other than the two speaking ones counts as still talking, so the closing requests
    // cannot go out before an answer was said.
    return Status != kSubNpcSaid || NextGroup();
}

// The end of the plain kinds. It is reached only when TalkOn returns false, and Ended then makes
// further calls return false at once, so the closing requests are posted once per run.
bool SubDial::Step(int32_t player, bool continuing) {
    if (Status == kSubDone)
        return false;
    if (TalkOn(continuing, false))
        return true;
    PostJournal(player);
    if (DocCard != kAdvNone)
        Post(new CAdvRequest(ReqDocCard, DocCard));
    PostEndOfTalk();
    // Att can hold back the fight here; the give and use kinds start theirs without asking it.
    if (Attack != kAdvNone && Att) {
        Post(new CAdvRequest(ReqStartFight, Attack, 1));
        AttackStarted = true;
    }
    // The card goes out twice at the end of the plain kinds.
    if (DocCard != kAdvNone)
        Post(new CAdvRequest(ReqDocCard, DocCard));
    Post(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    // Pairs with the HUD mode 1 that Start posted.
    Post(new CAdvRequest(ReqHudMode, 0));
    Ended();
    return false;
}

// Ends the entry from outside without posting its closing requests. The check keeps Count from
// rising twice for one run.
void SubDial::Finish() {
    if (Status != kSubDone)
        Ended();
}

// Acts on a done entry only, so a talk in progress is never cut off. Once, Test's line, Count and
// the active flag keep their values.
void SubDial::Reset() {
    if (Status != kSubDone)
        return;
    Status = kSubReady;
    Group = nullptr;
    Test = false;
    OptComb = false;
    FirstEc = false;
    AttackStarted = false;
    PlayerLine = kAdvNone;
    NpcLine = kAdvNone;
    Optc = true;
    Att = true;
}

std::unique_ptr<CBJInfo> SubDial::MakeJournalRecord(int32_t player) const {
    // The second key packs the kind above the low 16 bits of the id: kind 3 with id 0x12 gives
    // 0x30012. The mask keeps the high bits of a negative id out of the kind.
    auto record = std::make_unique<CBJInfo>(DialogId, (Type() << 16) | (id & 0xFFFF));
    record->playerId = player;
    record->characterId = Character;
    if (ObjMan *objMan = ObjManOf(World)) {
        objMan->GetFrame(player, record->playerFrame);
        if (Character != kAdvNone)
            objMan->GetFrame(Character, record->characterFrame);
    }
    return record;
}

void SubDial::PlayVoice() {
    if (Voice) {
        Voice->Play(0);
        Voice->SetVolume(Volume);
    }
}

// Once the entity manager accepts the callback it is no longer deleted here; a refused one is
// freed at once. False means that no end of the state will be reported.
bool SubDial::RegisterCallback(int32_t callbackId, const char *stateName) {
    ObjMan *objMan = ObjManOf(World);
    if (!objMan)
        return false;
    auto *callback = new CSubDialCallback(*this, callbackId, stateName);
    if (objMan->AddAnimCallback(callback, -1))
        return true;
    delete callback;
    return false;
}

// The chain stops at the first write that fails. SaveExtra comes before the closing call so that a
// derived kind's data lies inside this record.
bool SubDial::Save() {
    return SaveBeginObject() && SaveWriteString("Class  ", "SubDial") &&
           SaveWriteUInt("ID     ", static_cast<uint32_t>(id)) &&
           SaveWriteUInt("Type   ", static_cast<uint32_t>(Type())) && SaveWriteBool("Active ", IsActive()) &&
           SaveWriteUInt("Status ", static_cast<uint32_t>(Status)) && SaveWriteBool("Once   ", Once) &&
           SaveWriteBool("Test   ", Test) && SaveWriteBool("OptComb", OptComb) &&
           SaveWriteBool("FirstEc", FirstEc) && SaveWriteUInt("Count  ", Count) && SaveExtra() &&
           SaveEndObject();
}

bool SubDial::Load() {
    SaveValue value = 0;
    int32_t count = 0;
    if (SaveReadKey("Active", "b", &value, count))
        SetActive(value == 1);
    if (SaveReadKey("Status", "u", &value, count))
        Status = static_cast<int32_t>(value);
    if (SaveReadKey("Once", "b", &value, count))
        Once = value == 1;
    if (SaveReadKey("Test", "b", &value, count))
        Test = value == 1;
    if (SaveReadKey("OptComb", "b", &value, count))
        OptComb = value == 1;
    if (SaveReadKey("FirstEc", "b", &value, count))
        FirstEc = value == 1;
    if (SaveReadKey("Count", "u", &value, count))
        Count = static_cast<uint32_t>(value);
    // The group being said is not saved: a running entry takes up again from its first group.
    if (Status == kSubPlayerSaid || Status == kSubNpcSaid)
        Group = static_cast<CTalkGroup *>(Groups.GetHead());
    return LoadExtra();
}

// SubDial::Step has already counted the run and set Once; only the done status is undone, so Start
// will accept the entry again.
bool SubDialRepeat::Step(int32_t player, bool continuing) {
    if (SubDial::Step(player, continuing))
        return true;
    Status = kSubReady;
    return false;
}

bool SubDialSujet::Start(int32_t target) {
    // Repeats the base's test up front, because the item request below must not go out for an
    // entry that then refuses to start.
    if (Status == kSubDone || !Groups.GetHead())
        return false;
    Post(new CAdvRequest(ReqItemState, id, 1, 1));
    return SubDial::Start(target);
}

bool SubDialSujet::Step(int32_t player, bool continuing) {
    if (SubDial::Step(player, continuing))
        return true;
    // Asks for the test interlude once the talk has ended, if a test line was declared.
    if (TestLine != kAdvNone)
        Test = true;
    return false;
}

SubDialGive::SubDialGive(CLevelWorld *world, const CSubDialValues &values, CObjList &groups)
    : SubDial(world, values, groups), Height(values.Height) {}

// Only notes the end. StopFx and the fight wait for the next Step.
bool SubDialGive::OnAnimEnd(int32_t callbackId) {
    GiveDone = true;
    return true;
}

// Starts the talk first and adds the give animation, FX and voice only if that succeeded. A height
// outside 0 to 3 has no state name, so neither a callback nor an event is made for it.
bool SubDialGive::Start(int32_t target) {
    if (!SubDial::Start(target))
        return false;
    Post(new CAdvRequest(ReqRemoveItem, id, 0));
    ObjMan *objMan = ObjManOf(World);
    if (Height >= 0 && Height < kGiveHeights) {
        RegisterCallback(id, kGiveStates[Height]);
        if (objMan)
            objMan->PostEvent(kGiveEventBase + Height, -1);
    }
    GiveDone = false;
    if (Fx != kAdvNone && objMan) {
        objMan->LinkFX(Fx, target, FxFrame.Text(), true);
        objMan->StartFX(Fx);
        // Arms StopFx, which does nothing until an FX was really started.
        FxStopped = false;
    }
    PlayVoice();
    return true;
}

// May be called on every step: FxStopped lets the stop and unlink through once per start.
void SubDialGive::StopFx() {
    if (Fx == kAdvNone || FxStopped)
        return;
    if (ObjMan *objMan = ObjManOf(World)) {
        objMan->StopFX(Fx);
        objMan->UnlinkFX(Fx);
    }
    FxStopped = true;
}

// Returns false in every case so that Step can hand its result straight back as the end of the
// entry.
bool SubDialGive::End() {
    if (TestLine != kAdvNone)
        Test = true;
    Ended();
    return false;
}

bool SubDialGive::Step(int32_t player, bool continuing) {
    if (Status == kSubDone)
        return false;
    // The talk is over and its requests are posted; what remains is the animation, then the fight,
    // which must not start while the player is still giving.
    if (Status == kSubWaitAnim) {
        if (!GiveDone)
            return true;
        StopFx();
        if (Attack != kAdvNone) {
            Post(new CAdvRequest(ReqStartFight, Attack, 1));
            AttackStarted = true;
        }
        return End();
    }
    // The animation can end while lines are still being said, and the FX then stops without
    // waiting for the talk.
    if (GiveDone)
        StopFx();
    if (TalkOn(continuing, true))
        return true;
    if (DocCard != kAdvNone)
        Post(new CAdvRequest(ReqDocCard, DocCard));
    PostJournal(player);
    PostEndOfTalk();
    Post(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    Post(new CAdvRequest(ReqHudMode, 0));
    // When the talk ends first, the entry stays alive in the waiting status and a later step
    // finishes it.
    if (!GiveDone) {
        Status = kSubWaitAnim;
        return true;
    }
    if (Attack != kAdvNone) {
        Post(new CAdvRequest(ReqStartFight, Attack, 1));
        AttackStarted = true;
    }
    return End();
}

// The base is built from a copy of the values with the kind forced to use and the test line
// removed, whatever the caller put there.
SubDialUse::SubDialUse(CLevelWorld *world, const CSubDialValues &values, const CUseDialValues &use,
                       CObjList &groups)
    : SubDial(
          world,
          [&] {
              CSubDialValues v = values;
              v.Type = kDialUse;
              v.TestLine = kAdvNone;
              return v;
          }(),
          groups),
      Use(use) {
    // The base has already loaded the FX. With no held object to follow it is unloaded here, and
    // Fx is cleared so that the destructor does not unload it again.
    if (Fx != kAdvNone && Use.FxAccess && Use.Access == kAdvNone) {
        if (ObjMan *objMan = ObjManOf(world))
            objMan->UnloadFX(Fx);
        Fx = kAdvNone;
    }
    FxFrame = Use.FxFrame;
}

bool SubDialUse::GetUseAnim(int32_t &access, int32_t &anim, CStr &name, CStr &sync1, CStr &sync2) const {
    if (!Named(Use.AnimName) || Use.Anim == kAdvNone)
        return false;
    access = Use.Access;
    anim = Use.Anim;
    name = Use.AnimName;
    sync1 = Use.Sync1;
    sync2 = Use.Sync2;
    return true;
}

bool SubDialUse::GetFxSync1(CStr &name, bool &fxAccess) const {
    if (Fx == kAdvNone)
        return false;
    name = Use.FxSync1;
    fxAccess = Use.FxAccess;
    return true;
}

bool SubDialUse::GetFxSync2(CStr &name, bool &fxAccess) const {
    if (Fx == kAdvNone)
        return false;
    name = Use.FxSync2;
    fxAccess = Use.FxAccess;
    return true;
}

bool SubDialUse::GetSound2(CStr &name) const {
    name = Use.Sound2;
    return Named(Use.Sound2);
}

// Turns the callback id back into a step and notes it; RunDeferred does the work at the end of the
// next Step. Ids that match no step are ignored.
bool SubDialUse::OnAnimEnd(int32_t callbackId) {
    switch (callbackId - id) {
    case kUseTake:
        TakePending = true;
        break;
    case kUseRelease:
        ReleasePending = true;
        break;
    case kUseFxStart:
        FxStartPending = true;
        break;
    case kUseFxStop:
        FxStopPending = true;
        break;
    case kUseVoice:
        VoicePending = true;
        break;
    case kUseAnimEnd:
        AnimEnded = true;
        // Without a release state of its own, the held object leaves the hand when the animation
        // ends.
        if (!Named(Use.Sync2))
            ReleasePending = true;
        break;
    default:
        break;
    }
    return true;
}

bool SubDialUse::Start(int32_t target) {
    if (!SubDial::Start(target))
        return false;
    Post(new CAdvRequest(ReqRemoveItem, id, 0));
    ObjMan *objMan = ObjManOf(World);
    // An entry without an animation is talk only: the held object, the FX and the voice below are
    // skipped with it.
    if (!Named(Use.AnimName) || Use.Anim == kAdvNone || !objMan)
        return true;
    RegisterCallback(id + kUseAnimEnd, Use.AnimName.Text());
    objMan->PostEvent(Use.Anim, -1);
    AnimEnded = TakePending = ReleasePending = FxStartPending = FxStopPending = VoicePending = false;
    if (Use.Access != kAdvNone) {
        // For the object, the FX and the voice alike, a named state delays the action until that
        // state ends, and an empty name means doing it now.
        if (Named(Use.Sync1))
            RegisterCallback(id + kUseTake, Use.Sync1.Text());
        else
            objMan->AttachHeld(target, Use.Access, kHandSlot);
        if (Named(Use.Sync2))
            RegisterCallback(id + kUseRelease, Use.Sync2.Text());
    }
    if (Fx != kAdvNone) {
        // The FX follows the held object when FxAccess is set, otherwise the target. The
        // constructor made sure that such an object exists.
        objMan->LinkFX(Fx, Use.FxAccess ? Use.Access : target, FxFrame.Text(), true);
        if (Named(Use.FxSync1))
            RegisterCallback(id + kUseFxStart, Use.FxSync1.Text());
        else
            objMan->StartFX(Fx);
        if (Named(Use.FxSync2))
            RegisterCallback(id + kUseFxStop, Use.FxSync2.Text());
    }
    if (Named(Use.Sound2))
        RegisterCallback(id + kUseVoice, Use.Sound2.Text());
    else
        PlayVoice();
    return true;
}

// The talk and its end, without the deferred animation work. The fight starts here only once the
// animation is over or when there was none.
bool SubDialUse::Steps(int32_t player, bool continuing) {
    if (Status == kSubDone)
        return false;
    if (Status == kSubWaitAnim) {
        if (!AnimEnded)
            return true;
        if (Attack != kAdvNone) {
            Post(new CAdvRequest(ReqStartFight, Attack, 1));
            AttackStarted = true;
        }
        Ended();
        return false;
    }
    if (TalkOn(continuing, true))
        return true;
    PostJournal(player);
    if (DocCard != kAdvNone)
        Post(new CAdvRequest(ReqDocCard, DocCard));
    PostEndOfTalk();
    Post(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    Post(new CAdvRequest(ReqHudMode, 0));
    // Without an animation there is nothing to wait for.
    if (!AnimEnded && Named(Use.AnimName) && Use.Anim != kAdvNone) {
        Status = kSubWaitAnim;
        return true;
    }
    if (Attack != kAdvNone) {
        Post(new CAdvRequest(ReqStartFight, Attack, 1));
        AttackStarted = true;
    }
    Ended();
    return false;
}

// Carries out what the callbacks noted since the last step, then clears all the flags so that
// nothing runs twice. Take comes before release: if both fell into one step, the hand ends up
// empty.
void SubDialUse::RunDeferred() {
    ObjMan *objMan = ObjManOf(World);
    if (objMan) {
        const int32_t player = World->GetPlayerId();
        if (TakePending)
            objMan->AttachHeld(player, Use.Access, kHandSlot);
        if (ReleasePending)
            objMan->DetachHeld(player, kHandSlot);
        if (FxStartPending && Fx != kAdvNone)
            objMan->StartFX(Fx);
        if (FxStopPending && Fx != kAdvNone) {
            objMan->StopFX(Fx);
            objMan->UnlinkFX(Fx);
        }
    }
    if (VoicePending)
        PlayVoice();
    TakePending = ReleasePending = FxStartPending = FxStopPending = VoicePending = false;
}

bool SubDialUse::Step(int32_t player, bool continuing) {
    const bool goesOn = Steps(player, continuing);
    // Must run even when Steps has just ended the entry, because the end of the animation can ask
    // for the release in that same step.
    RunDeferred();
    return goesOn;
}

bool SubDialAction::SaveExtra() {
    return SaveBeginObject() && SaveWriteString("Class", Type() == kDialAction ? "SDAction" : "SDActObj") &&
           SaveWriteBool("ActDone", ActDone) && SaveEndObject();
}

bool SubDialAction::LoadExtra() {
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (Type() != kDialAction || !reader)
        return true;
    // The nested object is read from a saved position, so the reader is back in the entry's record
    // afterwards. If the next object is not an SDAction, ActDone keeps its value and loading still
    // succeeds.
    reader->PushPosition();
    CStr className;
    uint32_t unused = 0;
    if (SaveNextObject(false, className, unused) && className.Text() &&
        std::strcmp(className.Text(), "SDAction") == 0) {
        SaveValue value = 0;
        int32_t count = 0;
        if (SaveReadKey("ActDone", "b", &value, count))
            ActDone = value == 1;
    }
    reader->PopPosition();
    return true;
}

// The caller owns the entry. Use gives null as well, since it needs its own extra values; in the
// null cases the groups stay in the caller's list.
SubDial *MakeSubDial(CLevelWorld *world, const CSubDialValues &values, CObjList &groups) {
    switch (values.Type) {
    case kDialRetour:
    case kDialFin:
    case kDialRetActN:
    case kDialRetAobN:
        return new SubDialRepeat(world, values, groups);
    case kDialSujet:
        return new SubDialSujet(world, values, groups);
    case kDialGive:
        return new SubDialGive(world, values, groups);
    case kDialAction:
    case kDialActObj:
        return new SubDialAction(world, values, groups);
    case kDialStand:
    case kDialRetTcP:
    case kDialRetTcN:
    case kDialRetActP:
    case kDialRetAobP:
        return new SubDial(world, values, groups);
    default:
        return nullptr;
    }
}
