#pragma once
// Writer of effect scripts (".ses"): component declarations, then "main" blocks whose statements
// are built with the helpers below. Statements are text, so tests can write malformed blocks as
// easily as sound ones.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One parameter line: "Key = 1, 2, 3" or "Key = Word" (the word when it is not empty).
struct SesParam {
    std::string key;
    std::vector<int32_t> numbers;
    std::string word;
};

// "MAPPING" (a texture sequence) or "TRANSPARENCY" (a colour variation), or any other keyword.
struct SesComponent {
    std::string keyword = "MAPPING";
    std::string name;
    std::vector<SesParam> params;
};

struct SesMain {
    std::vector<std::string> frames;
    std::vector<std::string> statements;
};

struct SesScript {
    std::vector<SesComponent> components;
    std::vector<SesMain> mains;
};

// A texture sequence of that many cells over a sheet of columns x rows cells of 16 x 16 texels.
SesComponent SesMapping(const std::string &name, int32_t textures, int32_t duree, int32_t columns = 4,
                        int32_t rows = 4);
// A colour variation of the given type and variation words, with one "Degree" line per key:
// (time, r, g, b) in 0..255.
struct SesKey {
    int32_t time = 0;
    int32_t r = 0, g = 0, b = 0;
};
SesComponent SesTransparency(const std::string &name, const std::string &type,
                             const std::string &variationType, const std::vector<SesKey> &keys);

// Statements: "name(rate)", "loop(count) { ... }" (count < 0: endless), "parallelEffects { Frame
// n : { ... } ... }" and a bare word (a sub-effect such as "x_smoke").
std::string SesCall(const std::string &component, int32_t rate = 30);
std::string SesLoop(int32_t count, const std::vector<std::string> &statements);
struct SesBranch {
    uint32_t frame = 0;
    std::vector<std::string> statements;
};
std::string SesParallel(const std::vector<SesBranch> &branches);
// "{ a; b; }"
std::string SesBlock(const std::vector<std::string> &statements);

std::string SesText(const SesScript &script);
bool WriteSesScript(const std::string &path, const SesScript &script, std::string &error);

} // namespace tools
