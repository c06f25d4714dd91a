// An entity's sound cues: one group of 3D voices per purpose in the level's sound bank, numbered
// from the entity's sound id base, and the per-update choice of the voices to start, stop and
// move to the entity.
#include "entities/entite_sounds.h"

#include "entities/entite.h"
#include "entities/entity_script.h"
#include "framework/random.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

// Offsets of the groups from the sound id base.
constexpr int32_t kAmbientGroup = 0;
constexpr int32_t kRandomGroup = 1;
constexpr int32_t kStateGroups = 100;
constexpr int32_t kStateRandomGroups = 200;
constexpr int32_t kStartGroup = 300;
constexpr int32_t kEndGroup = 301;
// State groups take the ids from base + 100 to base + 199. Loops over them stop at this count so
// that they cannot run on into the state random groups, which begin at base + 200.
constexpr int32_t kGroupsPerRange = 100;

// The ground letters of the module sound environments 0 to 5.
constexpr char kEnvironmentLetters[] = "HTPNCM";

// The values index soundCueLists within each set: set 1 with kind 2 is entry kEntitySoundKinds +
// 2. Reordering them would read cues as another kind.
enum CueKind : int32_t { kAmbient = 0, kRandom = 1, kState = 2, kStateRandom = 3, kSync = 4 };

// The cast is unchecked, so this is only for voices made by AddVoice, which gives each one a
// CEntitySoundCue. Code that walks a whole bank has to test the type, as HoldEntitySounds does.
CEntitySoundCue *CueOf(CNamedObject *voice) {
    return static_cast<CEntitySoundCue *>(static_cast<CSndVoice *>(voice)->cue.get());
}

// floor(r × scale) for r uniform in [0, 1], the draw of the cues (scale 100 reaches 100 when the
// generator gives its maximum).
int32_t Draw(float scale) {
    // The value is never negative, so the cast rounds down: r = 0.5 with scale 99 gives 49.5 and
    // returns 49.
    return static_cast<int32_t>(static_cast<float>(EngineRand()) / static_cast<float>(kEngineRandMax) *
                                scale);
}

// The comparison is exact, including case.
bool SameState(const CStr &a, const CStr &b) {
    return std::strcmp(a.Text(), b.Text()) == 0;
}

} // namespace

namespace {

// What SetupSounds needs while it builds: the module's distances and the entity's placement.
struct CueBuilder {
    // AddVoice reads the entity's soundBank and soundEnvironment, so both must be set before the
    // first voice is added.
    Entite &entity;
    float minDistance;
    float maxDistance;

    // The decorated name first, quietly, then the plain name with the bank's warning; null when
    // neither loads. The voice gets its record and the module's distances.
    CSndVoice3D *AddVoice(int32_t groupId, const CEntitySoundDef &definition) const {
        CSndBank &bank = *entity.soundBank;
        // A null name becomes an empty string because std::string cannot be built from null.
        const char *sound = definition.GetName() ? definition.GetName() : "";
        CSndVoice3D *voice = nullptr;
        // The array size counts the terminating null, so the bound below is 7 - 1 = 6 and indexes
        // 0 to 5 pass. Environment 2 turns a sound "door" into "door_P".
        const int32_t environment = entity.soundEnvironment;
        // An environment without a letter has no variant: only the plain name is tried.
        if (environment >= 0 && environment < static_cast<int32_t>(sizeof kEnvironmentLetters) - 1) {
            const std::string decorated = std::string(sound) + "_" + kEnvironmentLetters[environment];
            voice = bank.CreateGroupVoice3D(groupId, decorated.c_str(), definition.id, true);
        }
        if (!voice)
            voice = bank.CreateGroupVoice3D(groupId, sound, definition.id, false);
        if (!voice)
            return nullptr;
        auto cue = std::make_unique<CEntitySoundCue>();
        // A voice with zero here still joins its group, but AmbientStep and RandomStep pass it
        // over.
        cue->enabled = definition.flags;
        cue->volume = definition.volume;
        cue->probability = definition.probability;
        cue->period = definition.period;
        // StepSounds learns which state a group belongs to from the record of its first voice, so
        // every voice in a state group must carry the name.
        cue->stateName = definition.stateName;
        voice->cue = std::move(cue);
        voice->SetDistances(minDistance, maxDistance, false);
        return voice;
    }

