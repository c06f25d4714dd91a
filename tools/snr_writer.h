#pragma once
// Narrative script files (.snr): 8-bit text, written as given.
#include <string>

namespace tools {

// Writes the text as it is into the file (created or replaced). False when it cannot be written.
bool WriteNarrativeScript(const std::string &path, const std::string &text);

// Writes the demo's narrative scripts (game header, one quest header, one chapter, for both
// sides) into the scenario folder (created when missing). False with `error` set on failure.
bool WriteDemoNarrative(const std::string &scenarioFolder, std::string &error);

} // namespace tools
