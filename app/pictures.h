#pragma once
// Full-screen still pictures between the steps of start-up and launch: the splash "Couv", shown as
// soon as the display opens and again after each screen that covered it, and the fade to black
// before the first game frame. These draw straight into the back buffer and flip it themselves,
// outside the task framework. Main thread only.
#include "gfx2d/surface.h"

#include <string>

// The fades take 1500 ms of the engine clock (so fixed-step runs are reproducible).
constexpr int32_t kPictureFadeMs = 1500;

// The picture folder for the open display: the "Screens" folder, then "640x480\" on a display 640
// pixels wide, else "800x600\".
std::string PictureFolder();

// Loads the picture `path` (without extension) into `screenCopy`, in the display's pixel format:
// path".tgp" through the data roots when it opens, else path".tga" below the installation folder.
// False when neither opens, or when the one that opened is damaged (a line on the debug stream
// says why).
bool LoadPicture(const std::string &path, CMipSurface &screenCopy);

// Shows the picture of the display's size folder: faded in from black when asked, then drawn
// three times with a flip each, so every buffer of the display holds it. A picture smaller than
// the screen covers its top-left corner. False (the screen unchanged) when it cannot be loaded.
bool ShowPicture(const char *name, bool fadeIn);
// ShowPicture ("Couv").
bool ShowSplash(bool fadeIn);
// Fades the current screen to black, then clears and flips three times.
void FadeOutScreen();
