// A movie's subtitles: the timing file (.tmc, read through CTokenFile) with its catalog (.cat), as
// movie playback loads them, then every subtitle looked up over the movie's frames. The input is
// the timing file's length (4 bytes, little-endian), the timing file, then the catalog.
#include "fuzz/fuzz_support.h"
#include "media/video/movie_subtitles.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    const size_t stated = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    const size_t timing = std::min(stated, size - 4);
    fuzz::PutFile("movie.tmc", data + 4, timing);
    fuzz::PutFile("movie.cat", data + 4 + timing, size - 4 - timing);
    fuzz::Guarded([&] {
        std::unique_ptr<CObjList> subtitles = LoadMovieSubtitles("movie.cat", "movie.tmc");
        if (!subtitles)
            return;
        int32_t index = 0;
        // Each frame either shows the subtitle examined or moves past it: a bounded walk.
        for (uint32_t counter = 0; counter < 4096 && index <= subtitles->GetCount(); ++counter)
            if (const MovieSubtitle *shown = MovieSubtitleForFrame(subtitles.get(), index, counter))
                (void)shown->text.Length();
    });
    return 0;
}
