#pragma once
// The widget toolkit's base: CEventHandler (the path notifications climb) and CWidgetObjet, the
// base of every element of an interface screen. A widget owns its children, routes key and
// button events down the tree, keeps the one focused and the one hovered widget, draws itself in
// two passes (pixels into the interface surface, then captions on a device context of it) and
// carries the appearance every widget shares: background sprite or nine-part patterns, border,
// caption, tooltip, rollover pointer, sprite animation and sounds. Main thread only.
#include "framework/gdi_text.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/colour.h"
#include "gfx2d/sprite.h"
#include "gfx2d/surface.h"
#include "gfx2d/text_draw.h"

#include <cstdint>
#include <memory>

class CWidgetObjet;
class CSndBank;
class CSndVoice;

// Notification types climbing from a widget to its screen.
enum : int32_t {
    kNotifyHover = 0,
    kNotifyClick = 1,
    kNotifyEscape = 2,
    kNotifyEnter = 3,
    kNotifySlider = 4,
    kNotifyEditChanged = 5,
    kNotifyEditEscape = 6,
    kNotifyEditEnter = 7,
    kNotifySwitch = 8,
    kNotifyListSelect = 9,
    kNotifyTabRequest = 11,
    kNotifyLink = 12,
};

// The drawing passes of DrawTree.
enum : int32_t { kTextPass = 0, kPixelPass = 1 };

class CEventHandler {
public:
    CEventHandler() = default;
    CEventHandler(const CEventHandler &) = delete;
    CEventHandler &operator=(const CEventHandler &) = delete;
    virtual ~CEventHandler() = default;

    // Forwards to the owner; true when there is none.
    virtual bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b);

    void SetOwner(CEventHandler *handler) { owner = handler; }
    CEventHandler *GetOwner() const { return owner; }

    CEventHandler *owner = nullptr; // not owned
};

// Inclusive bounds.
struct CWidgetRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const CWidgetRect &) const = default;
};

// The node a widget embeds in its parent's child list; its name is the widget's name.
class CWidgetNode : public CNamedObject {
public:
    explicit CWidgetNode(CWidgetObjet *owner) : CNamedObject(nullptr, 0, 0), widget(owner) {}
    CWidgetObjet *widget;
};

// The child list: the nodes are members of their widgets, so clearing deletes the widgets.
class CWidgetList : public CObjList {
public:
    ~CWidgetList() override;
    void Clear() override;
};

// The 18 caption values of the TEXTE parameters, in their order.
struct CCaptionValues {
    int32_t textId = -1;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    CStr fontName;
    int32_t fontSize = 10;
    uint8_t fontFlags[7] = {0, 0, 0, 0, 0, 0, 1};
    uint8_t shadow = 0;
    uint8_t outline = 0;
    int32_t alignment = 1;
    uint8_t multiLine = 0;
    int32_t margin = 2;
};

// The 21 BULLE values (flags are true when not 0).
struct CTooltipValues {
    int32_t textId = -1;
    int32_t red = 0, green = 0, blue = 0;
    uint8_t fontFlags[7] = {0, 0, 0, 0, 0, 0, 1};
    uint8_t shadow = 0;
    uint8_t outline = 0;
    uint8_t frame = 0;
    uint8_t dark = 0;
    int32_t backRed = 0, backGreen = 0, backBlue = 0;
    int32_t frameRed = 0, frameGreen = 0, frameBlue = 0;
};

// The one tooltip of the process, drawn by the tooltip task from this state.
struct CTooltipState {
    uint8_t shown = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // the box
    std::unique_ptr<CTextDraw> text;
    ColourARGB background;
    ColourARGB frame;
    uint8_t frameFlag = 1;
    uint8_t dark = 0;
    CWidgetObjet *owner = nullptr;
    uint8_t armed = 0;
    double start = 0.0;
    double accumulated = 0.0;
};
extern CTooltipState Tooltip;

// The process-wide state of the widgets.
struct CWidgetSystem {
    CWidgetObjet *focused = nullptr;
    uint8_t focusLocked = 0;
    CWidgetObjet *hovered = nullptr;
    uint8_t tooltipTiming = 1;
    uint8_t rolloverChecking = 1;
    int32_t serial = 0;
    // The file of the template being read, which the controls' warnings name; null between reads.
    const char *templateFile = nullptr;
};
extern CWidgetSystem WidgetSystem;

