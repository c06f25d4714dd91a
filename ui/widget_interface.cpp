/*
 * Runs a screen described by a text template, as a task that owns a tree of widgets. Init makes
 * the root, Parse cuts the template into words and BuildElement turns each finished element into a
 * child of that root. After that, input calls go down the tree unless inputBlocked is set, and
 * DrawTo renders the tree into a private surface before copying it to the target. Hover and
 * tooltip state live in WidgetSystem and Tooltip, which are shared between screens, so a screen
 * has to clear them at the right moments. The Create functions at the end build widgets from code
 * instead of from a template.
 */
#include "ui/widget_interface.h"

#include "framework/codepage.h"
#include "framework/errors.h"
#include "framework/task_registry.h"
#include "gfx2d/primitives.h"
#include "gfx2d/rect_copy.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "platform/display_window.h"
#include "ui/bitmap.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/list_box.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "ui/statique.h"
#include "ui/statique_multi.h"
#include "ui/switch.h"
#include "ui/tab.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The position in this table is the element number: KeywordOf returns the index and
// TemplateElementKeyword uses it to look the word up again. The order must therefore match the
// kElement constants, and the 12 written in those two functions and in Parse must follow the
// table's size.
const char *const kElementKeywords[] = {"MAIN",  "BOUTON",        "STATIQUE", "COMMUTATEUR",
                                        "EDIT",  "SLIDER",        "STATIQUEMULTI", "GROUPECOMMUTATEURS",
                                        "LISTBOX", "TAB",         "STATIQUEMULTIHYPER", "BITMAP"};

// File-level keywords besides the elements.
enum { kKeywordRem = 100, kKeywordVirtual = 101, kKeywordEnd = 102 };

// Comparison ignores case. The result is an element number from 0 to 11, a file keyword from 100
// up, or kElementNone for a plain argument; Parse tells the first two groups apart with a test
// against 12.
int32_t KeywordOf(const char *word) {
    if (CompareNoCase(word, "REM") == 0)
        return kKeywordRem;
    if (CompareNoCase(word, "VIRTUAL") == 0)
        return kKeywordVirtual;
    if (CompareNoCase(word, "END") == 0)
        return kKeywordEnd;
    for (int32_t e = 0; e < 12; ++e)
        if (CompareNoCase(word, kElementKeywords[e]) == 0)
            return e;
    return kElementNone;
}

// Only unaccented letters, digits and the underscore count. Parse ends a word at the first other
// character and drops the rest of the token, so "abc;def" gives "abc".
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The widgets a template element builds. Elements whose controls this engine does not have yet
// answer null.
CWidgetObjet *NewTemplateWidget(int32_t element, CSndBank *bank) {
    // The bank pointer is handed on as it is and is null when the screen was made while sound was
    // closed.
    switch (element) {
    case kElementStatique:
        return new CWidgetStatique(bank);
    case kElementBouton:
        return new CWidgetBouton(bank);
    // Slider, multi-line text, hypertext, edit field.
    case kElementSlider:
        return new CWidgetSlider(bank);
    case kElementStatiqueMulti:
        return new CWidgetStatiqueMulti(bank);
    case kElementStatiqueMultiHyper:
        return new CWidgetStatiqueMultiHyper(bank);
    case kElementEdit:
        return new CWidgetEdit(bank);
    case kElementCommutateur:
        return new CWidgetCommutateur(bank);
    case kElementGroupeCommutateurs:
        return new CWidgetGroupeCommutateurs(bank);
    case kElementListBox:
        return new CWidgetListBox(bank);
    case kElementTab:
        return new CWidgetTab(bank);
    case kElementBitmap:
        return new CWidgetBitmap(bank);
    // MAIN ends here too, but BuildElement handles it before asking for a widget, since the root
    // already exists.
    default:
        return nullptr;
    }
}

} // namespace

const char *TemplateElementKeyword(int32_t element) {
    return element >= 0 && element < 12 ? kElementKeywords[element] : nullptr;
}

