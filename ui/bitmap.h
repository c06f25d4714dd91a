#pragma once
// CWidgetBitmap, the "BITMAP" element: a true-colour picture in the widget's own surface of the
// widget's size, from a ".raw" file named in the template or from any surface handed to it, scaled
// once by nearest neighbour and copied onto the screen in the pixel pass with magenta as the
// transparent colour. Template line: BITMAP name id x y width height, then BITMAP picture (on the
// element's own line; the picture's name without ".raw") and the shared keywords.
//
// A ".raw" picture: little-endian u16 width, u16 height, then width x height 16-bit pixels in the
// display's format, row by row from the top, without padding. Main thread only.
#include "framework/str.h"
#include "gfx2d/surface.h"
#include "ui/widget.h"

#include <memory>

// Reads a ".raw" picture into `picture` (created in the interface pixel format). A missing or
// unreadable file, a file shorter than its header says or a 0-sized picture is a warning naming
// the file and the answer false, with nothing allocated.
bool ReadRawPicture(const char *fileName, CMipSurface &picture);

class CWidgetBitmap : public CWidgetObjet {
public:
    explicit CWidgetBitmap(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}
    ~CWidgetBitmap() override;

    void DrawContent(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Layout() override;

    // Scales the surface into the widget's picture; the caller keeps the surface. A null or empty
    // surface clears the picture.
    void SetPicture(CSurfaceDesc *source);
    void ClearPicture();
    bool HasPicture() const { return hasPicture; }
    // The widget's own picture surface (none before Create, or for a widget without an area).
    CMipSurface *GetPictureSurface() const { return picture.get(); }

    CStr pictureName;
    std::unique_ptr<CMipSurface> picture;
    bool hasPicture = false;

private:
    // Loads pictureName + ".raw" into the picture; false (with its warning) when it cannot.
    bool LoadPicture();
    void ScaleIntoPicture(CSurfaceDesc &source);
};
