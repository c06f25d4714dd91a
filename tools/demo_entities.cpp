#include "tools/demo_entities.h"
#include "tools/demo_hall_objects.h"
#include "tools/demo_prologue.h"

#include "tools/pge_writer.h"
#include "tools/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

EntityCfgDefinition Definition(const char *name, int32_t id, const char *type, int32_t radius) {
    EntityCfgDefinition d;
    d.name = name;
    d.id = id;
    d.type = type;
    d.radius = radius;
    return d;
}

} // namespace

EntityCfg DemoEntityCfg() {
    EntityCfg cfg;
    cfg.anim = "Hero\\";
    cfg.automaton = "Hero\\";
    cfg.program = "Prog\\";
    cfg.sound = "Sons\\";
    cfg.effect = kDemoEffectFolder;

    EntityCfgFamily hero;
    hero.name = "Hero";
    hero.id = 1;
    hero.automaton = "hero";
    cfg.families.push_back(hero);

    EntityCfgType heroType;
    heroType.name = "Hero\\hero";
    heroType.id = 1;
    heroType.family = "Hero";
    heroType.automaton = "walker";
    heroType.rotation = 90;
    heroType.rotationC = 45;
    // Authored with y vertical (its ground sphere rests on the floor under the reference bone),
    // and it collides like a character.
    heroType.flags = 3;
    // Characters cast a shadow wherever their module has a shadow light.
    heroType.shadow = 1;
    // Steps while it walks, at most half as loud as the voices where the module hears the walker at
    // full level; a breath now and then (a try every 10 seconds of silence).
    EntityCfgSound walk;
    walk.kind = 2;
    walk.voiceId = 1;
    walk.state = "walk";
    walk.sound = "walk";
    walk.volume = 80;
    EntityCfgSound breath;
    breath.kind = 0;
    breath.voiceId = 2;
    breath.sound = "breath";
    breath.volume = 60;
    breath.probability = 20;
    breath.period = 10;
    heroType.sounds = {walk, breath};
    cfg.types.push_back(heroType);

    EntityCfgType crateType;
    crateType.name = "Crate\\crate";
    crateType.id = 2;
    cfg.types.push_back(crateType);

    // The prologue's cast in metres, the unit of the engine's own distances (tools/demo_prologue.h).
    EntityCfgFamily plain;
    plain.name = "Plaine";
    plain.id = 2;
    plain.automaton = "plaine";
    cfg.families.push_back(plain);
    EntityCfgType castType = heroType;
    castType.name = kDemoCastType;
    castType.id = 3;
    castType.family = "Plaine";
    castType.automaton = "prologue";
    cfg.types.push_back(castType);
    EntityCfgType castObjectType = crateType;
    castObjectType.name = kDemoCastObjectType;
    castObjectType.id = 4;
    cfg.types.push_back(castObjectType);
    EntityCfgType castStaffType = crateType;
    castStaffType.name = kDemoCastStaffType;
    castStaffType.id = kDemoCastStaffTypeId;
    cfg.types.push_back(castStaffType);

    // The companion and the guide have bodies of their own on the same skeleton.
    EntityCfgType companionType = heroType;
    companionType.name = kDemoCompanionType;
    companionType.id = 7;
    cfg.types.push_back(companionType);
    EntityCfgType guideType = castType;
    guideType.name = kDemoGuideType;
    guideType.id = 8;
    cfg.types.push_back(guideType);

    // The doors: a frame and a leaf that their automata swing open and shut, one family and type
    // in the hall's units, one in metres for the plain.
    for (const auto &[family, familyId, type, typeId] :
         {std::tuple<const char *, int32_t, const char *, int32_t>{"Porte", 3, kDemoDoorType, 5},
          {"Portail", 4, kDemoCastDoorType, 6}}) {
        EntityCfgFamily doors;
        doors.name = family;
        doors.id = familyId;
        doors.automaton = type == std::string(kDemoDoorType) ? "porte" : "portail";
        cfg.families.push_back(doors);
        EntityCfgType door;
        door.name = type;
        door.id = typeId;
        door.family = family;
        door.automaton = doors.automaton;
        // A creak while the leaf swings open, a knock as it shuts.
        EntityCfgSound opening;
        opening.kind = 2;
        opening.voiceId = 1;
        opening.state = "open";
        opening.sound = "door_open";
        EntityCfgSound closing = opening;
        closing.voiceId = 2;
        closing.state = "close";
        closing.sound = "door_close";
        door.sounds = {opening, closing};
        cfg.types.push_back(door);
    }

    // Radii are in thousandths of a unit before the unit scale of 10.
    cfg.definitions.push_back(Definition("Hero", kDemoHeroId, "Hero\\hero", 2500));
    cfg.definitions.push_back(Definition("Crate", kDemoCrateId, "Crate\\crate", 2000));
    EntityCfgDefinition door = Definition("door", kDemoDoorEntityId, kDemoDoorType, 2000);
    door.automaton = "porte";
    cfg.definitions.push_back(door);
    cfg.definitions.push_back(Definition("Guard", kDemoGuardId, "Crate\\crate", 2000));
    // Quest 0's cast: the player of each side, the two companions, and an object to pick up that
    // stands still in its "pause" state.
    cfg.definitions.push_back(Definition("Celte", kDemoCeltePlayerId, "Hero\\hero", 2500));
    cfg.definitions.push_back(Definition("Paladin", kDemoPaladinPlayerId, "Hero\\hero", 2500));
    EntityCfgDefinition companion = Definition("Compagnon", kDemoCompanionId, kDemoCompanionType, 2500);
    companion.automaton = "compagnon";
    cfg.definitions.push_back(companion);
    EntityCfgType druidType = heroType;
    druidType.name = kDemoDruidType;
    druidType.id = 10;
    cfg.types.push_back(druidType);
    cfg.definitions.push_back(Definition("Druide", kDemoDruidId, kDemoDruidType, 2500));
    EntityCfgDefinition relic = Definition("Relique", kDemoRelicId, "Crate\\crate", 2000);
    relic.automaton = "objet";
    cfg.definitions.push_back(relic);

    // The hall's display stand, a still decor object.
    EntityCfgType standType = crateType;
    standType.name = kDemoStandType;
    standType.id = kDemoStandTypeId;
    cfg.types.push_back(standType);
    cfg.definitions.push_back(Definition(kDemoStandName, kDemoStandId, kDemoStandType, 2000));

    // The effects: the glow at its own size (no Taille), the aura on a character.
    cfg.effects.push_back({"glow", kDemoGlowFxId, 0, -1});
    cfg.effects.push_back({"aura", kDemoAuraFxId, 0, -1});
    AddDemoPrologueCast(cfg);
    return cfg;
}