// Goes from a widget back to its element number by testing classes. A dynamic_cast also accepts
// derived classes, so a class that derives from another one listed here must be tested before its
// base.
int32_t TemplateElementOf(const CWidgetObjet *widget) {
    if (!widget)
        return kElementNone;
    if (dynamic_cast<const CWidgetStatique *>(widget))
        return kElementStatique;
    if (dynamic_cast<const CWidgetBouton *>(widget))
        return kElementBouton;
    // The hypertext before the multi-line text it derives from.
    if (dynamic_cast<const CWidgetStatiqueMultiHyper *>(widget))
        return kElementStatiqueMultiHyper;
    if (dynamic_cast<const CWidgetStatiqueMulti *>(widget))
        return kElementStatiqueMulti;
    if (dynamic_cast<const CWidgetSlider *>(widget))
        return kElementSlider;
    if (dynamic_cast<const CWidgetEdit *>(widget))
        return kElementEdit;
    if (dynamic_cast<const CWidgetCommutateur *>(widget))
        return kElementCommutateur;
    if (dynamic_cast<const CWidgetGroupeCommutateurs *>(widget))
        return kElementGroupeCommutateurs;
    if (dynamic_cast<const CWidgetListBox *>(widget))
        return kElementListBox;
    if (dynamic_cast<const CWidgetTab *>(widget))
        return kElementTab;
    if (dynamic_cast<const CWidgetBitmap *>(widget))
        return kElementBitmap;
    // Asked last, so a root that is also one of the classes above is reported as that class and
    // not as MAIN.
    if (widget->IsRoot())
        return kElementMain;
    return kElementNone;
}

// Only the name, sounds and registration are set up here; the widget tree does not exist until
// Init runs. Methods that can be called in between therefore test root first.
CWidgetInterface::CWidgetInterface(const char *name, int32_t resolution)
    : CTask(name, -1, kRunPriority, kDrawOrder), templateName(name), buildResolution(resolution),
      // Built in the reading direction in force, so that a later change reaches it through the
      // registry in both directions.
      rightToLeft(IsRightToLeft() ? 1 : 0), args(new CStr[kTemplateArgCapacity]) {
    soundFolder = ConcatStrText(Interfaces.templateFolder, "Sounds\\");
    if (SoundIsOpen)
        soundBank = std::make_unique<CSndBank>(soundFolder.Text(), nullptr);
    RegisterInterface(id);
}

// Order matters: the tooltip and hover checks need a living tree, and the widgets hold a plain
// pointer to the sound bank, so the tree goes before the bank is handed over.
CWidgetInterface::~CWidgetInterface() {
    if (root) {
        if (Tooltip.owner && root->Holds(Tooltip.owner))
            CWidgetObjet::HideTooltip(Tooltip.owner);
        // The hovered widget is shared by all screens, so it is left only if it belongs to this
        // tree. Once the tree is freed the pointer would dangle.
        if (WidgetSystem.hovered && root->Holds(WidgetSystem.hovered))
            WidgetSystem.hovered->HoverLeave();
    }
    surface.reset();
    root.reset();
    // The sounds its widgets have started end on their own: the screen often goes in the frame
    // of the click that closed it.
    ReleaseSoundBank(std::move(soundBank));
    // Undoes the busy pointer that a modal screen sets in Init and OnMouseMove while the pointer
    // is outside its root.
    if (modal && FindTask("Mouse"))
        SetMouseBusy(false);
    UnregisterInterface(id);
    // A task still registered would leave a freed task in the registry.
    RemoveTask(this);
}

// Without an owner on the handler the answer is true.
bool CWidgetInterface::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    return handler.GetOwner() ? handler.GetOwner()->OnNotify(sender, type, a, b) : true;
}

void CWidgetInterface::MissingWidget(int32_t widgetId) const {
    ThrowError("CWidgetInterface - widget absent ou de classe inattendue (template:%s;id:%d) !",
               templateName.Text(), widgetId);
}

// --- template ---

