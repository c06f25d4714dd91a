#pragma once
// The demo installation's models, written with the .db writer: a prop ("Crate") and a skinned
// character ("Hero") with its "pause" and "walk" animations, the short "bend" and "gesture" moves of
// its event states, the "fight" move of its fight state, and its automaton file.
#include "tools/db_writer.h"

#include <array>
#include <filesystem>
#include <vector>
#include <string>

namespace tools {

// The files, each as the writer describes it; tests use them as ordinary models.
DbFile DemoCrateModel();
// A staff, 160 tall, to stand beside its holder's feet (the origin) when held: it lies along -z,
// which holding turns upright.
DbFile DemoStaffModel();
DbFile DemoHeroModel(); // the player's look
// A person of a few hundred faces on the hero's skeleton (head with a face and hair, torso, arms
// with hands, legs with feet, each limb on its own bone), textured with its own look's texture
// (tools/demo_textures.h): the player in blue, the companion broader with a cloak, the guide lean,
// robed, with a hat; the prologue's watcher in red, the keeper in a teal dress, the wrestler broad
// in purple, the shade cloaked in charcoal, the glow in a pale robe, the arbiter in white and
// black, the marker in green; the quest's druid in a white robe and hat.
enum class PersonLook { Hero, Companion, Guide, Watcher, Keeper, Wrestler, Shade, Glow, Arbiter, Marker, Druid };
std::vector<PersonLook> AllPersonLooks();
// The look's model and texture name: "hero" (Hero\hero.db, hero.tga), "compagnon", "guide", ...
std::string PersonLookName(PersonLook look);
// Its texture's patch colours: skin, shirt, belt, legs, boots, hair, cloak (robe, hat), trim.
std::array<uint32_t, 8> PersonLookColours(PersonLook look);
DbFile DemoPersonModel(PersonLook look);
DbFile DemoHeroAnimation(const std::string &name); // "pause", "walk", "bend", "gesture" or "fight"
std::string DemoHeroAutomaton();

// A door: a frame and a leaf on the "hinge" bone, in the hall's units, across local x (or z).
DbFile DemoDoorModel(bool acrossZ);
// Its animations: "shut" and "ajar" hold the leaf closed or open, "open" and "close" swing it.
DbFile DemoDoorAnimation(const std::string &name, bool acrossZ);
// The door's automaton: "pause" (shut) goes to "open" on event 7, which ends in "ouverte"; there
// event 8 goes to "close", which ends in "pause". Animation files are the prefix + the names above.
std::string DemoDoorAutomaton(const std::string &prefix);
// Writes Porte\NAME.db, Hero\NAME.aut and its animations Hero\PREFIX*.db below the objects
// folder; in metres (the plain's door, across x) or in the hall's units (across z).
bool WriteDemoDoor(const std::filesystem::path &objects, const std::string &name, const std::string &prefix,
                   bool inMetres, std::string &error);

// Writes Crate\crate.db and Hero\hero.db, pause.db, walk.db, bend.db, gesture.db, fight.db and hero.aut below
// the objects folder
// (created when missing).
bool WriteDemoModels(const std::string &objectsFolder, std::string &error);

} // namespace tools
