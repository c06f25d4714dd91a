#pragma once
// The demo's heads-up display: the bar templates "p6jeu", "c6jeu", "p8jeu", "c8jeu" (portrait
// button 10010, fight continue 10011, attack 10012), the info-page templates "p6je2" ... "c8je2"
// (a TAB 10009 whose bar groups "IDCOMMUTATEUROBJ", "IDCOMMUTATEURINDIC", "IDCOMMUTATEURDEST",
// three PAGE templates each with a slider 10n02 and its arrows 10n00 / 10n01, the journal button
// "IDBOUTONJEU" 10001 and the menu button "IDBOUTONMENU" 10002), their pictures in the three
// resolution folders, the info bar's pictures, the item buttons' icons ("<icon>n", "<icon>g"), the
// bar's item icons and the characters' portraits ("<type>bu", "<type>co"), and Sounds\SItem.wav.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Bar and info-page templates, by side and interface width (640 or 800; 1024 uses 800's).
std::vector<std::string> DemoHudBarTemplate(bool paladin, int32_t width);
std::vector<std::string> DemoHudPagesTemplate(bool paladin, int32_t width);
// Page 0 objects, 1 clues, 2 destinations.
std::vector<std::string> DemoHudPageTemplate(bool paladin, int32_t width, int32_t page);
// "p8je2o", "c6je2i", ...
std::string DemoHudPageTemplateName(bool paladin, int32_t width, int32_t page);

// The item icon names the demo's items take ("iic0003", ...), and each page's default icon that an
// item without a line in the icon database shows ("iic034952", ...).
std::vector<std::string> DemoHudItemIcons();

// Writes everything into the interface folder; the portraits go below the objects folder and the
// bar's item icons below the modules folder of the same data root ("Objets", "Modules").
bool WriteDemoHud(const std::string &interfaceFolder, std::string &error);

} // namespace tools
