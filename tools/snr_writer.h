#pragma once
// Narrative script files (.snr): 8-bit text, written as given.
#include <string>

namespace tools {

// Writes the text as it is into the file (created or replaced). False when it cannot be written.
bool WriteNarrativeScript(const std::string &path, const std::string &text);

// Writes the demo's narrative scripts for both sides into the scenario folder (created when
// missing): the game header (quest 0 alone) and quest 0's chapter 1; quest 0's header comes with
// the rest of the story (tools/demo_story.h). False with `error` set on failure.
bool WriteDemoNarrative(const std::string &scenarioFolder, std::string &error);

} // namespace tools
