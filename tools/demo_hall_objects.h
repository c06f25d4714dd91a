#pragma once
// The hall's display stand: a wooden frame holding a row of seven panels, one for each way a
// material can be drawn (no material, no texture, opaque, colour-keyed, added, darkening,
// translucent), and a coloured globe on a plinth on its lower shelf. Its meshes carry per-corner
// colours and a second set of texture coordinates, so that every kind of mesh data the model
// files hold reaches the engine from the demo.
#include "tools/db_writer.h"
#include "tools/demo_textures.h"

#include <cstdint>
#include <string>

namespace tools {

// The stand's entity type (model Etagere\etagere.db below the objects folder) and its definition.
constexpr const char *kDemoStandType = "Etagere\\etagere";
constexpr int32_t kDemoStandTypeId = 9;
constexpr const char *kDemoStandName = "Etagere";
constexpr int32_t kDemoStandId = 800;
// The hall's position box it stands on, against the far wall right of the middle.
constexpr int32_t kDemoStandBox = 4;

// Face groups of the panel mesh, left to right, and the material names they use ("rien" names
// no material of the file).
enum StandPanel : int { kPanelNone, kPanelUntextured, kPanelOpaque, kPanelKeyed, kPanelAdded, kPanelDarkening,
                        kPanelTranslucent, kStandPanelCount };
extern const char *const kStandPanelMaterials[kStandPanelCount];

// The model: nodes "cadre" (lit frame, both coordinate sets), "panneaux" (unlit panels, both
// coordinate sets, one face group per panel), "socle" (unlit plinth without coordinates) and
// "globe" (lit globe without coordinates, its corners coloured round its equator).
DbFile DemoStandModel();
// Its textures (16-bit "r5g5b5", top-down): the wood, one per textured panel (the keyed one with
// holes of texel value 0), the globe's and the plinth's single colours.
TgaPicture DemoStandTexture(const std::string &name);
// Writes Etagere\etagere.db and the textures (into the objects folder itself, where models read
// them).
bool WriteDemoHallObjects(const std::string &objectsFolder, std::string &error);

} // namespace tools
