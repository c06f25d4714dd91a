#include "tools/mkdemo.h"

#include "framework/ini_file.h"
#include "tools/bf_writer.h"
#include "tools/catalog_writer.h"
#include "tools/commands.h"
#include "tools/demo_decor.h"
#include "tools/demo_effects.h"
#include "tools/demo_entities.h"
#include "tools/demo_hall_objects.h"
#include "tools/demo_interface.h"
#include "tools/demo_models.h"
#include "tools/demo_music.h"
#include "tools/demo_movies.h"
#include "tools/demo_prologue.h"
#include "tools/demo_databases.h"
#include "tools/demo_story.h"
#include "tools/demo_textures.h"
#include "tools/demo_warps.h"
#include "tools/icons_writer.h"
#include "tools/snr_writer.h"
#include "tools/demo_ui_docdb.h"
#include "tools/demo_ui_menu.h"
#include "tools/tgp_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

namespace tools {

namespace {

namespace fs = std::filesystem;

// The [Paths] folders that hold data below a data root; "Archive" (the saves) is always on disk.
const char *const kDataFolderKeys[] = {"Modules Decor", "Script Decor", "Objets",    "Scenario", "Warps",
                                       "Sound",         "Locale",       "Interface", "Screens",  "Movies",
                                       "Effects",       "BaseDoc",      "BaseJeu"};

bool IsSettingsFolder(const fs::path &relative) {
    std::string first = relative.begin()->string();
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return first == "system";
}

fs::path FromEnginePath(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return fs::path(text);
}

bool IsCatalog(const fs::path &relative) {
    std::string extension = relative.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".cat";
}

// Catalog sources are UTF-8 text; the installation gets them as UTF-16 catalogs.
bool WriteCatalogFromSource(const fs::path &source, const fs::path &target) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return WriteCatalogLines(target.string(), lines, CatalogEncoding::Utf16);
}

bool Fail(std::string &error, const std::string &what, const std::error_code &ec) {
    error = what + (ec ? ": " + ec.message() : std::string());
    return false;
}

// A [Paths] folder name from the installation's settings file; empty when unset.
std::string PathSetting(const std::string &iniFile, const char *key) {
    char buffer[512];
    ReadIniString(iniFile.c_str(), "Paths", key, buffer, sizeof buffer, "");
    return buffer;
}

// The folders the disc carries, below a data root: the movies (the start-up logos and the
// languages' own) and the voices, the bulk of a game's data, as a game of this kind ships them.
std::vector<fs::path> DiscFolders(const fs::path &stage, const std::string &iniFile) {
    std::vector<fs::path> folders;
    const std::string movies = PathSetting(iniFile, "Movies");
    if (!movies.empty())
        folders.push_back(FromEnginePath(movies));
    const std::string locale = PathSetting(iniFile, "Locale");
    std::error_code ec;
    if (locale.empty() || !fs::is_directory(stage / FromEnginePath(locale), ec))
        return folders;
    for (const fs::directory_entry &language : fs::directory_iterator(stage / FromEnginePath(locale), ec)) {
        if (!language.is_directory())
            continue;
        const fs::path base = FromEnginePath(locale) / language.path().filename();
        folders.push_back(base / "Voices");
        if (!movies.empty())
            folders.push_back(base / FromEnginePath(movies));
    }
    return folders;
}

// The staged data becomes a CD installation on archives: the disc's folders in the disc's own
// folder (TBO_CD.BF), the rest in TBO_DD.BF; the languages' locale.ini stay on disk as well, where
// start-up reads them (through the installation folder, never an archive). The registry file of
// config/ names the disc's folder as the pseudo CD with the label the installation asks for.
bool PackInstallation(const fs::path &install, const fs::path &stage, const std::string &iniFile,
                      std::string &error) {
    std::error_code ec;
    const fs::path disc = install / kDemoDiscFolder;
    const fs::path discStage = install / ".tbo_bigfile_disc_stage";
    fs::remove_all(discStage, ec);
    fs::create_directories(disc, ec);
    fs::create_directories(discStage, ec);
    if (ec)
        return Fail(error, "cannot create " + disc.string(), ec);
    for (const fs::path &folder : DiscFolders(stage, iniFile)) {
        if (!fs::exists(stage / folder, ec))
            continue;
        fs::create_directories((discStage / folder).parent_path(), ec);
        if (!ec)
            fs::rename(stage / folder, discStage / folder, ec);
        if (ec)
            return Fail(error, "cannot move " + folder.string() + " to the disc", ec);
    }
    const std::string locale = PathSetting(iniFile, "Locale");
    if (!locale.empty()) {
        for (const fs::directory_entry &language :
             fs::directory_iterator(stage / FromEnginePath(locale), ec)) {
            const fs::path relative = FromEnginePath(locale) / language.path().filename() / "locale.ini";
            if (!language.is_directory() || !fs::exists(stage / relative))
                continue;
            fs::create_directories((install / relative).parent_path(), ec);
            if (!ec)
                fs::copy_file(stage / relative, install / relative, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Fail(error, "cannot write " + (install / relative).string(), ec);
        }
    }
    if (!PackBfFolder(stage.string(), (install / "TBO_DD.BF").string(), error) ||
        !PackBfFolder(discStage.string(), (disc / "TBO_CD.BF").string(), error))
        return false;
    fs::remove_all(stage, ec);
    fs::remove_all(discStage, ec);
    if (!WriteIniString(iniFile.c_str(), "Install", "Type", "CD") ||
        !WriteIniInt(iniFile.c_str(), "Install", "UseBIF", 1))
        return Fail(error, "cannot write " + iniFile, {});

    const fs::path config = install / "config";
    fs::create_directories(config, ec);
    std::ofstream registry(config / "registry.ini", std::ios::binary | std::ios::trunc);
    // Named relative to the installation, so that the installation can be moved or renamed whole.
    registry << DemoPseudoCdRegistryText(kDemoDiscFolder);
    if (!registry)
        return Fail(error, "cannot write " + (config / "registry.ini").string(), {});
    return true;
}

} // namespace

std::string DemoPseudoCdRegistryText(const std::string &discFolder) {
    // The registry file's quoted strings escape the backslash, the quote and control bytes.
    std::string folder;
    for (unsigned char c : discFolder) {
        if (c == '\\' || c == '"') {
            folder += '\\';
            folder += static_cast<char>(c);
        } else if (c < 0x20) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            folder += hex;
        } else {
            folder += static_cast<char>(c);
        }
    }
    return "[software\\Zarn\\Tamber's Oath\\Pseudo CD]\n\"Folder\"=sz:\"" + folder + "\"\n\"Label\"=sz:\"" +
           kDemoDiscLabel + "\"\n";
}

