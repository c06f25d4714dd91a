/*
 * Loads the texts of a movie's subtitles, picks the one due at a frame count and draws it. Loading
 * pairs a catalog with a timing file and gives a list whose ids run from 0 without gaps. The
 * caller keeps an index into that list and passes it by reference with the frame count; the lookup
 * moves it forward as subtitles run out, and the text found goes to the drawing routine. No state
 * is kept here between calls.
 */
#include "media/video/movie_subtitles.h"

#include "framework/catalog.h"
#include "framework/data_roots.h"
#include "framework/debug_stream.h"
#include "gfx2d/text_draw.h"
#include "ui/interfaces.h"
#include "ui/token_file.h"

#include <exception>

MovieSubtitle::MovieSubtitle(int32_t position, const CWStr &subtitleText, uint32_t startMs, uint32_t endMs)
    : CNamedObject(position, 0), text(subtitleText), start(startMs), end(endMs) {}

namespace {

// Stops at the first data root that has the file, so the catalog and the timing file may lie under
// different roots.
bool FoundUnderSomeRoot(const char *path) {
    for (int32_t root = 0; root < GetDataRootCount(); ++root)
        if (FileExists(path, root, false, false))
            return true;
    return false;
}

} // namespace

std::unique_ptr<CObjList> LoadMovieSubtitles(const char *catalogPath, const char *timingPath) {
    if (!catalogPath || !timingPath || !FoundUnderSomeRoot(catalogPath) || !FoundUnderSomeRoot(timingPath))
        return nullptr;
    // Damaged subtitles cost the movie its subtitles, never the game: a catalog's syntax error,
    // fatal everywhere else, is only told here.
    try {
        CCatalog catalog(catalogPath);
        if (!catalog.Load(catalogPath)) {
            // Subtitles that exist but vanish from the movie would otherwise leave no trace at all.
            DebugStream << "movie subtitles " << catalogPath << ": the catalog does not load\n";
            return nullptr;
        }
        auto subtitles = std::make_unique<CObjList>();
        CTokenFile timing(timingPath);
        // The position is advanced only when a subtitle is inserted, so a dropped group leaves no
        // gap. MovieSubtitleForFrame relies on this: it reaches the next subtitle by adding one to
        // the id.
        for (int32_t position = 0; !timing.AtEnd();) {
            const int32_t number = timing.ReadInt();
            const int32_t start = timing.ReadInt();
            const int32_t end = timing.ReadInt();
            // A group that the end of the file cut short names nothing.
            if (timing.AtEnd())
                break;
            CWStr text;
            catalog.GetString(number, text);
            subtitles->Insert(
                new MovieSubtitle(position++, text, static_cast<uint32_t>(start), static_cast<uint32_t>(end)));
        }
        return subtitles;
    } catch (const std::exception &error) {
        DebugStream << "movie subtitles " << catalogPath << ": " << error.what() << " (shown without subtitles)\n";
        return nullptr;
    }
}

uint64_t MovieSubtitleTime(uint32_t frameCounter) {
    // The product is formed in 64 bits because a 32-bit one would wrap above frame 4294967. The
    // division rounds down: frame 1 is at 66 ms, frame 45 at 3000 ms.
    return uint64_t{frameCounter} * 1000u / 15u;
}

const MovieSubtitle *MovieSubtitleForFrame(const CObjList *subtitles, int32_t &index, uint32_t frameCounter) {
    if (!subtitles || index == -1)
        return nullptr;
    // Once the index has passed the last subtitle nothing is found, and it stays where it is for
    // the rest of the movie.
    const auto *subtitle = static_cast<const MovieSubtitle *>(subtitles->FindById(index));
    if (!subtitle)
        return nullptr;
    const uint64_t t = MovieSubtitleTime(frameCounter);
    // The end itself still belongs to the span. A subtitle ending at 3000 is drawn at frame 45
    // (3000 ms); frame 46 (3066 ms) moves the index on, and the next subtitle can appear at frame
    // 47 at the earliest.
    if (t > subtitle->end) {
        ++index;
        return nullptr;
    }
    return t >= subtitle->start ? subtitle : nullptr;
}

void DrawMovieSubtitle(GdiDC *dc, const CWStr &text, int32_t displayWidth, const char *fontName, int32_t fontSize) {
    if (!dc)
        return;
    CTextBox box(0, text.Text(), 0, 0, fontName, fontSize, false, false, false, false, false, true, true);
    box.format = kTextCentre | kTextWordBreak;
    box.joiner = u'#';
    box.rightToLeft = IsRightToLeft();
    box.textColour = 0xFFFFFFFF;
    box.shadow = false;
    box.outline = true;
    if (displayWidth == 640)
        box.SetLayoutBox(8, 624, dc, -1, 460);
    else
        box.SetLayoutBox(8, 784, dc, -1, 574);
    box.Draw(dc);
}