    // A random-group member with its range in the group's total.
    void AddMember(CEntitySoundGroup &group, const CEntitySoundDef &definition) const {
        CSndVoice3D *voice = AddVoice(group.id, definition);
        // A member that fails to load adds nothing to the total, so the ranges of the others stay
        // contiguous.
        if (!voice)
            return;
        CEntitySoundCue *cue = CueOf(voice);
        // Members with probabilities 30 and 50 get the ranges [0, 30) and [30, 80) and leave a
        // total of 80. A draw of 45 picks the second, and a draw of 80 or more picks none.
        cue->rangeStart = group.total;
        cue->rangeEnd = group.total + definition.probability;
        group.total += definition.probability;
    }
};

void ModuleDistances(const Entite &entity, float &minimum, float &maximum) {
    if (!entity.decMan || !entity.decMan->GetModuleSoundDistances(entity.Mod(), minimum, maximum)) {
        minimum = SoundDefaultMinDistance;
        maximum = SoundDefaultMaxDistance;
    }
}

int32_t ModuleEnvironment(const Entite &entity) {
    // Without a manager the environment is 0, so AddVoice tries the H variant first.
    return entity.decMan ? entity.decMan->GetModuleSoundEnvironment(entity.Mod()) : 0;
}

} // namespace

// Expects no groups left from an earlier setup, since state random groups are numbered from the
// current length of namedSoundGroups. RefreshSounds therefore calls DeleteSounds first.
void Entite::SetupSounds() {
    if (!soundBank)
        return;
    CueBuilder builder{*this, 0.0f, 0.0f};
    ModuleDistances(*this, builder.minDistance, builder.maxDistance);
    // Must precede the first AddVoice, which picks the name variant from it. RefreshSounds later
    // compares against it to detect a change of environment.
    soundEnvironment = ModuleEnvironment(*this);
    soundsSetUp = 1;

    // The cues of one kind over the three sets (family, type, definition), in set order.
    auto forEachCue = [this](int32_t kind, auto &&visit) {
        for (int32_t set = 0; set < 3; ++set)
            if (CObjList *list = soundCueLists[set * kEntitySoundKinds + kind])
                for (CNamedObject *node = list->GetHead(); node; node = node->next)
                    visit(*static_cast<CEntitySoundDef *>(node));
    };

    soundBank->AddGroup(GetName(), soundIdBase + kAmbientGroup);
    forEachCue(kAmbient, [&](const CEntitySoundDef &d) { builder.AddVoice(soundIdBase + kAmbientGroup, d); });

    // The random group is created only when at least one such cue exists, so the other methods can
    // take a null soundCueGroup to mean there is none.
    bool anyRandom = false;
    forEachCue(kRandom, [&](const CEntitySoundDef &) { anyRandom = true; });
    if (anyRandom) {
        soundCueGroup = new CEntitySoundGroup(GetName(), soundIdBase + kRandomGroup, soundBank);
        soundBank->AddGroup(GetName(), soundCueGroup->id);
        forEachCue(kRandom, [&](const CEntitySoundDef &d) { builder.AddMember(*soundCueGroup, d); });
    }

    // One group per distinct state name, numbered in the order the names first appear.
    std::vector<std::pair<std::string, int32_t>> stateGroups;
    // Cues for states A, B and A again go to base + 100, base + 101 and base + 100. The ids have
    // no gaps, which lets the other methods stop at the first one missing.
    forEachCue(kState, [&](const CEntitySoundDef &d) {
        int32_t groupId = -1;
        for (const auto &[name, id] : stateGroups)
            if (name == d.stateName.Text())
                groupId = id;
        if (groupId < 0) {
            groupId = soundIdBase + kStateGroups + static_cast<int32_t>(stateGroups.size());
            stateGroups.emplace_back(d.stateName.Text(), groupId);
            // The group is added before its voices load. If none loads, it stays empty but still
            // holds its place in the numbering.
            soundBank->AddGroup(d.stateName.Text(), groupId);
        }
        builder.AddVoice(groupId, d);
    });

    forEachCue(kStateRandom, [&](const CEntitySoundDef &d) {
        CEntitySoundGroup *group = nullptr;
        for (CNamedObject *node = namedSoundGroups.GetHead(); node && !group; node = node->next)
            if (std::strcmp(node->GetName(), d.stateName.Text()) == 0)
                group = static_cast<CEntitySoundGroup *>(node);
        if (!group) {
            // The count is read before the insertion, so the first group gets base + 200 and the
            // second base + 201. This object keeps the draw state, while the bank's group of the
            // same id holds the voices.
            group = new CEntitySoundGroup(d.stateName.Text(),
                                          soundIdBase + kStateRandomGroups + namedSoundGroups.GetCount(),
                                          soundBank);
            namedSoundGroups.Insert(group);
            soundBank->AddGroup(d.stateName.Text(), group->id);
        }
        builder.AddMember(*group, d);
    });

    soundBank->AddGroup(GetName(), soundIdBase + kStartGroup);
    soundBank->AddGroup(GetName(), soundIdBase + kEndGroup);
    forEachCue(kSync, [&](const CEntitySoundDef &d) {
        // For these cues the period is no time span: any value other than zero makes the voice
        // loop.
        CSndVoice3D *voice = builder.AddVoice(soundIdBase + (d.atStart ? kStartGroup : kEndGroup), d);
        if (voice)
            CueOf(voice)->loop = d.period != 0;
    });
}