std::vector<std::string> DemoLookTypes() {
    std::vector<std::string> types = {kDemoDruidType};
    for (const std::string &type : DemoCastLookTypes())
        types.push_back(type);
    return types;
}

std::vector<std::string> DemoAutoEventNames() {
    std::vector<std::string> names = {"rien",   "avancer", "reculer", "gauche", "droite",
                                      "courir", "libre 6", "ouvrir",  "fermer"};
    for (int height = 0; height < 4; ++height)
        names.push_back("pick " + std::to_string(height));
    names.insert(names.end(), {"parler", "ecouter", "libre 15", "libre 16"});
    // Code 19, the give at height 2, is also the door gesture.
    for (int height = 0; height < 4; ++height)
        names.push_back("give " + std::to_string(height));
    names.insert(names.end(), {"refus", "trouve"});
    for (int height = 0; height < 4; ++height)
        names.push_back("obs pick " + std::to_string(height));
    names.insert(names.end(), {"fouille cad", "fin dialogue", "dialogue"});
    return names;
}

namespace {

std::string Quoted(const std::string &text) {
    return "\"" + text + "\"";
}

// A state that plays its animation through and goes on to the next one.
std::string ChainState(const std::string &state, const char *animation, const std::string &next) {
    return Quoted(state) + " " + animation + "\n{\ndefault " + Quoted(next) + "\n}\n";
}

} // namespace

