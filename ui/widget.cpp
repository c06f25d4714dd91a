/*
 * Runs the tree of interface widgets: parents hand events, updates, layout and drawing down to
 * their children, while notifications climb through the owner links. A change marks widgets dirty
 * up towards the root, and DrawTree later repaints the dirty children in two passes, one for
 * pixels and one for text. Hover, focus and the tooltip are single records shared by the whole
 * tree, so a widget must leave them before it is freed. Rectangles are absolute, with inclusive
 * right and bottom edges.
 */
#include "ui/widget.h"

#include "framework/clock.h"
#include "framework/errors.h"
#include "gfx2d/primitives.h"
#include "ui/interfaces.h"
#include "ui/widget_interface.h"

#include <climits>
#include <algorithm>
#include <cstdlib>
#include <cstring>

CTooltipState Tooltip;
CWidgetSystem WidgetSystem;

void ResetTooltipState() {
    Tooltip.text.reset();
    Tooltip.shown = 0;
    Tooltip.left = Tooltip.top = Tooltip.right = Tooltip.bottom = 0;
    Tooltip.background = ColourARGB();
    Tooltip.frame = ColourARGB();
    Tooltip.frameFlag = 1;
    Tooltip.dark = 0;
    Tooltip.owner = nullptr;
    Tooltip.armed = 0;
    Tooltip.start = Tooltip.accumulated = 0.0;
}

// The hovered and focused widgets are forgotten without being told, and no widget is deleted.
void ResetWidgetSystemForTests() {
    WidgetSystem = CWidgetSystem{};
    ResetTooltipState();
}

// With no owner left to ask the answer is true, so a request nobody handles counts as accepted.
bool CEventHandler::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    return owner ? owner->OnNotify(sender, type, a, b) : true;
}

CWidgetList::~CWidgetList() {
    Clear();
}

void CWidgetList::Clear() {
    while (CNamedObject *node = GetHead()) {
        // The node is a member of the widget, so it must be out of the list before the delete
        // frees both.
        Remove(node);
        delete static_cast<CWidgetNode *>(node)->widget;
    }
}

// The bound is the capacity of the array, not the number of words on the line, so args must have
// kTemplateArgCapacity entries.
const CStr &TemplateArg(const CStr *args, int32_t index) {
    static const CStr empty;
    return index >= 0 && index < kTemplateArgCapacity ? args[index] : empty;
}

// Reads blanks, one optional sign, then digits up to the first other character: "12ab" gives 12
// and an empty word gives 0. Results beyond 32 bits stop at the nearest limit.
int32_t TemplateNumber(const CStr &word) {
    const char *p = word.Text();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Pinning the value at 2147483648 keeps the 64-bit sum from overflowing on a long run of
        // digits, and still lets "-2147483648" come out exactly.
        if (value > INT32_MAX)
            value = INT32_MAX + int64_t{1};
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Holding coordinates within 1048576 either side of zero leaves room for later 32-bit sums on
// them, such as a width or a shift.
int32_t WithinReach(int64_t value) {
    constexpr int64_t kReach = int64_t{1} << 20;
    return static_cast<int32_t>(std::clamp(value, -kReach, kReach));
}

// Swaps the codes in pairs, so applying it twice gives the first code back; codes outside the
// pairs, such as 1, stay as they are.
int32_t MirrorAlignment(int32_t code) {
    switch (code) {
    case 0:
        return 2;
    case 2:
        return 0;
    case 11:
        return 12;
    case 12:
        return 11;
    case 21:
        return 22;
    case 22:
        return 21;
    default:
        return code;
    }
}

// A new widget is its own root until AddChild gives it another, and carries a serial number as id
// until Setup replaces it.
CWidgetObjet::CWidgetObjet(CSndBank *bank)
    : id(WidgetSystem.serial++), root(this), soundBank(bank), rightToLeft(IsRightToLeft() ? 1 : 0) {
    sprites = std::make_unique<CSpriteManager>();
    sprites->folder = Interfaces.resolutionFolder.Text();
    sprites->pixelFormat = InterfacePixelFormat();
}

CWidgetObjet::~CWidgetObjet() {
    if (Tooltip.owner == this)
        HideTooltip(this);
    caption.reset();
    if (HasFocus()) {
        // KillFocus does nothing while the focus is locked; ReleaseFocus then lifts the lock and
        // drops the focus. Without a lock the first call is enough and the second returns at once.
        CWidgetObjet::KillFocus();
        CWidgetObjet::ReleaseFocus();
    }
    ForgetSubtree();
    // A widget deleted while still in a list leaves it first, so the list never holds a freed node.
    if (CWidgetObjet *parent = GetParent())
        parent->children.Remove(&node);
    sprites.reset();
    children.Clear();
}

void CWidgetObjet::ForgetSubtree() {
    // Every widget of the subtree runs this in its own destructor; it is enough to forget this one.
    if (WidgetSystem.hovered == this)
        WidgetSystem.hovered = nullptr;
    // The lock must go with the focus, or SetFocus would go on refusing every other widget.
    if (WidgetSystem.focused == this) {
        WidgetSystem.focused = nullptr;
        WidgetSystem.focusLocked = 0;
    }
    if (Tooltip.owner == this)
        HideTooltip(this);
}

bool CWidgetObjet::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    return CEventHandler::OnNotify(sender, type, a, b);
}

