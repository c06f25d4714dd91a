#pragma once
// The demo's game journal screen: the templates "c6bje" and "c8bje", a book opened over the game.
// Its left page holds the title (100111) and the scrolling list of entries (100103, with its
// scroll bar and arrows), its right page the picture frame (100112) in which a scene of the
// journal is replayed; the wax seal (100100) and the quill (100101) are ornaments; along the foot
// of the book, history back (100108) and forward (100109), previous page (100105), up (100107),
// next page (100106) and close (100110). The book's frame tiles "bjpat1" .. "bjpat9", the seal,
// the quill, the picture frame and the buttons' pictures go in each resolution folder.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The template for an interface width of 640 or 800 (the 800 layout, scaled).
std::vector<std::string> DemoJournalTemplate(int32_t width);

// The picture frame's rectangle (left, top, right, bottom, inclusive) at that width.
struct DemoJournalFrame {
    int32_t left, top, right, bottom;
};
DemoJournalFrame DemoJournalPictureFrame(int32_t width);

// Templates and pictures into the interface folder (whose resolution folders exist).
bool WriteDemoJournalInterface(const std::string &interfaceFolder, std::string &error);

} // namespace tools