namespace {

// The walker's states, with the companion's extra moves out of "pause" and its extra states.
std::string WalkerStates(const std::string &morePauseMoves, const std::string &moreStates) {
    std::string pauseMoves;
    std::string chains;
    for (int height = 0; height < 4; ++height) {
        const std::string n = std::to_string(height);
        pauseMoves += Quoted("pick " + n) + " " + Quoted("pause - pick " + n) + "\n";
        pauseMoves += Quoted("obs pick " + n) + " " + Quoted("pause - obs pick " + n) + "\n";
        pauseMoves += Quoted("give " + n) + " " + Quoted("pause - give " + n) + "\n";
        chains += ChainState("pause - pick " + n, "bend", "pick " + n + " - pause");
        chains += ChainState("pick " + n + " - pause", "bend", "pause");
        chains += ChainState("pause - obs pick " + n, "bend", "obs pick " + n);
        chains += ChainState("obs pick " + n, "bend", "obs pick " + n + " - pause");
        chains += ChainState("obs pick " + n + " - pause", "bend", "pause");
        chains += ChainState("pause - give " + n, "gesture", "give " + n + " - pause");
        chains += ChainState("give " + n + " - pause", "gesture", "pause");
    }
    pauseMoves += "trouve trouve\n" + Quoted("fouille cad") + " " + Quoted("fouille cad") + "\n" +
                  "parler parle\necouter ecoute\n" + morePauseMoves;
    chains += ChainState("trouve", "bend", "pause");
    chains += ChainState("fouille cad", "bend", "fouille cad - pick");
    chains += ChainState("fouille cad - pick", "bend", "pick cad - releve");
    chains += ChainState("pick cad - releve", "bend", "pause");
    chains += ChainState("parle", "gesture", "pause");
    chains += ChainState("ecoute", "gesture", "pause");
    // A fight sets this state directly and waits for its end.
    chains += ChainState("combat", "fight", "pause");
    return "perso\n"
           "pause pause break standby rotation_1\n"
           "{\n"
           "avancer walk\n"
           "courir walk\n" +
           pauseMoves +
           "default pause\n"
           "}\n"
           "walk walk break rotation_1\n"
           "{\n"
           "avancer walk\n"
           "courir walk\n"
           "default pause\n"
           "}\n" +
           chains + moreStates + "end\n";
}

} // namespace

std::string DemoWalkerAutomaton() {
    return WalkerStates("", "");
}

std::string DemoCompanionAutomaton() {
    // The conversation state stands by (the dialog waits for that) and turns toward the player;
    // its lines are gestures that come back to it, and the end of the conversation passes through
    // an automatic state on the way back to "pause".
    const std::string talk = "dialogue pause break standby rotation_1\n"
                             "{\n"
                             "parler " +
                             Quoted("dialogue - parle") +
                             "\n"
                             "ecouter " +
                             Quoted("dialogue - ecoute") + "\n" + Quoted("fin dialogue") + " " +
                             Quoted("aauto fin dialogue") +
                             "\n"
                             "default dialogue\n"
                             "}\n" +
                             ChainState("dialogue - parle", "gesture", "dialogue") +
                             ChainState("dialogue - ecoute", "gesture", "dialogue") +
                             ChainState("aauto fin dialogue", "bend", "pause");
    return WalkerStates("dialogue dialogue\n", talk);
}

std::vector<PgeLine> DemoGuardProgram() {
    return {{"LABEL", {"ronde"}, {}}, {"PULSE", {}, {1}},       {"SYNCTIME", {}, {2}}, {"PULSE", {}, {0}},
            {"SYNCTIME", {}, {2}},    {"LOOP", {"ronde"}, {0}}, {"END", {}, {}}};
}

