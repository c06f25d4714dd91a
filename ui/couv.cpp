#include "ui/couv.h"

#include "app/pictures.h"
#include "gfx2d/surface_convert.h"
#include "platform/display_setup.h"

CCouv::CCouv(const char *pictureFolder, const char *name, bool flag1, bool flag2, bool flag3)
    : CTask(name, -1, kRunPriority, kDrawOrder),
      folder(pictureFolder ? pictureFolder : ""), flags{flag1, flag2, flag3} {}

bool CCouv::Init() {
    loaded = LoadPicture(folder + (name ? name : ""), picture);
    return true;
}

bool CCouv::Draw() {
    if (loaded)
        LockAndConvert(BackBufferSurface, picture, false, 0);
    return true;
}
