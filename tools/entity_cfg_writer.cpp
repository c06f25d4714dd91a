/*
 * Turns an EntityCfg record into bracketed text sections, and a list of names into a small event
 * script. EntityCfgText appends everything to one CfgText buffer, so the order of its calls is the
 * order of the lines in the result. The keyword helpers drop unset values themselves, which lets
 * each block list its fields without testing them. The two Write functions build the whole text
 * first, then pass back the result and error of WriteFileBytes.
 */
#include "tools/entity_cfg_writer.h"
#include "tools/file_out.h"

#include <filesystem>
#include <fstream>

namespace tools {

namespace {

class CfgText {
public:
    void Header(const std::string &text) { out += "[" + text + "]\r\n"; }
    // The value goes between the quotes as it is, without escaping.
    void Text(const char *keyword, const std::string &value) {
        if (!value.empty())
            out += std::string(keyword) + " \"" + value + "\"\r\n";
    }
    // Any negative value drops the line, not just -1, while 0 is a real value: Number("Flags", 0)
    // gives "Flags 0".
    void Number(const char *keyword, int32_t value) {
        if (value >= 0)
            out += std::string(keyword) + " " + std::to_string(value) + "\r\n";
    }
    // Columns are placed by position. Kind 2 with voice 7, state "walk", sound "step", volume 100,
    // probability 50 and period 0 gives: StatSound 7 "walk" "step" 100 50 0.
    void Sound(const EntityCfgSound &s) {
        static const char *const kKeywords[5] = {"GlobSound", "GlobSoundEx", "StatSound", "StatSoundEx",
                                                 "SyncSound"};
        // The kind indexes kKeywords below, so a value outside 0 to 4 must leave here; the record
        // is dropped without a message.
        if (s.kind < 0 || s.kind > 4)
            return;
        std::string line =
            std::string(kKeywords[s.kind]) + (s.emulated ? "_E" : "") + " " + std::to_string(s.voiceId);
        // Unlike Text, an empty state is still written, as "", so that the sound stays in the next
        // column.
        if (s.kind >= 2)
            line += " \"" + s.state + "\"";
        line += " \"" + s.sound + "\" " + std::to_string(s.volume) + " " + std::to_string(s.probability);
        // Kind 4 ends in two numbers that take the place of the period.
        if (s.kind == 4)
            line += " " + std::to_string(s.atStart) + " " + std::to_string(s.loop);
        else
            line += " " + std::to_string(s.period);
        out += line + "\r\n";
    }
    void Sounds(const std::vector<EntityCfgSound> &sounds) {
        for (const EntityCfgSound &s : sounds)
            Sound(s);
    }

    std::string out;
};

} // namespace

std::string EntityCfgText(const EntityCfg &cfg) {
    CfgText t;
    t.out = "SCRIPT_ENTITE\r\n";
    // The section has a fixed ID line, so without this test an empty record would still produce a
    // Path section.
    const bool anyFolder = !cfg.mesh.empty() || !cfg.texture.empty() || !cfg.anim.empty() ||
                           !cfg.automaton.empty() || !cfg.program.empty() || !cfg.effect.empty() ||
                           !cfg.sound.empty() || !cfg.icon.empty();
    if (anyFolder) {
        t.Header("Path");
        t.Number("ID", 0);
        t.Text("Mesh", cfg.mesh);
        t.Text("Texture", cfg.texture);
        t.Text("Anim", cfg.anim);
        t.Text("Auto", cfg.automaton);
        t.Text("Program", cfg.program);
        t.Text("Effet", cfg.effect);
        t.Text("Sound", cfg.sound);
        t.Text("Icon", cfg.icon);
    }
    if (cfg.unit >= 0) {
        t.Header("Config");
        t.Number("ID", 0);
        t.Number("Unit", cfg.unit);
    }
    // Links between records are plain names: type.family and d.type are written as text, and
    // nothing here checks that a record of that name exists.
    for (const EntityCfgFamily &f : cfg.families) {
        t.Header("Squelette");
        t.Text("Nom", f.name);
        t.Number("ID", f.id);
        t.Text("Auto", f.automaton);
        t.Sounds(f.sounds);
    }
    for (const EntityCfgType &type : cfg.types) {
        t.Header("Type");
        t.Text("Nom", type.name);
        t.Number("ID", type.id);
        t.Text("Squelette", type.family);
        t.Number("Taille", type.taille);
        t.Number("Radius", type.radius);
        t.Number("Rotation", type.rotation);
        t.Number("RotationC", type.rotationC);
        t.Number("Flags", type.flags);
        t.Number("Shade", type.shade);
        t.Number("Shadow", type.shadow);
        t.Number("Soft", type.soft);
        t.Text("Auto", type.automaton);
        t.Text("Anim", type.animation);
        t.Text("Icon", type.icon);
        t.Sounds(type.sounds);
    }
    for (const EntityCfgDefinition &d : cfg.definitions) {
        // The id is written twice. With the default -1 the header still reads "[Entite -1]", but
        // the ID line is left out.
        t.Header("Entite " + std::to_string(d.id));
        t.Text("Nom", d.name);
        t.Number("ID", d.id);
        t.Text("Type", d.type);
        t.Number("Taille", d.taille);
        t.Number("Radius", d.radius);
        t.Number("Rotation", d.rotation);
        t.Number("RotationC", d.rotationC);
        t.Number("Shade", d.shade);
        t.Number("Shadow", d.shadow);
        t.Number("Alter", d.alter);
        t.Text("Auto", d.automaton);
        t.Text("Anim", d.animation);
        t.Text("Icon", d.icon);
        t.Sounds(d.sounds);
    }
    for (const EntityCfgVfx &v : cfg.effects) {
        t.Header("VFX");
        t.Text("Nom", v.name);
        t.Number("ID", v.id);
        t.Number("Flags", v.flags);
        t.Number("Taille", v.size);
    }
    // Written for an empty configuration too, whose text is then just "SCRIPT_ENTITE" and "[END]".
    t.Header("END");
    return t.out;
}

bool WriteEntityCfg(const std::string &path, const EntityCfg &cfg, std::string &error) {
    return WriteFileBytes(path, EntityCfgText(cfg), error);
}

std::string AutoEventText(const std::vector<std::string> &names) {
    std::string out = "\"#EVENT\"\r\n";
    for (const std::string &name : names)
        out += "\"" + name + "\"\r\n";
    out += "\"#TAG\"\r\n";
    return out;
}

bool WriteAutoEvents(const std::string &path, const std::vector<std::string> &names, std::string &error) {
    return WriteFileBytes(path, AutoEventText(names), error);
}

} // namespace tools
