/*
 * Runs two modal screens: a pair of language lists whose picks are read from the object after the
 * run, and a text that scrolls by the clock until it has gone past or is closed. The language
 * screen fills its lists in OnCreate and records the language behind each row, because the first
 * list skips some; OnNotify maps the selected rows back through those arrays. The credits build
 * their text in OnCreate and move it in OnStep. Both finish through End, which sets result and
 * ended.
 */
#include "app/languages.h"
#include "framework/clock.h"
#include "ui/button.h"
#include "ui/front_end.h"
#include "ui/interfaces.h"
#include "ui/list_box.h"
#include "ui/statique.h"
#include "ui/statique_multi.h"

#include <cstring>

namespace {

constexpr int32_t kPointerClickable = 104;
constexpr int32_t kFirstListId = 100104, kSecondListId = 100108, kOkId = 100109;
constexpr int32_t kCreditsTextId = 100101, kCreditsFocusId = 100102;
constexpr int32_t kLeadingLines = 30;
constexpr double kAdvanceSeconds = 0.01;

// The row showing the language, else the row of language 0 (and the language becomes 0), else
// row 0.
int32_t RowOf(const int32_t *rows, int32_t count, int32_t &language) {
    for (int32_t k = 0; k < count; ++k)
        if (rows[k] == language)
            return k;
    // The fallback writes through the reference, so the caller's member changes with the row: rows
    // {2, 0, 5} and language 3 give language 0 and row 1.
    language = 0;
    for (int32_t k = 0; k < count; ++k)
        if (rows[k] == 0)
            return k;
    // Also reached with an empty list, so the answer need not index a filled entry; OnNotify
    // checks against the count before it reads the array.
    return 0;
}

} // namespace

// ---- languages ----

CIntLangue::CIntLangue(const char *name, int32_t first, int32_t second)
    : CWidgetInterface(name, -1), firstLanguage(first), startingFirst(first), secondLanguage(second),
      startingSecond(second) {}

CIntLangue::~CIntLangue() = default;

void CIntLangue::OnCreate() {
    firstList = Expect<CWidgetListBox>(kFirstListId);
    secondList = Expect<CWidgetListBox>(kSecondListId);
    firstList->SetRollover(true, kPointerClickable);
    secondList->SetRollover(true, kPointerClickable);
    for (const char *name : {"IDHAUT1", "IDBAS1", "IDHAUT2", "IDBAS2", "IDSLIDER1", "IDSLIDER2"})
        if (CWidgetObjet *widget = FindWidgetByName(name))
            widget->SetRollover(true, kPointerClickable);
    if (CWidgetObjet *ok = FindWidget(kOkId)) {
        ok->SetRollover(true, kPointerClickable);
        ok->ForceFocus();
    }
    const CCaptionValues caption = FrontEndCaption(18);
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        const LanguageEntry &entry = LanguageTable[language];
        const CWStr name(entry.displayName ? entry.displayName : u"");
        // Entries marked half go into the second list alone. If entry 1 is half, language 2 sits
        // in row 1 here but in row 2 there. The bound keeps writes inside the 50 elements.
        if (!entry.half && firstCount < kMaxRows) {
            const int32_t row = firstList->AddLine();
            if (row >= 0) {
                // Stored by count but looked up by row number later, so rows must come back as 0,
                // 1, 2 in order.
                firstRows[firstCount++] = language;
                firstList->SetCell(row, 0,
                                   CreateStatique("static", 200 + language, 0, 0, 225, 30, true, name, caption,
                                                  nullptr, nullptr, false));
            }
        }
        if (secondCount < kMaxRows) {
            const int32_t row = secondList->AddLine();
            if (row >= 0) {
                secondRows[secondCount++] = language;
                secondList->SetCell(row, 0,
                                    CreateStatique("static", 200 + language, 0, 0, 225, 30, true, name, caption,
                                                   nullptr, nullptr, false));
            }
        }
    }
    SelectStart();
}

// Serves both the opening and Escape. The members are reset first because RowOf searches for them
// and may set them to 0.
void CIntLangue::SelectStart() {
    firstLanguage = startingFirst;
    secondLanguage = startingSecond;
    firstList->Select(RowOf(firstRows, firstCount, firstLanguage), true);
    secondList->Select(RowOf(secondRows, secondCount, secondLanguage), true);
}

void CIntLangue::End() {
    result = 1;
    ended = 1;
}

bool CIntLangue::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    if (type == kNotifyHover) {
        FrontEndPointer(a, b);
    } else if ((type == kNotifyClick && id == kOkId) || type == kNotifyEnter) {
        // An empty list has no selected row: its language stays the one it opened with.
        const int32_t first = firstList->GetSelection(), second = secondList->GetSelection();
        // Moving through the list does not touch the members; the selection is turned into a
        // language here, on OK or Enter.
        if (first >= 0 && first < firstCount)
            firstLanguage = firstRows[first];
        else
            firstLanguage = startingFirst;
        if (second >= 0 && second < secondCount)
            secondLanguage = secondRows[second];
        End();
    } else if (type == kNotifyEscape) {
        SelectStart();
        End();
    }
    return true;
}

// ---- credits ----

CIntCredits::CIntCredits() : CWidgetInterface("Credi", -1) {}

CIntCredits::~CIntCredits() = default;

void CIntCredits::OnCreate() {
    text = Expect<CWidgetStatiqueMulti>(kCreditsTextId);
    if (CWidgetObjet *focus = FindWidget(kCreditsFocusId)) {
        focus->ForceFocus();
        focus->SetRollover(true, 100);
    }
    // The text starts 30 lines below the top of its area; blank lines at its end are dropped.
    CWStr caption(kLeadingLines, u'\n');
    CWStr own = text->GetCaption();
    int32_t length = own.Length();
    // The length test comes first, so a caption made of newlines alone stops at 0 instead of
    // reading index -1.
    while (length > 0 && own[length - 1] == u'\n')
        --length;
    caption = ConcatWStrWStr(caption, CWStr(own.Text(), length));
    text->SetText(caption);
    scrollPosition = 0;
    // Started last, so the first step comes at least 0.01 s after the text is ready.
    lastAdvance = GetClockSeconds();
}

int CIntCredits::OnStep() {
    const double now = GetClockSeconds();
    // A call makes one step at most: after a 50 ms frame the text moves by one, not five, since
    // lastAdvance takes the current time.
    if (now - lastAdvance < kAdvanceSeconds)
        return 1;
    ++scrollPosition;
    lastAdvance = now;
    text->SetCaptionScroll(scrollPosition);
    // The 30 leading lines belong to the text measured here. With 80 lines of height 20 the screen
    // ends at position 1601.
    if (scrollPosition > text->GetLineCount() * text->GetLineSize().cy)
        End();
    return 1;
}

void CIntCredits::End() {
    result = 1;
    ended = 1;
}

bool CIntCredits::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    // A click on any button closes the screen, whatever its id.
    if (type == kNotifyHover)
        FrontEndPointer(a, b);
    else if (type == kNotifyClick && dynamic_cast<CWidgetBouton *>(sender))
        End();
    else if (type == kNotifyEscape)
        End();
    return true;
}