bool CWidgetInterface::Parse(const char *name) {
    // The path is the folder, "Int", the name and the suffix in a row: the name "Menu" gives a
    // file called IntMenu plus the suffix.
    CStr fileName = ConcatStrText(Interfaces.templateFolder, "Int");
    fileName.AppendText(name);
    fileName.Append(Interfaces.templateSuffix);
    // A failed load does not return early. The reading loop is skipped, root is still created
    // below, and the result is false.
    const bool loaded = reader.Load(fileName.Text());
    if (!loaded)
        ShowWarning("CWidgetInterface::Parse - Template non trouv\xE9 (nom:%s) !", fileName.Text());
    // The controls' warnings name the file. A tab's pages are read while their tab is, and a
    // missing sprite throws out of the reading: the outer name comes back either way.
    struct NamedWhileRead {
        explicit NamedWhileRead(const char *file) : outer(WidgetSystem.templateFile) {
            WidgetSystem.templateFile = file;
        }
        // This object is declared after fileName, so it is destroyed first, and templateFile stops
        // pointing at that text before the text is freed.
        ~NamedWhileRead() { WidgetSystem.templateFile = outer; }
        const char *outer;
    } named(fileName.Text());
    // Set again by BuildElement when it meets MAIN; the end of this method relies on it to tell
    // whether the template had a root.
    rootRead = 0;

    for (int32_t k = 0; k < kTemplateArgCapacity; ++k)
        args[k] = CStr();
    // Element and argument count live outside the line loop, so an element's arguments may run
    // over several lines. Only a keyword closes them.
    int32_t element = kElementNone;
    int32_t elementLine = 0;
    int32_t count = 0;
    bool inComment = false;
    bool end = false;
    bool dropWarned = false;
    // Lines longer than the line buffer are cut to it; a larger read shows that they were.
    constexpr int32_t kReadCapacity = 4 * kLineCapacity;
    char line[kReadCapacity];
    char16_t wideLine[kReadCapacity];
    while (loaded && !end) {
        // Wide files are converted to the ANSI code page line by line, so the word splitting below
        // deals with one kind of text.
        if (reader.IsWide()) {
            if (!reader.ReadLineW(wideLine, kReadCapacity))
                break;
            WideToAnsi(line, wideLine, kReadCapacity);
        } else if (!reader.ReadLine(line, kReadCapacity)) {
            break;
        }
        const int32_t lineNumber = reader.GetLine();
        // The cut leaves kLineCapacity - 1 characters and the terminator. Words past that point
        // are lost, and a word lying across it is shortened.
        if (std::strlen(line) > static_cast<size_t>(kLineCapacity - 1)) {
            ShowWarning("CWidgetInterface::Parse - Ligne coup\xE9" "e \xE0 %d caract\xE8res (nom:%s;ligne:%d) !",
                        kLineCapacity - 1, fileName.Text(), lineNumber);
            line[kLineCapacity - 1] = '\0';
        }
        for (const char *p = line; *p;) {
            while (*p && IsBlankChar(*p))
                ++p;
            // Trailing blanks end the line here; otherwise they would yield an empty argument.
            if (!*p)
                break;
            const char *token = p;
            while (*p && !IsBlankChar(*p))
                ++p;
            int32_t length = 0;
            while (token + length < p && IsWordChar(token[length]))
                ++length;
            if (length > kWordCapacity - 1) {
                ShowWarning("CWidgetInterface::Parse - Mot coup\xE9 \xE0 %d caract\xE8res (nom:%s;ligne:%d) !",
                            kWordCapacity - 1, fileName.Text(), lineNumber);
                length = kWordCapacity - 1;
            }
            CStr word(token, length);
            // Inside a comment only a second REM counts, so keywords there, END included, have no
            // effect.
            if (inComment) {
                if (CompareNoCase(word.Text(), "REM") == 0)
                    inComment = false;
                continue;
            }
            int32_t keyword = KeywordOf(word.Text());
            // BITMAP names both the element and its picture: on the element's own line it is the
            // picture keyword, an argument like any other.
            if (keyword == kElementBitmap && element == kElementBitmap && lineNumber == elementLine)
                keyword = kElementNone;
            // A keyword closes the element before it: in "BOUTON 5 10 STATIQUE" the button is
            // built with two arguments when STATIQUE is read. The last element thus needs END or
            // another keyword after it. An element with no arguments is not built.
            if (keyword != kElementNone) {
                if (element != kElementNone && count >= 1)
                    BuildElement(element, count, fileName.Text(), lineNumber);
                // Only the count is reset. The old strings stay in args until overwritten, so
                // readers must keep to the count they are given.
                count = 0;
                dropWarned = false;
                // REM, VIRTUAL and END leave no open element. Words that follow the closing REM
                // are therefore not added to the element before the comment; they are collected
                // and dropped at the next keyword.
                element = keyword < 12 ? keyword : kElementNone;
                elementLine = lineNumber;
                if (keyword == kKeywordRem)
                    inComment = true;
                else if (keyword == kKeywordVirtual)
                    isVirtual = 1;
                else if (keyword == kKeywordEnd)
                    end = true;
                continue;
            }
            // The extra words are skipped but the element is still built with the first
            // kTemplateArgCapacity ones. dropWarned keeps this to one warning per element.
            if (count >= kTemplateArgCapacity) {
                if (!dropWarned)
                    ShowWarning("CWidgetInterface::Parse - Plus de %d arguments, les suivants sont ignor\xE9s "
                                "(nom:%s;ligne:%d) !",
                                kTemplateArgCapacity, fileName.Text(), lineNumber);
                dropWarned = true;
                continue;
            }
            // An underscore stands for a space, since blanks separate arguments: "New_Game"
            // becomes "New Game". This comes after the keyword test, which sees the word as
            // written.
            std::string argument(word.Text());
            std::replace(argument.begin(), argument.end(), '_', ' ');
            args[count++] = argument.c_str();
        }
    }
    if (root)
        root->Create();
    // Without a MAIN element of some size the screen shows nothing: a misspelt keyword, an empty
    // file or one that is not a template at all would otherwise leave a blank screen in silence.
    if (rootRead && root && (root->GetWidth() < 1 || root->GetHeight() < 1))
        rootRead = 0;
    // A file that failed to load has already had its own warning above, so it does not get this
    // one too.
    if (loaded && !rootRead)
        ShowWarning("CWidgetInterface::Parse - Template sans racine (nom:%s) !",
                    fileName.Text());
    return loaded && rootRead;
}