std::vector<int16_t> DemoCueSamples(const std::string &name) {
    if (name == "door_open" || name == "door_close") {
        // The hinge's creak, a rasp gliding up over most of a second; the shutting's knock, a low
        // thud dying away in a quarter of a second.
        const bool opening = name == "door_open";
        const size_t count = opening ? 17640 : 5512;
        std::vector<int16_t> samples(count);
        double phase = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / 22050.0;
            const double pitch = opening ? 180.0 + 160.0 * t + 30.0 * std::sin(2.0 * 3.14159265 * 7.0 * t) : 70.0;
            phase += pitch / 22050.0;
            const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
            const double envelope =
                opening ? std::min(1.0, t * 20.0) * std::min(1.0, (0.8 - t) * 10.0) * (0.6 + 0.4 * std::sin(2.0 * 3.14159265 * 11.0 * t))
                        : std::exp(-t * 18.0);
            const double wave = opening ? saw : std::sin(2.0 * 3.14159265 * phase);
            // The creak a little louder than the knock: it plays under the voice-over.
            samples[i] = static_cast<int16_t>((opening ? 12000.0 : 9000.0) * envelope * wave);
        }
        return samples;
    }
    const bool hall = name.size() > 2 && name.compare(name.size() - 2, 2, "_H") == 0;
    if (name.rfind("walk", 0) == 0) {
        // One walk cycle (a second): two footfalls, each a soft thud with a scuff on top, dying
        // away in a tenth of a second; quiet in between. The cue loops it while the walk lasts,
        // one footfall a stride. The hall's variant ("_H") a little lower.
        std::vector<int16_t> samples(22050);
        const double low = hall ? 70.0 : 95.0;
        uint32_t noise = 12345;
        double scuff = 0.0;
        for (size_t step : {size_t(0), size_t(11025)}) {
            double phase = 0.0;
            for (size_t i = 0; i < 2205; ++i) {
                const double t = static_cast<double>(i) / 22050.0;
                phase += (low + 60.0 * std::exp(-t * 40.0)) / 22050.0;
                noise = noise * 214013u + 2531011u;
                // A one-pole low-pass keeps only the dull part of the noise.
                scuff += 0.15 * ((static_cast<double>((noise >> 16) & 0x7FFF) / 16383.5 - 1.0) - scuff);
                const double attack = std::min(1.0, t / 0.003);
                const double thud = std::sin(2.0 * 3.14159265 * phase) * std::exp(-t / 0.03);
                samples[step + i] =
                    static_cast<int16_t>(attack * (4500.0 * thud + 5000.0 * scuff * std::exp(-t / 0.015)));
            }
        }
        return samples;
    }
    // A soft breath: noise with the hiss and the rumble taken off, swelling and dying away over
    // seven tenths of a second. The hall's variant ("_H") duller. Its loudest tenth of a second is
    // scaled to an RMS of 600: heard at the cue's volume, even five characters breathing out on
    // the same sample stay under half the voices.
    const size_t count = 15435;
    std::vector<double> breath(count);
    uint32_t noise = hall ? 2024u : 4711u;
    double dull = 0.0, rumble = 0.0;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 214013u + 2531011u;
        const double white = static_cast<double>((noise >> 16) & 0x7FFF) / 16383.5 - 1.0;
        dull += (hall ? 0.2 : 0.35) * (white - dull);
        rumble += 0.02 * (dull - rumble);
        const double swell = std::sin(3.14159265 * static_cast<double>(i) / static_cast<double>(count));
        breath[i] = (dull - rumble) * swell * swell;
    }
    double loudest = 0.0;
    for (size_t at = 0; at + 2205 <= count; at += 441) {
        double sum = 0.0;
        for (size_t i = at; i < at + 2205; ++i)
            sum += breath[i] * breath[i];
        loudest = std::max(loudest, std::sqrt(sum / 2205.0));
    }
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lround(breath[i] * 600.0 / loudest));
    return samples;
}

std::string DemoStillAutomaton() {
    return "perso\n"
           "pause pause break\n"
           "{\n"
           "default pause\n"
           "}\n"
           "end\n";
}

bool WriteDemoEntities(const std::string &objectsFolder, const std::string &eventScript, std::string &error) {
    const fs::path objects = objectsFolder;
    if (!WriteEntityCfg((objects / "Entite.cfg").string(), DemoEntityCfg(), error) ||
        !WriteAutoEvents((objects / eventScript).string(), DemoAutoEventNames(), error))
        return false;
    std::error_code ec;
    fs::create_directories(objects / "Hero", ec);
    std::ofstream out(objects / "Hero" / "walker.aut", std::ios::binary | std::ios::trunc);
    out << DemoWalkerAutomaton();
    out.close();
    if (ec || !out) {
        error = "cannot write " + (objects / "Hero" / "walker.aut").string();
        return false;
    }
    std::ofstream still(objects / "Hero" / "objet.aut", std::ios::binary | std::ios::trunc);
    still << DemoStillAutomaton();
    still.close();
    if (!still) {
        error = "cannot write " + (objects / "Hero" / "objet.aut").string();
        return false;
    }
    std::ofstream companion(objects / "Hero" / "compagnon.aut", std::ios::binary | std::ios::trunc);
    companion << DemoCompanionAutomaton();
    companion.close();
    if (!companion) {
        error = "cannot write " + (objects / "Hero" / "compagnon.aut").string();
        return false;
    }
    fs::create_directories(objects / "Sons", ec);
    for (const char *name : {"walk", "walk_H", "breath", "breath_H", "door_open", "door_close"})
        if (ec || !WriteWav16((objects / "Sons" / (std::string(name) + ".wav")).string(), WavFormat{},
                              DemoCueSamples(name))) {
            error = "cannot write " + (objects / "Sons" / name).string() + ".wav";
            return false;
        }
    return WritePge((objects / "Prog" / "garde.pge").string(), DemoGuardProgram(), error);
}

} // namespace tools
