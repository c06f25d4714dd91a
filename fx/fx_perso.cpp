// The character effect: its script, its clock of whole seconds, its play states, its sound and
// its save record.
#include "fx/fx_perso.h"

#include "entities/entite.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"

#include <cmath>

// Reads and parses the script, keeps the parsed effects in Table and binds the first set of slots.
// When the script file cannot be read, it only warns and returns before Loaded is set and before
// there are slots to play.
CFXPerso::CFXPerso(CDecMan *decMan, int32_t fxId, const char *folder, const CFXPersoDef &def,
                   Entite *character)
    : Character(character), ScriptName(def.Script.c_str()), Folder(folder ? folder : ""),
      DecorManager(decMan), Id(fxId) {
    CStr path = Folder;
    path.AppendText(ScriptName.Text());
    path.AppendText(".ses");
    std::string text;
    if (!ReadFXScriptFile(path.Text(), text)) {
        ShowWarning("CFXEffet() :\n %s Fichier script introuvable !!\n", path.Text());
        return;
    }
    if (text.size() > static_cast<size_t>(INT32_MAX))
        text.resize(INT32_MAX);
    CObjetEffets reader(nullptr, Folder.Text());
    reader.SetCharacter(character);
    if (!reader.Parse(text.data(), static_cast<int32_t>(text.size()), ScriptName.Text())) {
        ShowWarning("CFXPerso()\nScript : %s invalide !!", ScriptName.Text());
        ThrowError("CFXPerso()\nScript : %s invalide !!", ScriptName.Text());
    }
    Table = reader.GetEffects();
    Loaded = 1;
    Rewind();
}

CFXPerso::~CFXPerso() {
    if (Character)
        Character->VFX = -1;
    Slots.clear();
    if (Voice)
        Voice->Stop();
}

// Drops the played slots and binds new ones from Table, then works out Endless again, which Save
// relies on. Without a character there are no slots.
void CFXPerso::Rewind() {
    Slots.clear();
    if (Character)
        BindFXSlots(Table, *Character, false, Slots);
    Endless = FXSlotsHoldEndlessLoop(Slots) ? 1 : 0;
}

void CFXPerso::RewindIfStarted() {
    if (WasStarted)
        Rewind();
}

// Resets the clocks and flags but not the slots, so a replay from the beginning needs Rewind
// first. WasStarted survives Stop and Finish; RewindIfStarted and Save depend on that.
void CFXPerso::Start() {
    Paused = 0;
    Active = 1;
    Stopped = 0;
    PersoFinished = 0;
    WasStarted = 1;
    Time = 0.0;
    if (Character)
        Character->VFX = 1;
    ElapsedTime = 0.0;
    if (Voice)
        Voice->Play(SoundLoops ? 1 : 0);
    // Evaluates the slots at counter 0 at once, so the effect may already be finished when Start
    // returns.
    FrameUpdate(0.0);
}

void CFXPerso::Halt() {
    Paused = 0;
    Active = 0;
    if (Character)
        Character->VFX = -1;
    // Only a looping voice is cut off; a sound played once is left to run out.
    if (Voice && SoundLoops)
        Voice->Stop();
}

void CFXPerso::Stop() {
    Halt();
    Stopped = 1;
    PersoFinished = 0;
}

void CFXPerso::Finish() {
    Halt();
    Stopped = 0;
    PersoFinished = 1;
}

void CFXPerso::Pause() {
    Paused = 1;
    if (Voice && Voice->instance >= 0)
        Voice->Pause();
}

void CFXPerso::Resume() {
    Paused = 0;
    if (Voice && Voice->instance >= 0)
        Voice->Resume();
}

void CFXPerso::FrameUpdate(double seconds) {
    if (!Active || Paused || !Character)
        return;
    if (Voice) {
        Vec3 position;
        Character->rootFrame->GetPosition(position, CFrame3D::WorldFrame());
        Voice->SetPosition(position, true);
    }
    ElapsedTime += seconds;
    Time += seconds;
    // The clock moves only at whole seconds, 30 steps at a time.
    const double whole = std::trunc(Time) * StepsPerSecond;
    // Time 1.9 gives counter 30 and 2.0 gives 60. The value is held within range because
    // converting a double that does not fit into uint32_t is undefined.
    const uint32_t counter = whole > 0.0 && whole < 4294967295.0 ? static_cast<uint32_t>(whole)
                             : whole > 0.0                       ? UINT32_MAX
                                                                 : 0u;
    for (size_t i = 0; i < Slots.size(); ++i) {
        CFXSlot &slot = Slots[i];
        if (!slot.Root)
            continue;
        if (slot.Root->Evaluate(CFXNode::kInSequence, counter, 0, slot.FrameRef, static_cast<int32_t>(i),
                                seconds, false)) {
            // The first slot that is done ends the whole effect: later slots are not evaluated in
            // this frame and the slot records are not written.
            Finish();
            return;
        }
    }
    WriteFXSlotRecords(Slots, *Character, false);
}

// Only creates the voice; Start plays it, so this has to be called before Start for the sound to
// be heard.
void CFXPerso::SetSound(CSndBank *bank, int32_t group, const char *sound, int32_t volume, uint8_t loop) {
    SoundBank = bank;
    SoundGroup = group;
    if (!bank || !sound)
        return;
    Voice = CreateFXVoice(*bank, group, sound, DecorManager, Character ? Character->Mod() : -1, volume);
    if (Voice)
        SoundLoops = loop;
}

bool CFXPerso::Save() {
    // An endless effect writes no record and still counts as saved.
    if (Endless)
        return true;
    return SaveFXRecord("CFXPerso", 10, Id, WasStarted != 0);
}

// An effect that had been started comes back as finished instead of playing on, since the record
// tells only whether it was started, not how far it got.
bool CFXPerso::Restore() {
    if (ReadFXWasStarted(WasStarted) && WasStarted)
        PersoFinished = 1;
    return true;
}