// Back to the initial tooltip state (box 0, colours 0, frame flag 1), no text object.
void ResetTooltipState();
// For tests: forgets focus, hover, tooltip owner and the serial counter, switches both on.
void ResetWidgetSystemForTests();

class CWidgetObjet : public CEventHandler {
public:
    // The sound bank is not owned; it may be null.
    explicit CWidgetObjet(CSndBank *soundBank = nullptr);
    ~CWidgetObjet() override;

    // --- the 22 slots (0 is the destructor) ---
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override; // 1
    virtual void SetEnabled(bool enabled);                                             // 2
    virtual void Refresh();                                                            // 3
    virtual bool OnKeyUp(int32_t key, int32_t character, uint32_t modifiers);          // 4
    virtual bool OnKeyDown(int32_t key, int32_t character, uint32_t modifiers);        // 5
    virtual bool OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers);           // 6
    virtual bool OnMiddleButtonDown(int32_t x, int32_t y, uint32_t modifiers);         // 7
    virtual bool OnRightButtonDown(int32_t x, int32_t y, uint32_t modifiers);          // 8
    virtual bool OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers);             // 9
    virtual bool OnMiddleButtonUp(int32_t x, int32_t y, uint32_t modifiers);           // 10
    virtual bool OnRightButtonUp(int32_t x, int32_t y, uint32_t modifiers);            // 11
    virtual bool OnMouseMove(int32_t x, int32_t y, uint32_t modifiers);                // 12
    // A hook for controls that paint themselves; pixelTarget is locked in the pixel pass, textTarget
    // is the text pass's context (either may be null outside its pass).
    virtual void DrawContent(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass); // 13
    // The MAIN element's arguments: name x y width height, then BITMAPS and PATTERNS.
    virtual bool ParseParams(const CStr *args, int32_t count); // 14
    virtual void Create();                                     // 15
    virtual void Update();                                     // 16
    virtual void Layout();                                     // 17
    virtual void SetFocus();                                   // 18
    virtual void KillFocus();                                  // 19
    virtual void RebuildCaption();                             // 20
    virtual void SetRightToLeft(bool on);                      // 21

    // --- tree ---
    void AddChild(CWidgetObjet *child);
    void RemoveChild(CWidgetObjet *child);
    void DestroyChild(CWidgetObjet *child);
    void Close();
    CWidgetList &GetChildren() { return children; }
    // The first child, and the one after a child, in list order; null at the end.
    CWidgetObjet *FirstChild() const;
    static CWidgetObjet *NextSibling(const CWidgetObjet *child);
    int32_t GetId() const { return id; }
    const char *GetName() const { return node.GetName(); }
    CWidgetRect GetRect() const { return rect; }
    CWidgetRect GetExtent() const { return extent; }
    int32_t GetWidth() const { return rect.right - rect.left + 1; }
    int32_t GetHeight() const { return rect.bottom - rect.top + 1; }
    void GetPosition(int32_t &x, int32_t &y) const {
        x = rect.left;
        y = rect.top;
    }
    void GetMousePos(int32_t &x, int32_t &y) const {
        x = mouseX;
        y = mouseY;
    }
    void GetMousePosInParent(int32_t &x, int32_t &y) const;
    bool IsVisible() const { return visible != 0; }
    bool IsEnabled() const { return enabled != 0; }
    bool IsRoot() const { return root == this; }
    CWidgetObjet *GetRoot() const { return root; }
    // The parent widget, or null for a root (whose owner is its interface's handler).
    CWidgetObjet *GetParent() const;
    CWidgetObjet *FindById(int32_t id);
    CWidgetObjet *FindByName(const char *name);
    // True when the other widget is this one or lies in its subtree.
    bool Holds(const CWidgetObjet *other) const;

    // --- geometry ---
    void Setup(const char *name, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
    // The six words every template element line starts with: name, id, x, y, width, height.
    void SetupFromTemplate(const CStr *args);
    void SetPosition(int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void MoveBy(int32_t dx, int32_t dy);
    void MoveTo(int32_t x, int32_t y, bool centred);
    void MoveToInRoot(int32_t x, int32_t y, bool centred);
    bool Contains(int32_t x, int32_t y) const {
        return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
    }
    // The extent of this widget and then of its ancestors, as far as the walk rule goes.
    void ComputeExtent();

    // --- visibility, state, drawing ---
    // Controls that keep some children hidden while they are shown override it.
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetVisibleFlag(bool on) { visible = on ? 1 : 0; }
    void Invalidate();
    void RedrawAll();
    void SetUpdateFlags(bool tooltips, bool rollovers);
    void DrawTree(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass);
    void DrawSubtree(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass);
    bool IsDirty(int32_t pass) const { return pass == kPixelPass ? dirtyPixels : dirtyText; }
    bool IsMarkedForDeletion() const { return markedForDeletion != 0; }

    // --- focus ---
    bool HasFocus() const;
    void ForceFocus();
    void ReleaseFocus();

    // --- shared template keywords ---
    // Tries BORDER, BULLE, ROLLOVER and ANIMS at args[index]; on a match applies the values, moves
    // index onto the last value and answers true (the caller then steps over it). Values that the
    // line does not supply read as empty words (0).
    bool ParseCommonKeyword(const CStr *args, int32_t count, int32_t &index);

    // --- references of a template to widgets declared earlier ---
    // The widget of that name under the root, when it may become a child of this one (neither this
    // widget nor one of its ancestors); null otherwise and for an empty name.
    CWidgetObjet *FindReferenced(const CStr &name) const;
    // The warning for a reference that names a widget of a class the keyword cannot take: it names
    // the template, the keyword, the widget and the class found.
    static void WarnWrongReference(const char *keyword, const CStr &name, const CWidgetObjet *found);
    // The referenced widget as a T; one of another class is left where it is, with the warning.
    template <class T> T *FindReferenced(const char *keyword, const CStr &name) const {
        CWidgetObjet *found = FindReferenced(name);
        T *typed = dynamic_cast<T *>(found);
        if (found && !typed)
            WarnWrongReference(keyword, name, found);
        return typed;
    }

    // --- sprites ---
    CSprite *AddSprite(const char *name, int32_t spriteId, bool loop, bool centred, int32_t playCount,
                       const char *folder, const char *fallbackFolder);
    bool ShowSprite(CSprite *sprite, bool visible);
    bool PlaceSprite(CSprite *sprite, int32_t x, int32_t y, bool centred);
    void ShowAllSprites(bool visible);
    void GetSpriteSize(CSprite *sprite, int32_t &width, int32_t &height) const;
    void ReleaseSprite(CSprite *sprite);
    void DrawSprites(CSurfaceDesc &target);
    void SetBackground(const char *name);
    CSpriteManager &Sprites() { return *sprites; }

    // --- caption ---
    void SetCaption(const CCaptionValues &values);
    void SetText(const CWStr &text);
    bool SetTextId(int32_t textId);
    void SetNumber(int32_t value);
    const CWStr &GetCaption() const { return captionText; }
    bool SetTextColour(ColourARGB colour);
    bool SetShadowColour(ColourARGB colour);
    void SaveTextColour() { savedTextColour = textColour; }
    void RestoreTextColour() { SetTextColour(savedTextColour); }
    bool SetFontSize(int32_t size);
    void SetCaptionScroll(int32_t pixels);
    // The caller owns the results.
    CTextDraw *CreateTextObject(const CWStr &text);
    CTextBox *CreateTextSprite(const CWStr &text);
    // The caption's text object placed again for the current rectangle and scroll.
    void PlaceCaption();
    CTextDraw *GetCaptionObject() const { return caption.get(); }
    int32_t GetAlignment() const { return alignment; }

    // --- border, patterns ---
    void SetBorder(bool on, ColourARGB colour, int32_t width);
    int32_t GetPatternTile() const { return patternTile; }

    // --- tooltip ---
    void SetTooltip(const CTooltipValues &values, const CWStr &text);
    // The tooltip's look as SetTooltip takes it (the text id included), so that another widget
    // can be given the same.
    CTooltipValues GetTooltipValues() const;
    void SetTooltipText(int32_t textId, const CWStr &text);
    void ShowTooltipNow();
    static void HideTooltip(CWidgetObjet *widget);
    static void HideAnyTooltip();

    // --- rollover, animation ---
    void SetRollover(bool on, int32_t pointerId);
    int32_t GetRolloverPointer() const { return rolloverPointer; }
    void SetAnimateAlways(bool on);
    void SetAnimateOnHover(bool on) { animateOnHover = on ? 1 : 0; }
    void SetFrameRate(float rate);
    void SetAnimating(bool on);
    bool IsAnimating() const { return animating != 0; }

    // --- sounds ---
    CSndVoice *CreateSound(const char *name, int32_t volume);
    void DeleteSound(CSndVoice *voice);
    CSndBank *GetSoundBank() const { return soundBank; }

    // Hover bookkeeping, public for the interface's ClearHover.
    void HoverEnter();
    void HoverLeave();

    // --- fields, in the order of the widget's record ---
    CWidgetNode node{this};
    int32_t id;
    CWidgetList children;
    CWidgetRect rect;
    CWidgetRect extent;
    uint8_t pointerInside = 0;
    uint8_t visible = 1;
    uint8_t enabled = 1;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::unique_ptr<CSpriteManager> sprites;
    uint8_t dirtyPixels = 1;
    uint8_t dirtyText = 1;
    // appearance, first group
    CStr backgroundName;
    CSprite *background = nullptr;
    std::unique_ptr<CTextDraw> caption;
    uint8_t hasCaption = 0;
    uint8_t multiLine = 0;
    int32_t margin = 2;
    CWStr captionText;
    int32_t captionTextId = -1;
    ColourARGB textColour;
    uint8_t shadowColourUnset = 1;
    ColourARGB shadowColour;
    CStr fontName;
    int32_t fontSize = 10;
    uint8_t fontFlags[7] = {0, 0, 0, 0, 0, 0, 1};
    uint8_t shadow = 0;
    uint8_t outline = 0;
    int32_t alignment = 1;
    int32_t savedAlignment = 1;
    int32_t captionScroll = 0;
    uint8_t fullRedrawPixels = 1;
    uint8_t fullRedrawText = 1;
    uint8_t markedForDeletion = 0;
    CWidgetObjet *root;
    // appearance, second group
    ColourARGB savedTextColour;
    int32_t captionWidth = 0;
    int32_t captionHeight = 0;
    uint8_t border = 0;
    ColourARGB borderColour;
    int32_t borderWidth = 1;
    uint8_t patterns = 0;
    CStr patternNames[9];
    CSprite *patternSprites[9] = {};
    int32_t patternColumns = 0;
    int32_t patternRows = 0;
    int32_t patternTile = 0;
    uint8_t tooltip = 0;
    int32_t tooltipTextId = -1;
    CWStr tooltipText;
    ColourARGB tooltipTextColour;
    uint8_t tooltipFontFlags[7] = {0, 0, 0, 0, 0, 0, 1};
    uint8_t tooltipShadow = 0;
    uint8_t tooltipOutline = 0;
    ColourARGB tooltipBackground;
    ColourARGB tooltipFrameColour;
    uint8_t tooltipFrame = 0;
    uint8_t tooltipDark = 0;
    uint8_t tooltipWhenDisabled = 0;
    uint8_t rollover = 0;
    int32_t rolloverPointer = -1;
    CWidgetRect previousExtent;
    uint8_t moved = 0;
    uint8_t animating = 0;
    uint8_t animateAlways = 0;
    uint8_t animateOnHover = 0;
    float frameRate = 0.0f;
    uint8_t countsInParentExtent = 1;
    CSndBank *soundBank;
    uint8_t rightToLeft;
    // Set on the widgets a database page layout makes, which the database deletes before it shows
    // another page.
    uint8_t runTime = 0;

protected:
    // The background (or the patterns) within the area, in the pixel pass only.
    void DrawBackgroundIn(CSurfaceDesc *pixelTarget, const CWidgetRect &area, int32_t pass);
    void DrawPatterns(CSurfaceDesc &target, const CWidgetRect &area);
    void DrawBorder(CSurfaceDesc &target);
    // Base walk of the key and button slots.
    template <class Slot> bool ChildWalk(Slot slot);
    void HoverCheck();
    void TooltipCheck();

private:
    // Clears the process-wide pointers that lead into this widget's subtree.
    void ForgetSubtree();
};

// The argument array of a template element: 200 words; an element reads its values from it
// whatever its count (a word an earlier element left there), and past its end gets empty words.
constexpr int32_t kTemplateArgCapacity = 200;
const CStr &TemplateArg(const CStr *args, int32_t index);
// Reads a decimal number as the templates write them: the leading digits, 0 for anything else.
int32_t TemplateNumber(const CStr &word);
// A place, size or margin from a template, held within a range far past any screen (2^20 pixels
// either way), so that the sums the layout makes of a few of them stay inside 32 bits.
int32_t WithinReach(int64_t value);
// The alignment code read from the other side (0 and 2, 11 and 12, 21 and 22 exchange).
int32_t MirrorAlignment(int32_t code);
