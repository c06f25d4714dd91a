#pragma once
// The front end "Accueil": the task the launch flow runs before a game. It walks the player
// through the login, the main menu, the options and the load screen (ui/front_end.h), each built,
// run modally and deleted within one of its steps, keeps the options those screens change, and
// ends through the leave step (a 2000 ms fade to black while its music fades out) with an exit
// code: 1 quit, 2 new game, 3 continue the newest autosave, 4 load the chosen slot. Main thread
// only.
#include "framework/str.h"
#include "framework/task.h"

#include <cstdint>
#include <memory>

class CMipSurface;
class CMusicTask;
class CScreenFade;
class CWidgetInterface;

// What the front end is built from (the launch flow fills it from the settings).
struct CAccueilOptions {
    int32_t player = 1;
    bool hardwareAcceleration = true;
    bool swappedStereo = false;
    bool shadows = false;
    bool warpCache = true;
    bool largeDisplay = false; // 800 x 600, else 640 x 480
    bool resumeOnMainMenu = false;
    int32_t firstLanguage = 0;
    int32_t secondLanguage = 0;
    bool languageChoiceOffered = false;
};

class CAccueil : public CTask {
public:
    enum : int32_t { kQuit = 1, kNewGame = 2, kContinue = 3, kLoadSlot = 4 };
    enum : int32_t { kLogin = 1, kMainMenu = 2, kOptions = 3, kLoad = 4, kLeave = 6 };
    static constexpr int32_t kLeaveFadeMs = 2000;

    explicit CAccueil(const CAccueilOptions &options);
    ~CAccueil() override;

    // Runs the front end modally (an Init failure ends the program) and answers the exit code.
    virtual int32_t Execute();
    bool Init() override;
    int Run() override;
    bool Draw() override;

    // The next screen (0: one level up) and the exit code.
    void SetEcran(int32_t screen, int32_t exitCode);
    // Empty when the index is -1.
    virtual CStr GetDisplayDriverName();
    virtual CStr GetSoundDriverName();

    int32_t exitCode = 0;
    int32_t screen = kLogin;
    int32_t currentPlayer;
    int32_t loginPlayer;
    bool side = true; // false celte, true paladin
    int32_t soundDriverIndex = -1;
    int32_t displayDriverIndex = -1;
    bool hardwareAcceleration;
    bool swappedStereo;
    bool shadows;
    bool warpCache;
    bool largeDisplay;
    int32_t loadSlot = -1;
    CMusicTask *music = nullptr; // deleted by the leave step once it has finished
    int32_t musicId = -1;
    std::unique_ptr<CMipSurface> screenCopy;
    std::unique_ptr<CScreenFade> fade;
    bool leaving = false;
    bool fadeFinished = false;
    int32_t firstLanguage;
    int32_t secondLanguage;
    bool languageChoiceOffered;

protected:
    // Runs one screen modally and answers its result; tests replace the run.
    virtual bool RunScreen(CWidgetInterface &screen);
    // One step of each screen.
    virtual void RunLogin();
    virtual void RunMainMenu();
    virtual void RunOptions();
    virtual void RunLoad();
    void RunLeave();
    // The music task is still in the task registry (compared by id: it may be gone).
    bool MusicRegistered() const;
};

using AccueilFactory = CAccueil *(*)(const CAccueilOptions &options);
// Builds the front end; tests put a scripted one in its place.
extern AccueilFactory CreateAccueil;
CAccueil *NewAccueil(const CAccueilOptions &options);
