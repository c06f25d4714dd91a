#pragma once
// The demo's encyclopaedia screen: the templates "c6bdc" / "c8bdc" (a parchment page framed by the
// tiles "bdp1" .. "bdp9", the navigation buttons 100105 previous page, 100106 next page, 100107 up,
// 100108 back, 100109 forward, 100110 close, the index button 100104 and the seal 100111), their
// button pictures, the journal's entry bullets "maind" and "maing", and the databases' "photo"
// sound in the interfaces' "Sounds" folder.
#include <string>
#include <vector>

namespace tools {

std::vector<std::string> DemoEncyclopaediaTemplate(int width);

// Templates, sprites of both resolution folders and the sound into the interface folder (whose
// resolution folders exist).
bool WriteDemoDocDbInterface(const std::string &interfaceFolder, std::string &error);

} // namespace tools
