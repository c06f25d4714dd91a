#pragma once
// CWidgetInterface: the base of every screen, dialog and HUD part. A task (run priority 105, draw
// order 150) that owns one widget tree read from an interface template, an off-screen surface of
// the interface resolution into which the tree is drawn, and a sound bank for its widgets. It
// turns the task's input into widget events, runs the tree once per step, draws it each frame
// (copied to the target with magenta as the transparent colour) and runs modally or modelessly.
// Main thread only.
//
// Template format: base data path + "Int" + name + suffix, 8-bit or UTF-16, read line by line
// (trimmed, "//" comments cut, empty lines skipped). Each line is cut into blank-separated tokens,
// of which only the leading run of letters, digits and '_' counts. Keywords (any case): "REM"
// opens a comment up to the next "REM", "VIRTUAL" (no surface), "END" (reading stops after its
// line), and the elements MAIN, BOUTON, STATIQUE, COMMUTATEUR, EDIT, SLIDER, STATIQUEMULTI,
// GROUPECOMMUTATEURS, LISTBOX, TAB, STATIQUEMULTIHYPER, BITMAP. Any other token is an argument
// of the current element ('_' read as a blank); an element is built when the next keyword comes.
#include "framework/str.h"
#include "framework/task.h"
#include "framework/text_reader.h"
#include "gfx2d/surface.h"
#include "ui/widget.h"

#include <cstdint>
#include <memory>

class CSndBank;
class CWidgetBouton;
class CWidgetStatique;
class CWidgetStatiqueMultiHyper;

// Template element numbers.
enum : int32_t {
    kElementNone = -1,
    kElementMain = 0,
    kElementBouton = 1,
    kElementStatique = 2,
    kElementCommutateur = 3,
    kElementEdit = 4,
    kElementSlider = 5,
    kElementStatiqueMulti = 6,
    kElementGroupeCommutateurs = 7,
    kElementListBox = 8,
    kElementTab = 9,
    kElementStatiqueMultiHyper = 10,
    kElementBitmap = 11,
};

// The template keyword of an element ("MAIN", "BOUTON", ...); null outside 0-11.
const char *TemplateElementKeyword(int32_t element);
// The element a widget was built as (by its class), or -1 for a plain widget.
int32_t TemplateElementOf(const CWidgetObjet *widget);

class CWidgetInterface : public CTask {
public:
    static constexpr int32_t kRunPriority = 105;
    static constexpr int32_t kDrawOrder = 150;
    static constexpr int32_t kLineCapacity = 1024;
    static constexpr int32_t kWordCapacity = 256;

    // Every screen passes -1 (the current interface resolution).
    explicit CWidgetInterface(const char *templateName, int32_t buildResolution = -1);
    ~CWidgetInterface() override;

