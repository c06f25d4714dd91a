#include "app/game.h"

CGame::CGame(int32_t questNumber, int32_t chapterNumber, bool paladin, int32_t shadowLevel, bool warpCache,
             bool softBilinear, bool prologue, int32_t, int32_t voices, int32_t movies)
    : CTask("Game", 1, 100, 100), quest(questNumber), chapter(chapterNumber), side(paladin ? 1 : 0),
      voicesVolume(voices), moviesVolume(movies), screenFade(false) {
    (void)shadowLevel, (void)warpCache, (void)softBilinear, (void)prologue;
}

CGame::CGame(int32_t saveSlotNumber, bool celte, bool isAutosave, int32_t shadowLevel, bool warpCache,
             bool softBilinear, int32_t, int32_t voices, int32_t movies)
    : CTask("Game", 1, 100, 100), side(celte ? 0 : 1), voicesVolume(voices), moviesVolume(movies),
      screenFade(false), slot(saveSlotNumber), autosave(isAutosave ? 1 : 0) {
    (void)shadowLevel, (void)warpCache, (void)softBilinear;
}

CGame::~CGame() = default;

bool CGame::Init() {
    return false;
}

int CGame::Run() {
    return 2;
}

bool CGame::Draw() {
    return true;
}

bool CGame::OnKeyUp(int32_t key, int32_t, uint32_t) {
    return OnKeyReleased(key);
}

bool CGame::OnKeyDown(int32_t key, int32_t, uint32_t) {
    return OnKeyPressed(key);
}

bool CGame::OnLButtonUp(int32_t, int32_t, uint32_t) {
    return OnLeftButtonReleased();
}

bool CGame::OnRButtonUp(int32_t, int32_t, uint32_t) {
    return OnRightButtonReleased();
}

bool CGame::OnKeyReleased(int32_t) {
    return false;
}

bool CGame::OnKeyPressed(int32_t) {
    return false;
}

bool CGame::OnLeftButtonReleased() {
    clicked = 1;
    return false;
}

bool CGame::OnRightButtonReleased() {
    clicked = 1;
    return false;
}

bool CGame::Activate(bool) {
    return false;
}
