#pragma once
// The program's display: the application window with the surfaces it presents. On Linux the host
// display (memory back buffer headless; a window later) stands in for the DirectDraw surfaces.
#include "framework/scheduler.h"

#include <cstdint>

class CDirectDrawWindow {
public:
    virtual ~CDirectDrawWindow() = default;

    // Opens the display with a back buffer of that size and, the first time, starts the message
    // pump event.
    bool Open(int width, int height);
    void Close();
    // True while the display can be drawn and flipped.
    bool IsActive() const;
    // Presents the back buffer (end of a frame).
    void Flip();

    int GetWidth() const;
    int GetHeight() const;
    uint16_t* GetBackBuffer();

    uint8_t opening = 0;
};

// The one display of the program.
extern CDirectDrawWindow DisplayWindow;
// The display window input is read for; null until the display opens.
extern CDirectDrawWindow* ActiveDisplayWindow;

// The message pump: reads buffered input, hands it to the input callbacks, then empties the
// message queue (a quit message ends the application with code 0). Update callback of
// MessagePumpEvent; modal loops call it directly.
int DXDispatch(CTimedEvent& event);

extern CTimedEvent MessagePumpEvent;
