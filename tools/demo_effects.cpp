/*
 * Builds a glow effect and a character aura as plain data, then writes them out as a model, effect
 * files, scripts and a configuration. Names alone tie the pieces together: an effect part names
 * its model and script, a script names the frame it plays on, and the glow script names the part
 * to start next. The builders share no state and can run in any order.
 */
#include "tools/demo_effects.h"
#include "tools/file_out.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

// The node kind that marks an effect frame.
constexpr uint32_t kEffectFrameKind = 2;

} // namespace

DbFile DemoGlowballModel() {
    // A square of side 20 facing +z, two triangles.
    DbMeshNode mesh;
    mesh.name = "glowball";
    mesh.vertices = {Vec3(-10, -10, 0), Vec3(10, -10, 0), Vec3(10, 10, 0), Vec3(-10, 10, 0)};
    // Both triangles share the diagonal 0-2 and wind so that (b - a) × (c - a) points to +z, in
    // agreement with the normal below.
    mesh.faceIndices = {0, 1, 2, 0, 2, 3};
    const Vec3 normal(0, 0, 1);
    mesh.cornerNormals.assign(6, normal);
    mesh.cornerColours.assign(6, 0xFFFFFFFF);
    // One entry per face corner, in the order of faceIndices, so vertices 0 and 2 appear twice:
    // the fourth entry repeats (0, 0) for vertex 0.
    mesh.uvs = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 0), Vec2(1, 1), Vec2(0, 1)};
    mesh.facePlanes = {{normal, 0.0f}, {normal, 0.0f}};
    mesh.vertexCount = 4;
    mesh.faceCount = 2;
    mesh.cornerCount = 6;
    mesh.materialNames = {"halo"};
    mesh.faceMaterials = {0, 0};
    mesh.materialFaceCounts = {2};
    CBoundingBox &box = mesh.transform;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = 10.0f;
    box.extents[1] = 10.0f;
    // Half the square's diagonal: the square root of 10² + 10².
    box.radius = 14.142136f;

    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};
    file.meshes.push_back({"glowball", 11, mesh, {}});
    DbNode reference;
    reference.name = "_Repere";
    reference.typeName = "mesh";
    file.nodes.push_back({"_Repere", 11, reference});
    DbNode glow;
    glow.name = "glow";
    // Must match the name of the reference node above.
    glow.parentName = "_Repere";
    glow.meshName = "glowball";
    glow.typeName = "mesh";
    glow.kind = kEffectFrameKind;
    glow.position = Vec3(0, -40, 0);
    file.nodes.push_back({"glow", 11, glow});
    DbMaterial halo;
    halo.maps[0] = "halo";
    halo.colour1 = 0xFFFFC040;
    halo.diffuseColour = 0xFFFFC040;
    halo.colour3 = 0xFFFFFFFF;
    halo.value8 = 1.0f;
    halo.flags = 0x1000002;
    file.materials.push_back({"halo", 11, halo});
    return file;
}

EffFile DemoGlowEff() {
    EffFile file;
    file.kind = "AUTONOME";
    // The glow script starts the second part by the name "x_spark", so a rename has to be made in
    // both places.
    file.parts = {{"glowball", "glow", "glow", true}, {"glowball", "x_spark", "spark", true}};
    return file;
}

// The middle key, 255, 192, 64, is the halo material's colour 0xFFFFC040 in decimal.
SesScript DemoGlowScript() {
    SesScript script;
    script.components = {
        SesTransparency("halo", "additive", "LINEAR", {{0, 0, 0, 0}, {15, 255, 192, 64}, {30, 64, 32, 0}})};
    script.mains = {{{"glow"}, {SesCall("halo"), "x_spark"}}};
    return script;
}

// A flash ends at key 10, so three passes take 30, as long as the halo's own ramp.
SesScript DemoSparkScript() {
    SesScript script;
    script.components = {SesTransparency("flash", "additive_variable", "LINEAR",
                                         {{0, 0, 0, 0}, {5, 255, 255, 255}, {10, 0, 0, 0}})};
    script.mains = {{{"glow"}, {SesLoop(3, {SesCall("flash")})}}};
    return script;
}

EffFile DemoAuraEff() {
    EffFile file;
    file.kind = "PERSO";
    file.persos = {{"aura"}};
    return file;
}

// The frame "spine" comes from the character, as this effect brings no model.
SesScript DemoAuraScript() {
    SesScript script;
    script.components = {
        SesTransparency("shimmer", "variable", "LINEAR", {{0, 0, 0, 0}, {30, 64, 128, 255}, {60, 0, 0, 0}})};
    script.mains = {{{"spine"}, {SesCall("shimmer")}}};
    return script;
}

bool WriteDemoEffects(const std::string &effectsFolder, std::string &error) {
    std::error_code ec;
    const fs::path effects = effectsFolder;
    // Creates the effects folder too, and has to precede the writers.
    fs::create_directories(effects / "Mesh", ec);
    if (ec) {
        error = "cannot create " + (effects / "Mesh").string() + ": " + ec.message();
        return false;
    }
    FxAutoCfg cfg;
    cfg.mesh = "Mesh\\";
    cfg.texture = "Mesh\\";
    cfg.anim = "Mesh\\";
    // The first failure skips the remaining writers but leaves the files already written.
    return WriteFxAutoCfg((effects / "fxauto.cfg").string(), cfg, error) &&
           WriteDbFile((effects / "Mesh" / "glowball.db").string(), DemoGlowballModel(), error) &&
           WriteEff((effects / "glow.eff").string(), DemoGlowEff(), error) &&
           WriteFileBytes((effects / "glow.ses").string(), SesText(DemoGlowScript()), error) &&
           WriteFileBytes((effects / "spark.ses").string(), SesText(DemoSparkScript()), error) &&
           WriteEff((effects / "aura.eff").string(), DemoAuraEff(), error) &&
           WriteFileBytes((effects / "aura.ses").string(), SesText(DemoAuraScript()), error);
}

} // namespace tools