// Called by Parse once an element's arguments are complete. Only the first count entries of args
// belong to this element.
void CWidgetInterface::BuildElement(int32_t element, int32_t count, const char *fileName, int32_t line) {
    if (!root)
        return;
    // MAIN makes no widget: its arguments configure the root that Init has already created.
    if (element == kElementMain) {
        root->ParseParams(args.get(), count);
        rootRead = 1;
        return;
    }
    CWidgetObjet *widget = NewTemplateWidget(element, soundBank.get());
    if (!widget) {
        // Every element keyword builds a widget today; an element without a keyword is named by its
        // number rather than handing a null string to the format.
        const char *keyword = TemplateElementKeyword(element);
        const std::string named = keyword ? keyword : std::to_string(element);
        ShowWarning("CWidgetInterface::Parse - El\xE9ment %s pas encore g\xE9r\xE9, ignor\xE9 (nom:%s;ligne:%d) !",
                    named.c_str(), fileName ? fileName : "", line);
        return;
    }
    // The widget joins the tree first, so it already has its place under root when its arguments
    // are read and it is created.
    root->AddChild(widget);
    widget->ParseParams(args.get(), count);
    widget->Create();
}

// --- task ---

bool CWidgetInterface::Init() {
    // A buildResolution of -1 means no change. Any other value is in force only while the screen
    // is built and is undone before the pointer is synchronised.
    if (buildResolution != -1)
        SetResolution(buildResolution);
    // built is set once RunModal has finished, so running the same object again keeps its tree and
    // surface and only calls OnCreate.
    if (built) {
        OnCreate();
    } else {
        root = std::make_unique<CWidgetObjet>(soundBank.get());
        Parse(templateName.Text());
        // A virtual screen gets no surface, and DrawTo then returns without drawing. Parse must
        // come first because the template's VIRTUAL keyword sets isVirtual.
        if (!isVirtual && Interfaces.resolution > 0 && Interfaces.height > 0) {
            auto memory = std::make_unique<CMipSurface>();
            memory->Create(Interfaces.resolution, Interfaces.height, InterfacePixelFormat());
            surface = std::move(memory);
        }
        root->SetOwner(&handler);
        OnCreate();
        // Sets the pointer's state from where it is now; later changes are followed in
        // OnMouseMove.
        if (!isVirtual && modal && FindTask("Mouse")) {
            CScreenPoint point;
            GetMousePos(point);
            SetMouseBusy(!root->Contains(point.x, point.y));
        }
    }
    // Back to the display's resolution after a build at another one, built before or not.
    if (buildResolution != -1)
        SetResolution(-1);
    // The widget hovered until now may belong to another screen. It is left first, then SyncMouse
    // sends a move so that this tree can react to the pointer where it already stands.
    ClearHover();
    SyncMouse();
    return true;
}

