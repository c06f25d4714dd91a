#pragma once
// The demo installation's models, written with the .db writer: a prop ("Crate") and a skinned
// character ("Hero") with its "pause" and "walk" animations, the short "bend" and "gesture" moves of
// its event states, the "fight" move of its fight state, and its automaton file.
#include "tools/db_writer.h"

#include <string>

namespace tools {

// The files, each as the writer describes it; tests use them as ordinary models.
DbFile DemoCrateModel();
DbFile DemoHeroModel();
DbFile DemoHeroAnimation(const std::string &name); // "pause", "walk", "bend", "gesture" or "fight"
std::string DemoHeroAutomaton();

// Writes Crate\crate.db and Hero\hero.db, pause.db, walk.db, bend.db, gesture.db, fight.db and hero.aut below
// the objects folder
// (created when missing).
bool WriteDemoModels(const std::string &objectsFolder, std::string &error);

} // namespace tools
