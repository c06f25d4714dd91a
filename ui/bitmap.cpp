/*
 * Fills a widget's own surface with a picture, read from a file or handed in, and copies it to the
 * screen when the widget is drawn. Parsing a template only notes the picture's name; Create makes
 * the surface at the widget's size and then loads into it. Both sources pass through
 * ScaleIntoPicture, so drawing needs neither the file nor the caller's surface. After parsing,
 * hasPicture means that a picture was named; once Create has run, it means that one is really
 * there.
 */
#include "ui/bitmap.h"

#include "framework/datafile.h"
#include "framework/errors.h"
#include "gfx2d/rect_copy.h"
#include "gfx2d/surface_convert.h"
#include "ui/interfaces.h"

#include <algorithm>
#include <cstring>

namespace {

// Locks a surface for reading or writing unless its holder locked it already.
class LockUnlessLocked {
public:
    LockUnlessLocked(CSurfaceDesc &surface, uint32_t mode) : surface_(surface), locked_(!surface.IsLocked()) {
        // Remembers who locked: a surface its caller holds locked is neither locked twice nor
        // unlocked here at the end.
        if (locked_)
            surface_.Lock(mode, 0);
    }
    ~LockUnlessLocked() {
        if (locked_) {
            surface_.flags &= kSurfaceUnlockMask;
            surface_.Unlock();
        }
    }

private:
    CSurfaceDesc &surface_;
    bool locked_;
};

} // namespace

bool ReadRawPicture(const char *fileName, CMipSurface &out) {
    CDataFile file;
    if (!file.Open(fileName, DF_READ | DF_SHARE_DENY_WRITE)) {
        ShowWarning("CWidgetBitmap::LoadPicture - Fichier non trouv\xE9 (nom:%s) !", fileName);
        return false;
    }
    uint8_t header[4] = {};
    uint32_t size = 0;
    if (!file.Read(header, 4) || !file.GetSize(&size)) {
        ShowWarning("CWidgetBitmap::LoadPicture - Fichier tronqu\xE9 (nom:%s) !", fileName);
        return false;
    }
    const uint32_t width = header[0] | header[1] << 8;
    const uint32_t height = header[2] | header[3] << 8;
    // 64-bit, since 65535 x 65535 x 2 is about 8.6 billion and would wrap in 32 bits.
    const uint64_t pixelBytes = uint64_t{width} * height * 2;
    if (width == 0 || height == 0) {
        ShowWarning("CWidgetBitmap::LoadPicture - Image vide (nom:%s;taille:%ux%u) !", fileName, width, height);
        return false;
    }
    // Checked before anything is allocated: the header alone must not decide the allocation.
    if (size < 4 || uint64_t{size} - 4 < pixelBytes) {
        ShowWarning("CWidgetBitmap::LoadPicture - Fichier tronqu\xE9 (nom:%s;taille:%ux%u) !", fileName, width,
                    height);
        return false;
    }
    out.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), InterfacePixelFormat());
    LockUnlessLocked lock(out, kSurfaceLockWrite);
    for (uint32_t y = 0; y < height; ++y) {
        if (!file.Read(out.Row(static_cast<int32_t>(y)), width * 2)) {
            ShowWarning("CWidgetBitmap::LoadPicture - Fichier tronqu\xE9 (nom:%s;taille:%ux%u) !", fileName, width,
                        height);
            return false;
        }
    }
    return true;
}

CWidgetBitmap::~CWidgetBitmap() = default;

bool CWidgetBitmap::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    // The first six words are the template's fixed part, left to SetupFromTemplate; keywords start
    // after them.
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        if (CompareNoCase(args[i].Text(), "BITMAP") == 0) {
            pictureName = TemplateArg(args, ++i);
            hasPicture = true;
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetBitmap::Create() {
    picture.reset();
    if (GetWidth() > 0 && GetHeight() > 0) {
        picture = std::make_unique<CMipSurface>();
        picture->Create(GetWidth(), GetHeight(), InterfacePixelFormat());
    }
    // A failed load clears the flag, so the widget draws nothing; a widget without an area ends up
    // the same way, having no surface to load into.
    if (hasPicture)
        hasPicture = LoadPicture();
    Layout();
}

void CWidgetBitmap::Layout() {
    CWidgetObjet::Layout();
}

bool CWidgetBitmap::LoadPicture() {
    if (!picture)
        return false;
    CStr fileName = pictureName;
    fileName.AppendText(".raw");
    CMipSurface source;
    if (!ReadRawPicture(fileName.Text(), source))
        return false;
    ScaleIntoPicture(source);
    return true;
}

void CWidgetBitmap::ScaleIntoPicture(CSurfaceDesc &source) {
    CMipSurface &target = *picture;
    if (source.width == target.width && source.height == target.height) {
        LockAndConvert(target, source, false, 0);
        return;
    }
    // Scaled in the source's own format first and converted at the end, so pixels are moved as
    // plain bytes whatever their depth.
    CMipSurface scaled;
    scaled.Create(target.width, target.height, source.format);
    {
        LockUnlessLocked readLock(source, kSurfaceLockRead);
        LockUnlessLocked writeLock(scaled, kSurfaceLockWrite);
        const int32_t pixelBytes = (source.format.bitCount + 7) / 8;
        // Source pixels per target pixel: 100 columns into 50 give 2.0 and take columns 0, 2, 4
        // and so on; 50 into 100 give 0.5 and take each column twice.
        const float rx = static_cast<float>(source.width) / static_cast<float>(target.width);
        const float ry = static_cast<float>(source.height) / static_cast<float>(target.height);
        float sy = 0.0f;
        for (int32_t i = 0; i < target.height; ++i, sy += ry) {
            // Single-precision sums could, in theory, step onto the last row's far edge.
            const int32_t row = std::min(static_cast<int32_t>(sy), source.height - 1);
            const uint8_t *from = source.Row(row);
            uint8_t *to = scaled.Row(i);
            float sx = 0.0f;
            for (int32_t j = 0; j < target.width; ++j, sx += rx) {
                const int32_t column = std::min(static_cast<int32_t>(sx), source.width - 1);
                std::memcpy(to + j * pixelBytes, from + column * pixelBytes, static_cast<size_t>(pixelBytes));
            }
        }
    }
    LockAndConvert(target, scaled, false, 0);
}

void CWidgetBitmap::SetPicture(CSurfaceDesc *source) {
    // Before Create there is no surface, so a picture handed in then is not kept.
    if (!source || source->width <= 0 || source->height <= 0 || !picture) {
        ClearPicture();
        return;
    }
    const bool wasEnabled = IsEnabled();
    hasPicture = true;
    ScaleIntoPicture(*source);
    SetEnabled(wasEnabled);
    Invalidate();
}

void CWidgetBitmap::ClearPicture() {
    // The surface and its pixels stay; the flag alone stops the drawing, and SetPicture can fill
    // the same surface again.
    hasPicture = false;
    Invalidate();
}

void CWidgetBitmap::DrawContent(CSurfaceDesc *pixelTarget, GdiDC *, int32_t pass) {
    if (pass != kPixelPass || !pixelTarget || !hasPicture || !picture)
        return;
    // Source bounds are inclusive, hence the - 1: a picture 64 wide runs from column 0 to 63.
    CopyRectTransparent16(*pixelTarget, CIntRect(rect.left, rect.top, rect.right, rect.bottom), *picture,
                          CIntRect(0, 0, picture->width - 1, picture->height - 1), ColourARGB(255, 0, 255, 255));
}
