#pragma once
// The entries of a conversation: each one a run of talk groups (a player line, the character's
// answer and the objects handed over), then what its end brings (journal, encyclopaedia card,
// offered or started fight, test interlude). An entry does nothing to the world by itself: every
// step leaves adventure-engine requests in its own list for the dialog event to take. The give and
// use kinds also drive the player's animation, held object, FX and voice. Main thread only.
#include "adventure/adv_request.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLevelWorld;
class CSndBank;
class CSndVoice;
class CBJInfo;

// The entry kinds; each is also the index of its list in the dialog event.
enum : int32_t {
    kDialStand = 0,
    kDialRetour = 1,
    kDialFin = 2,
    kDialSujet = 3,
    kDialGive = 4,
    kDialUse = 5,
    kDialRetTcP = 6,
    kDialRetTcN = 7,
    kDialAction = 8,
    kDialRetActP = 9,
    kDialRetActN = 10,
    kDialActObj = 11,
    kDialRetAobP = 12,
    kDialRetAobN = 13,
    kDialKindCount = 14,
};

// Entry status values.
enum : int32_t {
    kSubReady = 0,
    kSubPlayerSaid = 1,
    kSubNpcSaid = 2,
    kSubWaitAnim = 4,
    kSubDone = 5,
};

constexpr uint32_t kPlayerLineColour = 0x88FF88;
constexpr uint32_t kNpcLineColour = 0x88FFFF;

struct CTalkPair {
    int32_t Object = kAdvNone;
    int32_t Inventory = kAdvNone;
};

// One TALK group; the key is its pair count.
class CTalkGroup : public CNamedObject {
public:
    CTalkGroup(int32_t playerLine, int32_t npcLine, std::vector<CTalkPair> pairs);
    // From a flat list of (object, inventory) values closed by (-1, -1); null when the closing
    // pair is not within count values.
    static CTalkGroup *FromList(int32_t playerLine, int32_t npcLine, const int32_t *values, int32_t count);

    int32_t PlayerLine;
    int32_t NpcLine;
    std::vector<CTalkPair> Pairs;
};

// What every entry is declared with (none: not given).
struct CSubDialValues {
    int32_t Id = kAdvNone;
    int32_t Type = kDialStand;
    int32_t Character = kAdvNone;
    int32_t Attack = kAdvNone;
    int32_t Fight = kAdvNone;
    int32_t TestLine = kAdvNone;
    CStr VoiceName;
    int32_t Volume = 100;
    int32_t Fx = kAdvNone;
    int32_t DocCard = kAdvNone;
    int32_t Journal = kAdvNone;
    bool Break = false;
    bool Active = true;
    int32_t Height = 0; // GIVE only
};

// What a USE entry plays besides its groups (empty names: none).
struct CUseDialValues {
    int32_t Anim = kAdvNone;
    CStr AnimName;
    int32_t Access = kAdvNone;
    CStr Sync1;
    CStr Sync2;
    CStr Sound2;
    CStr FxFrame;
    bool FxAccess = false;
    CStr FxSync1;
    CStr FxSync2;
};

class SubDial : public CNamedObject {
public:
    // Takes the groups (emptied). An FX that cannot be loaded becomes none.
    SubDial(CLevelWorld *world, const CSubDialValues &values, CObjList &groups);
    // Unloads the FX.
    ~SubDial() override;

    int32_t Type() const { return key; }
    bool IsActive() const { return flags != 0; }
    void SetActive(bool active) { flags = active ? 1 : 0; }

    // False when done or without a group to say.
    virtual bool Start(int32_t target);
    // Whether the entry goes on.
    virtual bool Step(int32_t player, bool continuing);
    virtual bool IsChosen() const { return Once; }
    virtual bool IsPlayerSilent() const { return false; }
    virtual bool GetGiveHeight(int32_t &height) const { return false; }
    virtual bool GetUseAnim(int32_t &access, int32_t &anim, CStr &name, CStr &sync1, CStr &sync2) const {
        return false;
    }
    virtual bool GetFxSync1(CStr &name, bool &fxAccess) const { return false; }
    virtual bool GetFxSync2(CStr &name, bool &fxAccess) const { return false; }
    virtual bool GetSound2(CStr &name) const { return false; }
    virtual bool OnAnimEnd(int32_t callbackId) { return true; }
    virtual bool SaveExtra() { return true; }
    virtual bool LoadExtra() { return true; }

    // Given by the dialog event that takes the entry: its sound bank (the voice is created in the
    // group of the dialog's scope level), its character and its id.
    void Attach(CSndBank *bank, int32_t voiceGroup, int32_t character, int32_t dialogId);
    void Finish();
    void Reset();
    // Nested in the dialog event's record.
    bool Save();
    // Reads the record the reader stands in; missing keys keep their values.
    bool Load();
    std::unique_ptr<CBJInfo> MakeJournalRecord(int32_t player) const;

