/*
 * Gives the fuzz targets a private folder to read from and builds the demo's game objects in it.
 * All file helpers go through one Root object, made on first use, whose constructor also points
 * the data roots, the options folder and the box log at that folder. The demo is written there
 * once per process. MakeRestoringGame reads the demo's INI file for its folders, so
 * UseDemoInstallation has to come before it.
 */
#include "fuzz/fuzz_support.h"

#include "adventure/aengine.h"
#include "framework/data_roots.h"
#include "framework/ini_file.h"
#include "host/message_box.h"
#include "host/options.h"
#include "narrative/interp.h"
#include "tools/demo_entities.h"
#include "tools/file_out.h"
#include "tools/mkdemo.h"
#include "world/level_world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

struct Root {
    Root() {
        std::random_device rd;
        // Writers sync every file they replace: a memory file system keeps that cheap. libFuzzer
        // may end the process without destructors, so scripts/fuzz names a folder it removes.
        std::error_code ec;
        const char *chosen = std::getenv("TBO_FUZZ_TMP");
        // A non-empty TBO_FUZZ_TMP wins, then /dev/shm if it is a directory, then the system's
        // temporary folder. The error code keeps a failed check of /dev/shm from throwing.
        const fs::path base = chosen && *chosen                  ? fs::path(chosen)
                              : fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                 : fs::temp_directory_path();
        // The random numbers keep processes that run side by side in separate folders.
        folder = base / ("tbo_fuzz_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(folder);
        text = folder.string() + "/";
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot(text.c_str());
        // The registry file lives in the configuration folder: keep it inside the root too.
        host::GetOptions().configDir = text + "config";
        // Boxes still go to stderr; the log keeps them off the disk's shared folders.
        host::SetBoxLog(text + "boxes.log");
    }
    ~Root() {
        std::error_code ec;
        // The error code form is used because an exception must not leave a destructor.
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::string text;
};

Root &TheRoot() {
    static Root root;
    return root;
}

} // namespace

const std::string &DataRoot() {
    return TheRoot().text;
}

std::string PutFile(const std::string &name, const std::string &bytes) {
    // The name has to be relative: joining an absolute path would replace the folder and lead
    // outside the root.
    const std::string path = (TheRoot().folder / name).string();
    std::string error;
    tools::WriteFileBytes(path, bytes, error);
    return path;
}

std::string PutFile(const std::string &name, const uint8_t *data, size_t size) {
    return PutFile(name, std::string(reinterpret_cast<const char *>(data), size));
}

void UseDemoInstallation() {
    // The static's initialiser runs on the first call only, so later calls cost next to nothing. A
    // failure ends the process, as no input could be tried without the demo.
    static const bool made = [] {
        std::string error;
        if (!tools::MakeDemo(DataRoot(), error)) {
            std::fprintf(stderr, "fuzz: the demo installation could not be made: %s\n", error.c_str());
            std::abort();
        }
        return true;
    }();
    (void)made;
}

std::string DataFolder(const char *key) {
    char buffer[512];
    const std::string ini = DataRoot() + "System\\TAMBOATH.INI";
    // An absent key reads as empty text, and the result is then a lone backslash.
    ReadIniString(ini.c_str(), "Paths", key, buffer, sizeof buffer, "");
    return std::string(buffer) + "\\";
}

// Defined here, where the three classes are complete, because the header only declares them and
// unique_ptr needs the full type to delete. Members go in reverse order, interpreter, engine,
// world, so each is destroyed before the objects whose pointers it was given.
RestoringGame::~RestoringGame() = default;

bool MakeRestoringGame(RestoringGame &game) {
    game.world = std::make_unique<CLevelWorld>(
        DataFolder("Script Decor").c_str(), DataFolder("Modules Decor").c_str(), DataFolder("Objets").c_str(),
        DataFolder("Warps").c_str(), DataFolder("Sound").c_str(), tools::kDemoEventScript, 0, 0, 0);
    // The engine and interpreter are built only on a started world; on failure the world stays in
    // the structure until the caller drops it.
    if (!game.world->Init())
        return false;
    game.engine = std::make_unique<CAEngine>(game.world.get(), DataFolder("Scenario").c_str(), "", "",
                                             DataFolder("Sound").c_str(), false, 100);
    game.interp =
        std::make_unique<CInterp>(game.engine.get(), game.world.get(), DataFolder("Scenario").c_str(), true);
    return true;
}

void RemoveFile(const std::string &name) {
    std::error_code ec;
    fs::remove(TheRoot().folder / name, ec);
}

} // namespace fuzz
