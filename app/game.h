#pragma once
// The game task "Game": one game in progress. It owns the level world, the adventure engine, the
// narrative interpreter (none during a new game's prologue), the HUD, the icon database with its
// three catalogs and the interface sounds, and runs the game's state machine: the prologue, normal
// play, the final duel, the ending dialogue, the journal and its replays, and the end of the game.
// Main thread only; the modal screens it opens (menu, movies, message boxes) run nested frame loops
// during which its Run is not called.
#include "app/iris_transition.h"
#include "docdb/bj_info.h"
#include "framework/str.h"
#include "framework/task.h"
#include "gfx2d/screen_fade.h"

#include <cstdint>
#include <memory>

class CLevelWorld;
class CAEngine;
class CInterp;
class CIntJeu;
class CMenuJeu;
class CIconsDatabase;
class CCatalog;
class CSndBank;
class CSndVoice;
class CIntBaseDoc;
class CIntBaseJeu;
struct LaunchResults;

// What may hold the game still: each takes and gives back its own token, in any order.
enum class GameHolder : uint8_t {
    PauseKey,
    AreaFade, // the cross-fade between two areas
    Journal,
    Replay, // a scene the journal replays
    Menu,   // the in-game menu and the screens it opens
    Movie,  // a movie the script plays
    Save,
    Window, // the application in the background or under a modal screen
    Box,    // a box of the desktop, until the player answers it
};

// The game's own time: the clock's seconds with every span the game was held taken out. The hold
// stops and starts it with the game's layers, so what the game task times itself waits with the
// game.
class CGameClock {
public:
    // Held or moving; the state it is already in changes nothing.
    void Hold(bool held);
    double Seconds() const;

private:
    double heldSince_ = 0.0;
    double heldTotal_ = 0.0;
    bool held_ = false;
};

// Game states.
enum : int32_t {
    kGamePlay = 0,      // the interpreter steps every frame
    kGamePrologue = 1,  // a new game's built-in prologue; no interpreter yet
    kGameFinalDuel = 2, // the built-in duel after the last chapter
    kGameEnding = 3,    // fades, then the built-in ending dialogue
    kGameReplay = 4,    // a journal scene is replayed
    kGameJournal = 5,   // the journal is open over the paused game
    kGameEnd = 6,       // sub-state 7 waits for the fade to black, 8 removes the task
};

// Engine key codes the game reacts to.
enum : int32_t {
    kGameKeyEnter = 28,
    kGameKeySpace = 57,
    kGameKeyLeftShift = 42,
    kGameKeyRightShift = 54,
    kGameKeyShift = 123,
    kGameKeyErase = 117,
};

// The in-game menu's entry bits (the mask enables them; the result is the chosen one).
enum : int32_t {
    kMenuEntryResume = 2,
    kMenuEntryEncyclopaedia = 4,
    kMenuEntrySave = 8,
    kMenuEntryQuit = 16,
};

// A game failed to start for a missing file and said so; cleared when a game starts and when the
// player chooses a start in the front end. The launch flow without it tells once.
extern bool GameFileWarningShown;

class CGame : public CTask {
public:
    // A new game. The frame callback passes quest 0, chapter 1 and prologue true.
    CGame(int32_t quest, int32_t chapter, bool paladin, int32_t shadowLevel, bool warpCache,
          bool softBilinear, bool prologue, int32_t ignored, int32_t voicesVolume, int32_t moviesVolume);
    // A game from a save: celte is true for side 0, autosave for slot 0.
    CGame(int32_t slot, bool celte, bool autosave, int32_t shadowLevel, bool warpCache, bool softBilinear,
          int32_t ignored, int32_t voicesVolume, int32_t moviesVolume);
    CGame(const CGame &) = delete;
    CGame &operator=(const CGame &) = delete;
    ~CGame() override;

