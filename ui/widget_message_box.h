#pragma once
// A message box built from an interface template. Until the widget screens exist it is shown as
// the framework's box (OK, or OK and Cancel for a two-button box), so a player can still answer it
// and a headless run answers it from the scripted answers.
#include "framework/str.h"

#include <cstdint>

class CWidgetMessageBox {
public:
    // Kind bits: 1, 2, 4, 8 the icon "informat", "question", "error", "warning"; 16 or 32 one
    // button; otherwise two. Kind 130 is a question with the buttons of texts 501 and 502.
    enum : uint32_t {
        kIconInformation = 1,
        kIconQuestion = 2,
        kIconError = 4,
        kIconWarning = 8,
        kOneButtonOk = 16,
        kOneButtonCancel = 32,
        kButtons503And504 = 64,
        kButtons501And502 = 128,
        kButtons503And502 = 256,
    };

    CWidgetMessageBox(const char *templateName, const char16_t *text, uint32_t kind);
    virtual ~CWidgetMessageBox() = default;

    // Runs the box modally: true for the first button, false for the second (or a cancel).
    bool RunModal();

    // The labels of the two buttons (interface texts); empty when the template keeps its own.
    CWStr FirstLabel() const;
    CWStr SecondLabel() const;

    CStr templateName;
    CWStr text;
    uint32_t kind;
};
