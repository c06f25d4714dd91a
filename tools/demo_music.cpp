#include "tools/demo_music.h"

#include "tools/demo_prologue.h"
#include "tools/file_out.h"
#include "tools/vdq_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace tools {

namespace {

constexpr int32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A few seconds of stereo: a slow arpeggio over a held fifth, each note with a soft attack and
// decay, the two channels a little apart so that both are heard.
std::vector<int16_t> Chunk(const std::vector<double> &notes, double seconds, double pace) {
    const size_t frames = size_t(seconds * kRate);
    std::vector<int16_t> out;
    out.reserve(frames * 2);
    const double root = notes.front() / 2.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const size_t step = size_t(t / pace);
        const double local = t - double(step) * pace;
        const double note = notes[step % notes.size()];
        const double envelope = std::min(1.0, local * 40.0) * std::exp(-local * 2.5);
        const double bed = 0.25 * std::sin(2 * kPi * root * t) + 0.15 * std::sin(2 * kPi * root * 1.5 * t);
        const double fade = std::min(1.0, std::min(t, seconds - t) * 2.0);
        const double melody = envelope * (std::sin(2 * kPi * note * t) + 0.3 * std::sin(4 * kPi * note * t));
        const double left = fade * (0.55 * melody + bed);
        const double right = fade * (0.45 * melody + bed * 0.9 + 0.1 * std::sin(2 * kPi * note * 1.005 * t));
        out.push_back(int16_t(std::lround(std::clamp(left, -1.0, 1.0) * 12000.0)));
        out.push_back(int16_t(std::lround(std::clamp(right, -1.0, 1.0) * 12000.0)));
    }
    return out;
}

// A voice: a buzz at a speaking pitch shaped by a moving vowel-like resonance, in syllables.
std::vector<int16_t> Voice(double seconds, double pitch, int syllables) {
    const size_t frames = size_t(seconds * kRate);
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double syllable = std::fmod(t * syllables / seconds, 1.0);
        const double envelope = std::sin(kPi * syllable) * std::min(1.0, (seconds - t) * 8.0);
        const double f = pitch * (1.0 + 0.08 * std::sin(2 * kPi * 1.3 * t));
        const double formant = 500.0 + 400.0 * std::sin(2 * kPi * t * syllables / seconds * 0.5);
        double sample = 0.0;
        for (int h = 1; h <= 8; ++h) {
            const double hf = f * h;
            const double weight = 1.0 / (1.0 + std::pow((hf - formant) / 250.0, 2.0));
            sample += weight * std::sin(2 * kPi * hf * t) / h;
        }
        out[i] = int16_t(std::lround(std::clamp(sample * envelope * 0.8, -1.0, 1.0) * 14000.0));
    }
    return out;
}

bool Write(const std::filesystem::path &path, const std::vector<int16_t> &samples, bool stereo, std::string &error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteFileBytes(path.string(), EncodeVdq(samples, stereo, kRate), error);
}

} // namespace

const std::vector<std::string> &DemoStoryVoices() {
    static const std::vector<std::string> names = {"Q00C01_01", "Q00C01_02", "Q00C01_03", "Q00C01_04",
                                                   "Q00C01_05"};
    return names;
}

bool WriteDemoMusic(const std::string &interfaceFolder, const std::string &baseDocFolder,
                    const std::string &voicesFolder, std::string &error) {
    namespace fs = std::filesystem;
    // The front end's theme, and the encyclopaedia's chunk of each side.
    if (!Write(fs::path(interfaceFolder) / "Sounds" / "ACCUEIL1.VDQ",
               Chunk({293.66, 369.99, 440.0, 587.33, 440.0, 369.99}, 6.0, 0.25), true, error) ||
        !Write(fs::path(baseDocFolder) / "Sounds" / "BDChreti.VDQ",
               Chunk({261.63, 329.63, 392.0, 523.25}, 4.0, 0.5), true, error) ||
        !Write(fs::path(baseDocFolder) / "Sounds" / "BDCeltiq.VDQ",
               Chunk({220.0, 261.63, 329.63, 293.66, 246.94}, 4.0, 0.35), true, error))
        return false;
    // The guard, the hero, the guard again, then the hero twice: each well under five seconds.
    const double pitches[] = {110.0, 150.0, 110.0, 150.0, 150.0};
    const double lengths[] = {2.2, 2.6, 2.4, 2.8, 3.2};
    const int syllables[] = {6, 8, 7, 9, 11};
    static_assert(std::size(pitches) == std::size(lengths) && std::size(lengths) == std::size(syllables));
    for (size_t i = 0; i < DemoStoryVoices().size() && i < std::size(pitches); ++i)
        if (!Write(fs::path(voicesFolder) / (DemoStoryVoices()[i] + ".vdq"), Voice(lengths[i], pitches[i], syllables[i]),
                   false, error))
            return false;
    // The prologue's lines: as long as their text takes to say, a syllable every 0.2 s or so, in
    // the speaker's pitch (the hero, the lower guide, the higher voice-over).
    for (const CatalogText &line : DemoPrologueSubtitles()) {
        const PrologueSpeaker speaker = DemoPrologueSpeaker(line.number);
        const double pitch = speaker == PrologueSpeaker::Hero ? 150.0 : speaker == PrologueSpeaker::Guide ? 100.0 : 210.0;
        const double seconds = 0.8 + 0.06 * double(line.text.size());
        const int syllables = std::max(2, int(line.text.size() / 4));
        if (!Write(fs::path(voicesFolder) / (DemoPrologueVoice(line.number) + ".vdq"),
                   Voice(seconds, pitch, syllables), false, error))
            return false;
    }
    return true;
}

} // namespace tools
