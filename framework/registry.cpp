/*
 * Stores and fetches numbers and texts under a key path built from company, product and section.
 * To reach a value, the code builds the path with SectionKey, opens it with RegistryCreateKey and
 * only then touches the value, so a failed open ends the call before a value is read or changed.
 * Values travel as raw bytes: the writers set a type, but the readers go by the size of the data
 * alone.
 */
#include "framework/registry.h"

#include "host/registry_file.h"

#include <cstring>
#include <string>

namespace {

// A null part counts as empty text, but its backslash stays in the path.
std::string ProductKey(const char *company, const char *product) {
    return std::string("software\\") + (company ? company : "") + "\\" + (product ? product : "");
}

std::string SectionKey(const char *company, const char *product, const char *section) {
    return ProductKey(company, product) + "\\" + (section ? section : "");
}

// Copies text into the buffer, cut to fit.
void CopyCut(char *buffer, uint32_t bufferSize, const char *text) {
    if (bufferSize == 0)
        return;
    size_t n = std::strlen(text);
    if (n > bufferSize - 1)
        n = bufferSize - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

} // namespace

int32_t ReadRegistryInt(const char *company, const char *product, const char *section, const char *name,
                        int32_t defaultValue) {
    std::string key = SectionKey(company, product, section);
    if (!host::RegistryCreateKey(key))
        return defaultValue;
    host::RegistryValue value;
    // A value of more than 4 bytes is rejected rather than cut; an empty one passes and gives 0.
    if (!host::RegistryQueryValue(key, name ? name : "", value) || value.data.size() > 4)
        return defaultValue;
    // Bytes the value does not have stay zero.
    uint32_t number = 0;
    // Low byte first: the bytes 10 27 (hex) give 0x2710, which is 10000.
    for (size_t i = 0; i < value.data.size(); ++i)
        number |= static_cast<uint32_t>(value.data[i]) << (8 * i);
    return static_cast<int32_t>(number);
}

bool ReadRegistryString(const char *company, const char *product, const char *section, const char *name,
                        char *buffer, uint32_t bufferSize, const char *defaultText) {
    if (!defaultText)
        defaultText = "";
    std::string key = SectionKey(company, product, section);
    host::RegistryValue value;
    if (!host::RegistryCreateKey(key) || !host::RegistryQueryValue(key, name ? name : "", value)) {
        CopyCut(buffer, bufferSize, defaultText);
        return false;
    }
    // With no room for even a terminator, the result only tells whether the value was empty.
    if (bufferSize == 0)
        return value.data.empty();
    if (value.data.empty()) {
        buffer[0] = '\0';
        return true;
    }
    // With a 4-byte buffer, a 5-byte value leaves 3 bytes and a terminator and returns false,
    // while the 4 bytes of abc with its terminator fit whole.
    if (value.data.size() > bufferSize) {
        std::memcpy(buffer, value.data.data(), bufferSize - 1);
        buffer[bufferSize - 1] = '\0';
        return false;
    }
    std::memcpy(buffer, value.data.data(), value.data.size());
    // A value stored without its terminator is terminated here; when it fills the buffer
    // exactly, its last byte gives way to the terminator.
    if (value.data.size() < bufferSize)
        buffer[value.data.size()] = '\0';
    else
        buffer[bufferSize - 1] = '\0';
    return true;
}

bool WriteRegistryInt(const char *company, const char *product, const char *section, const char *name,
                      int32_t value) {
    std::string key = SectionKey(company, product, section);
    if (!host::RegistryCreateKey(key))
        return false;
    host::RegistryValue v;
    v.type = host::kRegDword;
    uint32_t n = static_cast<uint32_t>(value);
    // Shifting makes the stored order low byte first on any machine, matching ReadRegistryInt: 258
    // becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        v.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return host::RegistrySetValue(key, name ? name : "", v);
}

bool WriteRegistryString(const char *company, const char *product, const char *section, const char *name,
                         const char *text) {
    if (!name) {
        // The product key is opened here because opening the section key would create it just to
        // delete it.
        if (!host::RegistryCreateKey(ProductKey(company, product)))
            return false;
        return host::RegistryDeleteKey(SectionKey(company, product, section));
    }
    std::string key = SectionKey(company, product, section);
    if (!host::RegistryCreateKey(key))
        return false;
    if (!text)
        return host::RegistryDeleteValue(key, name);
    host::RegistryValue v;
    v.type = host::kRegString;
    v.data.assign(text, text + std::strlen(text) + 1);
    return host::RegistrySetValue(key, name, v);
}

bool GetAppPath(const char *programFile, char *buffer, uint32_t bufferSize) {
    return false;
}
