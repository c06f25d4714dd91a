/*
 * Runs the options screen and the two choosers for display and sound device. The options object
 * carries the settings as public members: the constructor takes them, OnCreate shows them,
 * OnNotify changes them, and whoever opened the screen reads them after the run. A device button
 * runs a chooser as a nested modal screen and copies its chosenIndex back. Each chooser keeps the
 * starting index apart from the chosen one, so that Escape can return to it.
 */
#include "app/languages.h"
#include "framework/errors.h"
#include "media/sound_driver.h"
#include "platform/display_setup.h"
#include "ui/front_end.h"
#include "ui/interfaces.h"
#include "ui/list_box.h"
#include "ui/statique.h"
#include "ui/switch.h"

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kPointerClickable = 104;
constexpr int32_t kDisplayDeviceId = 100102, kSoundDeviceId = 100104, kAccelerationId = 100106,
                  kStereoId = 100108, kShadowsId = 100110, kCloseId = 100111, kWarpCacheId = 100113,
                  kSmallId = 100116, kLargeId = 100118, kDisplayNameId = 100119, kSoundNameId = 100120,
                  kLanguageId = 100130, kLanguageNameId = 100131;
constexpr int32_t kNoSoundText = 142, kNoDisplayText = 149;
constexpr int32_t kChooserListId = 100104, kChooserOkId = 100106;
// Off is 2, not 0, so a switch state must be compared with these constants and cannot be used as a
// truth value.
constexpr int32_t kOn = 1, kOff = 2;

// A driver's index is its position in the linked list. A negative index or one past the end
// matches no node and gives null, which callers use as "no driver".
CDisplayDriverEntry *DisplayDriverAt(int32_t index) {
    int32_t k = 0;
    for (CNamedObject *node = DisplayDrivers.GetHead(); node; node = node->next, ++k)
        if (k == index)
            return static_cast<CDisplayDriverEntry *>(node);
    return nullptr;
}

// The escape stands for an accented e in one Latin-1 byte and ends before the s, which is no hex
// digit. Being noreturn lets ChooserTemplate end without a return value.
[[noreturn]] void UnknownResolution() {
    ThrowError("R\xE9solution inconnue !");
}

const char *ChooserTemplate(const char *at640, const char *at800) {
    // Each chooser has one template for each of the two widths; any other resolution is fatal as
    // soon as a chooser is opened.
    if (Interfaces.resolution == 640)
        return at640;
    if (Interfaces.resolution == 800)
        return at800;
    UnknownResolution();
}

// The chooser's OK: focus and rollover as both choosers set them up.
void SetUpChooser(CWidgetInterface &screen, CWidgetListBox *&list) {
    // The list is passed by reference to the pointer, so this fills the screen's own member. It
    // has to run before rows are added.
    list = screen.Expect<CWidgetListBox>(kChooserListId);
    list->SetRollover(true, kPointerClickable);
    if (CWidgetObjet *ok = screen.FindWidget(kChooserOkId)) {
        ok->SetRollover(true, kPointerClickable);
        ok->ForceFocus();
    }
}

} // namespace

// ---- options ----

CIntOptions::CIntOptions(const char *name, int32_t sound, int32_t display, bool acceleration, bool stereo,
                         bool shadowsOn, bool cache, bool large, int32_t first, int32_t second, bool offered)
    : CWidgetInterface(name, -1), soundDriverIndex(sound), displayDriverIndex(display),
      hardwareAcceleration(acceleration), swappedStereo(stereo), shadows(shadowsOn), warpCache(cache),
      largeDisplay(large), firstLanguage(first), secondLanguage(second), languageChoiceOffered(offered) {}

CIntOptions::~CIntOptions() = default;