void Entite::DeleteSounds() {
    if (!soundBank || !soundsSetUp)
        return;
    soundBank->DeleteGroup(soundIdBase + kAmbientGroup);
    if (soundCueGroup) {
        soundBank->DeleteGroup(soundCueGroup->id);
        delete soundCueGroup;
        soundCueGroup = nullptr;
    }
    // The body is empty because the condition does the work, ending at the first id for which
    // DeleteGroup returns false.
    for (int32_t k = 0; k < kGroupsPerRange && soundBank->DeleteGroup(soundIdBase + kStateGroups + k); ++k) {
    }
    // Emptying the list as well as the bank lets a later SetupSounds number these groups from base
    // + 200 again.
    while (CNamedObject *group = namedSoundGroups.PopBack()) {
        soundBank->DeleteGroup(group->id);
        delete group;
    }
    soundBank->DeleteGroup(soundIdBase + kStartGroup);
    soundBank->DeleteGroup(soundIdBase + kEndGroup);
    soundsSetUp = 0;
}

// Random groups keep their current member here. The next RandomStep finds it no longer playing and
// starts the silence that follows a play.
void Entite::StopSounds() {
    if (!soundBank || !soundsSetUp)
        return;
    soundBank->StopGroup(soundIdBase + kAmbientGroup);
    if (soundCueGroup)
        soundBank->StopGroup(soundCueGroup->id);
    for (int32_t k = 0; k < kGroupsPerRange && soundBank->StopGroup(soundIdBase + kStateGroups + k); ++k) {
    }
    for (CNamedObject *group = namedSoundGroups.GetHead(); group; group = group->next)
        soundBank->StopGroup(group->id);
    soundBank->StopGroup(soundIdBase + kStartGroup);
    soundBank->StopGroup(soundIdBase + kEndGroup);
}

void Entite::RefreshSounds() {
    if (!soundBank || !soundsSetUp)
        return;
    // The environment is part of the sound names, so a change needs other voices and a full
    // rebuild, which also starts timers and draws afresh. Otherwise new distances on the existing
    // voices are enough.
    if (ModuleEnvironment(*this) != soundEnvironment) {
        DeleteSounds();
        SetupSounds();
        return;
    }
    float minimum = 0.0f, maximum = 0.0f;
    ModuleDistances(*this, minimum, maximum);
    // Returns whether the group exists, which is what ends the loop over the state groups.
    auto refresh = [&](int32_t groupId) {
        CSndGroup *group = soundBank->FindGroup(groupId);
        if (!group)
            return false;
        for (CNamedObject *voice = group->voices.GetHead(); voice; voice = voice->next)
            static_cast<CSndVoice3D *>(voice)->SetDistances(minimum, maximum, true);
        return true;
    };
    refresh(soundIdBase + kAmbientGroup);
    if (soundCueGroup)
        refresh(soundCueGroup->id);
    for (int32_t k = 0; k < kGroupsPerRange && refresh(soundIdBase + kStateGroups + k); ++k) {
    }
    for (CNamedObject *group = namedSoundGroups.GetHead(); group; group = group->next)
        refresh(group->id);
    refresh(soundIdBase + kStartGroup);
    refresh(soundIdBase + kEndGroup);
}

