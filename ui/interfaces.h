#pragma once
// The widget system's process-wide settings as start-up sets them: where the templates and the
// interface sprites are (the resolution folders "640X480\", "800X600\", "1024X768\"), the
// interface resolution, the interface texts (the language's "tales.cat"), the font, the reading
// direction and the registry of the interfaces that exist, through which a change of direction
// reaches every open screen. Main thread only.
#include "framework/catalog.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "gfx2d/pixel_format.h"

#include <cstdint>
#include <memory>

class CSndBank;
class CSndBuffer;

struct InterfaceSettings {
    CStr templateFolder; // the base data path: templates ("Int" + name + suffix) and "Sounds\"
    CStr templateSuffix;
    CStr secondFolder; // the parent of the resolution folders
    CStr resolutionFolder;
    CStr fontName;
    int32_t fontSize = 12;
    // The interface resolution: 640 x 480, 800 x 600 or 1024 x 768 (0 x 0 until set).
    int32_t resolution = 0;
    int32_t height = 0;
    bool rightToLeft = false;
    bool initialised = false;
};
extern InterfaceSettings Interfaces;

// Keeps the folders and the font, loads the interface text catalog, then SetResolution (-1). A
// missing catalog leaves the texts empty (a line on the debug stream says so).
void InitInterfaces(const char *templateFolder, const char *templateSuffix, const char *secondFolder,
                    const char *catalogPath, const char *fontName, int32_t fontSize);
// -1 stands for the open display's width; 640, 800 and 1024 set the resolution and its folder; any
// other width leaves the resolution in force.
void SetResolution(int32_t width);
// Nothing when unchanged; otherwise every registered interface that a running or modal task is
// mirrors its widgets.
void SetRightToLeft(bool rightToLeft);
bool IsRightToLeft();
// Removes the shown tooltip's text object, ends the interface sounds still playing and forgets
// the settings and texts.
void ShutdownInterfaces();

// A sound an interface has started plays to its end, although the widget or the screen that
// played it is gone (a button that closes its screen is deleted in the frame of its click): a
// buffer that no voice uses any more and that still plays, without looping, is kept by the
// interface system until it has ended, instead of being freed, which would cut it off.
// Takes the buffer, already out of its bank; deletes it at once unless it still plays.
void KeepSoundToItsEnd(CSndBuffer *buffer);
// Deletes the bank, its voices first; its buffers still playing are kept as above.
void ReleaseSoundBank(std::unique_ptr<CSndBank> bank);
// Deletes the kept buffers that have ended.
void ReleaseEndedSounds();
// The kept buffers, ended or not.
int32_t KeptSoundCount();

CStr GetInterfaceFontName();
// The interface text catalog (empty until InitInterfaces).
const CCatalog &GetInterfaceCatalog();
// The interface text of that number; empty when there is none.
CWStr GetInterfaceText(int32_t number);

// The registry: one node per existing interface, its id the interface's task id.
void RegisterInterface(int32_t taskId);
void UnregisterInterface(int32_t taskId);
CObjList &GetInterfaceRegistry();

// The pixel format of the interface surfaces and sprites: the screen's, or 5-6-5 while no 16-bit
// display is open.
CPixelFormat InterfacePixelFormat();
