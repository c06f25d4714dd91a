#pragma once
// The task "Copy_Voices_Task": for a CD installation, copies the voice files ("*.vdq") of the
// current language from the three game discs ("TAMBOATH1" to "TAMBOATH3") to the hard disk, one
// file per frame, over the picture "CouvBar" with a progress bar, asking for each disc in turn.
// Run modally; ends with result 1 when every disc was copied, 0 when a copy failed or the player
// gave up, after asking for the first disc again; either way the data medium is mounted again when
// a disc is in the drive. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "framework/task.h"

#include <cstdint>
#include <string>

class CCouv;

class CCopyVoicesTask : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 100;
    static constexpr int32_t kDiscCount = 3;
    // Steps of Run.
    enum : int32_t { kCheckDisc = 0, kWaitDisc = 1, kListFiles = 2, kCopyFiles = 3, kNextDisc = 4 };

    // Folders end with a backslash; the total is the number of files expected, for the bar.
    CCopyVoicesTask(const char *source, const char *destination, int32_t total);
    // Removes and deletes the backdrop.
    ~CCopyVoicesTask() override;

    // Starts the backdrop (the program stops without its picture) and reads the question texts.
    bool Init() override;
    int Run() override;
    bool Draw() override;

    // The question for the disc in a "c8msb" box, with the pointer shown meanwhile; true when the
    // player gives up.
    virtual bool AskForDisc(int32_t disc);

    // The disc's volume label: "TAMBOATH" and the number.
    static std::string DiscLabel(int32_t disc);

    std::string source;
    std::string destination;
    CWStr questionStart;
    CWStr questionEnd;
    CCouv *backdrop = nullptr;
    int32_t total;
    int32_t step = kCheckDisc;
    int32_t disc = 1;
    int32_t copied = 0;
    CObjList files;
    CNamedObject *nextFile = nullptr;

private:
    // Ejects a disc in the drive that is not the wanted one.
    static void EjectOtherDisc(int32_t wanted);
    void Finish(uint8_t code);
};

// The progress bar straight into a locked 16-bit screen: copied / total of (width - 4) pixels from
// x = 2, nine rows from row 580 (800 wide) or 460 (other widths), dark red lightening towards its
// fifth row. Nothing for a total of 0 or less, or an empty bar; rows outside the screen are left.
void DrawVoicesProgressBar(uint16_t *pixels, int32_t pitch, int32_t width, int32_t height, bool is565,
                           int32_t copied, int32_t total);