namespace {

Vec3 ActionPosition(Entite &entity) {
    Vec3 position;
    entity.GetFrame()->GetPosition(position, CFrame3D::WorldFrame());
    return position;
}

// The step functions call this after deciding what to play, so a voice started in this update is
// placed at the entity at once.
void Follow(Entite &entity, CSndVoice3D &voice) {
    if (voice.IsPlaying())
        voice.SetPosition(ActionPosition(entity), true);
}

void PlayAt(CSndVoice3D &voice, const CEntitySoundCue &cue, bool loop) {
    voice.Play(loop ? 1 : 0);
    voice.SetVolume(cue.volume);
}

void AmbientStep(Entite &entity, CSndVoice3D &voice, double seconds) {
    CEntitySoundCue &cue = *CueOf(&voice);
    if (!cue.enabled)
        return;
    // Certain and without a pause means continuous: the voice loops, and is started again whenever
    // it is found stopped.
    if (cue.probability == 100 && cue.period == 0) {
        if (!voice.IsPlaying()) {
            PlayAt(voice, cue, true);
            cue.playing = 1;
        }
    } else if (!voice.IsPlaying()) {
        // Time counts only while the voice is silent, so the period runs from the end of one play
        // to the next try.
        cue.playing = 0;
        cue.timer += static_cast<float>(seconds);
        // The timer is cut to whole seconds: with a period of 5, 4.9 counts as 4 and waits, and
        // 5.0 tries.
        if (static_cast<int32_t>(cue.timer) >= cue.period) {
            // Reset before the draw, so a failed try also waits a full period.
            cue.timer = 0.0f;
            // The draw never exceeds 100, so a probability of 100 passes every time.
            if (cue.probability >= Draw(100.0f)) {
                PlayAt(voice, cue, false);
                cue.playing = 1;
            }
        }
    }
    Follow(entity, voice);
}

CSndVoice3D *MemberOf(const CSndGroup &voices, int32_t voiceId) {
    return static_cast<CSndVoice3D *>(voices.voices.FindById(voiceId));
}

void RandomStep(Entite &entity, CEntitySoundGroup &group, double seconds) {
    CSndGroup *voices = group.bank->FindGroup(group.id);
    if (!voices)
        return;
    if (group.current != -1) {
        // The member is kept by id and looked up on each step, so a voice gone from the group
        // gives null here and not a stale pointer.
        CSndVoice3D *member = MemberOf(*voices, group.current);
        if (!member || !member->IsPlaying()) {
            group.current = -1;
            // The silence begins from zero: the timer was cleared before the draw that started
            // this member and does not advance while one is current.
            group.delay = member ? CueOf(member)->period : 0;
        }
    }
    if (group.current == -1) {
        group.timer += static_cast<float>(seconds);
        // The whole seconds must exceed the delay, unlike the ambient test: a delay of 0 draws
        // once the timer reaches 1 second, and a delay of 3 at 4 seconds.
        if (group.delay >= static_cast<int32_t>(group.timer))
            return;
        group.timer = 0.0f;
        // As the groups have always drawn: over 99 values, whatever the total.
        const int32_t draw = Draw(99.0f);
        // With a total of 80, draws from 80 to 99 play nothing, and the group waits out the same
        // delay again.
        if (draw >= group.total)
            return;
        for (CNamedObject *node = voices->voices.GetHead(); node; node = node->next) {
            // A disabled member keeps its range, so a draw that lands there starts no voice.
            CEntitySoundCue &cue = *CueOf(node);
            if (cue.enabled && draw >= cue.rangeStart && draw < cue.rangeEnd) {
                group.current = node->id;
                PlayAt(*static_cast<CSndVoice3D *>(node), cue, false);
                break;
            }
        }
    }
    if (group.current != -1)
        if (CSndVoice3D *member = MemberOf(*voices, group.current))
            Follow(entity, *member);
}

// Called on each update while another state is current, which holds the timer at zero. The delay
// is kept, so the group waits it out in full when its state returns.
void StopRandomGroup(CEntitySoundGroup &group) {
    if (CSndGroup *voices = group.bank->FindGroup(group.id))
        if (CSndVoice3D *member = group.current != -1 ? MemberOf(*voices, group.current) : nullptr)
            if (member->IsPlaying())
                member->Stop();
    group.timer = 0.0f;
    group.current = -1;
}

} // namespace

