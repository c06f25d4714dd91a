// The game task's saves: the encyclopaedia and the journal it owns, writing one save (slot or
// autosave) with its thumbnail, and the save requests carried out by the next frame.
#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/game.h"
#include "app/installation.h"
#include "app/languages.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "gfx2d/surface_convert.h"
#include "narrative/interp.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "world/level_world.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kThumbnailWidth = 192;
constexpr int32_t kThumbnailHeight = 144;

std::string FolderPath(AppFolder folder) {
    CStr path;
    MakeFolderPath(AppFolders[folder].Text(), path);
    return path.Text() ? path.Text() : "";
}

void DatabaseFont(FontKind kind, CStr &name, int32_t &size) {
    int32_t size640 = 0, size800 = 0;
    GetFontSettings(kind, name, size640, size800);
    size = DisplayWindow.GetWidth() == 640 ? size640 : size800;
}

void RenderWorld(CLevelWorld &world) {
    world.Render(&BackBufferSurface, DisplayHardware3D ? nullptr : &ZBufferSurface, 0);
}

// Why the writer failed, for the player: the system's error number it met, or none when it refused
// what it was given.
std::string SaveFailureCause(int32_t error) {
    switch (error) {
    case 0:
        return "une partie du jeu n'a pas pu \xEAtre \xE9"
               "crite";
    case ENOSPC:
    case EDQUOT:
        return "le disque est plein";
    case EROFS:
        return "le disque est en lecture seule";
    case EACCES:
    case EPERM:
        return "l'\xE9"
               "criture est refus\xE9"
               "e dans le dossier des sauvegardes";
    case EISDIR:
        return "un dossier porte le nom d'un fichier de la sauvegarde";
    case ENOTDIR:
        return "un fichier porte le nom d'un dossier de son chemin";
    case ENOENT:
        return "un dossier de son chemin n'existe pas";
    case ENAMETOOLONG:
        return "son chemin est trop long";
    case EIO:
        return "le disque n'a pas pu \xEAtre lu ou \xE9"
               "crit";
    default: {
        // The system's own words would be English inside a French sentence: its number says enough
        // to whoever looks into it.
        char text[64];
        std::snprintf(text, sizeof text, "erreur du syst\xE8me num\xE9ro %d", static_cast<int>(error));
        return text;
    }
    }
}

// Why the writer failed; a folder in the way of one of the save's files is named, as the player
// has to move it.
std::string WriteFailure(int32_t error) {
    const CStr file = SaveArchiveErrorFile();
    if (error == EISDIR && file.Length() > 0)
        return std::string("le fichier ") + file.Text() +
               " ne peut pas \xEAtre \xE9"
               "crit (un dossier porte d\xE9j\xE0 ce nom)";
    return SaveFailureCause(error);
}

// Why the archive folder or the profile's folder inside it could not be made.
std::string ProfileFolderFailure(const std::string &folder, int32_t error) {
    std::string cause;
    if (error == EEXIST)
        cause = "un fichier porte d\xE9j\xE0 ce nom";
    else if (error == EACCES || error == EPERM)
        cause = "l'\xE9"
                "criture est refus\xE9"
                "e dans le dossier qui le contient";
    else
        cause = SaveFailureCause(error);
    return "le dossier " + folder + " ne peut pas \xEAtre cr\xE9\xE9 (" + cause + ")";
}

// The player is told which save failed and why, and that the previous one is kept only when there
// was one.
void WarnSaveFailed(int32_t slot, bool autosave, bool previousKept, const char *cause) {
    char which[64];
    if (autosave)
        std::snprintf(which, sizeof which, "la sauvegarde automatique");
    else
        std::snprintf(which, sizeof which, "l'emplacement %d", static_cast<int>(slot));
    ShowWarning("La partie n'a pas pu \xEAtre sauvegard\xE9"
                "e dans %s : %s.%s",
                which, cause,
                previousKept ? "\nLa sauvegarde pr\xE9"
                               "c\xE9"
                               "dente est conserv\xE9"
                               "e."
                             : "");
}

} // namespace