// The tree is updated even while input is blocked, but with both flags off. The value returned to
// the task system comes from OnStep.
int CWidgetInterface::Run() {
    ReleaseEndedSounds();
    if (root) {
        const bool open = !inputBlocked;
        root->SetUpdateFlags(open, open);
        root->Update();
    }
    return OnStep();
}

bool CWidgetInterface::Draw() {
    return DrawTo(&BackBufferSurface);
}

// This and the button handlers below answer false while input is blocked or before the tree
// exists; otherwise the tree's own answer is returned.
bool CWidgetInterface::OnKeyUp(int32_t key, int32_t character, uint32_t flags) {
    return !inputBlocked && root && root->OnKeyUp(key, character, flags);
}
bool CWidgetInterface::OnKeyDown(int32_t key, int32_t character, uint32_t flags) {
    return !inputBlocked && root && root->OnKeyDown(key, character, flags);
}
bool CWidgetInterface::OnLButtonDown(int32_t x, int32_t y, uint32_t flags) {
    return !inputBlocked && root && root->OnLeftButtonDown(x, y, flags);
}
bool CWidgetInterface::OnMButtonDown(int32_t x, int32_t y, uint32_t flags) {
    return !inputBlocked && root && root->OnMiddleButtonDown(x, y, flags);
}
bool CWidgetInterface::OnRButtonDown(int32_t x, int32_t y, uint32_t flags) {
    return !inputBlocked && root && root->OnRightButtonDown(x, y, flags);
}
bool CWidgetInterface::OnLButtonUp(int32_t x, int32_t y, uint32_t flags) {
    return !inputBlocked && root && root->OnLeftButtonUp(x, y, flags);
}
bool CWidgetInterface::OnMButtonUp(int32_t x, int32_t y, uint32_t flags) {
    return !inputBlocked && root && root->OnMiddleButtonUp(x, y, flags);
}
bool CWidgetInterface::OnRButtonUp(int32_t x, int32_t y, uint32_t flags) {
    return !inputBlocked && root && root->OnRightButtonUp(x, y, flags);
}

// Besides passing the move on, a modal screen keeps the pointer busy while it is outside the root.
// The state is changed only when it differs, so moves on the same side cost no call.
bool CWidgetInterface::OnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    if (inputBlocked || !root)
        return false;
    auto *mouse = modal ? dynamic_cast<CMouse *>(FindTask("Mouse")) : nullptr;
    const bool result = root->OnMouseMove(x, y, flags);
    if (mouse) {
        const bool outside = !root->Contains(x, y);
        if (mouse->busy != outside)
            SetMouseBusy(outside);
    }
    return result;
}