// Reads stateName, previousStateName, stateChanged and animationEnded, so the animation or
// automaton must be stepped before it, as Update does.
void Entite::StepSounds(double seconds) {
    if (!soundBank || !soundsSetUp)
        return;
    if (CSndGroup *ambient = soundBank->FindGroup(soundIdBase + kAmbientGroup))
        for (CNamedObject *voice = ambient->voices.GetHead(); voice; voice = voice->next)
            AmbientStep(*this, *static_cast<CSndVoice3D *>(voice), seconds);

    if (soundCueGroup)
        RandomStep(*this, *soundCueGroup, seconds);

    for (int32_t k = 0; k < kGroupsPerRange; ++k) {
        const int32_t groupId = soundIdBase + kStateGroups + k;
        CSndGroup *group = soundBank->FindGroup(groupId);
        if (!group)
            break;
        CNamedObject *first = group->voices.GetHead();
        // An empty group has no record to name its state. The loop goes on, because later ids may
        // still exist.
        if (!first)
            continue;
        if (SameState(CueOf(first)->stateName, stateName)) {
            for (CNamedObject *voice = first; voice; voice = voice->next)
                AmbientStep(*this, *static_cast<CSndVoice3D *>(voice), seconds);
        } else {
            // Ambient timers in the group are not advanced meanwhile; they go on from their old
            // value when the state returns.
            soundBank->StopGroup(groupId);
        }
    }

    for (CNamedObject *node = namedSoundGroups.GetHead(); node; node = node->next) {
        auto &group = *static_cast<CEntitySoundGroup *>(node);
        CSndGroup *voices = soundBank->FindGroup(group.id);
        if (!voices || !voices->voices.GetHead())
            continue;
        if (SameState(CueOf(voices->voices.GetHead())->stateName, stateName))
            RandomStep(*this, group, seconds);
        else
            StopRandomGroup(group);
    }

    if (CSndGroup *start = soundBank->FindGroup(soundIdBase + kStartGroup)) {
        for (CNamedObject *node = start->voices.GetHead(); node; node = node->next) {
            auto &voice = *static_cast<CSndVoice3D *>(node);
            CEntitySoundCue &cue = *CueOf(node);
            // When the state changes, looping cues of other states are stopped, while those that
            // play once are left to finish.
            if (!SameState(cue.stateName, stateName)) {
                if (stateChanged && cue.loop && voice.IsPlaying())
                    voice.Stop();
            } else if (stateChanged && (!SameState(previousStateName, stateName) || !voice.IsPlaying())) {
                // Reached when the state has a new name, or when the same state starts again and
                // the voice has finished. A repeat that finds the voice still playing does not
                // restart it.
                if (cue.probability >= Draw(100.0f))
                    PlayAt(voice, cue, cue.loop != 0);
            }
            Follow(*this, voice);
        }
    }

    if (CSndGroup *end = soundBank->FindGroup(soundIdBase + kEndGroup)) {
        for (CNamedObject *node = end->voices.GetHead(); node; node = node->next) {
            auto &voice = *static_cast<CSndVoice3D *>(node);
            CEntitySoundCue &cue = *CueOf(node);
            // End cues are matched against the previous state, not the current one. The draw comes
            // last, so the generator is used only for cues that otherwise qualify.
            if (animationEnded && SameState(cue.stateName, previousStateName) &&
                cue.probability >= Draw(100.0f))
                PlayAt(voice, cue, false);
            Follow(*this, voice);
        }
    }
}

void HoldEntitySounds(CSndBank *bank, bool hold) {
    if (!bank)
        return;
    auto visit = [hold](CObjList &voices) {
        for (CNamedObject *node = voices.GetHead(); node; node = node->next) {
            auto *voice = static_cast<CSndVoice *>(node);
            // A bank may hold voices with another kind of record or none; both give null here and
            // are left alone.
            auto *cue = dynamic_cast<CEntitySoundCue *>(voice->cue.get());
            if (!cue)
                continue;
            // Only a voice that was playing and did pause is marked. One already marked is not
            // tested again, since a repeated hold could find it not playing and lose the mark.
            if (hold) {
                if (!cue->held)
                    cue->held = voice->IsPlaying() && voice->Pause() ? 1 : 0;
            } else if (std::exchange(cue->held, 0)) {
                // The mark is cleared as it is read, so each hold is resumed once, and voices that
                // were silent at the hold stay silent.
                voice->Resume();
            }
        }
    };
    for (CNamedObject *group = bank->groups.GetHead(); group; group = group->next)
        visit(static_cast<CSndGroup *>(group)->voices);
    // The bank also keeps a voice list of its own besides its groups, so both are visited.
    visit(bank->voices);
}
