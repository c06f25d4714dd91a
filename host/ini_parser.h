#pragma once
// INI files with the rules of the Windows profile functions: section and key names match ignoring
// ASCII case and the blanks around them; the first matching section and the first matching key in
// it win; a value is trimmed, and one pair of matching quotes (" or ') around it is removed; lines
// starting with ';' are comments. Files are 8-bit text with CR LF or LF line ends; the file name is
// an engine path (backslashes, any letter case). Thread-safe.
#include <string>

namespace host {

// False when the file, the section or the key is missing.
bool IniReadValue(const std::string &file, const std::string &section, const std::string &key,
                  std::string &value);

// Writes key=value into the section, replacing the key's line in place or adding it after the
// section's last entry; creates the file (its folder must exist) and appends the section when
// missing. A null value deletes the key; a null key deletes the whole section. Other lines are kept
// as they were. False when section is null or the file cannot be written.
bool IniWriteValue(const std::string &file, const char *section, const char *key, const char *value);

} // namespace host
