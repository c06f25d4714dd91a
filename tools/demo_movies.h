#pragma once
// The demo's movies: the two logo movies start-up asks for.
#include <string>

namespace tools {

// Writes LogoC.vkm and LogoD.vkm into the movies folder: 640 x 480 at 16 bits, 2 s at 15 frames a
// second of a synthesised animation, with a sound track (22050 Hz; mono, then stereo).
bool WriteDemoMovies(const std::string &moviesFolder, std::string &error);

} // namespace tools
