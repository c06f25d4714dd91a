#pragma once
// The subtitles of a movie: a catalog of texts (.cat) and a timing file (.tmc) of integer triples
// "number start end", the times in milliseconds from the first frame, in display order. One
// subtitle at a time is examined, in order: a subtitle shows while the movie's time lies inside
// its span, and once that time has passed its end the next one is examined on the next frame.
#include "framework/gdi_text.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>

// No name; id = its position in the timing file from 0; key 0.
class MovieSubtitle : public CNamedObject {
public:
    MovieSubtitle(int32_t position, const CWStr &subtitleText, uint32_t startMs, uint32_t endMs);
    CWStr text;
    uint32_t start = 0; // milliseconds, compared as unsigned
    uint32_t end = 0;
};

// The movie's subtitle list, or null when there are none: both files must be found under the data
// roots and the catalog must load. An absent catalog number gives an empty text (nothing shows
// for its span); a group of three cut short by the end of the timing file is dropped. Files that
// do not read (a catalog with a malformed entry included) give no subtitles, told in the debug
// stream.
std::unique_ptr<CObjList> LoadMovieSubtitles(const char *catalogPath, const char *timingPath);

// The movie's time at that presented-frame count: counter x 1000 / 15 (whole milliseconds). The
// subtitles keep this 15 frames per second whatever the movie's pace.
uint64_t MovieSubtitleTime(uint32_t frameCounter);

// The subtitle to draw at that presented-frame count, or null. `index` is the subtitle examined
// (-1: the movie has none); a time past its end moves it on by one and draws nothing this frame.
const MovieSubtitle *MovieSubtitleForFrame(const CObjList *subtitles, int32_t &index, uint32_t frameCounter);

// Draws the text as movie subtitles: centred and wrapped in the box 8 / 624 wide / bottom 460 on a
// 640-pixel display, else 8 / 784 / 574, placed upward from the bottom; white with an outline, in
// the font given, read right to left when the interface is.
void DrawMovieSubtitle(GdiDC *dc, const CWStr &text, int32_t displayWidth, const char *fontName, int32_t fontSize);
