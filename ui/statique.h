#pragma once
// CWidgetStatique, the "STATIQUE" element: a caption, a background picture and an icon, and no
// input of its own. Template line: STATIQUE name id x y width height, then in any order TEXTE (the
// 18 caption values), BITMAPS name (sprite id 1, at the top-left), ICONES name (sprite id 4,
// centred), PARAMS flag, and the shared keywords. Main thread only.
#include "framework/str.h"
#include "ui/widget.h"

class CWidgetStatique : public CWidgetObjet {
public:
    explicit CWidgetStatique(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}

    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Layout() override;

    // Nothing when the name is the current one (exact; null counts as empty). Otherwise the old
    // sprite goes, the new one is attached (null folder: the widget's), and the enabled state stays.
    void SetBitmap(const char *name, const char *folder = nullptr, const char *fallbackFolder = nullptr);
    // The same for the icon, attached with sprite id 1, centred.
    void SetIcon(const char *name, const char *folder = nullptr, const char *fallbackFolder = nullptr);
    // Run-time set-up: the caption when asked (with the text when its id is 0), the names, Create.
    void Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption, const char *bitmap,
                   const char *icon, bool params);

    CStr bitmapName;
    CSprite *bitmapSprite = nullptr;
    CStr iconName;
    CSprite *iconSprite = nullptr;
    bool params = false;
};

// The picture and icon of the static control and of the controls laid out like it: the picture
// attached with sprite id 1 at the top-left, the icon with sprite id 4 centred, neither animated.
void AttachPictureAndIcon(CWidgetObjet &widget, const CStr &pictureName, CSprite *&picture, const CStr &iconName,
                          CSprite *&icon);
// Every sprite of the widget hidden, then the picture and the icon shown where they exist.
void ShowOnlyPictureAndIcon(CWidgetObjet &widget, CSprite *picture, CSprite *icon);

// Reads the 18 caption values that follow a TEXTE keyword at args[index]; index ends on the last.
CCaptionValues ReadCaptionValues(const CStr *args, int32_t &index);