CWidgetObjet *CWidgetObjet::GetParent() const {
    // The owner of a root may be a plain event handler, so the cast below is made only for a
    // widget that has another root.
    if (root == this || !owner)
        return nullptr;
    return static_cast<CWidgetObjet *>(owner);
}

CWidgetObjet *CWidgetObjet::FirstChild() const {
    CNamedObject *head = children.GetHead();
    return head ? static_cast<CWidgetNode *>(head)->widget : nullptr;
}

CWidgetObjet *CWidgetObjet::NextSibling(const CWidgetObjet *child) {
    CNamedObject *next = child->node.next;
    return next ? static_cast<CWidgetNode *>(next)->widget : nullptr;
}

// Climbs from the other widget, so a widget also holds itself; FindReferenced relies on this to
// refuse a self-reference.
bool CWidgetObjet::Holds(const CWidgetObjet *other) const {
    for (const CWidgetObjet *w = other; w; w = w->GetParent())
        if (w == this)
            return true;
    return false;
}

CWidgetObjet *CWidgetObjet::FindReferenced(const CStr &name) const {
    if (!root || name.Length() == 0)
        return nullptr;
    CWidgetObjet *found = root->FindByName(name.Text());
    // A widget cannot adopt itself or one of its ancestors: that would close a loop in the tree.
    return found && !found->Holds(this) ? found : nullptr;
}

void CWidgetObjet::WarnWrongReference(const char *keyword, const CStr &name, const CWidgetObjet *found) {
    const char *element = TemplateElementKeyword(TemplateElementOf(found));
    // The literals are split after some escapes because a hexadecimal escape swallows every hex
    // digit that follows, here the letters f and e.
    ShowWarning("CWidgetObjet::ParseParams - R\xE9" "f\xE9rence \xE0 un widget d'une autre classe, ignor\xE9" "e "
                "(nom:%s;mot:%s;widget:%s;classe:%s) !",
                WidgetSystem.templateFile ? WidgetSystem.templateFile : "?", keyword, name.Text(),
                element ? element : "WIDGET");
}

// --- tree ---

namespace {
void SetRootOfSubtree(CWidgetObjet *widget, CWidgetObjet *root) {
    widget->root = root;
    for (CWidgetObjet *c = widget->FirstChild(); c; c = CWidgetObjet::NextSibling(c))
        SetRootOfSubtree(c, root);
}
} // namespace

void CWidgetObjet::AddChild(CWidgetObjet *child) {
    if (!child || child == this)
        return;
    // A node has one set of links and can sit in one list only. The old parent is left before the
    // owner is set, since RemoveChild clears it.
    if (CWidgetObjet *old = child->GetParent())
        old->RemoveChild(child);
    child->owner = this;
    // The whole subtree takes the new root, so that no widget keeps a root it has left.
    SetRootOfSubtree(child, root);
    children.Insert(&child->node);
    ComputeExtent();
}

