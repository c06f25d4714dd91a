#pragma once
// The speakers of a windowed run in the tests are the window system's audio driver that writes what
// it is given to a file (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE); --sound-out keeps what the game
// mixed for them. This compares the two.
#include <cstddef>
#include <cstdint>
#include <string>

namespace e2e {

// A little-endian 32-bit field of a .wav file's header.
inline uint32_t WavU32(const std::string &bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The speakers pull 1024 frames of 16-bit stereo at a time.
constexpr size_t kPullBytes = 1024 * 4;

// True when the speakers played the recording's data from its start. The output is opened paused
// and plays silence of its own, without pulling the mix, until the game starts it: the speakers'
// file may begin with whole pulls of silence the recording never saw (more of them the longer the
// game is kept from starting it). The recording may end with up to `tail` pulls more, mixed and kept
// before the speakers played them. `why` says what differs.
inline bool SpeakersPlayedTheRecording(const std::string &speakers, const std::string &data, size_t tail,
                                       std::string &why) {
    for (size_t skip = 0;; skip += kPullBytes) {
        const size_t played = speakers.size() - skip;
        if (data.size() >= played && data.size() <= played + tail * kPullBytes &&
            data.compare(0, played, speakers, skip, played) == 0)
            return true;
        if (skip + kPullBytes > speakers.size() ||
            speakers.find_first_not_of('\0', skip) < skip + kPullBytes) {
            why = "the speakers played " + std::to_string(speakers.size()) +
                  " bytes and the recording holds " + std::to_string(data.size()) +
                  ": neither from their start nor after any of their first " +
                  std::to_string(skip / kPullBytes) + " pulls (all silent) do they play the recording";
            return false;
        }
    }
}

} // namespace e2e
