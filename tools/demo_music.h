#pragma once
// The demo's streamed sound: the front end's music, the encyclopaedia's two themes (one per side),
// the voices of the hall story's lines and of every line of the prologue, each synthesised here
// and written as .vdq.
#include <string>
#include <vector>

namespace tools {

// The voice file names of the story's lines 1 to 5 (in the language's Voices folder): the hall's
// three, then the hero's two on the relic.
const std::vector<std::string> &DemoStoryVoices();

// The folders are host paths: the interfaces', the encyclopaedia's and a language's voices.
bool WriteDemoMusic(const std::string &interfaceFolder, const std::string &baseDocFolder,
                    const std::string &voicesFolder, std::string &error);

} // namespace tools
