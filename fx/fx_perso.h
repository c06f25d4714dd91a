#pragma once
// A character effect: a script of effects played on the body frames of one character (a glow on
// the hands, a shimmer over the body). It reads its own script, binds its slots to the
// character's frames, and each update steps every slot's timeline with a clock of its own that
// moves 30 steps at each whole second, writing the slots' texture offsets and colours into the
// character's part records. Main thread only.
#include "fx/fx_slots.h"

#include <cstdint>
#include <string>

class CDecMan;
class CSndBank;
class CSndVoice3D;
class Entite;

// The record of a character-effect descriptor: its script, and its sound (none when empty), the
// sound's volume and whether it loops.
struct CFXPersoDef {
    std::string Script;
    std::string Sound;
    int32_t Volume = 100;
    uint8_t Loop = 0;
};

class CFXPerso {
public:
    // Reads folder + script + ".ses" and binds it to the character. A script that no data root
    // holds gives a warning naming the path and an effect that is not loaded (IsLoaded false); one
    // whose "main" block does not parse is fatal ("CFXPerso()\nScript : %s invalide !!").
    CFXPerso(CDecMan *decMan, int32_t fxId, const char *folder, const CFXPersoDef &def, Entite *character);
    CFXPerso(const CFXPerso &) = delete;
    CFXPerso &operator=(const CFXPerso &) = delete;
    // Gives the character back its plain look (VFX -1) and stops the voice.
    ~CFXPerso();

    bool IsLoaded() const { return Loaded != 0; }

    void Start();
    void Stop();
    // The timeline is over.
    void Finish();
    // A paused effect stops its clock and its timeline.
    void Pause();
    void Resume();
    // Fresh slots from the table (new trees, new component copies).
    void Rewind();
    void RewindIfStarted();
    // One update: nothing while inactive or paused.
    void FrameUpdate(double seconds);
    // As a part's sound, with the character's module distances.
    void SetSound(CSndBank *bank, int32_t group, const char *sound, int32_t volume, uint8_t loop);

    // The "CFXPerso" record; nothing for an effect that loops endlessly.
    bool Save();
    bool Restore();

    uint8_t Paused = 0;
    uint8_t Active = 0;
    uint8_t WasStarted = 0;
    uint8_t Stopped = 0;
    uint8_t PersoFinished = 0;
    double Time = 0.0;
    Entite *Character = nullptr; // not owned
    CStr ScriptName;
    CStr Folder;
    CFXSlots Slots;
    CFXTable Table; // the script's table; its trees and declared components belong to it
    int32_t StepsPerSecond = 30;
    double ElapsedTime = 0.0;
    CSndBank *SoundBank = nullptr; // not owned
    int32_t SoundGroup = -1;
    CSndVoice3D *Voice = nullptr; // owned by the bank's group
    uint8_t SoundLoops = 0;
    CDecMan *DecorManager = nullptr; // not owned
    uint8_t Endless = 0;
    int32_t Id = 0;
    uint8_t Loaded = 0;

private:
    void Halt();
};
