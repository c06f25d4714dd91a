/*
 * Builds effect scripts as plain text. The component helpers fill parameter lists, the statement
 * helpers return strings that nest in one another, and SesText joins both into the file's content,
 * components before main blocks. Nothing checks names, frames or statements, so what the caller
 * passes in appears unchanged.
 */
#include "tools/ses_writer.h"
#include "tools/file_out.h"

#include <fstream>

namespace tools {

// Columns and rows become texel sizes: 4 columns give SizeX 64. `textures` is written as given and
// is not compared with columns * rows.
SesComponent SesMapping(const std::string &name, int32_t textures, int32_t duree, int32_t columns,
                        int32_t rows) {
    SesComponent c;
    c.keyword = "MAPPING";
    c.name = name;
    c.params = {{"NumberOfTextures", {textures}, ""}, {"SizeX", {columns * 16}, ""},
                {"SizeY", {rows * 16}, ""},           {"SizeTextureX", {16}, ""},
                {"SizeTextureY", {16}, ""},           {"Duree", {duree}, ""}};
    return c;
}

SesComponent SesTransparency(const std::string &name, const std::string &type,
                             const std::string &variationType, const std::vector<SesKey> &keys) {
    SesComponent c;
    c.keyword = "TRANSPARENCY";
    c.name = name;
    c.params = {{"Type", {}, type},
                {"VariationType", {}, variationType},
                {"NbKeys", {static_cast<int32_t>(keys.size())}, ""}};
    // The time goes into the key's name: time 128 with colour (255, 0, 0) becomes "Degree128 =
    // 255, 0, 0". NbKeys comes from the same vector, so it agrees with the number of these lines.
    for (const SesKey &key : keys)
        c.params.push_back({"Degree" + std::to_string(key.time), {key.r, key.g, key.b}, ""});
    return c;
}

std::string SesCall(const std::string &component, int32_t rate) {
    return component + "(" + std::to_string(rate) + ")";
}

// Adds the semicolon after each statement itself, so statements are passed without one. The
// closing brace has no line feed after it, which lets the block serve as a statement inside
// another.
std::string SesBlock(const std::vector<std::string> &statements) {
    std::string text = "{\n";
    for (const std::string &statement : statements)
        text += "    " + statement + ";\n";
    return text + "}";
}

// A negative count leaves the parentheses empty, "loop() {", while 0 is written out as "loop(0)
// {".
std::string SesLoop(int32_t count, const std::vector<std::string> &statements) {
    return "loop(" + (count < 0 ? std::string() : std::to_string(count)) + ") " + SesBlock(statements);
}

std::string SesParallel(const std::vector<SesBranch> &branches) {
    std::string text = "parallelEffects {\n";
    for (const SesBranch &branch : branches)
        text += "Frame " + std::to_string(branch.frame) + " : " + SesBlock(branch.statements) + "\n";
    return text + "}";
}

std::string SesText(const SesScript &script) {
    std::string text = "! effect script\n";
    for (const SesComponent &component : script.components) {
        // The keyword, two tokens the reader passes over, the name and the brace.
        text += component.keyword + " : Component " + component.name + " {\n";
        for (const SesParam &param : component.params) {
            text += "    " + param.key + " = ";
            // A word takes precedence over numbers; with neither, the line ends after the equals
            // sign.
            if (!param.word.empty()) {
                text += param.word;
            } else {
                for (size_t i = 0; i < param.numbers.size(); ++i)
                    text += (i ? ", " : "") + std::to_string(param.numbers[i]);
            }
            text += "\n";
        }
        text += "}\n";
    }
    for (const SesMain &main : script.mains) {
        text += "main : Frames ";
        // The separator goes before each frame but the first, so an empty list adds nothing after
        // "Frames ".
        for (size_t i = 0; i < main.frames.size(); ++i)
            text += (i ? ", " : "") + main.frames[i];
        text += "\n" + SesBlock(main.statements) + "\n";
    }
    return text;
}

bool WriteSesScript(const std::string &path, const SesScript &script, std::string &error) {
    return WriteFileBytes(path, SesText(script), error);
}

} // namespace tools
