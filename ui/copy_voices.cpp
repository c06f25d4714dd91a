/*
 * Copies voice files disc by disc as a step machine. Each call of Run does one small piece of
 * work, such as a disc check, a listing or a single file, and leaves the next step in a field, so
 * Draw can show the bar from the shared counters in between. Failure, giving up and success all
 * leave through Finish, which sets the result and the flag that stops further steps. Init comes
 * first, as it loads the question texts that AskForDisc joins.
 */
#include "ui/copy_voices.h"

#include "app/data_medium.h"
#include "app/pictures.h"
#include "framework/catalog.h"
#include "framework/folders.h"
#include "framework/system_files.h"
#include "framework/task_registry.h"
#include "platform/display_setup.h"
#include "ui/couv.h"
#include "ui/mouse.h"
#include "ui/widget_message_box.h"

#include <algorithm>
#include <memory>

namespace {
constexpr uint32_t kR5G6B5Code = 138;
constexpr int32_t kQuestionStartText = 509, kQuestionEndText = 510;
constexpr uint32_t kQuestionBox = CWidgetMessageBox::kIconQuestion | CWidgetMessageBox::kButtons501And502;
constexpr int32_t kBarRows = 9;

void ShowPointer(bool shown) {
    if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
        mouse->shown = shown;
}
} // namespace

void DrawVoicesProgressBar(uint16_t *pixels, int32_t pitch, int32_t width, int32_t height, bool is565,
                           int32_t copied, int32_t total) {
    // The length divides by the total.
    if (!pixels || total <= 0 || width <= 4)
        return;
    const uint32_t room = static_cast<uint32_t>(width - 4);
    // The product is taken in 64 bits so it cannot wrap, and the minimum stops the bar at full
    // length when more files turn up than expected. On an 800-pixel screen the room is 796, so 50
    // of 200 files give 199 pixels.
    const uint32_t length = std::min<uint32_t>(
        room, static_cast<uint32_t>(static_cast<uint64_t>(room) * static_cast<uint32_t>(copied) /
                                    static_cast<uint32_t>(total)));
    if (length == 0)
        return;
    const int32_t top = width == 800 ? 580 : 460;
    const uint16_t base = is565 ? 0x2800 : 0x1400;
    // One shade step adds 2 to red, 1 to blue and, in 5-6-5, 2 to the six-bit green, which matches
    // 1 in five bits. Four steps on a red of 5 give 13, so no channel spills into the next.
    const uint16_t stepColour = is565 ? 0x1041 : 0x0821;
    for (int32_t row = 0; row < kBarRows; ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= height)
            continue;
        const int32_t shade = row <= 4 ? row : 8 - row;
        const uint16_t colour = static_cast<uint16_t>(base + shade * stepColour);
        // The pitch counts 16-bit pixels, since it is added to a pixel pointer.
        std::fill_n(pixels + static_cast<size_t>(y) * pitch + 2, length, colour);
    }
}

CCopyVoicesTask::CCopyVoicesTask(const char *from, const char *to, int32_t expected)
    : CTask("Copy_Voices_Task", -1, kRunPriority, kDrawOrder), source(from ? from : ""),
      destination(to ? to : ""), total(expected) {}

CCopyVoicesTask::~CCopyVoicesTask() {
    if (backdrop) {
        RemoveTask(backdrop);
        delete backdrop;
    }
    files.Clear();
}

std::string CCopyVoicesTask::DiscLabel(int32_t number) {
    return "TAMBOATH" + std::to_string(number);
}

bool CCopyVoicesTask::Init() {
    backdrop = new CCouv(PictureFolder().c_str(), "CouvBar", false, false, false);
    RunTask(backdrop, true, false, true);

    CStr catalogs;
    GetCatalogsPath(catalogs);
    const std::string name = std::string(catalogs.Text()) + "Tales.cat";
    CCatalog catalog;
    // Without the catalog the question texts stay empty and the copy still goes on.
    if (catalog.Load(name.c_str())) {
        catalog.GetString(kQuestionStartText, questionStart);
        catalog.GetString(kQuestionEndText, questionEnd);
    }
    return true;
}

void CCopyVoicesTask::EjectOtherDisc(int32_t wanted) {
    if (!CheckDataCd(DiscLabel(wanted).c_str()) && CheckDataCd(nullptr))
        EjectDataCd();
}

void CCopyVoicesTask::Finish(uint8_t code) {
    EjectOtherDisc(1);
    // Asked whatever disc is in the drive, and the answer is ignored, because the result is
    // already decided.
    AskForDisc(1);
    // Asking for another disc let go of the first one's archive; the game reads from it (a packed
    // disc holds the movies and the voices), so it is taken up again whenever a disc is there.
    if (CheckDataCd(nullptr))
        MountDataMedium();
    result = code;
    ended = 1;
}

int CCopyVoicesTask::Run() {
    if (ended)
        return 1;
    switch (step) {
    case kCheckDisc:
        EjectOtherDisc(disc);
        step = kWaitDisc;
        break;
    case kWaitDisc:
        // Retry leaves the step as it is, so the next Run checks the drive again; giving up ends
        // with 0.
        if (CheckDataCd(DiscLabel(disc).c_str()))
            step = kListFiles;
        else if (AskForDisc(disc))
            Finish(0);
        break;
    case kListFiles:
        files.Clear();
        ListFiles((source + "*.vdq").c_str(), true, files);
        nextFile = files.head;
        step = kCopyFiles;
        break;
    case kCopyFiles:
        // An empty list ends up here at once, so a disc without voice files is passed over and is
        // no failure.
        if (!nextFile) {
            step = kNextDisc;
            break;
        }
        {
            ++copied;
            const std::string name = nextFile->GetName() ? nextFile->GetName() : "";
            nextFile = nextFile->next;
            if (!CopyFileNormal((source + name).c_str(), (destination + name).c_str()))
                Finish(0);
        }
        break;
    case kNextDisc:
        // The old number is compared: 1 and 2 move on to the next disc, 3 ends the copy with
        // success.
        if (disc++ == kDiscCount) {
            Finish(1);
        } else {
            step = kCheckDisc;
            files.Clear();
            nextFile = nullptr;
        }
        break;
    default:
        break;
    }
    return 1;
}

bool CCopyVoicesTask::AskForDisc(int32_t number) {
    CWStr text = questionStart;
    for (char digit : std::to_string(number))
        text.AppendChar(static_cast<char16_t>(digit));
    text.AppendChar(u'\n');
    text.Append(questionEnd);
    ShowPointer(true);
    auto box = std::make_unique<CWidgetMessageBox>("c8msb", text.Text(), kQuestionBox);
    const bool retry = box->RunModal();
    box.reset();
    ShowPointer(false);
    return !retry;
}

bool CCopyVoicesTask::Draw() {
    CSurfaceLockScope lock(BackBufferSurface, kSurfaceLockWrite);
    // Any format code other than the 5-6-5 one is drawn with the 5-5-5 colours.
    DrawVoicesProgressBar(reinterpret_cast<uint16_t *>(BackBufferSurface.data), BackBufferSurface.pitch,
                          BackBufferSurface.width, BackBufferSurface.height,
                          ScreenPixelFormat.GetCode() == kR5G6B5Code, copied, total);
    return true;
}
