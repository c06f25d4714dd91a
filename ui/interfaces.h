#pragma once
// The interface system as start-up sets it up: where the templates are, the interface texts (the
// language's "tales.cat"), the font, the layout that follows the display width and the reading
// direction. The widgets that use them belong to the interface screens. Main thread only.
#include "framework/catalog.h"
#include "framework/str.h"

#include <cstdint>

struct InterfaceSettings {
    CStr templateFolder;
    CStr templateSuffix;
    CStr secondFolder;
    CStr fontName;
    int32_t fontSize = 0;
    // The layout width: 640, 800 or 1024.
    int32_t resolution = 800;
    bool rightToLeft = false;
    bool initialised = false;
};
extern InterfaceSettings Interfaces;

// Keeps the folders and the font, loads the interface text catalog, then SetResolution (-1). A
// missing catalog leaves the texts empty (a line on the debug stream says so).
void InitInterfaces(const char *templateFolder, const char *templateSuffix, const char *secondFolder,
                    const char *catalogPath, const char *fontName, int32_t fontSize);
// -1: the layout follows the open display's width (640, 800 or 1024; any other width takes the
// nearest of them below, and 640 below that). Another value is taken as the width.
void SetResolution(int32_t width);
void SetRightToLeft(bool rightToLeft);
void ShutdownInterfaces();

// The interface text of that number; empty when there is none.
CWStr GetInterfaceText(int32_t number);
