#pragma once
// Runs the real binaries in a child process and collects what they print.
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// The flips of the demo's logo movies at start-up (LogoC and LogoD, 50 frames each, every frame
// flipped once) come before the game's first frame: a run's --frames, its screenshots' numbers and
// its input script's frames count them. A frame number counted from the end of the logos adds this
// (the title picture shows at frames 4 to 6, before the movies; the last logo frame fades to black
// while the game loads, up to frame 157: the game's first picture is frame 158).
constexpr int kLogoFlips = 100;

struct RunResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Each run gets a runtime folder of its own (XDG_RUNTIME_DIR), so that runs in parallel never see
// one another's single-instance mark; `env` ("NAME=value") is set in the child after it, so a test
// can share one runtime folder between two runs or set a host test hook.
RunResult Run(const std::string &program, const std::vector<std::string> &args,
              const std::vector<std::string> &env = {});

// A fresh folder under the test's temporary directory.
std::string MakeTempDir(const std::string &name);

std::string ReadFile(const std::string &path);
// The folders under `from` made afresh under `to`, and every file in them linked to its original.
void LinkTree(const std::string &from, const std::string &to);
// The samples of a sound written with --sound-out (16-bit), past its 44-byte header.
std::vector<int16_t> WavSamples(const std::string &wav);

// Lines of an --input script; frame numbers count from the end of the logo movies.
std::string At(int frame);
std::string Click(int frame, int x, int y, int button = 0);
std::string Key(int frame, const char *code);

// Turns the front end on in a demo installation's TAMBOATH.INI ("Accueil=0" becomes "Accueil=1");
// false when the line is not there.
bool TurnFrontEndOn(const std::string &install);
// The front end's way to a saved game: player 1 logs in, the large display is chosen in the
// options, then "Load a game" and "Load" on the first slot (the save's picture shows by frame 200).
std::string LoadFirstSaveFromTheFrontEnd();

} // namespace e2e
