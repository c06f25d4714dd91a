#pragma once
// The demo's movies: the two logo movies start-up asks for.
#include <string>

namespace tools {

// Writes LogoC.vkm and LogoD.vkm into the movies folder: 640 x 480 at 16 bits, 50 frames (3.3 s at
// 15 frames a second) of an animated title, the engine's name (LogoC) and "ENGINE" (LogoD) over
// a growing bar, with a sound track (22050 Hz; mono, then
// stereo). Start-up flips each frame once: the two take 100 flips before the game's first.
bool WriteDemoMovies(const std::string &moviesFolder, std::string &error);

// LogoC's subtitle, one line from 400 to 1600 ms: LogoC.cat and LogoC.tmc in the data root, where
// start-up's call (which names no subtitle folders) looks for them.
bool WriteDemoMovieSubtitles(const std::string &dataRoot, std::string &error);

} // namespace tools