void CGame::CreateDatabases(bool restore) {
    delete encyclopaedia;
    encyclopaedia = nullptr;
    delete journal;
    journal = nullptr;
    CStr font;
    int32_t size = 0;
    DatabaseFont(kFontDocDB, font, size);
    encyclopaedia =
        new CIntBaseDoc(FolderPath(kFolderBaseDoc).c_str(), side != 0, font.Text(), size, true, false);
    if (restore)
        encyclopaedia->Restore();
    DatabaseFont(kFontGameDB, font, size);
    journal = new CIntBaseJeu(FolderPath(kFolderBaseJeu).c_str(), side != 0, font.Text(), size, true, false);
    // A modeless task from now on, suspended and hidden until the player opens it; it draws under
    // the game, which draws a replayed scene over it.
    journal->RunModeless();
    journal->Hide();
    SetTaskDrawOrder(journal, 99);
    journal->SetQuest(quest);
    if (restore)
        journal->Restore();
}

void CGame::SaveGame(int32_t saveSlotNumber, bool isAutosave) {
    if (!interp || !engine || !world)
        return;
    saveRequested = 0;
    const std::string folder = FolderPath(kFolderArchive);
    const char sideLetter = side != 0 ? 'P' : 'C';
    const auto user = static_cast<uint32_t>(CurrentUser);
    const auto slotNumber = static_cast<uint32_t>(saveSlotNumber);
    const bool previous = SaveArchiveExists(folder.c_str(), user, slotNumber, sideLetter, isAutosave);
    // A game in play without its databases (they could not be made) would be saved without their
    // sections, and no load accepts such a save.
    if (!encyclopaedia || !journal) {
        WarnSaveFailed(saveSlotNumber, isAutosave, previous,
                       "l'encyclop\xE9"
                       "die et le journal de la partie n'existent pas");
        return;
    }
    std::string failedFolder;
    int32_t folderError = 0;
    if (!GetProfileFolder(failedFolder, folderError)) {
        WarnSaveFailed(saveSlotNumber, isAutosave, previous,
                       ProfileFolderFailure(failedFolder, folderError).c_str());
        return;
    }
    Hold(GameHolder::Save);

    int32_t viewport[4], projection[4];
    world->GetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    world->GetProjectionArea(projection[0], projection[1], projection[2], projection[3]);
    world->SetViewport(0, 0, kThumbnailWidth, kThumbnailHeight);
    world->SetProjectionArea(0, 0, kThumbnailWidth, kThumbnailHeight);
    RenderWorld(*world);
    world->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    world->SetProjectionArea(projection[0], projection[1], projection[2], projection[3]);

    CMipSurface thumbnail;
    thumbnail.Create(kThumbnailWidth, kThumbnailHeight, ScreenPixelFormat);
    LockAndConvert(thumbnail, BackBufferSurface, false, 0);

    // Each owner writes only into an open archive; any failure discards the whole save, so the
    // previous one stays as it was.
    bool saved = CreateSaveArchive(folder.c_str(), user, slotNumber, sideLetter, thumbnail, isAutosave);
    saved = saved && world->Save() && engine->Save() && interp->Save() && encyclopaedia->Save() &&
            journal->Save();
    if (!saved) {
        // The writer may still hold an archive (its picture failed): a line it refuses marks the
        // archive failed, and the close then throws the temporary files away.
        SaveWriteString("Discard", "\"");
    }
    saved = CloseSaveArchive() && saved;

    RenderWorld(*world);
    LetGo(GameHolder::Save);
    if (!saved)
        WarnSaveFailed(saveSlotNumber, isAutosave, previous, WriteFailure(SaveArchiveError()).c_str());
}

void CGame::CarryOutSaveRequests(bool engineRequest) {
    if (state == kGameEnding || InstallType == kInstallVolatile || !world || !engine)
        return;
    if (saveRequested && saveSlot != 0)
        SaveGame(saveSlot, false);
    if ((engineRequest && engine->AutosaveWanted) || (saveRequested && saveSlot == 0))
        SaveGame(0, true);
}

void CGame::DropSaveRequests() {
    saveRequested = 0;
    if (engine)
        engine->AutosaveWanted = false;
}
