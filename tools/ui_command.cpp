// tbotool ui: interface templates read, drawn and run as the engine does, from an installation
// set up as start-up sets it up (settings, a headless display, the interface texts and font, the
// standard tasks).
//
//   ui dump DIR TEMPLATE [--width 640|800|1024]
//   ui png DIR TEMPLATE OUT.png [--width W]
//   ui run DIR template NAME [--width W] [--input FILE] [--frames N] [--fixed-step MS] [--screenshot DIR]
//   ui run DIR box FLAGS TEXT [--template NAME] [--width W] [--input FILE] [--frames N] ...
//   ui run DIR menu PLAYER SIDE MASK [--width W] [--input FILE] [--frames N] ...
//   ui run DIR lang FIRST SECOND [--width W] [--input FILE] [--frames N] ...
//
// A box's TEXT is the message itself, or with a leading '#' the id of an interface text ("#500");
// FLAGS is decimal or 0x hexadecimal. A menu runs the in-game menu from its first screen for
// player 1-5 of side 'c' or 'p' with the entries of MASK (decimal or 0x hexadecimal), and prints
// "result EXIT SLOT" when it returns.
// The language screen ("Lang8") opens on the two language indexes and prints
// "result FIRST SECOND" when it closes.
//
// Warnings go to stderr; a fatal error prints its text on stderr and exits with 1, and so do dump
// and png on a template that builds no interface (missing, empty, or without its MAIN element).
#include "app/app_settings.h"
#include "app/installation.h"
#include "app/languages.h"
#include "app/startup.h"
#include "framework/application.h"
#include "framework/codepage.h"
#include "framework/folders.h"
#include "framework/input.h"
#include "framework/task_registry.h"
#include "framework/utf8.h"
#include "gfx2d/surface.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/files.h"
#include "host/folders.h"
#include "host/input.h"
#include "host/options.h"
#include "platform/display_setup.h"
#include "tools/commands.h"
#include "tools/ui_dump.h"
#include "tools/ui_setup.h"
#include "ui/interfaces.h"
#include "ui/menu_jeu.h"
#include "ui/widget_interface.h"
#include "ui/front_end.h"
#include "ui/widget_message_box.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

namespace {

constexpr char kUsage[] =
    "usage: tbotool ui dump DIR TEMPLATE [--width 640|800|1024]\n"
    "       tbotool ui png DIR TEMPLATE OUT.png [--width W]\n"
    "       tbotool ui run DIR template NAME [--width W] [--input FILE] [--frames N] [--fixed-step MS] "
    "[--screenshot DIR]\n"
    "       tbotool ui run DIR box FLAGS TEXT|#ID [--template NAME] [--width W] [--input FILE] [--frames N] "
    "[--fixed-step MS] [--screenshot DIR]\n"
    "       tbotool ui run DIR menu PLAYER c|p MASK [--width W] [--input FILE] [--frames N] [--fixed-step MS] "
    "[--screenshot DIR]\n"
    "       tbotool ui run DIR lang FIRST SECOND [--width W] [--input FILE] [--frames N] [--fixed-step MS] "
    "[--screenshot DIR]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 64;
}

struct UiOptions {
    std::vector<std::string> words;
    int32_t width = 800;
    std::string input;
    int64_t frames = -1;
    double fixedStepMs = 0.0;
    std::string screenshots;
    std::string boxTemplate;
};

bool ParseNumber(const std::string &text, int64_t &value) {
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0)
        return false;
    value = v;
    return true;
}