// Only unlinks the child, which must belong to this widget; the caller then has to adopt or delete
// it.
void CWidgetObjet::RemoveChild(CWidgetObjet *child) {
    if (!child)
        return;
    children.Remove(&child->node);
    ComputeExtent();
    child->owner = nullptr;
}

void CWidgetObjet::DestroyChild(CWidgetObjet *child) {
    if (!child)
        return;
    // Leaving is reported while the child still has its owner, so that the notification can climb
    // to it.
    if (WidgetSystem.hovered == child)
        child->HoverLeave();
    RemoveChild(child);
    delete child;
    // Once deleted, the child can no longer mark its own area for repainting, so the whole widget
    // is redrawn.
    RedrawAll();
}

// The widget is hidden and marked, not deleted, so it may close itself from inside its own
// handler. DrawTree deletes marked children later. Without an owner it is neither hidden nor
// marked.
void CWidgetObjet::Close() {
    if (WidgetSystem.hovered == this)
        HoverLeave();
    if (owner) {
        Hide();
        markedForDeletion = 1;
    }
}

// Depth first, a parent before its children: when ids repeat, the first match in that order is
// returned.
CWidgetObjet *CWidgetObjet::FindById(int32_t wanted) {
    if (id == wanted)
        return this;
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        if (CWidgetObjet *found = c->FindById(wanted))
            return found;
    return nullptr;
}

// The comparison is case-sensitive, and a null name on either side matches nothing. Duplicates
// resolve as in FindById.
CWidgetObjet *CWidgetObjet::FindByName(const char *wanted) {
    const char *mine = node.GetName();
    if (wanted && mine && std::strcmp(mine, wanted) == 0)
        return this;
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        if (CWidgetObjet *found = c->FindByName(wanted))
            return found;
    return nullptr;
}

// --- geometry ---

void CWidgetObjet::SetupFromTemplate(const CStr *args) {
    Setup(args[0].Text(), TemplateNumber(args[1]), TemplateNumber(args[2]), TemplateNumber(args[3]),
          TemplateNumber(args[4]), TemplateNumber(args[5]));
}

// Template positions are relative to the parent and become absolute here: x 20 and width 50 under
// a parent at 100 give left 120 and right 169. A width of 0 gives right one less than left, which
// Layout takes as a size still to be filled in. Without a parent the position is used as given.
void CWidgetObjet::Setup(const char *name, int32_t newId, int32_t x, int32_t y, int32_t width, int32_t height) {
    node.SetName(name);
    id = newId;
    int64_t left = x, top = y;
    if (CWidgetObjet *parent = GetParent()) {
        left += parent->rect.left;
        top += parent->rect.top;
    }
    left = WithinReach(left);
    top = WithinReach(top);
    rect = {static_cast<int32_t>(left), static_cast<int32_t>(top), WithinReach(left + width - 1),
            WithinReach(top + height - 1)};
}

// Changes the rectangle alone, keeping its size; sprites, caption and children stay put, unlike
// with MoveTo.
void CWidgetObjet::SetPosition(int32_t x, int32_t y) {
    const int32_t w = GetWidth(), h = GetHeight();
    rect = {x, y, x + w - 1, y + h - 1};
}

void CWidgetObjet::SetWidth(int32_t width) {
    rect.right = rect.left + width - 1;
}

void CWidgetObjet::SetHeight(int32_t height) {
    rect.bottom = rect.top + height - 1;
}

void CWidgetObjet::GetMousePosInParent(int32_t &x, int32_t &y) const {
    x = mouseX;
    y = mouseY;
    if (CWidgetObjet *parent = GetParent()) {
        x -= parent->rect.left;
        y -= parent->rect.top;
    }
}

