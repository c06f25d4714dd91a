#pragma once
// The demo's front end: the templates of the login ("Logi8"), the main menu ("Acce6", "Acce8"), the
// load screen ("Load6", "Load8"), the options ("Opti8", "Optl8") with the display and sound
// choosers ("GCrd6/8", "SCrd6/8"), the language screen ("Lang8") and the credits ("Credi"), and
// their pictures in the 640 x 480 and 800 x 600 folders: the player markers "Mo001" / "Mo111", the
// crests "MM020" - "MM024", the side buttons "mp", "mc", "MM401", "MM402" and the large buttons
// "accbn" / "accbp" / "accbd". Their captions are the interface texts 7101-7140 of the demo's
// catalog.
#include <string>
#include <vector>

namespace tools {

// Name (without "Int" and ".txt") and lines of every front-end template.
std::vector<std::pair<std::string, std::vector<std::string>>> DemoFrontEndTemplates();

bool WriteDemoFrontEnd(const std::string &interfaceFolder, std::string &error);

} // namespace tools
