#pragma once
// The demo installation's prologue world: quest 20's landscape (Decor\Q020.sdc), in which a new
// game's built-in prologue plays, with its cast, their automata and the texts of chapter 1. The
// same decor serves the ending dialogue as quest 10's landscape (Decor\Q010.sdc).
//
// Layout, in centimetres, written in metres: the world unit the engine's own distances are made
// for (a conversation within 2 units, a pick within 1.3), the cast some 1.4 units tall. +y points
// down, the floor is y = 0; boxes face -z:
// - Area 0, "Plaine", an interior area with one module, "plaine" (Modules\plaine.db, plaine.smc):
//   floor x, z in [-600, 600], the floor the collision mesh. Camera C04 at (0, -300, 950) looking
//   along -z with its zone Z04 over the whole floor (the play space); camera C08 at
//   (-450, -250, 450), without a zone, the fight's camera, enabled only while a fight runs.
// - Boxes: entry box 1 (P001) at (0, 0, 520); position boxes 1 (P001), 3 (428) at (300, 0, -200),
//   4 (427) at (-300, 0, -200), 5 (429) at (-350, 0, 250), 6 (574) at (0, 0, -560), 7 (the
//   player's place in the fight) at (-200, 0, 250), 9 (572) at (-500, 0, -500), 10 (573) at
//   (500, 0, -500), 11 (425, the start) at (0, 0, 450), 13 (the first walk's end) at (0, 0, 310),
//   15 (the second walk's end, before the door) at (0, 0, 210), 16 (424, the guide) at
//   (0, 0, -300), 17 (599, whom the guide faces) at (80, 0, 100), 19 (where a skipped opening
//   leaves 425) at (0, 0, -150), 20 (the door's) at (-250, 0, 0). A walk cycle of the hero
//   covers 100 cm and is never cut short, so the walks' targets lie 40 cm short of a whole
//   number of cycles: the walker stops before its target and faces it at once.
// - Game triggers: 1 (T01) around box 9 and 2 (T02) around box 10, the clue zones of the
//   prologue's events; 3 (T03) around box 15, the door's approach zone.
// - Door 1: entity "porte" on position box 20, approach zone 3, closed, not locked.
// - No waypoints: the prologue's walks go straight, where the nearest waypoints would send them
//   back and forth.
// - Lamp L01 above the middle; the shadow light "ombre", leaning as the hall's (strength 0.5).
// - Warps "plaine04" and "plaine08" (16-bit faces) rendered from the module at its cameras.
//
// Cast (entity definitions added to the demo's Entite.cfg): characters 425 "Apprenti", 424
// "Guide", 427 "Veilleur", 428 "Veilleuse", 429 "Lutteur", 572 "Ombre", 573 "Lueur", 574
// "Arbitre", 599 "Repere" on the hero's model in metres (radius 0.25); objects 87, 88, 144, 145,
// 1194 and the door on the crate's model in metres (radius 0.2) in the still automaton.
// Automata: Hero\prologue.aut (the walker's states plus "pause - monter", "tenir cheval", "tenir
// cheval - pause" and the fight state "combat 29") for every character but the guide, who has
// Hero\guide.aut (the companion's states plus the same); their states play the animations in
// metres.
//
// Texts: "Q20C01_c.din" and "Q20C01_p.din" in the scenario folder, lines 1 to 40 each with its
// voice "Q20C01_NN" (31-39 the comment lines of the prologue's events), and "Q20C01_c.cat" /
// "Q20C01_p.cat" in the English catalogs with their subtitles. The final duel's "Q20C02_c" / "Q20C02_p" (lines 1-17)
// and the ending's "Q10C99_c" (lines 1-31 and 700) hold numbered lines.
#include "tools/catalog_writer.h"
#include "tools/db_writer.h"
#include "tools/din_writer.h"
#include "tools/entity_cfg_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr int32_t kDemoPrologueQuest = 20;
constexpr int32_t kDemoEndingQuest = 10;
constexpr int32_t kDemoPrologueArea = 0;
constexpr const char *kDemoPrologueModule = "plaine";
// The plain's door, "porte", on the crate's model in metres.
constexpr int32_t kDemoPrologueDoorId = 5;
// The cast's types: the demo's hero and crate in metres (Hero\apprenti.db, Crate\caisse.db), the
// hero's in a family of its own ("Plaine", automaton Hero\plaine.aut) whose states play the
// animations in metres (Hero\m_pause.db, m_walk.db, m_bend.db, m_gesture.db, m_fight.db).
constexpr const char *kDemoCastType = "Hero\\apprenti";
constexpr const char *kDemoCastObjectType = "Crate\\caisse";
// The guide's staff (object 1194, Crate\baton.db in metres): his people have no hand bones, so what
// they hold stands at their feet; the staff stands upright there, beside him.
constexpr const char *kDemoCastStaffType = "Crate\\baton";
constexpr int32_t kDemoCastStaffTypeId = 18;

// The types of the cast's extras, each in a look of its own (tools/demo_models.h) as Hero\NAME.db
// in metres: the watchers 427 and 428, the wrestler 429, 572, 573, the arbiter 574 and 599.
std::vector<std::string> DemoCastLookTypes();

std::string DemoPrologueDecorScript();
DbFile DemoPrologueModel();
// Adds the prologue's characters and objects to the demo's entity configuration.
void AddDemoPrologueCast(EntityCfg &cfg);
std::string DemoPrologueAutomaton();
std::string DemoGuideAutomaton();
// The cast's family automaton; the states of all three play the cast's animations ("m_walk", ...).
std::string DemoCastFamilyAutomaton();
// The demo's hero and crate models and the hero's animations ("pause", "walk", "bend", "gesture",
// "fight") in metres.
DbFile DemoCastHeroModel();
// A demo model or animation in metres: places, extents and plane distances shrink, directions
// and texture coordinates stay.
DbFile InMetres(DbFile file);
DbFile DemoCastCrateModel();
DbFile DemoCastStaffModel();
DbFile DemoCastAnimation(const std::string &name);
// Who says a line of chapter 1: each speaker's voice has a pitch of its own.
enum class PrologueSpeaker { Hero, Guide, Narrator };
PrologueSpeaker DemoPrologueSpeaker(int32_t line);
// The voice file of a line of chapter 1 (in the language's Voices folder): "Q20C01_01" ...
std::string DemoPrologueVoice(int32_t line);
std::vector<DinEntry> DemoPrologueDialogTable();
std::vector<CatalogText> DemoPrologueSubtitles();

// Writes the decor scripts, the module and its shadow map, the warps of cameras 4 and 8, the two
// automata, the dialog tables and the catalogs, each in the folder the installation's settings
// name below the data root (host paths, created when missing).
bool WriteDemoPrologue(const std::string &dataRoot, const std::string &iniFile,
                       const std::string &catalogsFolder, std::string &error);

} // namespace tools