namespace {
void ShiftRect(RECT &r, int32_t dx, int32_t dy) {
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        return; // no clip
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

void MoveSubtree(CWidgetObjet *w, int32_t dx, int32_t dy) {
    // A root has no parent whose DrawTree would erase its old place, so it asks for a full redraw
    // itself.
    if (w->IsRoot())
        w->RedrawAll();
    // Tells the parent's DrawTree to restore the background at the previous extent as well as at
    // the new one.
    w->moved = 1;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
    for (CSprite *s = w->Sprites().FirstSprite(); s; s = w->Sprites().NextSprite()) {
        // The manager walks its sprites with a single cursor, which NextSprite continues from.
        // Saving it keeps the walk in step whatever PlaceSprite does to it.
        CSprite *keep = w->Sprites().cursor;
        w->PlaceSprite(s, s->x + dx, s->y + dy, false);
        w->Sprites().cursor = keep;
    }
    if (CTextDraw *text = w->GetCaptionObject()) {
        text->x += dx;
        text->y += dy;
        ShiftRect(text->clip, dx, dy);
        // A text box has a rectangle besides the text position, and both must shift together.
        if (auto *box = dynamic_cast<CTextBox *>(text)) {
            box->box.left += dx;
            box->box.right += dx;
            box->box.top += dy;
            box->box.bottom += dy;
        }
    }
    for (CWidgetObjet *c = w->FirstChild(); c; c = CWidgetObjet::NextSibling(c))
        MoveSubtree(c, dx, dy);
}
} // namespace

void CWidgetObjet::MoveBy(int32_t dx, int32_t dy) {
    MoveSubtree(this, dx, dy);
    Refresh();
}

// Puts the top-left corner, or the centre, at the given point: a widget 51 wide centred on x 100
// gets left 75 and right 125. A move of nothing returns before anything is invalidated.
void CWidgetObjet::MoveTo(int32_t x, int32_t y, bool centred) {
    int32_t dx = x - rect.left;
    int32_t dy = y - rect.top;
    if (centred) {
        dx -= GetWidth() / 2;
        dy -= GetHeight() / 2;
    }
    if (dx == 0 && dy == 0)
        return;
    MoveBy(dx, dy);
}

void CWidgetObjet::MoveToInRoot(int32_t x, int32_t y, bool centred) {
    MoveTo(x + root->rect.left, y + root->rect.top, centred);
}

// Rebuilds the extent from the widget's own rectangle, so it can shrink as well as grow, then does
// the same for each ancestor. The children's stored extents are taken as they are and must already
// be right.
void CWidgetObjet::ComputeExtent() {
    for (CWidgetObjet *w = this; w;) {
        w->extent = w->rect;
        for (CWidgetObjet *c = w->FirstChild(); c; c = NextSibling(c)) {
            if (!c->countsInParentExtent)
                continue;
            w->extent.left = std::min(w->extent.left, c->extent.left);
            w->extent.top = std::min(w->extent.top, c->extent.top);
            w->extent.right = std::max(w->extent.right, c->extent.right);
            w->extent.bottom = std::max(w->extent.bottom, c->extent.bottom);
        }
        // A widget left out of its parent's extent cannot change anything higher up, so the climb
        // ends there.
        if (w->IsRoot() || !w->owner || !w->countsInParentExtent)
            break;
        w = w->GetParent();
    }
}

// --- visibility, invalidation ---

void CWidgetObjet::SetVisible(bool on) {
    const uint8_t value = on ? 1 : 0;
    // Returns before the children are reached, so a child shown or hidden on its own keeps its
    // state when the parent already has the wanted one.
    if (visible == value)
        return;
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        c->SetVisible(on);
    if (!visible && WidgetSystem.hovered == this)
        HoverLeave();
    // Invalidated as a visible widget whichever way it goes: hiding repaints what lay under it,
    // showing draws it.
    visible = 1;
    Invalidate();
    visible = value;
}

void CWidgetObjet::Invalidate() {
    if (!visible)
        return;
    // The marks must reach the ancestors because DrawTree stops at a clean widget. One that
    // already has both marks ends the climb, its ancestors having been dealt with when it was
    // marked.
    for (CWidgetObjet *w = this;;) {
        if (w->dirtyPixels && w->dirtyText)
            return;
        w->dirtyPixels = w->dirtyText = 1;
        CWidgetObjet *parent = w->GetParent();
        if (!parent)
            return;
        if (parent->dirtyPixels && parent->dirtyText)
            return;
        // Nothing under a hidden parent is drawn, and SetVisible invalidates that parent when it
        // is shown again.
        if (!parent->visible)
            return;
        w = parent;
    }
}

void CWidgetObjet::RedrawAll() {
    // These flags are set even while the widget is hidden, when Invalidate does nothing, and last
    // until its DrawTree runs the matching pass.
    fullRedrawPixels = fullRedrawText = 1;
    Invalidate();
}

void CWidgetObjet::SetUpdateFlags(bool tooltips, bool rollovers) {
    WidgetSystem.tooltipTiming = tooltips ? 1 : 0;
    WidgetSystem.rolloverChecking = rollovers ? 1 : 0;
}

// The children's own settings are overwritten: enabling a parent also enables a child that had
// been disabled separately.
void CWidgetObjet::SetEnabled(bool on) {
    enabled = on ? 1 : 0;
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        c->SetEnabled(on);
    Invalidate();
}

void CWidgetObjet::Refresh() {
    ComputeExtent();
    Invalidate();
}

// --- events ---

template <class Slot> bool CWidgetObjet::ChildWalk(Slot slot) {
    if (!enabled || !visible)
        return false;
    for (CWidgetObjet *c = FirstChild(); c;) {
        // The next sibling is read before the call, since a handler may remove or delete its
        // widget.
        CWidgetObjet *next = NextSibling(c);
        // The first child to return true takes the event, and the siblings after it do not get it.
        if (c->enabled && c->visible && slot(c))
            return true;
        c = next;
    }
    return false;
}

bool CWidgetObjet::OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnKeyUp(key, character, modifiers); });
}
bool CWidgetObjet::OnKeyDown(int32_t key, int32_t character, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnKeyDown(key, character, modifiers); });
}
bool CWidgetObjet::OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnLeftButtonDown(x, y, modifiers); });
}
bool CWidgetObjet::OnMiddleButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnMiddleButtonDown(x, y, modifiers); });
}
bool CWidgetObjet::OnRightButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnRightButtonDown(x, y, modifiers); });
}
bool CWidgetObjet::OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) {
    // Focus is set from the outside in, each call replacing the one before, so the innermost
    // widget reached under the pointer keeps it. This one takes it even when disabled, as
    // ChildWalk tests that only afterwards.
    if (Contains(x, y))
        SetFocus();
    return ChildWalk([&](CWidgetObjet *c) {
        // Done here as well so that a child overriding this handler still receives the focus.
        if (c->Contains(x, y))
            c->SetFocus();
        return c->OnLeftButtonUp(x, y, modifiers);
    });
}
bool CWidgetObjet::OnMiddleButtonUp(int32_t x, int32_t y, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnMiddleButtonUp(x, y, modifiers); });
}
bool CWidgetObjet::OnRightButtonUp(int32_t x, int32_t y, uint32_t modifiers) {
    return ChildWalk([&](CWidgetObjet *c) { return c->OnRightButtonUp(x, y, modifiers); });
}