    // Task slots.
    bool Init() override;
    int Run() override;
    bool Draw() override;
    bool OnKeyUp(int32_t key, int32_t character, uint32_t flags) override;
    bool OnKeyDown(int32_t key, int32_t character, uint32_t flags) override;
    bool OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    bool OnMButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    bool OnRButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    bool OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    bool OnMButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    bool OnRButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    bool OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    // Screens override these.
    virtual void OnCreate() {}
    virtual int OnStep() { return 1; }
    // Draws the tree into the surface and copies it onto the target (none: only draws). Without
    // a surface (VIRTUAL) nothing is drawn and the answer is true.
    virtual bool DrawTo(CSurfaceDesc *target);
    // The screen's notification handler (the root widget's owner leads here); true by default.
    virtual bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b);

    bool RunModal();
    void RunModeless();
    void Close();
    void Enable(bool active);
    void SetBusy(bool busy);
    void SetInputBlocked(bool blocked) { inputBlocked = blocked ? 1 : 0; }
    void SetScreenOffset(int32_t x, int32_t y) {
        offsetX = x;
        offsetY = y;
    }
    CWidgetObjet *FindWidget(int32_t widgetId) { return root ? root->FindById(widgetId) : nullptr; }
    CWidgetObjet *FindWidgetByName(const char *name) { return root ? root->FindByName(name) : nullptr; }
    // The widget of that id as the class the screen expects; a missing widget or one of another
    // class is the fatal error naming the template and the id.
    template <class T> T *Expect(int32_t widgetId) {
        T *widget = dynamic_cast<T *>(FindWidget(widgetId));
        if (!widget)
            MissingWidget(widgetId);
        return widget;
    }
    void AddWidget(CWidgetObjet *widget) {
        if (root)
            root->AddChild(widget);
    }
    CWidgetObjet *GetRoot() const { return root.get(); }
    CWidgetRect GetRect() const { return root ? root->GetRect() : CWidgetRect{}; }
    int32_t GetWidth() const { return root ? root->GetWidth() : 0; }
    int32_t GetHeight() const { return root ? root->GetHeight() : 0; }
    void SetSize(int32_t width, int32_t height) {
        if (root)
            root->SetSize(width, height);
    }
    void MoveTo(int32_t x, int32_t y, bool centred) {
        if (root)
            root->MoveTo(x, y, centred);
    }
    int32_t GetPatternTile() const { return root ? root->GetPatternTile() : 0; }
    void SetBackground(const char *name) {
        if (root)
            root->SetBackground(name);
    }
    void RedrawAll();
    static void ClearHover();
    static void HideTooltip();
    void SyncMouse();
    void ReplayMouseMove();
    void SetRightToLeft(bool on);
    // Run-time creators: the widget set up at absolute interface pixels; the caller adds it.
    CWidgetStatique *CreateStatique(const char *name, int32_t widgetId, int32_t x, int32_t y, int32_t width,
                                    int32_t height, bool applyCaption, const CWStr &text,
                                    const CCaptionValues &caption, const char *bitmap, const char *icon,
                                    bool params);
    CWidgetBouton *CreateBouton(const char *name, int32_t widgetId, int32_t x, int32_t y, int32_t width,
                                int32_t height, bool applyCaption, const CWStr &text, const CCaptionValues &caption,
                                const char *normal, const char *pressedPicture, const char *disabled,
                                const char *icon, const char *disabledIcon, bool repeat);
    // The caption values' multi-line flag is ignored (always multi-line); their margin is used.
    CWidgetStatiqueMultiHyper *CreateStatiqueMultiHyper(
        const char *name, int32_t widgetId, int32_t x, int32_t y, int32_t width, int32_t height, bool applyCaption,
        const CWStr &text, const CCaptionValues &caption, const char *bitmap, bool params, bool keepBackground,
        int32_t backR, int32_t backG, int32_t backB, int32_t normalR, int32_t normalG, int32_t normalB,
        int32_t pressedR, int32_t pressedG, int32_t pressedB, int32_t markedR, int32_t markedG, int32_t markedB,
        bool linkStyle);
    // Reads the template into the root; false (with a warning) when the template is missing or
    // builds no root of any size.
    bool Parse(const char *templateName);
    // The last read built a root of some size from a MAIN element.
    bool HasRoot() const { return rootRead != 0; }

    CSurfaceDesc *GetSurface() const { return surface.get(); }
    CSndBank *GetSoundBank() const { return soundBank.get(); }
    bool IsVirtual() const { return isVirtual != 0; }
    bool IsModal() const { return modal != 0; }
    bool IsBuilt() const { return built != 0; }
    const char *GetTemplateName() const { return templateName.Text(); }

protected:
    [[noreturn]] void MissingWidget(int32_t widgetId) const;

    // The root's owner: leads the notifications to the screen's OnNotify.
    class Handler : public CEventHandler {
    public:
        explicit Handler(CWidgetInterface *screen) : screen_(screen) {}
        bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
            return screen_->OnNotify(sender, type, a, b);
        }

    private:
        CWidgetInterface *screen_;
    };

    Handler handler{this};
    CTextFileReader reader;
    std::unique_ptr<CWidgetObjet> root;
    CStr templateName;
    std::unique_ptr<CSurfaceDesc> surface;
    uint8_t inputBlocked = 0;
    uint8_t modal = 0;
    uint8_t isVirtual = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint8_t busy = 0;
    std::unique_ptr<CSndBank> soundBank;
    CStr soundFolder;
    uint8_t built = 0;
    int32_t buildResolution;
    uint8_t rightToLeft;
    uint8_t rootRead = 0;
    // One argument array for the whole template.
    std::unique_ptr<CStr[]> args;

private:
    void BuildElement(int32_t element, int32_t count, const char *fileName, int32_t line);
};
