// tbotool movie play: a movie of ROOT\Movies played by the engine's own movie playback, with the
// subtitles NAME.cat and NAME.tmc of ROOT, in a headless 800 x 600 windowed display on the virtual
// clock, with every flip written as a picture (and the mix, with
// sound, as a .wav).
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/options.h"
#include "host/process.h"
#include "media/sound_driver.h"
#include "media/video/movie_play.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "tools/commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

namespace {

namespace fs = std::filesystem;

int Usage() {
    std::fputs("usage: tbotool movie play ROOT NAME OUTDIR [--sound]\n", stderr);
    return 64;
}

int32_t NullSoundDriver() {
    for (int32_t i = 0; i < SoundDriverCount; ++i)
        if (std::strcmp(SoundDrivers[size_t(i)]->module.Text(), "null") == 0)
            return i;
    return -1;
}

int Play(const std::string &root, const std::string &name, const std::string &out, bool sound) {
    fs::create_directories(out);
    host::Options &options = host::GetOptions();
    options.headless = true;
    host::GetDisplay().SetWindowed(false);
    // The movie never waits for real time: each frame it shows moves this clock on.
    const double step = host::FixedStep();
    host::SetFixedStep(1.0 / 15.0);
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((root + "/").c_str());
    if (!EnumDisplayDrivers() || !OpenDisplayMode("display", 800, 600, false, "tamboath", 1, kDisplayTypePlain))
        throw std::runtime_error("the display could not be opened");
    if (sound) {
        options.soundOut = (fs::path(out) / "sound.wav").string();
        int32_t driver = -1;
        if (!InitSound(3.0f, 30.0f, 1.0f) || (driver = NullSoundDriver()) < 0 ||
            !OpenSoundDriver(nullptr, driver, false))
            throw std::runtime_error("the null sound device does not open");
    }
    std::string failure;
    SetMovieFlipObserver([&](int32_t flip) {
        char file[32];
        std::snprintf(file, sizeof file, "flip_%04d.png", flip);
        const std::string path = (fs::path(out) / file).string();
        if (failure.empty() && !host::WritePng565(path, DisplayWindow.GetBackBuffer(), DisplayWindow.GetWidth(),
                                                  DisplayWindow.GetHeight(), BackBuffer->PitchBytes()))
            failure = "cannot write " + path;
    });
    // The subtitles are looked for at the data root, as start-up looks for the logo movies'.
    const bool played = PlayMovie("Movies\\", name.c_str(), 100, nullptr, nullptr, nullptr, 25, 15);
    SetMovieFlipObserver({});
    // Closing the device writes the mix.
    if (sound)
        ShutdownSound();
    // Closing the window posts a quit of its own: taken with the others, it cannot stop the next
    // movie played in this process.
    DisplayWindow.Close();
    int code = 0;
    while (host::TakeQuitMessage(code)) {
    }
    host::SetFixedStep(step);
    if (!failure.empty())
        throw std::runtime_error(failure);
    if (!played) {
        // A bare exit code would leave the caller guessing which movie or root was wrong.
        const std::string movie = (fs::path(root) / "Movies" / (name + ".vkm")).string();
        std::fprintf(stderr, "tbotool movie: %s cannot be played\n", movie.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int RunMovie(const std::vector<std::string> &args) {
    if (args.size() < 4 || args.size() > 5 || args[0] != "play" || (args.size() == 5 && args[4] != "--sound"))
        return Usage();
    try {
        return Play(args[1], args[2], args[3], args.size() == 5);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool movie: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
}

} // namespace tools