// Unlike the other events, this one also goes to hidden and disabled children, so that their
// pointer state stays current. A child returning true ends the walk, and its later siblings keep
// their previous state.
bool CWidgetObjet::OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) {
    pointerInside = Contains(x, y) ? 1 : 0;
    mouseX = x;
    mouseY = y;
    if (tooltip) {
        const bool usable = enabled || tooltipWhenDisabled;
        if (Tooltip.owner == this && (!pointerInside || !visible || !usable)) {
            HideTooltip(this);
        } else if (usable && visible && pointerInside) {
            // Every move inside restarts the wait, so the tooltip comes only once the pointer has
            // rested.
            Tooltip.start = GetClockSeconds();
            Tooltip.accumulated = 0.0;
            Tooltip.armed = 1;
        }
    }
    for (CWidgetObjet *c = FirstChild(); c;) {
        CWidgetObjet *next = NextSibling(c);
        if (c->OnMouseMove(x, y, modifiers))
            return true;
        c = next;
    }
    return false;
}

// --- per step ---

void CWidgetObjet::HoverEnter() {
    // Recorded before the owner is told, so a handler that looks up the hovered widget finds this
    // one.
    WidgetSystem.hovered = this;
    OnNotify(this, kNotifyHover, rolloverPointer, 1);
    if (animateOnHover && !animateAlways)
        SetAnimating(true);
}

