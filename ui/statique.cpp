/*
 * Builds a caption with an optional picture and icon, either from template arguments or from
 * values given at run time. ParseParams only records names and caption values; Create then
 * attaches the sprites and Layout decides which are visible, so the names must be set before
 * Create runs. Configure does both steps in that order. SetBitmap and SetIcon later exchange one
 * sprite and lay out again. The two picture helpers take any CWidgetObjet, so other controls can
 * share them.
 */
#include "ui/statique.h"

#include <cstring>

// With index at 6, the text id comes from args[7], the seven font flags from args[13] to args[19]
// and the margin from args[24]; index leaves as 24, so a caller's ++i lands on the next keyword at
// 25.
CCaptionValues ReadCaptionValues(const CStr *args, int32_t &index) {
    auto value = [&](int32_t k) { return TemplateNumber(TemplateArg(args, index + k)); };
    CCaptionValues v;
    v.textId = value(1);
    v.red = value(2);
    v.green = value(3);
    v.blue = value(4);
    v.fontName = TemplateArg(args, index + 5);
    v.fontSize = value(6);
    for (int k = 0; k < 7; ++k)
        v.fontFlags[k] = value(7 + k) != 0;
    v.shadow = value(14) != 0;
    v.outline = value(15) != 0;
    v.alignment = value(16);
    v.multiLine = value(17) != 0;
    v.margin = value(18);
    index += 18;
    return v;
}

bool CWidgetStatique::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "TEXTE") == 0) {
            SetCaption(ReadCaptionValues(args, i));
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            bitmapName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "ICONES") == 0) {
            iconName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "PARAMS") == 0) {
            params = TemplateNumber(TemplateArg(args, ++i)) != 0;
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void AttachPictureAndIcon(CWidgetObjet &widget, const CStr &pictureName, CSprite *&picture, const CStr &iconName,
                          CSprite *&icon) {
    picture = widget.AddSprite(pictureName.Text(), 1, false, false, 0, nullptr, nullptr);
    icon = widget.AddSprite(iconName.Text(), 4, false, true, 0, nullptr, nullptr);
}

void ShowOnlyPictureAndIcon(CWidgetObjet &widget, CSprite *picture, CSprite *icon) {
    widget.ShowAllSprites(false);
    if (picture)
        picture->flags = 1;
    if (icon)
        icon->flags = 1;
}

void CWidgetStatique::Create() {
    AttachPictureAndIcon(*this, bitmapName, bitmapSprite, iconName, iconSprite);
    Layout();
}

void CWidgetStatique::Layout() {
    CWidgetObjet::Layout();
    // Visibility is set after the base layout, so these two sprites are the ones left showing
    // whatever that pass did.
    ShowOnlyPictureAndIcon(*this, bitmapSprite, iconSprite);
}

void CWidgetStatique::SetBitmap(const char *name, const char *folder, const char *fallbackFolder) {
    const char *wanted = name ? name : "";
    if (std::strcmp(wanted, bitmapName.Text()) == 0)
        return;
    const bool wasEnabled = IsEnabled();
    ReleaseSprite(bitmapSprite);
    // Cleared first so the member does not point at the released sprite while the new one is being
    // attached.
    bitmapSprite = nullptr;
    bitmapSprite = AddSprite(wanted, 1, false, false, 0, folder, fallbackFolder);
    bitmapName = wanted;
    Layout();
    Invalidate();
    SetEnabled(wasEnabled);
}

void CWidgetStatique::SetIcon(const char *name, const char *folder, const char *fallbackFolder) {
    const char *wanted = name ? name : "";
    if (std::strcmp(wanted, iconName.Text()) == 0)
        return;
    const bool wasEnabled = IsEnabled();
    ReleaseSprite(iconSprite);
    iconSprite = nullptr;
    iconSprite = AddSprite(wanted, 1, false, true, 0, folder, fallbackFolder);
    iconName = wanted;
    Layout();
    Invalidate();
    SetEnabled(wasEnabled);
}

void CWidgetStatique::Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption,
                                const char *bitmap, const char *icon, bool withParams) {
    if (applyCaption) {
        SetCaption(caption);
        // SetCaption comes first; the literal text is applied over it only when no text id is
        // given.
        if (caption.textId == 0)
            SetText(text);
    }
    bitmapName = bitmap ? bitmap : "";
    iconName = icon ? icon : "";
    params = withParams;
    Create();
}
