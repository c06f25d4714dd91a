#pragma once
// The demo's in-game menu and save screen: the templates "MJeu6" / "MJeu8" (entries 100101-100104)
// and "Save6" / "Save8" (crest 100101, save 100102, cancel 100103, the list 100112 with its scroll
// bar and arrows "IDHAUT" / "IDBAS", the thumbnail BITMAP 100117), the menu's button pictures and
// the five players' crests "MM020" .. "MM024"; and the voice copy's backdrop "CouvBar" and two
// voice files that no line plays.
#include <string>
#include <vector>

namespace tools {

std::vector<std::string> DemoMenuTemplate(int width);
std::vector<std::string> DemoSaveTemplate(int width);

// Templates and sprites into the interface folder (whose resolution folders exist).
bool WriteDemoMenuInterface(const std::string &interfaceFolder, std::string &error);
// "CouvBar" as .tgp in the data root's screens folder and as .tga in the disk's, at 640 x 480 and
// 800 x 600; two small "*.vdq" in the voices folder.
bool WriteDemoVoiceCopyData(const std::string &dataScreens, const std::string &diskScreens,
                            const std::string &voicesFolder, std::string &error);

} // namespace tools
