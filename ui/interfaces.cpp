#include "ui/interfaces.h"

#include "framework/debug_stream.h"
#include "platform/display_window.h"

#include <memory>

InterfaceSettings Interfaces;

namespace {
// The interface texts; null until InitInterfaces, empty when the catalog could not be loaded.
std::unique_ptr<CCatalog> gTexts;
} // namespace

void InitInterfaces(const char *templateFolder, const char *templateSuffix, const char *secondFolder,
                    const char *catalogPath, const char *fontName, int32_t fontSize) {
    Interfaces.templateFolder = templateFolder;
    Interfaces.templateSuffix = templateSuffix;
    Interfaces.secondFolder = secondFolder;
    Interfaces.fontName = fontName;
    Interfaces.fontSize = fontSize;
    gTexts = std::make_unique<CCatalog>();
    if (!gTexts->Load(catalogPath))
        DebugStream << "interface texts " << (catalogPath ? catalogPath : "") << ": not loaded\n";
    Interfaces.initialised = true;
    SetResolution(-1);
}

void SetResolution(int32_t width) {
    if (width == -1)
        width = DisplayWindow.GetWidth();
    Interfaces.resolution = width >= 1024 ? 1024 : width >= 800 ? 800 : 640;
}

void SetRightToLeft(bool rightToLeft) {
    Interfaces.rightToLeft = rightToLeft;
}

void ShutdownInterfaces() {
    gTexts.reset();
    Interfaces = InterfaceSettings{};
}

CWStr GetInterfaceText(int32_t number) {
    CWStr text;
    if (gTexts)
        gTexts->GetString(number, text);
    return text;
}