void CIntOptions::OnCreate() {
    soundName = Expect<CWidgetStatique>(kSoundNameId);
    displayName = Expect<CWidgetStatique>(kDisplayNameId);
    accelerationSwitch = Expect<CWidgetCommutateur>(kAccelerationId);
    stereoSwitch = Expect<CWidgetCommutateur>(kStereoId);
    shadowsSwitch = Expect<CWidgetCommutateur>(kShadowsId);
    warpCacheSwitch = Expect<CWidgetCommutateur>(kWarpCacheId);
    largeSwitch = Expect<CWidgetCommutateur>(kLargeId);
    smallSwitch = Expect<CWidgetCommutateur>(kSmallId);
    if (CWidgetObjet *close = FindWidget(kCloseId))
        close->SetRollover(true, kPointerClickable);
    for (const char *name : {"IDCARTES2", "IDCARTEG2"})
        if (CWidgetObjet *widget = FindWidgetByName(name))
            widget->SetRollover(true, kPointerClickable);
    for (CWidgetCommutateur *sw :
         {accelerationSwitch, stereoSwitch, shadowsSwitch, warpCacheSwitch, largeSwitch, smallSwitch})
        sw->SetRollover(true, kPointerClickable);
    // Close gets the focus on opening and again after each nested screen, whose own OK button had
    // taken it.
    FocusClose();
    // The language widgets are demanded only when the choice is offered, so a template without
    // them works otherwise. languageName then stays null.
    if (languageChoiceOffered) {
        languageName = Expect<CWidgetStatique>(kLanguageNameId);
        if (CWidgetObjet *widget = FindWidgetByName("IDCHOIXLANG2"))
            widget->SetRollover(true, kPointerClickable);
    }
    // The captions can be shown only after the lookups above; ShowDisplayName also needs
    // accelerationSwitch.
    ShowSoundName();
    ShowDisplayName();
    accelerationSwitch->SetState(hardwareAcceleration ? kOn : kOff);
    stereoSwitch->SetState(swappedStereo ? kOn : kOff);
    shadowsSwitch->SetState(shadows ? kOn : kOff);
    warpCacheSwitch->SetState(warpCache ? kOn : kOff);
    ShowSizeSwitches();
    if (languageChoiceOffered)
        ShowLanguageName();
}

void CIntOptions::FocusClose() {
    if (CWidgetObjet *close = FindWidget(kCloseId))
        close->ForceFocus();
}

void CIntOptions::ShowSoundName() {
    // Index -1 stands for no sound and ends in the other branch. The sign is tested before the
    // cast to size_t, which would turn -1 into a huge index.
    if (soundDriverIndex >= 0 && soundDriverIndex < static_cast<int32_t>(SoundDrivers.size()))
        soundName->SetText(CWStr::CWStrFromStr(SoundDrivers[static_cast<size_t>(soundDriverIndex)]->description));
    else
        soundName->SetText(GetInterfaceText(kNoSoundText));
}

void CIntOptions::ShowDisplayName() {
    if (CDisplayDriverEntry *driver = DisplayDriverAt(displayDriverIndex)) {
        displayName->SetText(CWStr::CWStrFromStr(driver->description));
        // Only the switch is locked for a driver that is not usable; hardwareAcceleration keeps
        // its value.
        accelerationSwitch->SetEnabled(driver->usable != 0);
    } else {
        displayName->SetText(GetInterfaceText(kNoDisplayText));
    }
}

void CIntOptions::ShowSizeSwitches() {
    // Only the size not chosen can be switched on, which switches the chosen one off.
    largeSwitch->SetState(largeDisplay ? kOn : kOff);
    // With largeDisplay true, the large switch is on and locked while the small one is off and
    // free. One of the two is thus on at any time, and the player cannot switch both off.
    largeSwitch->SetEnabled(!largeDisplay);
    smallSwitch->SetState(largeDisplay ? kOff : kOn);
    smallSwitch->SetEnabled(largeDisplay);
}

void CIntOptions::ShowLanguageName() {
    if (!languageName)
        return;
    CStr text = GetLanguageFolder(firstLanguage);
    // Two different languages show as "A / B", the same one twice as "A".
    if (firstLanguage != secondLanguage)
        text = ConcatStrStr(ConcatStrText(text, " / "), GetLanguageFolder(secondLanguage));
    languageName->SetText(CWStr::CWStrFromStr(text));
}