    bool Init() override;
    // 1 keep running, 2 remove the task, -1 quit the program.
    int Run() override;
    bool Draw() override;
    bool OnKeyUp(int32_t key, int32_t character, uint32_t flags) override;
    bool OnKeyDown(int32_t key, int32_t character, uint32_t flags) override;
    bool OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    bool OnRButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    // Holds the game while the application is in the background (or under a modal screen).
    bool Activate(bool active) override;

    // The world (its timers and its entities' sounds), the engine's clock and the script's clock run
    // only while no holder holds the game: the first token taken stops them, the last given back
    // starts them again. Taking a token already held, or giving back one not held, does nothing.
    // These two are the only callers of the layers' pause and resume: every input filter and
    // every step asks IsHeld.
    void Hold(GameHolder holder);
    void LetGo(GameHolder holder);
    bool IsHeld() const { return holders != 0; }
    bool IsHeldBy(GameHolder holder) const { return (holders & HolderBit(holder)) != 0; }
    // The journal's replay runs its own world, engine and interpreter while the journal and the
    // replay hold the game, whatever the cross-fade of the game's own area does; any other holder
    // (a window switch, a box) holds the replay too.
    bool IsReplayHeld() const { return (holders & ~kReplayRunsUnder) != 0; }
    // Seconds of the game's time (see CGameClock): what the quest title's iris and the ending's
    // waits count in.
    double GameSeconds() const { return gameClock.Seconds(); }

    // The input handlers; each returns false (the event is not consumed).
    bool OnKeyReleased(int32_t code);
    bool OnKeyPressed(int32_t code);
    bool OnLeftButtonReleased();
    bool OnRightButtonReleased();

    // Builds the world, the engine, the icon objects, the texts and the interface sounds.
    void CreateWorld(int32_t shadowLevel, bool warpCache, bool softBilinear);
    // One script step for the current state; -1 ends the game.
    int32_t StepScript();
    // The in-game menu, modal. `menu` replaces the menu screen (tests); null builds the real one.
    void RunGameMenu(CMenuJeu *menu = nullptr);
    void PlayGameMovie(const char *name, bool localised);
    // The data-disc prompt; false when the player cancelled (the game then ends at once).
    bool EnsureDataDisc(int32_t disc);
    // Quest-start listener: false stops the quest load.
    bool OnQuestStart(int32_t quest, int32_t side, int32_t disc);
    // The prologue's end: the intro movie, the interpreter, the icons and the HUD of the chosen side.
    // 1 done, -1 when the scripts or the side's icon database fail to load (the game then ends).
    int32_t EndPrologue();
    // The end of a built-in closing sequence: the game ends once the fade to black is over.
    void EndSequence();

    // Builds the encyclopaedia and the (hidden) journal of the current side; with restore, each
    // reads its section of the open save (fatal when missing or damaged).
    void CreateDatabases(bool restore);
    // Writes one save: slot 1 and above, or the side's autosave. Nothing without the interpreter
    // and the engine; a save that fails is told to the player and leaves the previous one whole.
    void SaveGame(int32_t slot, bool autosave);
    // The frame's slot save and autosave requests (none while the ending runs or for the volatile
    // installation); without `engineRequest`, only the in-game menu's.
    void CarryOutSaveRequests(bool engineRequest = true);
    // Forgets the menu's and the engine's save requests of this frame: nothing is written for them.
    void DropSaveRequests();

    // Screens that run over the paused game (the in-game menu, its save screen, the encyclopaedia)
    // draw over a still copy of the game's picture as it was when they opened, HUD included (at
    // rest: no button lit or held) and the pointer left out: the game draws that copy in its place each
    // frame, so that nothing a screen leaves behind (the pointer's trail, an earlier screen) stays on screen.
    void FreezePicture();
    void ThawPicture() { still.reset(); }

    // The decor manager's listeners and the horse choreography; each returns true.
    bool OnAreaExit(int32_t destination, int32_t landscapeFlag);
    bool OnAreaEnter(int32_t area, int32_t entryBox);
    bool OnLandscapeEnter(int32_t entryBox);
    bool OnMountAnimationEnd();