    CObjList Groups; // CTalkGroup, declaration order
    int32_t Character;
    int32_t Attack;
    int32_t Fight;
    int32_t DocCard;
    int32_t Journal;
    int32_t TestLine;
    CStr FxFrame;
    CStr VoiceName;
    int32_t Volume;
    int32_t Fx;
    bool Break;
    CLevelWorld *World;
    CTalkGroup *Group = nullptr;
    int32_t Status = kSubReady;
    CObjList Requests; // CAdvRequest, taken by the dialog event after each operation
    bool Once = false;
    bool Test = false;
    int32_t PlayerLine = kAdvNone;
    int32_t NpcLine = kAdvNone;
    bool OptComb = false;
    bool FirstEc = false;
    bool AttackStarted = false;
    uint32_t Count = 0;
    CSndBank *SoundBank = nullptr;
    CSndVoice *Voice = nullptr; // owned by the bank's group
    int32_t VoiceGroup = 0;
    bool Optc = true;
    bool Att = true;
    int32_t DialogId = kAdvNone;
    // Animation callbacks outlive the entry on the player; they reach it only through this.
    std::shared_ptr<SubDial *> Alive = std::make_shared<SubDial *>(this);

protected:
    void Post(CAdvRequest *request) { Requests.Insert(request); }
    void SayPlayerLine();
    // Status 1 to 2: the character's line, and the FIGHT offer on the last group.
    void SayNpcLine(bool offerAlways);
    // One step of the talk: the lines are cleared when the talk does not go on, the character
    // answers the player's line, or the next group begins. True while the entry is still talking;
    // false once its last group has been said.
    bool TalkOn(bool continuing, bool offerAlways);
    // Status 2: the group's objects; true when a next group was begun.
    bool NextGroup();
    void Ended();
    void PostJournal(int32_t player);
    void PostEndOfTalk();
    void PlayVoice();
    bool RegisterCallback(int32_t callbackId, const char *stateName);
};

// RETOUR, FIN, RET_ACT_N, RET_AOB_N: ready again as soon as they end.
class SubDialRepeat : public SubDial {
public:
    using SubDial::SubDial;
    bool Step(int32_t player, bool continuing) override;
};

class SubDialSujet : public SubDial {
public:
    using SubDial::SubDial;
    bool Start(int32_t target) override;
    bool Step(int32_t player, bool continuing) override;
};

class SubDialGive : public SubDial {
public:
    SubDialGive(CLevelWorld *world, const CSubDialValues &values, CObjList &groups);
    bool Start(int32_t target) override;
    bool Step(int32_t player, bool continuing) override;
    bool IsPlayerSilent() const override { return true; }
    bool GetGiveHeight(int32_t &height) const override {
        height = Height;
        return true;
    }
    bool OnAnimEnd(int32_t callbackId) override;

    int32_t Height;
    bool GiveDone = false;
    bool FxStopped = true;

private:
    void StopFx();
    bool End();
};

class SubDialUse : public SubDial {
public:
    // An FX that should follow a missing held object is dropped.
    SubDialUse(CLevelWorld *world, const CSubDialValues &values, const CUseDialValues &use, CObjList &groups);
    bool Start(int32_t target) override;
    bool Step(int32_t player, bool continuing) override;
    bool IsPlayerSilent() const override { return true; }
    bool GetUseAnim(int32_t &access, int32_t &anim, CStr &name, CStr &sync1, CStr &sync2) const override;
    bool GetFxSync1(CStr &name, bool &fxAccess) const override;
    bool GetFxSync2(CStr &name, bool &fxAccess) const override;
    bool GetSound2(CStr &name) const override;
    bool OnAnimEnd(int32_t callbackId) override;

    CUseDialValues Use;
    bool AnimEnded = false;
    bool TakePending = false;
    bool ReleasePending = false;
    bool FxStartPending = false;
    bool FxStopPending = false;
    bool VoicePending = false;

private:
    bool Steps(int32_t player, bool continuing);
    void RunDeferred();
};

// ACTION and ACTOBJ: the flag the scripts set when the asked action was done.
class SubDialAction : public SubDial {
public:
    using SubDial::SubDial;
    bool SaveExtra() override;
    // ACTION only: ACTOBJ's flag is written but not read back.
    bool LoadExtra() override;

    bool ActDone = false;
};

// The entry of that kind (not USE); null for a kind out of range.
SubDial *MakeSubDial(CLevelWorld *world, const CSubDialValues &values, CObjList &groups);