void CWidgetObjet::HoverLeave() {
    WidgetSystem.hovered = nullptr;
    OnNotify(this, kNotifyHover, rolloverPointer, 0);
    if (animateOnHover && !animateAlways)
        SetAnimating(false);
}

// Runs from Update on the pointer state left by the last mouse move, so a widget hidden or
// disabled under a motionless pointer still gets its leave.
void CWidgetObjet::HoverCheck() {
    if (pointerInside) {
        if (IsRoot() || !rollover)
            return;
        if (WidgetSystem.hovered != this) {
            // A widget entered while another is still recorded as hovered sends that one no leave.
            if (visible && enabled)
                HoverEnter();
        } else if (!visible || !enabled) {
            HoverLeave();
        }
    } else if (WidgetSystem.hovered == this) {
        HoverLeave();
    }
}

void CWidgetObjet::TooltipCheck() {
    if (!pointerInside || !tooltip || !visible || !(enabled || tooltipWhenDisabled) || !Tooltip.armed ||
        Tooltip.shown)
        return;
    // Half a second of rest is needed: with a start at 10.0 and nothing accumulated, the tooltip
    // shows at the first update from 10.5 on.
    if (GetClockSeconds() - Tooltip.start + Tooltip.accumulated >= 0.5)
        ShowTooltipNow();
}

void CWidgetObjet::Update() {
    if (WidgetSystem.tooltipTiming)
        TooltipCheck();
    if (WidgetSystem.rolloverChecking)
        HoverCheck();
    if (animating)
        Invalidate();
    for (CWidgetObjet *c = FirstChild(); c;) {
        CWidgetObjet *next = NextSibling(c);
        // A closed widget gets no more updates while it waits in the list for DrawTree to delete
        // it.
        if (!c->markedForDeletion)
            c->Update();
        c = next;
    }
}

void CWidgetObjet::Layout() {
    // A size the template left at zero or below comes from the caption: left 10 with a caption 80
    // wide gives right 89.
    if (GetWidth() <= 0)
        rect.right = rect.left + captionWidth - 1;
    if (GetHeight() <= 0)
        rect.bottom = rect.top + captionHeight - 1;
    PlaceCaption();
    // The children go first because ComputeExtent reads the extents they have just settled.
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        c->Layout();
    ComputeExtent();
}

// --- focus ---

bool CWidgetObjet::HasFocus() const {
    return WidgetSystem.focused == this;
}

void CWidgetObjet::SetFocus() {
    // While ForceFocus holds the lock, other requests are dropped without notice.
    if (WidgetSystem.focusLocked)
        return;
    if (WidgetSystem.focused)
        WidgetSystem.focused->KillFocus();
    WidgetSystem.focused = this;
}

void CWidgetObjet::KillFocus() {
    if (!WidgetSystem.focusLocked)
        WidgetSystem.focused = nullptr;
}

void CWidgetObjet::ForceFocus() {
    // The lock is lifted first because SetFocus and KillFocus both do nothing under it; it then
    // stays on until ReleaseFocus.
    WidgetSystem.focusLocked = 0;
    SetFocus();
    WidgetSystem.focusLocked = 1;
}

// Any widget may call this: the lock and the focus are dropped whoever holds them. Without a lock
// the focus is left alone.
void CWidgetObjet::ReleaseFocus() {
    if (!WidgetSystem.focusLocked)
        return;
    WidgetSystem.focusLocked = 0;
    KillFocus();
}

