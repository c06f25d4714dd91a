#pragma once
// The per-user registry, kept in a text file: `registry.ini` in the folder given by --config-dir,
// else in $XDG_CONFIG_HOME/tamboath (or ~/.config/tamboath). Keys are backslash-separated paths
// below the current user's root ("software\Zarn\Tamber's Oath\Options"); key components and value
// names match ignoring ASCII case, as the registry does. Values are typed: 32-bit numbers, strings
// (stored with their terminator) and raw bytes.
//
// The file is found as the game finds its other files (each name on its path matched ignoring
// letter case: "Registry.ini" is read and written in place). It is read once and kept; each call
// asks the system whether it changed since (and, while the file is too young for its time stamps
// to tell, compares its bytes), so that other processes and hand edits are seen. A change is
// written back at once; setting a value to what it holds writes nothing. Lookups go by name,
// whatever the size of the file, and a key of many levels costs no more than its length.
// Thread-safe.
//
// What cannot be read or written is said on stderr and in the box log (--box-log), in a line
// naming the file, and the run goes on with its settings in memory:
// - a file that is there but cannot be read (not a regular file once links are followed, such as
//   a named pipe, a device or a folder; or one the user may not read) is never waited on, read or
//   written over; what the run sets is kept until it ends;
// - a file with lines that are not understood is moved aside at the first write, to
//   "registry.ini.bad" (or ".bad2" and on: a copy kept before is never replaced), and a new one
//   holds what was understood;
// - when the file cannot be written, what the run sets is kept until it ends (said once, until a
//   write succeeds again).
//
// File layout, one key per block:
//   [software\Zarn\Tamber's Oath\Options]
//   "display size"=dword:00000001
//   "sound drv"=sz:"_none_"
//   @=hex(3):01,02,ff            (@ is the value without a name)
// Strings and names escape `\`, `"`, control bytes and bytes from 0x80 as \\, \", \n, \r, \t, \xHH.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum : uint32_t { kRegNone = 0, kRegString = 1, kRegBinary = 3, kRegDword = 4 };

struct RegistryValue {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
};

// Where the registry file is for the current options and environment.
std::string RegistryFilePath();

// Opens a key, creating it and every missing key above it.
bool RegistryCreateKey(const std::string &key);
bool RegistryKeyExists(const std::string &key);
// False when the key or the value does not exist.
bool RegistryQueryValue(const std::string &key, const std::string &name, RegistryValue &value);
// Creates the key when missing; replaces a value of that name whatever its type.
bool RegistrySetValue(const std::string &key, const std::string &name, const RegistryValue &value);
// False when the value does not exist.
bool RegistryDeleteValue(const std::string &key, const std::string &name);
// Deletes a key with its values. Refused (false) while the key has subkeys, or when it is missing.
bool RegistryDeleteKey(const std::string &key);

// Convenience readers for host code (drive table and the like). False when missing or of
// another type; a string comes back without its terminator.
bool RegistryGetString(const std::string &key, const std::string &name, std::string &text);
bool RegistryGetDword(const std::string &key, const std::string &name, uint32_t &number);

} // namespace host
