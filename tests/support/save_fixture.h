#pragma once
// Game saves written and read back by the tests of the records that go into them: user 0, the
// "Saves\" folder of the data root (its USER00 folder must exist), side 'C'.
#include "framework/save_archive.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "tests/support/test_support.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// Starts the game save of the slot: the header numbers, a picture of the size the game writes,
// and the "Int" section without which the save does not open again. The caller writes its own
// sections and closes the archive.
inline bool BeginGameSave(uint32_t slot) {
    SaveVersion = 4;
    SaveRevision = 54;
    CPixelFormat format;
    CMipSurface picture;
    picture.Create(192, 144, format.SetFromCode(138));
    if (!CreateSaveArchive("Saves\\", 0, slot, 'C', picture, false))
        return false;
    SaveWriteSection("Int");
    SaveWriteUInt("Side ", 1);
    SaveWriteUInt("Quest", 3);
    SaveWriteUInt("Chapt", 2);
    return true;
}

// Opens the game save of the slot and moves into the first object of the section, reading its
// class (and, with wantId, its id). False when any step fails.
inline bool OpenGameSaveObject(uint32_t slot, const char *section, bool wantId, CStr &className,
                               uint32_t &id) {
    return OpenSaveArchive("Saves\\", 0, slot, 'C', false) && SaveSeekSection(section, false) &&
           SaveNextObject(wantId, className, id);
}

// The text of the game save of the slot under the data root folder.
inline std::string GameSaveText(const TempDir &root, uint32_t slot) {
    char name[16];
    std::snprintf(name, sizeof name, "G%02uC.SAV", static_cast<unsigned>(slot));
    std::ifstream in(std::filesystem::path(root.Path()) / "Saves" / "USER00" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace test_support
