#pragma once
// What every fuzz target shares: a private data root in a temporary folder (the readers name
// their files relative to the data roots, as in the game), the bytes of one run written into it,
// and a quiet host so that warnings do not flood the fuzzer's output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CAEngine;
class CInterp;
class CLevelWorld;

namespace fuzz {

// The folder (ending with '/') that is the only data root of this process, made on first use and
// removed at exit. Big-file mode is off.
const std::string &DataRoot();

// Writes the bytes at a '/'-separated name below the data root (folders made as needed) and
// returns the file's path on disk.
std::string PutFile(const std::string &name, const uint8_t *data, size_t size);
std::string PutFile(const std::string &name, const std::string &bytes);

// Makes the demo installation in the data root, once per process, for readers whose files name
// others (animations, event lists, models).
void UseDemoInstallation();

// A data folder of the demo installation's [Paths] (its System\\TAMBOATH.INI), with its final
// backslash.
std::string DataFolder(const char *key);

// The demo's world (initialised), adventure engine and a restoring interpreter built from the open
// save archive's "Int", as a game loaded from a save builds them.
struct RestoringGame {
    std::unique_ptr<CLevelWorld> world;
    std::unique_ptr<CAEngine> engine;
    std::unique_ptr<CInterp> interp;
    ~RestoringGame();
};
// False when the world cannot start.
bool MakeRestoringGame(RestoringGame &game);

// Removes a file below the data root, if present.
void RemoveFile(const std::string &name);

// The bytes as one string (for stream readers and text parsers).
inline std::string AsString(const uint8_t *data, size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// Runs the reader and swallows the errors a damaged file is allowed to raise (the engine's
// exceptions all derive from std::exception). Anything else, and any sanitizer report, is a fault.
template <class F> void Guarded(F &&reader) {
    try {
        reader();
    } catch (const std::exception &) {
    }
}

} // namespace fuzz
