#pragma once
// The demo installation's effects, below the effects folder that the entity configuration names
// ("Effets\" in the objects folder, tools/demo_entities.h):
// - fxauto.cfg: the part models and their textures in "Mesh\", their animations there too.
// - Mesh\glowball.db: a small square whose frame "glow" is marked as an effect frame (node kind 2),
//   under the reference frame "_Repere".
// - glow.eff, an autonomous effect of two parts on that model: "glow" plays glow.ses, which
//   brightens its halo for a second and then starts the second part, the sub-effect "x_spark"
//   (spark.ses: three flashes).
// - aura.eff, a character effect: aura.ses shimmers on the character's "spine" frame for two
//   seconds.
#include "tools/db_writer.h"
#include "tools/eff_writer.h"
#include "tools/ses_writer.h"

#include <string>

namespace tools {

DbFile DemoGlowballModel();
EffFile DemoGlowEff();
SesScript DemoGlowScript();
SesScript DemoSparkScript();
EffFile DemoAuraEff();
SesScript DemoAuraScript();

// Writes the files above into the effects folder (a host path, created when missing).
bool WriteDemoEffects(const std::string &effectsFolder, std::string &error);

} // namespace tools