bool ParseUiOptions(const std::vector<std::string> &args, UiOptions &options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto next = [&](std::string &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string value;
        int64_t number = 0;
        if (a == "--width") {
            if (!next(value) || !ParseNumber(value, number) || (number != 640 && number != 800 && number != 1024))
                return false;
            options.width = static_cast<int32_t>(number);
        } else if (a == "--input") {
            if (!next(options.input))
                return false;
        } else if (a == "--frames") {
            if (!next(value) || !ParseNumber(value, number) || number < 0)
                return false;
            options.frames = number;
        } else if (a == "--fixed-step") {
            if (!next(value) || !ParseNumber(value, number) || number <= 0 || number > 1000000)
                return false;
            options.fixedStepMs = static_cast<double>(number);
        } else if (a == "--screenshot") {
            if (!next(options.screenshots))
                return false;
        } else if (a == "--template") {
            if (!next(options.boxTemplate) || options.boxTemplate.empty())
                return false;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            options.words.push_back(a);
        }
    }
    return true;
}

} // namespace

// The steps of start-up that the interfaces need, in start-up's order.
void SetUpUiHost(const std::string &folder, int32_t width, const std::string &configDir) {
    host::Options &options = host::GetOptions();
    options.install = folder;
    options.configDir = configDir;
    options.headless = true;
    host::GetDisplay().SetWindowed(false);
    RegisterInputCallbacks(2.0f);
    AppFolders[kFolderSystem] = "System";
    if (!LocateInstallation())
        throw std::runtime_error("the installation could not be located");
    if (!EnumDisplayDrivers())
        throw std::runtime_error("no display driver");
    DisplayWidth = width;
    DisplayHeight = width * 3 / 4;
    if (!OpenDisplayMode(DisplayDriverName.Text(), DisplayWidth, DisplayHeight, false, kAppTitle, 1,
                         kDisplayTypePlain))
        throw std::runtime_error("the display could not be opened");
    CStr interfaceFolder;
    MakeFolderPath(AppFolders[kFolderInterface].Text(), interfaceFolder);
    CStr fontName;
    int32_t fontSize = 0;
    GetFontSetting(kFontInterf, fontName, fontSize);
    CStr catalogs;
    GetCatalogsPath(catalogs);
    const std::string catalog = std::string(catalogs.Text()) + "tales.cat";
    InitInterfaces(interfaceFolder.Text(), ".txt", interfaceFolder.Text(), catalog.c_str(), fontName.Text(),
                   fontSize);
    if (CurrentLanguage >= 0 && CurrentLanguage < kLanguageCount && LanguageTable[CurrentLanguage].RTLReading)
        SetRightToLeft(true);
    CreateStandardTasks();
    gTasksActivated = 1;
}

namespace {

// The screen `ui run` shows: every notification is printed and answered true.
class RunScreen : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        std::printf("notify %d %d %d %d\n", sender ? sender->GetId() : -1, type, a, b);
        std::fflush(stdout);
        return true;
    }
};

// The box `ui run ... box` shows: its tree is printed once it has laid itself out.
class RunBox : public CWidgetMessageBox {
public:
    using CWidgetMessageBox::CWidgetMessageBox;
    void OnCreate() override {
        CWidgetMessageBox::OnCreate();
        std::fputs(DumpWidgetTree(GetRoot()).c_str(), stdout);
        std::fflush(stdout);
    }
};

CWidgetInterface *gRunning = nullptr;
// A box's tree is printed after its creation, a template screen's when the run ends.
bool gTreeAtEnd = false;

void PrintEnd() {
    if (gRunning && gTreeAtEnd)
        std::fputs(DumpWidgetTree(gRunning->GetRoot()).c_str(), stdout);
    std::puts("end");
    std::fflush(stdout);
}

// The frame limit ends the process through the exit hook: the tree and "end" come from there.
int ExitHook(CApplication &) {
    PrintEnd();
    return 0;
}

// A template that builds no root (missing, empty, not a template, MAIN misspelt) has been warned
// of on stderr; the commands that show it end there with 1.
bool Built(const CWidgetInterface &screen) {
    if (screen.HasRoot())
        return true;
    std::fprintf(stderr, "tbotool ui: %s: no interface built\n", screen.GetTemplateName());
    return false;
}

