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
    if (!GetProfileFolder())
        return;
    world->Pause();
    engine->PauseClock();
    interp->PauseClock();

    const std::string folder = FolderPath(kFolderArchive);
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
    bool saved = CreateSaveArchive(folder.c_str(), static_cast<uint32_t>(CurrentUser),
                                   static_cast<uint32_t>(saveSlotNumber), side != 0 ? 'P' : 'C', thumbnail,
                                   isAutosave);
    saved = saved && world->Save() && engine->Save() && interp->Save() &&
            (!encyclopaedia || encyclopaedia->Save()) && (!journal || journal->Save());
    if (!saved) {
        // The writer may still hold an archive (its picture failed): a line it refuses marks the
        // archive failed, and the close then throws the temporary files away.
        SaveWriteString("Discard", "\"");
    }
    saved = CloseSaveArchive() && saved;

    RenderWorld(*world);
    interp->ResumeClock();
    engine->ResumeClock();
    world->Resume();
    if (!saved)
        ShowWarning("La partie n'a pas pu \xEAtre sauvegard\xE9"
                    "e.\nLa sauvegarde pr\xE9"
                    "c\xE9"
                    "dente est conserv\xE9"
                    "e.");
}

void CGame::CarryOutSaveRequests(bool engineRequest) {
    if (state == kGameEnding || InstallType == kInstallVolatile || !world || !engine)
        return;
    if (saveRequested && saveSlot != 0)
        SaveGame(saveSlot, false);
    if ((engineRequest && engine->AutosaveWanted) || (saveRequested && saveSlot == 0))
        SaveGame(0, true);
}
