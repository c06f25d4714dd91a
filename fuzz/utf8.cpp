// The UTF-8 decoder that takes the system's texts (folder names, locale formats) into the engine,
// both ways it is used. What decodes without a mark re-encodes to the input, and no ASCII
// character (a NUL, a separator, a dot: what the checks on a name look for) comes out unless the
// input holds it as that very byte, since a longer spelling of one would pass those checks.
#include "framework/utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace {

// The encoders stop at a NUL: each run between two is encoded on its own.
template <typename Text, typename Encode> std::string EncodeAcrossNuls(const Text &text, Encode encode) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t nul = text.find(typename Text::value_type(0), start);
        out += encode(text.substr(start, nul == Text::npos ? Text::npos : nul - start).c_str());
        if (nul == Text::npos)
            return out;
        out += '\0';
        start = nul + 1;
    }
}

template <typename Text> std::array<size_t, 0x80> AsciiCounts(const Text &text) {
    std::array<size_t, 0x80> counts{};
    for (const auto unit : text) {
        const auto value = static_cast<std::make_unsigned_t<typename Text::value_type>>(unit);
        if (value < 0x80)
            ++counts[value];
    }
    return counts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::array<size_t, 0x80> inputAscii = AsciiCounts(input);

    const std::u16string wide = Utf8ToWide(input);
    // An ASCII unit comes from that byte alone, and each byte gives one unit at most.
    if (AsciiCounts(wide) != inputAscii || wide.size() > input.size())
        __builtin_trap();
    if (wide.find(u'\uFFFD') == std::u16string::npos &&
        EncodeAcrossNuls(wide, [](const char16_t *text) { return WideToUtf8(text); }) != input)
        __builtin_trap();

    // The 8-bit text marks what it lacks with '?', which the input may hold as well.
    const std::string ansi = Utf8ToAnsi(input);
    std::array<size_t, 0x80> ansiAscii = AsciiCounts(ansi);
    if (ansi.size() > input.size() || ansiAscii['?'] < inputAscii['?'])
        __builtin_trap();
    const bool marked = ansiAscii['?'] != inputAscii['?'];
    ansiAscii['?'] = inputAscii['?'];
    if (ansiAscii != inputAscii)
        __builtin_trap();
    if (!marked && EncodeAcrossNuls(ansi, [](const char *text) { return AnsiToUtf8(text); }) != input)
        __builtin_trap();
    return 0;
}
