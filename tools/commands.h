#pragma once
// The tbotool commands: each takes the arguments after its name and returns the exit code.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CMipSurface;

namespace tools {

// A 32-bit word written in hexadecimal (as --cpu-features and mode keys are given); false for
// anything else.
bool ParseHexWord(const std::string &text, uint32_t &value);

// Loads any raw or run-length TGA of 8 (with its colour map), 15, 16, 24 or 32 bits into an
// "a8b8g8r8" surface, whose bytes are R, G, B, A; throws on a damaged file.
void LoadTgaAsRgba(std::istream &stream, CMipSurface &rgba);

int RunMkDemo(const std::vector<std::string> &args);
int RunBf(const std::vector<std::string> &args);
int RunTga(const std::vector<std::string> &args);
int RunDb(const std::vector<std::string> &args);
int RunDbPng(const std::vector<std::string> &args);
int RunCat(const std::vector<std::string> &args);
int RunDocdb(const std::vector<std::string> &args);
int RunDocdbPng(const std::vector<std::string> &args);
int RunSnr(const std::vector<std::string> &args);
int RunText(const std::vector<std::string> &args);
int RunSave(const std::vector<std::string> &args);
int RunFx(const std::vector<std::string> &args);
int RunPge(const std::vector<std::string> &args);
int RunDin(const std::vector<std::string> &args);
int RunSettings(const std::vector<std::string> &args);
int RunIcons(const std::vector<std::string> &args);
int RunRaster(const std::vector<std::string> &args);
int RunWarp(const std::vector<std::string> &args);
int RunWarpSelect(const std::vector<std::string> &args);
int RunTexture(const std::vector<std::string> &args);
int RunSpr(const std::vector<std::string> &args);
int RunUi(const std::vector<std::string> &args);
int RunRaw(const std::vector<std::string> &args);
int RunSound(const std::vector<std::string> &args);
int RunD3D(const std::vector<std::string> &args);
int RunVdq(const std::vector<std::string> &args);
int RunVkm(const std::vector<std::string> &args);
int RunMovie(const std::vector<std::string> &args);

} // namespace tools
