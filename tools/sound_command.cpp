// tbotool sound: plays a .wav file through the engine's sound front end on the null device and
// writes what was heard.
#include "framework/data_roots.h"
#include "geometry/frame.h"
#include "host/clock.h"
#include "host/sound.h"
#include "media/sound_bank.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/soundlib/sound_manager.h"
#include "tools/commands.h"
#include "tools/wav_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tools {

namespace {

// Returns the exit code as well as printing, so that callers can write "return Usage()". 64 is the
// customary code for a command line that was used wrongly (EX_USAGE in sysexits.h).
int Usage() {
    std::fputs("usage: tbotool sound render IN.wav OUT.wav [--at X Y Z] [--pan P] [--volume V] [--invert] "
               "[--software-3d]\n",
               stderr);
    return 64;
}

// The text counts only if strtof consumed all of it: "1.5" passes, "1.5x" stops at the x and
// fails. The empty string needs its own test, because there the end pointer also rests on the
// terminator. `value` is overwritten even when the result is false.
bool ParseFloat(const std::string &text, float &value) {
    char *end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// Takes whole decimal numbers within low and high, both included. Unlike ParseFloat it leaves
// `value` alone on failure. A number too large for a long is clamped by strtol to the type's
// limit, which then falls outside the ranges used here.
bool ParseInt(const std::string &text, int32_t low, int32_t high, int32_t &value) {
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != '\0' || v < low || v > high)
        return false;
    value = int32_t(v);
    return true;
}

// Filled by RunSound, which enforces the ranges of pan (-100 to 100) and volume (0 to 100) and the
// .wav ending of `in` that Render relies on. `at` tells whether `position` holds anything and also
// chooses between a 3D and a 2D voice.
struct RenderOptions {
    std::string in, out;
    bool at = false;
    Vec3 position;
    int32_t pan = 0;
    int32_t volume = 100;
    bool invert = false;
    bool software3D = false;
};

// The size test comes first so that the pointer arithmetic stays inside the string. "a.WAV"
// passes, as case is ignored; ".wav" alone has no name before the ending and is refused.
bool EndsWithWav(const std::string &path) {
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".wav") == 0;
}

// The index of the null device with or without hardware 3D; -1 when the list has none.
int32_t NullDriver(bool hardware3D) {
    for (int32_t i = 0; i < SoundDriverCount; ++i)
        if (std::strcmp(SoundDrivers[size_t(i)]->module.Text(), "null") == 0 &&
            (SoundDrivers[size_t(i)]->hardware3D != 0) == hardware3D)
            return i;
    return -1;
}

int Render(const RenderOptions &o) {
    // Mixed by hand below: the device's clock stands still.
    host::SetTestClock([] { return 0.0; });
    if (!InitSound(3.0f, 30.0f, 1.0f)) {
        std::fprintf(stderr, "tbotool sound: %s\n", SoundErrorText.Text());
        return 1;
    }
    // The negative result is tested before the driver is opened, so -1 never reaches
    // OpenSoundDriver as an index.
    const int32_t driver = NullDriver(!o.software3D);
    if (driver < 0 || !OpenSoundDriver(nullptr, driver, o.at)) {
        std::fputs("tbotool sound: the null sound device does not open\n", stderr);
        ShutdownSound();
        return 1;
    }
    if (o.invert)
        SetSoundStereoInvert(true);
    if (o.at) {
        CFrame3D listener;
        SetSoundListenerFrame(listener, true);
    }
    // The folder keeps its slash, and the name loses the folder and the four characters of ".wav".
    // For "snd/hit.wav" the folder is "snd/" and the name is 11 - 4 - 4 = 3 characters long,
    // "hit". Without a slash the folder is empty.
    const size_t slash = o.in.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : o.in.substr(0, slash + 1);
    const std::string name = o.in.substr(folder.size(), o.in.size() - folder.size() - 4);
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot(folder.empty() ? "" : folder.c_str());
    std::vector<int16_t> heard;
    // The inner block ends the bank's life before ShutdownSound runs; `result` and `heard` live
    // outside it because they are needed afterwards.
    int result = 0;
    {
        // The fallback folder is the same one, so that a sound that cannot be loaded brings the
        // engine's warning.
        CSndBank bank("", ".\\");
        CSndVoice *voice = o.at ? bank.CreateVoice3D(name.c_str(), 1, false) : bank.CreateVoice(name.c_str(), 1, false);
        if (!voice) {
            result = 1;
        } else {
            voice->pan = o.pan;
            voice->volume = o.volume;
            // The downcast holds because the same flag chose CreateVoice3D above. The position is
            // set before Play so that the first piece mixed already has it.
            if (o.at)
                static_cast<CSndVoice3D *>(voice)->SetPosition(o.position, false);
            if (!voice->Play(0)) {
                std::fprintf(stderr, "tbotool sound: %s\n", TheSoundManager->GetErrorText());
                result = 1;
            }
            host::SoundDevice *device = TheSoundManager->GetHostDevice();
            // Counted in stereo frames, so a piece takes 2048 samples and lasts about 46 ms at
            // 22050 Hz. IsPlaying is asked only between pieces, which makes the length of the
            // output a multiple of 1024 frames. The cap is 22050 * 600 = 13230000 frames.
            constexpr size_t kPiece = 1024;
            // Ten minutes at most: a sound that never ends is cut there.
            for (size_t mixed = 0; result == 0 && voice->IsPlaying() && mixed < 22050u * 600u; mixed += kPiece) {
                // An index and not a pointer is remembered, since the resize may move the buffer.
                const size_t at = heard.size();
                heard.resize(at + kPiece * 2);
                device->MixInto(heard.data() + at, kPiece);
            }
        }
    }
    ShutdownSound();
    host::SetTestClock({});
    if (result != 0)
        return result;
    WavFormat format;
    format.rate = 22050;
    format.channels = 2;
    if (!WriteWav16(o.out, format, heard)) {
        std::fprintf(stderr, "tbotool sound: cannot write '%s'\n", o.out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int RunSound(const std::vector<std::string> &args) {
    if (args.size() < 3 || args[0] != "render")
        return Usage();
    RenderOptions o;
    o.in = args[1];
    o.out = args[2];
    if (!EndsWithWav(o.in))
        return Usage();
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string &a = args[i];
        // The bound requires three more arguments after the option; when they are missing, the
        // option falls through to the last branch and the usage text. The numbers are skipped with
        // i += 3, and the loop's own increment then steps past the last of them.
        if (a == "--at" && i + 3 < args.size()) {
            o.at = ParseFloat(args[i + 1], o.position.x) && ParseFloat(args[i + 2], o.position.y) &&
                   ParseFloat(args[i + 3], o.position.z);
            if (!o.at)
                return Usage();
            i += 3;
        } else if (a == "--pan" && i + 1 < args.size()) {
            if (!ParseInt(args[++i], -100, 100, o.pan))
                return Usage();
        } else if (a == "--volume" && i + 1 < args.size()) {
            if (!ParseInt(args[++i], 0, 100, o.volume))
                return Usage();
        } else if (a == "--invert") {
            o.invert = true;
        } else if (a == "--software-3d") {
            o.software3D = true;
        } else {
            return Usage();
        }
    }
    return Render(o);
}

} // namespace tools