// Draws the tree into the private surface, then copies the visible part to target. The result is
// true on every path, also when there is nothing to draw.
bool CWidgetInterface::DrawTo(CSurfaceDesc *target) {
    if (!surface || !root)
        return true;
    surface->Lock(kSurfaceLockWrite, 0);
    root->DrawTree(surface.get(), nullptr, kPixelPass);
    // The text pass goes through a GDI device context laid over the same pixels, so it comes after
    // the pixel pass and lands on top of it. The context must be deleted before the surface is
    // unlocked, as it uses the locked memory.
    GdiDC *dc = GdiCreateSurfaceDC(reinterpret_cast<uint16_t *>(surface->data), surface->width, surface->height,
                                   surface->pitch * 2, surface->format.redMask, surface->format.greenMask,
                                   surface->format.blueMask);
    root->DrawTree(surface.get(), dc, kTextPass);
    GdiDeleteDC(dc);
    surface->flags &= kSurfaceUnlockMask;
    surface->Unlock();
    // With a null target only the private surface is brought up to date.
    if (!target)
        return true;
    const CWidgetRect r = root->GetRect();
    // The sums are made in 64 bits so that a large offset cannot overflow before clipping. Edges
    // are inclusive, hence the - 1 on the limits and the test for left greater than right. With a
    // root from 0 to 299 and offsetX at -50, on a screen 800 wide, the destination runs from 0 to
    // 249 and the source from 50 to 299.
    const int64_t left = std::max<int64_t>(int64_t{r.left} + offsetX, 0);
    const int64_t top = std::max<int64_t>(int64_t{r.top} + offsetY, 0);
    const int64_t right = std::min<int64_t>(int64_t{r.right} + offsetX, Interfaces.resolution - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{r.bottom} + offsetY, Interfaces.height - 1);
    if (left > right || top > bottom)
        return true;
    // The source follows the destination's cut, so the pixels copied are the ones shown there.
    const CIntRect destination(static_cast<int32_t>(left), static_cast<int32_t>(top),
                               static_cast<int32_t>(right), static_cast<int32_t>(bottom));
    const CIntRect source(static_cast<int32_t>(left - offsetX), static_cast<int32_t>(top - offsetY),
                          static_cast<int32_t>(right - offsetX), static_cast<int32_t>(bottom - offsetY));
    // Cyan is the transparent colour of this copy, so widgets should not use it for pixels that
    // must show.
    CopyRectTransparent16(*target, destination, *surface, source, ColourARGB(255, 0, 255, 255));
    return true;
}

// --- running ---

bool CWidgetInterface::RunModal() {
    modal = 1;
    HideTooltip();
    const int result = RunTask(this, false, true, false);
    ClearHover();
    built = 1;
    return result != 0;
}

// Leaves built as it is, so unless a modal run came before, a later Init makes a new root and
// reads the template again.
void CWidgetInterface::RunModeless() {
    modal = 0;
    RunTask(this, false, false, false);
}

void CWidgetInterface::Close() {
    RemoveTask(this);
}

// hidden serves as the current state. Returning when nothing changes keeps inputBlockCount
// balanced: one increment for each switch off and one decrement for each switch on.
void CWidgetInterface::Enable(bool active) {
    const bool isActive = hidden == 0;
    if (isActive == active)
        return;
    if (!active) {
        int32_t x = root ? root->mouseX : 0, y = root ? root->mouseY : 0;
        // Sends the tree a move 100 pixels up and left of its last position, held at 0: 350
        // becomes 250 and 60 becomes 0. OnMouseMove ignores it if SetBusy has blocked input.
        OnMouseMove((x <= 100 ? 100 : x) - 100, (y <= 100 ? 100 : y) - 100, 0);
        paused = 1;
        hidden = 1;
        ++inputBlockCount;
    } else {
        paused = 0;
        hidden = 0;
        --inputBlockCount;
        SyncMouse();
        HideTooltip();
    }
}

// Blocks input for this screen alone through inputBlocked, apart from the shared count that Enable
// changes. Run and drawing go on meanwhile.
void CWidgetInterface::SetBusy(bool on) {
    if (FindTask("Mouse"))
        SetMouseBusy(on);
    inputBlocked = on ? 1 : 0;
    busy = on ? 1 : 0;
}

// DrawTo draws over what the surface already holds, so the old pixels are wiped here before the
// tree is told to redraw.
void CWidgetInterface::RedrawAll() {
    if (surface)
        ClearSurface(*surface, ColourARGB());
    if (root)
        root->RedrawAll();
}