// --- drawing ---

void CWidgetObjet::DrawContent(CSurfaceDesc *, GdiDC *, int32_t) {}

// Runs once for each pass, with separate flags, so finishing the pixels does not cancel the text.
// A full redraw repaints everything in the widget; otherwise only the dirty children are treated.
void CWidgetObjet::DrawTree(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass) {
    uint8_t &full = pass == kPixelPass ? fullRedrawPixels : fullRedrawText;
    uint8_t &dirty = pass == kPixelPass ? dirtyPixels : dirtyText;
    if (full) {
        DrawBackgroundIn(pixelTarget, rect, pass);
        DrawSubtree(pixelTarget, textTarget, pass);
        full = 0;
        dirty = 0;
        return;
    }
    if (!dirty)
        return;
    // The backgrounds of all dirty children are restored before any of them is drawn, so that
    // restoring one cannot wipe out a neighbour just painted.
    for (CWidgetObjet *c = FirstChild(); c;) {
        CWidgetObjet *next = NextSibling(c);
        if (c->IsDirty(pass)) {
            DrawBackgroundIn(pixelTarget, c->extent, pass);
            if (c->moved && pass == kPixelPass) {
                DrawBackgroundIn(pixelTarget, c->previousExtent, pass);
                c->moved = 0;
            }
        }
        // Closed widgets end here, after the background under them has been restored; the next
        // sibling was read beforehand.
        if (c->markedForDeletion) {
            children.Remove(&c->node);
            c->owner = nullptr;
            delete c;
        }
        c = next;
    }
    // A dirty child is drawn with its whole visible subtree, even if a single grandchild changed,
    // because its entire background was restored above.
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        if (c->IsDirty(pass))
            c->DrawSubtree(pixelTarget, textTarget, pass);
    dirty = 0;
}

void CWidgetObjet::DrawSubtree(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass) {
    uint8_t &dirty = pass == kPixelPass ? dirtyPixels : dirtyText;
    if (!visible) {
        // The mark must not stay on a hidden widget: Invalidate stops at one already marked, so
        // showing it again would never reach the parents.
        dirty = 0;
        return;
    }
    if (pass == kPixelPass) {
        if (pixelTarget) {
            DrawSprites(*pixelTarget);
            DrawBorder(*pixelTarget);
        }
        // Remembers where the widget was last painted, which is the area DrawTree restores after a
        // move.
        previousExtent = extent;
    } else if (caption && textTarget) {
        caption->Draw(textTarget);
    }
    DrawContent(pixelTarget, textTarget, pass);
    // Children are painted after their parent and in list order, so a later sibling covers an
    // earlier one.
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        c->DrawSubtree(pixelTarget, textTarget, pass);
    dirty = 0;
}

void CWidgetObjet::DrawBorder(CSurfaceDesc &target) {
    if (!border || borderWidth <= 0)
        return;
    // Ring i is the rectangle grown by i. Rings that miss the surface draw nothing, so only those
    // from the first that reaches it to the last that does not enclose it wholly are walked: a
    // width of two thousand million costs no more than the surface's size. The sums are made in
    // 64 bits and handed on within 32.
    const int64_t left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    const int64_t lastX = int64_t{target.width} - 1, lastY = int64_t{target.height} - 1;
    // The first ring to reach the surface: a rectangle whose right edge is at -30 starts at ring
    // 30, whose right side falls on column 0.
    const int64_t first = std::max({int64_t{0}, left - lastX, -right, top - lastY, -bottom});
    // One past the last useful ring. On a 640 by 480 surface, a rectangle from 100,50 to 199,99
    // gives 441 at most, ring 440 having its right side on column 639. A border of 3 draws rings 0
    // to 2, ring 0 lying on the rectangle's own edge.
    const int64_t end = std::min<int64_t>(borderWidth, std::max({left, lastX - right, top, lastY - bottom}) + 1);
    auto within = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    for (int64_t i = first; i < end; ++i) {
        const int64_t x1 = left - i, x2 = right + i, y1 = top - i, y2 = bottom + i;
        // When a ring is a single row, its horizontal lines already cover it, so the vertical ones
        // are skipped; the test below does the same for a single column.
        if (y1 != y2) {
            DrawVLine16(target, borderColour, within(y1), within(y2), within(x1));
            DrawVLine16(target, borderColour, within(y1), within(y2), within(x2));
        }
        if (x1 != x2) {
            DrawHLine16(target, borderColour, within(x1), within(x2), within(y1));
            DrawHLine16(target, borderColour, within(x1), within(x2), within(y2));
        }
    }
}