// Close and Escape both come here with the same result. There is no cancel: changes made so far
// stay in the members.
void CIntOptions::End() {
    result = 1;
    ended = 1;
}

bool CIntOptions::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    switch (type) {
    case kNotifyHover:
        FrontEndPointer(a, b);
        break;
    case kNotifyClick:
        if (id == kDisplayDeviceId) {
            // With no display driver the chooser is not opened, because its SelectStart would turn
            // -1 into index 0.
            if (displayDriverIndex == -1)
                break;
            auto chooser = std::make_unique<CIntCarteGraphique>(ChooserTemplate("GCrd6", "GCrd8"), displayDriverIndex);
            chooser->RunModal();
            // The chooser's result need not be checked: on Escape its SelectStart has put the
            // starting choice back into chosenIndex. The object outlives its modal run, so the
            // member can still be read.
            displayDriverIndex = chooser->chosenIndex;
            // Refreshes more than the name: the new driver decides whether acceleration can be
            // switched.
            ShowDisplayName();
            FocusClose();
        } else if (id == kSoundDeviceId) {
            auto chooser = std::make_unique<CIntCarteSon>(ChooserTemplate("SCrd6", "SCrd8"), soundDriverIndex);
            chooser->RunModal();
            // May be -1 here, when the "no sound" row was chosen.
            soundDriverIndex = chooser->chosenIndex;
            ShowSoundName();
            FocusClose();
        } else if (id == kLanguageId && languageChoiceOffered) {
            auto chooser = std::make_unique<CIntLangue>("Lang8", firstLanguage, secondLanguage);
            chooser->RunModal();
            firstLanguage = chooser->firstLanguage;
            secondLanguage = chooser->secondLanguage;
            ShowLanguageName();
            FocusClose();
        } else if (id == kCloseId) {
            End();
        }
        break;
    case kNotifyEscape:
        End();
        break;
    case kNotifySwitch: {
        // The cast gives null for a missing sender or another kind of widget, and the notification
        // is then ignored.
        auto *sw = dynamic_cast<CWidgetCommutateur *>(sender);
        if (!sw)
            break;
        // The state is read from the switch itself; a and b are not used for it.
        const bool on = sw->GetState() == kOn;
        if (sw == accelerationSwitch) {
            hardwareAcceleration = on;
        } else if (sw == stereoSwitch) {
            swappedStereo = on;
        } else if (sw == shadowsSwitch) {
            shadows = on;
        } else if (sw == warpCacheSwitch) {
            warpCache = on;
        } else if (sw == largeSwitch) {
            largeDisplay = on;
            // Brings the other size switch into line and moves the lock to the one now on.
            ShowSizeSwitches();
        } else if (sw == smallSwitch) {
            // The small switch means the opposite: turned on, it makes largeDisplay false.
            largeDisplay = sw->GetState() == kOff;
            ShowSizeSwitches();
        }
        break;
    }
    default:
        break;
    }
    return true;
}

// ---- graphics chooser ----

CIntCarteGraphique::CIntCarteGraphique(const char *name, int32_t index)
    : CWidgetInterface(name, -1), chosenIndex(index), startingIndex(index) {}

CIntCarteGraphique::~CIntCarteGraphique() = default;

void CIntCarteGraphique::OnCreate() {
    SetUpChooser(*this, list);
    int32_t k = 0;
    for (CNamedObject *node = DisplayDrivers.GetHead(); node; node = node->next, ++k) {
        auto *driver = static_cast<CDisplayDriverEntry *>(node);
        const int32_t row = list->AddLine();
        // Stopping at the first failed row keeps row k equal to driver k, so the selected row can
        // serve directly as the driver index.
        if (row < 0)
            break;
        list->SetCell(row, 0,
                      CreateStatique("static", 200 + k, 0, 0, 380, 30, true, CWStr::CWStrFromStr(driver->description),
                                     FrontEndCaption(15), nullptr, nullptr, false));
    }
    SelectStart();
}

