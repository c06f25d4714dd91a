#pragma once
// The demo installation's decor: the decor script of landscape 1 and its one module, "hall", with
// the module's packed shadow map and its two sounds.
//
// Layout (world units; +y points down, the floor is y = 0):
// - Landscape 1 (Decor\Q001.sdc): one landscape area, id 1, named "Clairiere"; its one module is
//   block [mod, 0], model "hall" (Modules\hall.db, hall.smc, Modules\Sound\*.wav).
// - The hall: floor x, z in [-500, 500] of flagstones, walls 300 tall and 20 thick round it
//   (Col_walls) standing on the land (mesh "ground", out to the horizon); gate (collision object
//   1, Col_gate_001) in the wall x = -500 for z in [-100, 100], 240 tall under a lintel.
// - Cameras: C01 at (0, -250, -480) looking along +z; C02 at (0, -250, 480) looking along -z.
//   Camera zones: Z01 (of C01) x in [-500, 500], y in [-400, 100], z in [0, 500]; Z02 (of C02)
//   the same for z in [-500, 0]. They touch at z = 0: a character standing on entry box 1 faces
//   -z (a box frame has no turn), so walking forward takes it from Z01 into Z02. Action camera 1
//   shows camera 2.
// - Boxes (frames without a turn, on the floor): entry box 1 (P001) at (0, 0, 250) in Z01, key 1;
//   position box 2 (P002) at (-450, 0, 0), the door's; position box 3 (P003) at (0, 0, -300) in
//   Z02, where the dripping sound is.
// - Game triggers: 1 (T01), active, x in [-500, -300], z in [-150, 150], the door's approach zone;
//   2 (T02), inactive, x in [200, 400], z in [-450, -150].
// - Door 1: entity "door" on position box 2, approach zone 1, closed, not locked.
// - Lamps: lamp 1 (L01) above the middle, the default ambient lamp, a shadow light "ombre" whose
//   shadow strength is 0.5, the sun of the warps, high over the east wall and a little south. The
//   shadow map (32 × 32 cells) covers the floor, the main collision mesh; shade where the walls
//   hide that sun: strips along the feet of the east and south walls.
// - Sounds: ambient sound 1 "wind", permanent (volume 100, scaled to 80 by MASTERVOL 80 100);
//   box sound 2 "drip" on position box 3, random (chance 50, every 4 seconds), at full level
//   up to 300 units away. Script distances (ZFAR, SNDDIST) are hundredths of these units.
// - Waypoints: pp_001_hall at (0, 0, 250), pp_002_hall at (0, 0, -250), pp_003_hall at
//   (-300, 0, 0), each linked to the two others.
//
// Landscape 0 (Decor\Q000.sdc), quest 0's world: two interior areas joined by an exit trigger
// each way, entered by number (it names area 112 first).
// - Area 112, "Cour", the quest's opening area: one module, "cour" (Modules\cour.db, cour.smc).
//   Floor x, z in [-400, 400], walled round as the hall, with a gap in the west wall for z in
//   [-380, -220] beside the exit trigger; the floor and walls are the collision group, the land
//   beyond. Camera C01 at (0, -300, -380) looking along +z, its zone Z01 over the whole floor;
//   the hall's lamps and sun, and its shadow map made the same way. Boxes:
//   P001 at (-150, 0, 0) and P002 at (150, 0, 0), the companions' places; P003 at (0, 0, 250),
//   the player's; P004 at (250, 0, -300), the object's, out of the companions' reach. Entry
//   boxes 1 (P001) and 3 (P003); position boxes 1-4 on P001-P004. Exit trigger 1 (T01,
//   x in [-400, -200], z in [-400, -200]) leads to area 1 through entry 1. Waypoints PP_001 at
//   (0, 0, 250), PP_002 at (-150, 0, -150) and PP_003 at (150, 0, -150), each linked to the
//   two others. Lamp L01 above the middle. The characters' 3D sounds keep their full level within
//   1000 units (SNDDIST), the whole yard.
// - Area 1, "Salle": the hall's module as in landscape 1 (door, its trigger and collision
//   object), without its sounds and active object; its trigger volume T02 becomes exit trigger 2
//   back to area 112 through entry 3. Its characters are heard as in the courtyard (SNDDIST).
#include "tools/db_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The building blocks of the demo's decor models, shared by its landscapes.
namespace decor {
// Two triangles (a, b, c) and (a, c, d), facing where (b - a) × (c - a) points.
DbMeshNode Quad(const std::string &name, const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d);
// The eight corners of a box around the origin: the point cloud of a decor volume.
DbMeshNode Cloud(const std::string &name, const Vec3 &half);
// A mesh node placed at `position`.
DbNode Node(const std::string &name, const std::string &mesh, const Vec3 &position);

// One mesh of faces, each face painted with its corner colours (the warps' colour of the face).
struct PaintedMesh {
    DbMeshNode mesh;
    void Face(const Vec3 &a, const Vec3 &b, const Vec3 &c, uint32_t colour);
    // An axis-aligned box between the two corners, its faces facing out.
    void Box(const Vec3 &low, const Vec3 &high, uint32_t colour);
    DbMeshNode Finish(const std::string &name);
};
// Mixes colour a toward b by f (0 to 1); the result is opaque.
uint32_t Mix(uint32_t a, uint32_t b, float f);
// The land around a square floor of half-side `innerHalf` metres about the middle: height in metres
// (negative is up), none on the floor's edge, rolling into low hills with the distance.
float GroundHeight(float x, float z, float innerHalf);
// The land as mesh "ground" out to a kilometre, written in `unitsPerMetre` units: flat at the
// floor's edge (where its colour starts from `edgeColour`), grass and hills further out.
DbMeshNode Ground(float innerHalf, float unitsPerMetre, uint32_t edgeColour);
} // namespace decor

constexpr int32_t kDemoLandscape = 1;
constexpr int32_t kDemoAreaId = 1;
constexpr int32_t kDemoModuleNumber = 0;
constexpr const char *kDemoModuleName = "hall";

std::string DemoDecorScript();
DbFile DemoHallModel();

constexpr int32_t kDemoQuestLandscape = 0;
constexpr int32_t kDemoQuestArea = 112;
constexpr int32_t kDemoQuestHallArea = 1;
constexpr const char *kDemoCourtyardName = "cour";
std::string DemoQuestDecorScript();
DbFile DemoCourtyardModel();
// A module's shadow map: kDemoShadowWidth × kDemoShadowHeight cells over its floor, lit where the
// sun of its warps reaches the floor past its walls (tools/demo_warps.h).
constexpr uint32_t kDemoShadowWidth = 32;
constexpr uint32_t kDemoShadowHeight = 32;
std::vector<uint8_t> DemoShadowBitmap(const DbFile &model);
// The hall's: lit but for strips along the feet of its east and south walls.
std::vector<uint8_t> DemoHallShadowBitmap();
// The module's sounds as .wav files: mono 16-bit at 22050 Hz, a fraction of a second each.
std::string DemoWindWav();
std::string DemoDripWav();
// A stereo loop and a sound at 11025 Hz for the hall.
std::string DemoFountainWav();
std::string DemoBellWav();
// The courtyard's ambient loop: two seconds of breeze and birdsong.
std::string DemoBirdsWav();

// Writes Q001.sdc and Q000.sdc into the "Script Decor" folder, and hall.db, hall.smc, cour.db,
// cour.smc and the sounds (in its "Sound" subfolder) into the "Modules Decor" folder that the installation's
// settings file names, below the data root (created when missing).
bool WriteDemoDecor(const std::string &dataRoot, const std::string &iniFile, std::string &error);

} // namespace tools
