#pragma once
// The screens of the front end, each an interface read from its template, built by the controller
// (ui/accueil.h) for one modal run and read after it: the login (five player profiles), the main
// menu, the load screen (ten slots of each side), the options with their display and sound
// choosers, the language screen and the scrolling credits. Main thread only.
#include "framework/str.h"
#include "ui/widget_interface.h"

#include <cstdint>

class CWidgetBouton;
class CWidgetBitmap;
class CWidgetCommutateur;
class CWidgetListBox;
class CWidgetStatique;
class CWidgetStatiqueMulti;

// Caption colours of the screens built at run time: enabled and disabled.
constexpr int32_t kFrontEndTextRed = 201, kFrontEndTextGreen = 216, kFrontEndTextBlue = 227;
constexpr int32_t kFrontEndGreyRed = 103, kFrontEndGreyGreen = 88, kFrontEndGreyBlue = 64;

// The save folder ([Paths] "Archive") followed by a backslash.
CStr FrontEndSaveFolder();
// The player's automatic save of either side exists.
bool PlayerHasAutosave(const char *saveFolder, int32_t player);
// One of the player's slots 1 to 10 of either side exists.
bool PlayerHasSlotSave(const char *saveFolder, int32_t player);
// The crest sprite of a player 1 to 5; another number warns, then is fatal.
CStr FrontEndCrest(int32_t player);
// The pointer handling every front-end screen shares on a hover notification.
void FrontEndPointer(int32_t pointerId, int32_t entered);
// The caption of the texts the screens build at run time: the interface font at that size in the
// enabled colour, aligned left, without margin.
CCaptionValues FrontEndCaption(int32_t fontSize, bool italic = false);

class CIntLogin : public CWidgetInterface {
public:
    CIntLogin(const char *templateName, int32_t preselectedPlayer);
    ~CIntLogin() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    // The marker and the button of a player 1 to 5; another number warns, then is fatal.
    CWidgetStatique *GetPlayerBouton(int32_t player) const;
    CWidgetObjet *GetPlayerButton(int32_t player) const;

    int32_t chosenPlayer;
    CWidgetObjet *playerButtons[5] = {};
    CWidgetStatique *playerMarkers[5] = {};
    CStr saveFolder;
    CWStr newPlayerSuffix;
    CWStr withSavesSuffix;
    CWStr currentPlayerNote;

private:
    int32_t preselected;
    void End(bool quit);
};

class CIntAccueil : public CWidgetInterface {
public:
    enum : int32_t { kNewGame = 1, kContinue = 2, kLoad = 3, kOptions = 4, kChangePlayer = 5 };

    CIntAccueil(const char *templateName, int32_t player);
    ~CIntAccueil() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    static CStr GetBlasonSprite(int32_t player) { return FrontEndCrest(player); }

    int32_t choice = -1;
    int32_t player;
    CWidgetStatique *crest = nullptr;
    CWidgetObjet *continueButton = nullptr;
    CWidgetObjet *loadButton = nullptr;
    CStr saveFolder;

private:
    void End(bool quit, int32_t chosen);
};

class CIntLoad : public CWidgetInterface {
public:
    CIntLoad(const char *templateName, int32_t player);
    ~CIntLoad() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    // false: celte, true: paladin.
    void ShowSide(bool paladin);
    void ShowPreview(int32_t row);
    int32_t SlotOf(bool paladin) const { return paladin ? paladinSlot : celteSlot; }

    int32_t player;
    bool side = true;
    int32_t paladinSlot = -1;
    int32_t celteSlot = -1;
    CWidgetStatique *crest = nullptr;
    CWidgetBitmap *thumbnail = nullptr;
    CWidgetListBox *paladinList = nullptr;
    CWidgetListBox *celteList = nullptr;
    CWidgetBouton *paladinButton = nullptr;
    CWidgetBouton *celteButton = nullptr;
    CStr saveFolder;

private:
    // Fills the list with the ten slots of the side; answers the row of the newest save, or -1.
    int32_t FillList(CWidgetListBox &list, char letter, uint32_t latest[7]);
    void TryLoad();
    CWStr questText, chapterText, emptyText;
};

class CIntOptions : public CWidgetInterface {
public:
    CIntOptions(const char *templateName, int32_t soundDriverIndex, int32_t displayDriverIndex,
                bool hardwareAcceleration, bool swappedStereo, bool shadows, bool warpCache, bool largeDisplay,
                int32_t firstLanguage, int32_t secondLanguage, bool languageChoiceOffered);
    ~CIntOptions() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    int32_t soundDriverIndex;
    int32_t displayDriverIndex;
    bool hardwareAcceleration;
    bool swappedStereo;
    bool shadows;
    bool warpCache;
    bool largeDisplay;
    int32_t firstLanguage;
    int32_t secondLanguage;
    bool languageChoiceOffered;
    CWidgetStatique *soundName = nullptr;
    CWidgetStatique *displayName = nullptr;
    CWidgetCommutateur *accelerationSwitch = nullptr;
    CWidgetCommutateur *stereoSwitch = nullptr;
    CWidgetCommutateur *shadowsSwitch = nullptr;
    CWidgetCommutateur *warpCacheSwitch = nullptr;
    CWidgetCommutateur *largeSwitch = nullptr;
    CWidgetCommutateur *smallSwitch = nullptr;
    CWidgetStatique *languageName = nullptr;

private:
    void ShowSoundName();
    void ShowDisplayName();
    void ShowSizeSwitches();
    void ShowLanguageName();
    void FocusClose();
    void End();
};

// The two device choosers: a list of the drivers, OK, and Escape to keep the starting choice.
class CIntCarteGraphique : public CWidgetInterface {
public:
    CIntCarteGraphique(const char *templateName, int32_t displayDriverIndex);
    ~CIntCarteGraphique() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    CWidgetListBox *list = nullptr;
    int32_t chosenIndex;
    int32_t startingIndex;

private:
    void SelectStart();
    void End();
};

class CIntCarteSon : public CWidgetInterface {
public:
    CIntCarteSon(const char *templateName, int32_t soundDriverIndex);
    ~CIntCarteSon() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    CWidgetListBox *list = nullptr;
    int32_t chosenIndex;
    int32_t startingIndex;

private:
    void SelectStart();
    void End();
};

class CIntLangue : public CWidgetInterface {
public:
    static constexpr int32_t kMaxRows = 50;

    CIntLangue(const char *templateName, int32_t firstLanguage, int32_t secondLanguage);
    ~CIntLangue() override;
    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    CWidgetListBox *firstList = nullptr;
    CWidgetListBox *secondList = nullptr;
    int32_t firstLanguage, startingFirst;
    int32_t secondLanguage, startingSecond;
    int32_t firstRows[kMaxRows] = {};
    int32_t firstCount = 0;
    int32_t secondRows[kMaxRows] = {};
    int32_t secondCount = 0;

private:
    void SelectStart();
    void End();
};

class CIntCredits : public CWidgetInterface {
public:
    CIntCredits();
    ~CIntCredits() override;
    void OnCreate() override;
    int OnStep() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    CWidgetStatiqueMulti *text = nullptr;
    int32_t scrollPosition = 0;
    double lastAdvance = 0.0;

private:
    void End();
};
