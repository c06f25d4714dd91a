/*
 * Parses a whole string as hexadecimal, turning the exceptions std::stoul throws for empty or
 * non-hexadecimal text into false.
 */
#include "tools/commands.h"

namespace tools {

bool ParseHexWord(const std::string &text, uint32_t &value) {
    try {
        size_t used = 0;
        const unsigned long parsed = std::stoul(text, &used, 16);
        // Parsing stops at the first foreign character, so "12G" uses 2 of 3 and is refused.
        if (used != text.size() || parsed > 0xFFFFFFFFul)
            return false;
        value = static_cast<uint32_t>(parsed);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tools
