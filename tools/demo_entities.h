#pragma once
// The demo installation's entities and warps: the entity configuration and the automaton event
// names that the level world's entity manager reads from the objects folder, the player's walking
// automaton, and a warp for each camera of the hall (tools/demo_decor.h).
//
// Layout (below the objects folder, "Objets"):
// - Entite.cfg: Path record with the animation and automaton folders "Hero\" (the mesh folder is
//   the objects folder itself, so a type's name is its model's path without ".db": one folder per
//   model); no Config record (unit scale 10).
//   - Family "Hero" (id 1), automaton "hero" (Hero\hero.aut, pause and walk without events).
//   - Type "Hero\hero" (id 1, Hero\hero.db) of family "Hero": automaton "walker" (Hero\walker.aut),
//     turn speeds 90 and 45 degrees per second, flags 3 (authored with y vertical, collides like
//     a character), Shadow 1 (casts a shadow under a module's shadow light).
//   - Type "Crate\crate" (id 2, Crate\crate.db), no family (a static prop).
//   - The prologue's cast in metres (tools/demo_prologue.h): family "Plaine" (id 2, automaton
//     Hero\plaine.aut), type "Hero\apprenti" (id 3, the hero's settings, automaton "prologue") of
//     that family, type "Crate\caisse" (id 4).
//   - Definitions: "Hero" (id kDemoHeroId), the player, radius 25 units; "Crate" (id 2), an
//     object; "door" (id 3), the hall's door on position box 2, shown with the crate's model;
//     "Guard" (id 4), the hall's active-layer object, a crate driven by the program "garde".
//   - Program and sound folders "Prog\" and "Sons\". The hero type's cues: "walk" while in state
//     "walk" (volume 80), two soft footfalls a second, and an ambient "breath" (volume 60, a 20
//     percent try every 10 seconds of silence), filtered noise swelling and dying away over 0.7 s;
//     each with an "_H" variant for the hall's ground.
//   - Effects folder "Effets\" (in the objects folder; its files in tools/demo_effects.h) and
//     the effect ids: "glow" (id kDemoGlowFxId, autonomous, no Taille: size 100) and "aura" (id
//     kDemoAuraFxId, a character effect), flags 0.
// - Prog\garde.pge: a pulse every two seconds, round and round, once something starts it (nothing
//   in the game does: it stays loaded).
// - The event-names file (the installation's [Files] "Script Automate"): the event codes by
//   position, 0 "rien", 1 "avancer" (walk), 2 "reculer", 3 "gauche", 4 "droite", 5 "courir" (run),
//   6 "libre 6", 7 "ouvrir" and 8 "fermer" (a door opening and closing), 9-12 "pick 0" to
//   "pick 3", 13 "parler" and 14 "ecouter" (talk), 15 "libre 15", 16 "libre 16", 17-20 "give 0"
//   to "give 3" (19 is also the door gesture), 21 "refus" (refusal), 22 "trouve" (explore without
//   object), 23-26 "obs pick 0" to "obs pick 3", 27 "fouille cad" (corpse search),
//   28 "fin dialogue" and 29 "dialogue" (dialog end and start).
// - Hero\walker.aut: "pause" (standing by, so that walks sent by the scripts end) goes to "walk"
//   on avancer or courir; "walk" keeps walking on them and goes back to "pause" without; both
//   turn on gauche and droite. From "pause" the event codes above play the scenario's sequences,
//   each state running its short animation (bend.db, gesture.db) through to the next: per height
//   N, "pause - pick N", "pick N - pause"; "pause - obs pick N", "obs pick N",
//   "obs pick N - pause"; "pause - give N", "give N - pause"; and "trouve"; "fouille cad",
//   "fouille cad - pick", "pick cad - releve"; "parle" and "ecoute", each back to "pause". A fight
//   sets "combat" directly, which plays the short "fight" move (fight.db) back to "pause".
// - Hero\compagnon.aut: the automaton of definition "Compagnon" (DemoCompanionAutomaton).
//
// Warps (below the "Warps" folder): "hall01" centred on camera C01 at (0, -250, -480) and "hall02"
// on C02 at (0, -250, 480), six small depth maps each.
#include "tools/entity_cfg_writer.h"
#include "tools/pge_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Entity types of their own: the companion's body, the guide's (in metres), and the doors of the
// hall (its units) and of the plain (metres).
constexpr const char *kDemoCompanionType = "Hero\\compagnon";
constexpr const char *kDemoGuideType = "Hero\\guide";
constexpr const char *kDemoDoorType = "Porte\\porte";
constexpr const char *kDemoCastDoorType = "Porte\\portail";
// The quest's druid, in a look of his own (the hall's units).
constexpr const char *kDemoDruidType = "Hero\\druide";
// The types of the people who wear looks of their own beyond the hero's, the companion's and the
// guide's: the druid's, and those of the prologue's cast (tools/demo_prologue.h).
std::vector<std::string> DemoLookTypes();

constexpr int32_t kDemoHeroId = 1;
constexpr int32_t kDemoCrateId = 2;
constexpr int32_t kDemoDoorEntityId = 3;
constexpr int32_t kDemoGuardId = 4;
// Quest 0's cast: the player on the celte and on the paladin side, the two companions, and the
// object to pick up (a crate in a still automaton, Hero\objet.aut, whose one state is "pause").
constexpr int32_t kDemoCeltePlayerId = 109;
constexpr int32_t kDemoPaladinPlayerId = 108;
constexpr int32_t kDemoCompanionId = 600;
constexpr int32_t kDemoDruidId = 540;
constexpr int32_t kDemoRelicId = 700;
// The effect ids of the demo's "glow" and "aura", and the effects folder below the objects folder.
constexpr int32_t kDemoGlowFxId = 1;
constexpr int32_t kDemoAuraFxId = 2;
constexpr const char *kDemoEffectFolder = "Effets\\";
// The event-names file the demo's settings name.
constexpr const char *kDemoEventScript = "events.txt";
// The side of the demo's plain warps (one flat colour and depth per face), in pixels: the engine
// loads only 512 x 512 faces.
constexpr uint32_t kDemoWarpSize = 512;

EntityCfg DemoEntityCfg();
std::vector<std::string> DemoAutoEventNames();
std::string DemoWalkerAutomaton();
// Hero\compagnon.aut, the automaton of companion 600: the walker's states, and from "pause" the
// conversation state "dialogue" on event 29 (standing by, turning), with its lines ("dialogue -
// parle", "dialogue - ecoute") coming back to it, and on event 28 the automatic state
// "aauto fin dialogue" on the way back to "pause".
std::string DemoCompanionAutomaton();
// Hero\objet.aut: one state, "pause", playing the "pause" animation over and over.
std::string DemoStillAutomaton();
std::vector<PgeLine> DemoGuardProgram();
// The samples of a cue sound ("walk", "walk_H", "breath", "breath_H", "door_open", "door_close").
std::vector<int16_t> DemoCueSamples(const std::string &name);

// Writes Entite.cfg, the event names (as eventScript), Hero\walker.aut, Hero\objet.aut,
// Hero\compagnon.aut, the cue sounds and the
// guard's program into the objects folder (a host path, created when missing).
bool WriteDemoEntities(const std::string &objectsFolder, const std::string &eventScript, std::string &error);

} // namespace tools