// Needs the rows in place, since the row count is the range test. With 2 drivers, starting index 1
// selects row 1, while 5 falls back to row 0 and changes chosenIndex to 0.
void CIntCarteGraphique::SelectStart() {
    if (startingIndex >= 0 && startingIndex < list->GetRowCount()) {
        list->Select(startingIndex, true);
        chosenIndex = startingIndex;
    } else {
        list->Select(0, true);
        chosenIndex = 0;
    }
}

void CIntCarteGraphique::End() {
    result = 1;
    ended = 1;
}

bool CIntCarteGraphique::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    if (type == kNotifyHover) {
        FrontEndPointer(a, b);
    } else if ((type == kNotifyClick && id == kChooserOkId) || type == kNotifyEnter) {
        // Read only on OK or Enter; until then chosenIndex holds what SelectStart set.
        chosenIndex = list->GetSelection();
        End();
    } else if (type == kNotifyEscape) {
        // Undoes any row the player moved to, so the opener gets the starting choice back.
        SelectStart();
        End();
    }
    return true;
}

// ---- sound chooser ----

CIntCarteSon::CIntCarteSon(const char *name, int32_t index)
    : CWidgetInterface(name, -1), chosenIndex(index), startingIndex(index) {}

CIntCarteSon::~CIntCarteSon() = default;

void CIntCarteSon::OnCreate() {
    SetUpChooser(*this, list);
    const CCaptionValues caption = FrontEndCaption(15);
    // This row comes before the drivers and shifts them down by one. Its cell id 199 lies just
    // below the drivers' ids, which start at 200.
    int32_t row = list->AddLine();
    if (row >= 0)
        list->SetCell(row, 0,
                      CreateStatique("static", 199, 0, 0, 285, 30, true, GetInterfaceText(kNoSoundText), caption,
                                     nullptr, nullptr, false));
    for (size_t k = 0; k < SoundDrivers.size(); ++k) {
        const CSoundDriverInfo &driver = *SoundDrivers[k];
        row = list->AddLine();
        if (row < 0)
            break;
        const int32_t id = 200 + static_cast<int32_t>(k);
        list->SetCell(row, 0,
                      CreateStatique("static", id, 0, 0, 285, 30, true, CWStr::CWStrFromStr(driver.description),
                                     caption, nullptr, nullptr, false));
        // Columns 1 and 2 get a cell only when the driver has the property; otherwise they stay
        // unfilled.
        if (driver.hardware3D)
            list->SetCell(row, 1,
                          CreateStatique("static", id, 0, 0, 35, 30, true, CWStr(u"3D"), caption, nullptr, nullptr,
                                         false));
        if (driver.certified)
            list->SetCell(row, 2,
                          CreateStatique("static", id, 0, 0, 70, 30, true, CWStr(u"Certified"), caption, nullptr,
                                         nullptr, false));
    }
    SelectStart();
}

// With three drivers there are four rows: index -1 selects row 0, index 2 selects row 3, and index
// 7 falls back to the first driver, row 1 and index 0. Without drivers, index 0 fails the range
// test too and ends as row 0 and -1, no sound.
void CIntCarteSon::SelectStart() {
    // Row 0 is "no sound"; driver k is row k + 1.
    if (startingIndex + 1 >= 0 && startingIndex + 1 < list->GetRowCount()) {
        list->Select(startingIndex + 1, true);
        chosenIndex = startingIndex;
    } else if (list->GetRowCount() > 1) {
        list->Select(1, true);
        chosenIndex = 0;
    } else {
        list->Select(0, true);
        chosenIndex = -1;
    }
}

void CIntCarteSon::End() {
    result = 1;
    ended = 1;
}

bool CIntCarteSon::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    if (type == kNotifyHover) {
        FrontEndPointer(a, b);
    } else if ((type == kNotifyClick && id == kChooserOkId) || type == kNotifyEnter) {
        // Takes the shift by one back out: row 0 gives -1 for no sound, row 3 gives driver 2.
        chosenIndex = list->GetSelection() - 1;
        End();
    } else if (type == kNotifyEscape) {
        // Like the display chooser, Escape reselects the starting row before ending, so
        // chosenIndex is valid on either way out.
        SelectStart();
        End();
    }
    return true;
}
