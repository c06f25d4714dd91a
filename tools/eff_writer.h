#pragma once
// Writers of effect descriptor files (".eff") and of the effect configuration ("fxauto.cfg").
// Optional fields left at their "none" value are not written, so tests can write short lines as
// easily as full ones.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One part line: model, part name, script, then the extras in this order: "nozbuffer", the frame,
// the sound, its volume (when 0 or more, after a sound) and its loop number (when 0 or more, after
// a volume).
struct EffPartLine {
    std::string model;
    std::string part;
    std::string script;
    bool nozbuffer = false;
    std::string frame{};
    std::string sound{};
    int32_t volume = -1;
    int32_t loop = -1;
};

// A character effect's record: its script, then optionally its sound, volume and loop number.
struct EffPersoLine {
    std::string script;
    std::string sound{};
    int32_t volume = -1;
    int32_t loop = -1;
};

// kind "AUTONOME" (any letter case) writes the part lines, "PERSO" the character lines; any other word is
// written as the kind with no record after it.
struct EffFile {
    std::string kind = "AUTONOME";
    std::vector<EffPartLine> parts;
    std::vector<EffPersoLine> persos;
};

// Two header tokens, the kind, then one record per line.
std::string EffText(const EffFile &file);
bool WriteEff(const std::string &path, const EffFile &file, std::string &error);

// The folders below the effects folder, each written when not empty (the Path record, id 0).
struct FxAutoCfg {
    std::string mesh, texture, anim, automaton, program;
};
std::string FxAutoCfgText(const FxAutoCfg &cfg);
bool WriteFxAutoCfg(const std::string &path, const FxAutoCfg &cfg, std::string &error);

} // namespace tools