    // The engine's notification lists applied once per frame after its update, in this order.
    void RefreshHud();
    void FeedEncyclopaedia();
    void FeedJournal();
    // A 1.5 s fade of the game's picture to a flat colour (each channel 0-255).
    void StartFadeToColour(int32_t red, int32_t green, int32_t blue);

    // The journal over the paused game, and the replay of one of its scenes in a second world,
    // engine and interpreter of their own inside the journal's picture.
    void OpenJournal();
    void CloseJournal();
    // False when the replay cannot be built: what was built is gone and the journal is back.
    bool StartSceneReplay(const CBJInfo &record);
    // True when the replay is over (its scene reached its end or the player clicked).
    bool StepSceneReplay();
    void EndSceneReplay();
    // The destinations page: every item off while the player changes area; on again for those
    // whose virtual trigger is active.
    void DisableDestinations();
    void EnableDestinations();

    // The built-in sequences: a set-up, then a step each frame until it returns true.
    bool SetupPrologue();
    bool StepPrologue();
    // A character reached the target of a prologue walk.
    int32_t OnPrologueGoto();
    bool SetupFinalDuel();
    bool StepFinalDuel();
    bool SetupEnding();
    bool StepEnding();

    // Registers the quest-start and quest-end listeners with the interpreter.
    void AddQuestListeners();
    // Builds the HUD of the current side (suspended) with its folders; throws on an unknown
    // display width.
    void CreateHud();
    // The HUD template of a side for a display width: "c6jeu" / "c8jeu" / "p6jeu" / "p8jeu"; throws
    // "Résolution inconnue !" for any other width.
    static const char *HudTemplate(bool paladin, int32_t displayWidth);
    void SetDestinationStates(bool enable);
    // Loads the icon database of a side ("IconsC.cfg" / "IconsP.cfg" in the Interface folder); a
    // file that cannot be read is told to the player, who cannot play without it.
    bool LoadIcons(bool paladin);
    // Fills the HUD's three pages from the player's inventories (a game from a save).
    void RefillHud();
    // Sets or clears the pointer task's shown flag.
    void ShowPointer(bool shown);

    // ---- state (public for the sequences, the listeners and the tests) ----
    int32_t quest = 0;
    int32_t chapter = 1;
    int32_t side = 0; // 0 celte, 1 paladin
    CLevelWorld *world = nullptr;
    CLevelWorld *replayWorld = nullptr;
    CAEngine *engine = nullptr;
    CAEngine *replayEngine = nullptr;
    CInterp *interp = nullptr; // none during the prologue
    CInterp *replayInterp = nullptr;
    uint8_t initialised = 0;
    CIntJeu *hud = nullptr;
    CIconsDatabase *icons = nullptr;
    CCatalog *iconCatalogs[3] = {nullptr, nullptr, nullptr}; // objects, clues, destinations
    uint8_t walkModifier = 0;
    uint32_t holders = 0; // one bit per GameHolder; the pause key's shows "Paused"
    uint8_t mountPending = 0;
    uint8_t dismountPending = 0;
    uint8_t riding = 0; // the last area exit was a landscape trip
    uint8_t saveRequested = 0;
    int32_t saveSlot = 0; // 0: the autosave
    // The engine's update and the script step are under way: the game is between two consistent
    // states (a quest half loaded while the data-disc prompt waits), and no save may be taken of it.
    uint8_t stepping = 0;
    int32_t voicesVolume = 100;
    int32_t moviesVolume = 100;
    int32_t previousArea = -1;
    CScreenFade screenFade;
    std::unique_ptr<CMipSurface> still; // while set, Draw shows it instead of the game
    uint8_t areaFadeRunning = 0;
    uint8_t areaFadeRequested = 0;
    uint8_t objectFadeRunning = 0;
    CGameClock gameClock;
    CIrisTransition questTitleIris{[this] { return GameSeconds(); }};
    uint8_t irisRunning = 0;
    double sequenceStart = 0.0; // seconds of the game's time
    CStr subtitleFont;
    int32_t subtitleFontSize = 0;
    CIntBaseDoc *encyclopaedia = nullptr; // none during the prologue
    CIntBaseJeu *journal = nullptr;       // none during the prologue
    CTask *mouseTask = nullptr;           // the pointer task, not owned
    int32_t state = kGamePlay;
    int32_t subState = 0;
    uint8_t loading = 0; // built from a save and Init not finished
    uint8_t replayEventReached = 0;
    CBJInfo replayedScene;
    uint8_t buttonsEnabled = 1;
    uint8_t buttonsLocked = 0;
    uint8_t targetShown = 0;
    uint8_t areaEntered = 0;
    uint8_t questStarted = 0;
    uint8_t firstInit = 1;
    uint8_t clicked = 0;     // the left button was released
    uint8_t worldFrozen = 0; // only the world is updated
    uint8_t fadeRunning = 0;
    int32_t drawMode = 0; // 0 normal, 1 replay world, 3 white, 4 black
    CWStr pauseText;
    CWStr discPromptTexts[2];
    CSndBank *interfaceSounds = nullptr;
    CSndVoice *journalSound = nullptr;
    CSndVoice *encyclopaediaSound = nullptr;
    CSndVoice *itemSound = nullptr;