// --- shared keywords ---

bool CWidgetObjet::ParseCommonKeyword(const CStr *args, int32_t count, int32_t &index) {
    // On a match, index is left on the last value used, so the caller's own increment lands on the
    // next word: BORDER at 6 uses words 7 to 10 and leaves 10. When the word is not a shared
    // keyword, index is unchanged and the caller may try its own.
    const char *word = args[index].Text();
    // Values the line does not give read as empty words.
    auto value = [&](int32_t k) -> int32_t { return TemplateNumber(TemplateArg(args, k)); };
    if (CompareNoCase(word, "BORDER") == 0) {
        const int32_t at = index;
        SetBorder(true, ColourARGB(value(at + 1), value(at + 2), value(at + 3), 255), value(at + 4));
        index = at + 4;
        return true;
    }
    if (CompareNoCase(word, "BULLE") == 0) {
        // Twenty-one values follow: the text id, a colour, seven font flags, four switches and two
        // more colours. With the keyword at 6 they are words 7 to 27, and index ends at 27.
        const int32_t at = index + 1;
        CTooltipValues v;
        v.textId = value(at);
        v.red = value(at + 1);
        v.green = value(at + 2);
        v.blue = value(at + 3);
        for (int k = 0; k < 7; ++k)
            v.fontFlags[k] = value(at + 4 + k) != 0;
        v.shadow = value(at + 11) != 0;
        v.outline = value(at + 12) != 0;
        v.frame = value(at + 13) != 0;
        v.dark = value(at + 14) != 0;
        v.backRed = value(at + 15);
        v.backGreen = value(at + 16);
        v.backBlue = value(at + 17);
        v.frameRed = value(at + 18);
        v.frameGreen = value(at + 19);
        v.frameBlue = value(at + 20);
        SetTooltip(v, CWStr());
        index = at + 20;
        return true;
    }
    if (CompareNoCase(word, "ROLLOVER") == 0) {
        SetRollover(true, value(index + 1));
        index += 1;
        return true;
    }
    if (CompareNoCase(word, "ANIMS") == 0) {
        // The first two values are placeholders: both switches go on whatever they hold.
        SetAnimateAlways(true);
        SetAnimateOnHover(true);
        SetFrameRate(static_cast<float>(value(index + 3)));
        index += 3;
        return true;
    }
    return false;
}

// This line carries no id, so the position starts at word 1 and the keywords at word 5, one
// earlier than with SetupFromTemplate, and the id becomes 0. The shared keywords are not read
// here, and an unknown word is skipped alone.
bool CWidgetObjet::ParseParams(const CStr *args, int32_t count) {
    Setup(args[0].Text(), 0, TemplateNumber(args[1]), TemplateNumber(args[2]), TemplateNumber(args[3]),
          TemplateNumber(args[4]));
    for (int32_t i = 5; i < count; ++i) {
        if (CompareNoCase(args[i].Text(), "BITMAPS") == 0) {
            backgroundName = TemplateArg(args, i + 1);
            i += 1;
        } else if (CompareNoCase(args[i].Text(), "PATTERNS") == 0) {
            patterns = 1;
            for (int k = 0; k < 9; ++k)
                patternNames[k] = TemplateArg(args, i + 1 + k);
            // Steps over the nine names: with PATTERNS at 5 they are words 6 to 14, and the loop
            // resumes at 15.
            i += 9;
        }
    }
    return true;
}
