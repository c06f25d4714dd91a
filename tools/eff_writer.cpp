/*
 * Turns effect descriptions into the text of descriptor files and of the effect configuration, and
 * hands that text to WriteFileBytes. Descriptor records are positional, so an optional field is
 * either written in its place or left out. The configuration goes through the entity configuration
 * writer.
 */
#include "tools/eff_writer.h"
#include "tools/file_out.h"

#include "tools/entity_cfg_writer.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

// The tail stops at the first field not given, since a loop number without a volume would be read
// in the volume's place. "boom" with 80 and -1 adds " boom 80"; with volume -1 the loop is dropped
// whatever it is.
void SoundTail(std::string &line, const std::string &sound, int32_t volume, int32_t loop) {
    if (sound.empty())
        return;
    line.append(" ").append(sound);
    if (volume < 0)
        return;
    line.append(" ").append(std::to_string(volume));
    if (loop >= 0)
        line.append(" ").append(std::to_string(loop));
}

// The word must be given in capitals, as only kind is raised. The cast to unsigned char is needed
// because toupper is undefined for negative values.
bool IsKind(const std::string &kind, const char *word) {
    std::string upper = kind;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == word;
}

} // namespace

std::string EffText(const EffFile &file) {
    // The kind is written as given, in its own letter case; only the choice of records below
    // ignores case.
    std::string text = "! effect descriptor\r\nEFFET 1\r\n" + file.kind + "\r\n";
    if (IsKind(file.kind, "AUTONOME")) {
        for (const EffPartLine &p : file.parts) {
            std::string line = p.model + " " + p.part + " " + p.script;
            if (p.nozbuffer)
                line += " nozbuffer";
            if (!p.frame.empty())
                line += " " + p.frame;
            SoundTail(line, p.sound, p.volume, p.loop);
            text += line + "\r\n";
        }
    } else if (IsKind(file.kind, "PERSO")) {
        for (const EffPersoLine &p : file.persos) {
            std::string line = p.script;
            SoundTail(line, p.sound, p.volume, p.loop);
            text += line + "\r\n";
        }
    }
    return text;
}

bool WriteEff(const std::string &path, const EffFile &file, std::string &error) {
    return WriteFileBytes(path, EffText(file), error);
}

std::string FxAutoCfgText(const FxAutoCfg &cfg) {
    // Only the five folders are copied; the other fields of EntityCfg keep their defaults.
    EntityCfg entity;
    entity.mesh = cfg.mesh;
    entity.texture = cfg.texture;
    entity.anim = cfg.anim;
    entity.automaton = cfg.automaton;
    entity.program = cfg.program;
    return EntityCfgText(entity);
}

bool WriteFxAutoCfg(const std::string &path, const FxAutoCfg &cfg, std::string &error) {
    return WriteFileBytes(path, FxAutoCfgText(cfg), error);
}

} // namespace tools