    // The closing sequences.
    int32_t step = 0;
    int32_t endingVariant = 0; // 0-5
    uint8_t endingWaiting = 0;
    uint8_t endingLastLineSaid = 0;

    // The prologue.
    uint8_t prologueRunning = 0;
    uint8_t firstArrival = 0;
    uint8_t secondArrival = 0;
    uint8_t eventsEnabled = 0;
    uint8_t paladinSeen = 0;
    uint8_t paladinChosen = 0;
    uint8_t choiceLineQueued = 0;
    uint8_t choiceWait = 0;
    uint8_t celteSeen = 0;
    uint8_t celteChosen = 0;
    uint8_t clue5Seen = 0;
    uint8_t clue6Seen = 0;
    uint8_t object88Given = 0;
    uint8_t object87Given = 0;
    uint8_t event7Seen = 0;
    uint8_t fightRunning = 0;
    int32_t lastFightCount = 0;
    int32_t currentLine = 0;
    int32_t nextLine = 0;

    // From a save: the slot and the side letter, kept for the restore.
    int32_t slot = 0;
    uint8_t autosave = 0;

private:
    // The game's box holder, from the start of its construction (a constructor that throws still
    // lets go of it) to the start of its destruction.
    class BoxHold {
    public:
        explicit BoxHold(CGame &game);
        ~BoxHold();
        BoxHold(const BoxHold &) = delete;
        BoxHold &operator=(const BoxHold &) = delete;
        void Release();

    private:
        CGame *game_;
    };
    // Declared after every field a hold touches, so that those are set before a box can come up.
    BoxHold boxHold{*this};

    static constexpr uint32_t HolderBit(GameHolder holder) { return 1u << static_cast<uint32_t>(holder); }
    static constexpr uint32_t kReplayRunsUnder = (1u << static_cast<uint32_t>(GameHolder::AreaFade)) |
                                                 (1u << static_cast<uint32_t>(GameHolder::Journal)) |
                                                 (1u << static_cast<uint32_t>(GameHolder::Replay));
    // Pauses or resumes the game's layers and the replay's as the holders changed from `before`.
    void FollowHolders(uint32_t before);
    void PauseReplay();
    void ResumeReplay();
};

// Builds the game task from the launch results: from a save with its slot, else a new game that
// starts with the prologue. The program installs it as the frame callback's CreateGameTask.
CTask *NewGameTask(const LaunchResults &results);