std::string DemoSourceFolder() {
#ifdef TBO_DEMO_SOURCE_DIR
    return TBO_DEMO_SOURCE_DIR;
#else
    return (fs::path(__FILE__).parent_path().parent_path() / "demo").string();
#endif
}

bool MakeDemo(const std::string &folder, std::string &error) {
    return MakeDemo(folder, DemoOptions{}, error);
}

bool MakeDemo(const std::string &folder, const DemoOptions &options, std::string &error) {
    std::error_code ec;
    // The writers, like the engine, take a backslash for a folder separator: below such a folder the
    // files would land where the game never looks. Nothing is written then.
    if (fs::absolute(folder, ec).string().find('\\') != std::string::npos)
        return Fail(error,
                    "cannot write the demo into " + folder +
                        ": its path holds a backslash, which the game reads as a folder separator",
                    {});
    const fs::path install = folder;
    fs::create_directories(install, ec);
    if (ec)
        return Fail(error, "cannot create " + folder, ec);
    const fs::path source = DemoSourceFolder();
    if (!fs::is_directory(source, ec))
        return Fail(error, "demo sources not found at " + source.string(), ec);

    // Data goes below the data root: the installation itself, or a staging folder packed at the end.
    const fs::path stage = install / ".tbo_bigfile_stage";
    const fs::path dataRoot = options.bigfile ? stage : install;
    if (options.bigfile) {
        fs::remove_all(stage, ec);
        fs::create_directories(stage, ec);
        if (ec)
            return Fail(error, "cannot create " + stage.string(), ec);
    } else {
        fs::remove(install / "TBO_DD.BF", ec);
        fs::remove(install / kDemoDiscFolder / "TBO_CD.BF", ec);
        fs::remove(install / kDemoDiscFolder, ec); // only when it is empty
    }

    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(fs::relative(it->path(), source, ec));
    }
    if (ec)
        return Fail(error, "cannot read " + source.string(), ec);
    std::sort(files.begin(), files.end());
    for (const fs::path &relative : files) {
        fs::path target = (IsSettingsFolder(relative) ? install : dataRoot) / relative;
        fs::create_directories(target.parent_path(), ec);
        if (!ec && IsCatalog(relative)) {
            if (!WriteCatalogFromSource(source / relative, target))
                return Fail(error, "cannot write " + target.string(), {});
        } else if (!ec) {
            fs::copy_file(source / relative, target, fs::copy_options::overwrite_existing, ec);
        }
        if (ec)
            return Fail(error, "cannot write " + target.string(), ec);
    }

    // The folders the settings name, so that every path the engine builds exists.
    const std::string iniFile = folder + "\\System\\TAMBOATH.INI";
    for (const char *key : kDataFolderKeys) {
        std::string name = PathSetting(iniFile, key);
        if (!name.empty())
            fs::create_directories(dataRoot / FromEnginePath(name), ec);
        if (ec)
            return Fail(error, "cannot create the folder of [Paths] " + std::string(key), ec);
    }
    std::string archive = PathSetting(iniFile, "Archive");
    if (!archive.empty())
        fs::create_directories(install / FromEnginePath(archive), ec);
    if (ec)
        return Fail(error, "cannot create the save folder", ec);

    // Each language folder gets its catalogs, voices and movies folders.
    std::string locale = PathSetting(iniFile, "Locale");
    std::string movies = PathSetting(iniFile, "Movies");
    if (!locale.empty() && fs::is_directory(source / FromEnginePath(locale))) {
        for (const fs::directory_entry &language :
             fs::directory_iterator(source / FromEnginePath(locale), ec)) {
            if (!language.is_directory())
                continue;
            fs::path base = dataRoot / FromEnginePath(locale) / language.path().filename();
            for (const std::string &sub : {std::string("Catalogs"), std::string("Voices"), movies}) {
                if (!sub.empty())
                    fs::create_directories(base / FromEnginePath(sub), ec);
                if (ec)
                    return Fail(error, "cannot create the folders of " + base.string(), ec);
            }
        }
    }

    // Files that nothing else reads or writes (the menu's bar pictures, the logo movies start-up asks
    // for and their subtitles, the music and the voices) are written on a thread of their own while
    // the rest is built: their bytes don't depend on the order. Its folders are named here.
    const std::string screens = PathSetting(iniFile, "Screens");
    const std::string voices = (dataRoot / FromEnginePath(locale) / "english" / "Voices").string();
    const std::string interfaceFolder =
        (dataRoot / FromEnginePath(PathSetting(iniFile, "Interface"))).string();
    const std::string baseDoc = (dataRoot / FromEnginePath(PathSetting(iniFile, "BaseDoc"))).string();
    std::string asideError;
    bool asideWritten = false;
    std::jthread asideThread([&] {
        asideWritten =
            (screens.empty() ||
             WriteDemoVoiceCopyData((dataRoot / FromEnginePath(screens)).string(),
                                    (install / FromEnginePath(screens)).string(), voices, asideError)) &&
            (movies.empty() || (WriteDemoMovies((dataRoot / FromEnginePath(movies)).string(), asideError) &&
                                WriteDemoMovieSubtitles(dataRoot.string(), asideError))) &&
            WriteDemoMusic(interfaceFolder, baseDoc, voices, asideError);
    });

    const std::string objects = (dataRoot / FromEnginePath(PathSetting(iniFile, "Objets"))).string();
    if (!WriteDemoModels(objects, error))
        return false;
    // The models read their textures, and the scene its own, from the objects folder itself: the
    // entity configuration names no texture subfolder.
    if (!WriteDemoModelTextures(objects, error) || !WriteDemoSceneTextures(objects, error))
        return false;
    char eventScript[512];
    ReadIniString(iniFile.c_str(), "Files", "Script Automate", eventScript, sizeof eventScript,
                  kDemoEventScript);
    if (!WriteDemoEntities(objects, eventScript, error))
        return false;
    if (!WriteDemoHallObjects(objects, error))
        return false;
    if (!WriteDemoNarrative((dataRoot / FromEnginePath(PathSetting(iniFile, "Scenario"))).string(), error))
        return false;
    if (!WriteDemoStory((dataRoot / FromEnginePath(PathSetting(iniFile, "Scenario"))).string(),
                        (dataRoot / FromEnginePath(locale) / "english" / "Catalogs").string(), error))
        return false;

    if (!WriteDemoDecor(dataRoot.string(), iniFile, error))
        return false;
    // The warps are rendered from the decor models just written.
    if (!WriteDemoWarps((dataRoot / FromEnginePath(PathSetting(iniFile, "Warps"))).string(),
                        (dataRoot / FromEnginePath(PathSetting(iniFile, "Modules Decor"))).string(), error))
        return false;
    // The new game's prologue: its landscape, cast and chapter texts.
    if (!WriteDemoPrologue(dataRoot.string(), iniFile,
                           (dataRoot / FromEnginePath(locale) / "english" / "Catalogs").string(), error))
        return false;

    // The game task's icon databases (one per side) and the item texts of the HUD's three pages.
    if (!WriteDemoIcons((dataRoot / FromEnginePath(PathSetting(iniFile, "Interface"))).string(),
                        (dataRoot / FromEnginePath(locale) / "english" / "Catalogs").string(), error))
        return false;

    // The interfaces' resolution folders with their sprites, and their sounds folder.
    if (!WriteDemoInterface((dataRoot / FromEnginePath(PathSetting(iniFile, "Interface"))).string(), error))
        return false;

    // The encyclopaedia's and the journal's index files of both sides, their cards and catalogs.
    if (!WriteDemoDatabases((dataRoot / FromEnginePath(PathSetting(iniFile, "BaseDoc"))).string(),
                            (dataRoot / FromEnginePath(PathSetting(iniFile, "BaseJeu"))).string(),
                            (dataRoot / FromEnginePath(locale) / "english" / "Catalogs").string(), error))
        return false;
    if (!WriteDemoDocDbInterface((dataRoot / FromEnginePath(PathSetting(iniFile, "Interface"))).string(),
                                 error))
        return false;

    // The entity manager reads its effects below the objects folder, where its configuration says.
    if (!WriteDemoEffects((fs::path(objects) / FromEnginePath(kDemoEffectFolder)).string(), error))
        return false;

    // The splash pictures; the .tga ones stay on disk, where the engine opens them.
    if (!screens.empty() && !WriteDemoPictures((dataRoot / FromEnginePath(screens)).string(),
                                               (install / FromEnginePath(screens)).string(), error))
        return false;
    asideThread.join();
    if (!asideWritten) {
        error = asideError;
        return false;
    }

    if (options.frontEnd && !WriteIniInt(iniFile.c_str(), "Debug", "Accueil", 1))
        return Fail(error, "cannot write " + iniFile, {});

    if (options.bigfile)
        return PackInstallation(install, stage, iniFile, error);
    return true;
}

int RunMkDemo(const std::vector<std::string> &args) {
    DemoOptions options;
    std::vector<std::string> rest;
    for (const std::string &a : args) {
        if (a == "--bigfile")
            options.bigfile = true;
        else if (a == "--front-end")
            options.frontEnd = true;
        else
            rest.push_back(a);
    }
    if (rest.size() != 1 || rest[0].rfind("--", 0) == 0) {
        std::fputs("usage: tbotool mkdemo [--bigfile] [--front-end] DIR\n", stderr);
        return 64;
    }
    std::string error;
    if (!MakeDemo(rest[0], options, error)) {
        std::fprintf(stderr, "tbotool mkdemo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace tools