int Dump(const UiOptions &options) {
    CWidgetInterface screen(options.words[2].c_str());
    screen.Init();
    if (!Built(screen))
        return 1;
    std::fputs(DumpWidgetTree(screen.GetRoot()).c_str(), stdout);
    return 0;
}

int Png(const UiOptions &options) {
    CWidgetInterface screen(options.words[2].c_str());
    screen.Init();
    if (!Built(screen))
        return 1;
    CMipSurface picture;
    picture.Create(Interfaces.resolution, Interfaces.height, InterfacePixelFormat());
    screen.DrawTo(&picture);
    const std::string &out = options.words[3];
    if (!host::WritePng565(out, reinterpret_cast<const uint16_t *>(picture.data), picture.width, picture.height,
                           picture.pitch * 2)) {
        std::fprintf(stderr, "tbotool ui png: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// The host options of a run, set before start-up as the game's are.
bool PrepareRun(const UiOptions &options) {
    if (options.fixedStepMs > 0)
        host::SetFixedStep(options.fixedStepMs / 1000.0);
    if (!options.input.empty()) {
        std::string error;
        if (!host::GetInput().LoadScript(options.input, error)) {
            std::fprintf(stderr, "tbotool ui run: %s\n", error.c_str());
            return false;
        }
    }
    host::GetDisplay().SetScreenshotDir(options.screenshots);
    host::GetDisplay().SetFrameLimit(options.frames);
    return true;
}

int Run(const UiOptions &options) {
    auto screen = std::make_unique<RunScreen>(options.words[3].c_str());
    gRunning = screen.get();
    gTreeAtEnd = true;
    SetExitCallback(CAppHook(&ExitHook));
    screen->RunModal();
    PrintEnd();
    gRunning = nullptr;
    return 0;
}

// A box's words: FLAGS (decimal or 0x hexadecimal) and TEXT, or "#ID" for an interface text.
struct BoxWords {
    uint32_t flags = 0;
    bool fromCatalog = false;
    int32_t textId = 0;
    std::u16string text;
};

bool ParseBoxWords(const UiOptions &options, BoxWords &box) {
    const std::string &flags = options.words[3];
    if (flags.empty() || flags[0] == '-')
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(flags.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || value > 0xFFFFFFFFull)
        return false;
    box.flags = static_cast<uint32_t>(value);
    const std::string &text = options.words[4];
    if (!text.empty() && text[0] == '#') {
        int64_t id = 0;
        if (!ParseNumber(text.substr(1), id) || id < INT32_MIN || id > INT32_MAX)
            return false;
        box.fromCatalog = true;
        box.textId = static_cast<int32_t>(id);
        return true;
    }
    // The command line is UTF-8; the box takes UTF-16 through the engine's code page.
    for (char c : Utf8ToAnsi(text))
        box.text += AnsiCharToWide(static_cast<unsigned char>(c));
    return true;
}

int RunMessageBox(const UiOptions &options, const BoxWords &words) {
    const std::string name = options.boxTemplate.empty() ? "c8msb" : options.boxTemplate;
    std::unique_ptr<RunBox> box;
    if (words.fromCatalog)
        box = std::make_unique<RunBox>(name.c_str(), words.textId, words.flags);
    else
        box = std::make_unique<RunBox>(name.c_str(), words.text.c_str(), words.flags);
    gRunning = box.get();
    gTreeAtEnd = false;
    SetExitCallback(CAppHook(&ExitHook));
    const bool answer = box->RunModal();
    std::printf("result %d\n", answer ? 1 : 0);
    std::fflush(stdout);
    gRunning = nullptr;
    return 0;
}

// A menu's words: PLAYER (1-5), SIDE ('c' or 'p') and MASK (decimal or 0x hexadecimal).
struct MenuWords {
    int32_t player = 1;
    bool paladin = false;
    int32_t mask = 0;
};

bool ParseMenuWords(const UiOptions &options, MenuWords &menu) {
    int64_t player = 0;
    if (!ParseNumber(options.words[3], player) || player < 1 || player > 5)
        return false;
    menu.player = static_cast<int32_t>(player);
    const std::string &side = options.words[4];
    if (side != "c" && side != "p")
        return false;
    menu.paladin = side == "p";
    const std::string &mask = options.words[5];
    if (mask.empty() || mask[0] == '-')
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(mask.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || value > 0x7FFFFFFFull)
        return false;
    menu.mask = static_cast<int32_t>(value);
    return true;
}

int RunMenu(const MenuWords &words) {
    gRunning = nullptr;
    gTreeAtEnd = false;
    SetExitCallback(CAppHook(&ExitHook));
    CMenuJeu menu(words.player, words.paladin);
    const int32_t code = menu.Run(CMenuJeu::kScreenMenu, words.mask);
    std::printf("result %d %d\n", code, menu.GetChosenSlot());
    std::fflush(stdout);
    return 0;
}

int RunLanguages(int32_t first, int32_t second) {
    auto screen = std::make_unique<CIntLangue>("Lang8", first, second);
    gRunning = screen.get();
    gTreeAtEnd = false;
    SetExitCallback(CAppHook(&ExitHook));
    screen->RunModal();
    std::printf("result %d %d\n", screen->firstLanguage, screen->secondLanguage);
    std::fflush(stdout);
    gRunning = nullptr;
    return 0;
}

} // namespace

int RunUi(const std::vector<std::string> &args) {
    UiOptions options;
    if (!ParseUiOptions(args, options) || options.words.empty())
        return Usage();
    const std::string &what = options.words[0];
    const bool boxRun = what == "run" && options.words.size() > 2 && options.words[2] == "box";
    const bool menuRun = what == "run" && options.words.size() > 2 && options.words[2] == "menu";
    const bool langRun = what == "run" && options.words.size() > 2 && options.words[2] == "lang";
    const size_t wanted = what == "dump" ? 3
                          : what == "png" ? 4
                          : boxRun || langRun ? 5
                          : menuRun ? 6
                          : what == "run" ? 4
                                          : 0;
    if (wanted == 0 || options.words.size() != wanted)
        return Usage();
    if (what == "run" && !boxRun && !menuRun && !langRun && options.words[2] != "template")
        return Usage();
    MenuWords menu;
    if (menuRun && !ParseMenuWords(options, menu))
        return Usage();
    int64_t firstLanguage = 0, secondLanguage = 0;
    if (langRun && (!ParseNumber(options.words[3], firstLanguage) || !ParseNumber(options.words[4], secondLanguage) ||
                    firstLanguage < 0 || firstLanguage >= kLanguageCount || secondLanguage < 0 ||
                    secondLanguage >= kLanguageCount))
        return Usage();
    if (!boxRun && !options.boxTemplate.empty())
        return Usage();
    BoxWords box;
    if (boxRun && !ParseBoxWords(options, box))
        return Usage();
    if (what != "run" && (!options.input.empty() || options.frames >= 0 || options.fixedStepMs > 0 ||
                          !options.screenshots.empty()))
        return Usage();
    std::string folder = host::AbsolutePath(options.words[1]);
    if (folder.empty() || !host::IsDirectory(folder)) {
        std::fprintf(stderr, "tbotool ui: %s: not a folder\n", options.words[1].c_str());
        return 1;
    }
    if (folder.back() == '/')
        folder.pop_back();
    if (what == "run" && !PrepareRun(options))
        return 64;
    ConfigFolder config;
    try {
        SetUpUiHost(folder, options.width, config.Path());
        if (what == "dump")
            return Dump(options);
        if (what == "png")
            return Png(options);
        if (boxRun)
            return RunMessageBox(options, box);
        if (menuRun)
            return RunMenu(menu);
        if (langRun)
            return RunLanguages(static_cast<int32_t>(firstLanguage), static_cast<int32_t>(secondLanguage));
        return Run(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", AnsiToUtf8(error.what()).c_str());
        return 1;
    }
}

} // namespace tools