// Acts on the shared hovered widget whichever screen it belongs to, unlike the destructor, which
// first checks that its own tree holds it.
void CWidgetInterface::ClearHover() {
    if (WidgetSystem.hovered)
        WidgetSystem.hovered->HoverLeave();
}

void CWidgetInterface::HideTooltip() {
    if (Tooltip.shown)
        CWidgetObjet::HideTooltip(Tooltip.owner);
}

void CWidgetInterface::SyncMouse() {
    // The pointer's position is the input state's, which the "Mouse" task shows.
    if (!FindTask("Mouse"))
        return;
    CScreenPoint point;
    GetMousePos(point);
    OnMouseMove(point.x, point.y, 0);
}

// Repeats the last position stored in root, where SyncMouse asks the input state for the current
// one.
void CWidgetInterface::ReplayMouseMove() {
    if (root)
        OnMouseMove(root->mouseX, root->mouseY, 0);
}

// Before the tree exists only the flag is stored.
void CWidgetInterface::SetRightToLeft(bool on) {
    const uint8_t value = on ? 1 : 0;
    if (rightToLeft == value)
        return;
    rightToLeft = value;
    if (root)
        root->SetRightToLeft(on);
}

// The caller receives a widget that is not yet in any tree and must take charge of it. It keeps a
// plain pointer to this screen's sound bank.
CWidgetStatique *CWidgetInterface::CreateStatique(const char *name, int32_t widgetId, int32_t x, int32_t y,
                                                  int32_t width, int32_t height, bool applyCaption,
                                                  const CWStr &text, const CCaptionValues &caption,
                                                  const char *bitmap, const char *icon, bool withParams) {
    // Held until it is whole: a picture that cannot be found throws from Configure.
    auto widget = std::make_unique<CWidgetStatique>(soundBank.get());
    widget->Setup(name, widgetId, x, y, width, height);
    widget->Configure(applyCaption, text, caption, bitmap, icon, withParams);
    return widget.release();
}

CWidgetBouton *CWidgetInterface::CreateBouton(const char *name, int32_t widgetId, int32_t x, int32_t y, int32_t width,
                                              int32_t height, bool applyCaption, const CWStr &text,
                                              const CCaptionValues &caption, const char *normal,
                                              const char *pressedPicture, const char *disabled, const char *icon,
                                              const char *disabledIcon, bool repeat) {
    // Held and released as in CreateStatique, so an exception from Configure frees the half-made
    // button.
    auto widget = std::make_unique<CWidgetBouton>(soundBank.get());
    widget->Setup(name, widgetId, x, y, width, height);
    // The multi-line flag and margin are taken out of caption and passed again as separate
    // arguments, so callers set them only there.
    widget->Configure(applyCaption, text, caption, normal, pressedPicture, disabled, icon, disabledIcon, repeat,
                      caption.multiLine, caption.margin);
    return widget.release();
}

CWidgetStatiqueMultiHyper *CWidgetInterface::CreateStatiqueMultiHyper(
    const char *name, int32_t widgetId, int32_t x, int32_t y, int32_t width, int32_t height, bool applyCaption,
    const CWStr &text, const CCaptionValues &caption, const char *bitmap, bool params, bool keepBackground,
    int32_t backR, int32_t backG, int32_t backB, int32_t normalR, int32_t normalG, int32_t normalB, int32_t pressedR,
    int32_t pressedG, int32_t pressedB, int32_t markedR, int32_t markedG, int32_t markedB, bool linkStyle) {
    // Same pattern again: Setup gives the name, id and rectangle before Configure applies the
    // text, picture and colours, and ownership passes to the caller only at the end.
    auto widget = std::make_unique<CWidgetStatiqueMultiHyper>(soundBank.get());
    widget->Setup(name, widgetId, x, y, width, height);
    widget->Configure(applyCaption, text, caption, bitmap, params, keepBackground, backR, backG, backB, normalR,
                      normalG, normalB, pressedR, pressedG, pressedB, markedR, markedG, markedB, linkStyle);
    return widget.release();
}
