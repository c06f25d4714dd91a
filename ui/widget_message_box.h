#pragma once
// CWidgetMessageBox: the game's own modal message box, an interface screen read from a small
// template ("c8msb") with a kind icon (widget 1, STATIQUE), the message (widget 2, STATIQUE) and
// one or two buttons (widgets 3 and 4, BOUTON). It sizes itself to its message, lays its widgets
// out and centres itself on the interface resolution. Run with RunModal: true for the first
// button or Enter, false for the second or Escape (the first button holds the locked focus, so
// the keys need no pointer). Main thread only.
#include "framework/str.h"
#include "ui/widget_interface.h"

#include <cstdint>

class CWidgetBouton;
class CWidgetStatique;

class CWidgetMessageBox : public CWidgetInterface {
public:
    // Flag bits: the first icon bit set counts; then the buttons and their tooltips.
    enum : uint32_t {
        kIconInformation = 0x01, // "informat"
        kIconQuestion = 0x02,    // "question"
        kIconError = 0x04,       // "error"
        kIconWarning = 0x08,     // "warning"
        kOneButtonOk = 0x10,     // one button, tooltip 501
        kOneButtonCancel = 0x20, // one button, tooltip 502
        kButtons503And504 = 0x40,
        kButtons501And502 = 0x80,
        kButtons503And502 = 0x100,
    };

    // The message as text.
    CWidgetMessageBox(const char *templateName, const char16_t *text, uint32_t flags);
    // The message from the interface text catalog; an id it lacks is reported as a warning, then
    // as a fatal error.
    CWidgetMessageBox(const char *templateName, int32_t textId, uint32_t flags);
    // Puts the pointer back to its default shape.
    ~CWidgetMessageBox() override;

    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    // The tooltip text ids of the two buttons for the flags (-1: the template's own; 0: no
    // second button).
    static void TooltipIds(uint32_t flags, int32_t &first, int32_t &second);

    CWidgetStatique *iconWidget = nullptr;
    CWidgetStatique *textWidget = nullptr;
    CWidgetBouton *firstButton = nullptr;
    CWidgetBouton *secondButton = nullptr;
    uint32_t flags;
    bool twoButtons = false;
    CWStr message;
    // The size asked of the root before its patterns round it up to whole tiles.
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;

private:
    void LayoutBox();
    void End(bool answer);
};
