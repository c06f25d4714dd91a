#pragma once
// Writers of the entity configuration ("Entite.cfg") and of the automaton event script. A number
// field of -1 and an empty text field leave their line out, so tests can write incomplete
// records as easily as complete ones.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One sound line: kind 0 GlobSound, 1 GlobSoundEx, 2 StatSound, 3 StatSoundEx, 4 SyncSound; the
// "_E" keyword when emulated is set. The state is written for kinds 2 to 4, atStart and loop for
// kind 4 only.
struct EntityCfgSound {
    int32_t kind = 0;
    bool emulated = false;
    uint32_t voiceId = 0;
    std::string state;
    std::string sound;
    uint32_t volume = 100;
    uint32_t probability = 100;
    uint32_t period = 0;
    uint32_t atStart = 0;
    uint32_t loop = 0;
};

struct EntityCfgFamily {
    std::string name;
    int32_t id = -1;
    std::string automaton;
    std::vector<EntityCfgSound> sounds;
};

struct EntityCfgType {
    std::string name;
    int32_t id = -1;
    std::string family; // empty: an orphan family
    int32_t taille = -1, radius = -1, rotation = -1, rotationC = -1, flags = -1, shade = -1, shadow = -1,
            soft = -1;
    std::string automaton, animation, icon;
    std::vector<EntityCfgSound> sounds;
};

struct EntityCfgDefinition {
    std::string name;
    int32_t id = -1;
    std::string type;
    int32_t taille = -1, radius = -1, rotation = -1, rotationC = -1, shade = -1, shadow = -1, alter = -1;
    std::string automaton, animation, icon;
    std::vector<EntityCfgSound> sounds;
};

struct EntityCfgVfx {
    std::string name;
    int32_t id = -1;
    int32_t flags = -1;
    int32_t size = -1;
};

struct EntityCfg {
    // The Path record (id 0), written when any folder is given.
    std::string mesh, texture, anim, automaton, program, effect, sound, icon;
    int32_t unit = -1; // the Config record (id 0), written when 0 or more
    std::vector<EntityCfgFamily> families;
    std::vector<EntityCfgType> types;
    std::vector<EntityCfgDefinition> definitions;
    std::vector<EntityCfgVfx> effects;
};

// The file's text: the header line, the records in the order above, then "[END]".
std::string EntityCfgText(const EntityCfg &cfg);
bool WriteEntityCfg(const std::string &path, const EntityCfg &cfg, std::string &error);

// The event script: the quoted "#EVENT", one quoted name per line, the quoted "#TAG".
std::string AutoEventText(const std::vector<std::string> &names);
bool WriteAutoEvents(const std::string &path, const std::vector<std::string> &names, std::string &error);

} // namespace tools
