#pragma once
// Writes .vdq files: the IMA quantiser keeps its predictor by the decoder's own rule, so decoding
// gives back the encoder's reconstruction bit for bit. The encoder also continues a stream
// without a header, as a movie's later sound chunks do.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class VdqEncoder {
public:
    // The first samples set the initial predictors, as the header carries them.
    VdqEncoder(bool stereo, int32_t rate);

    // The 32-byte header for a stream of samples frames starting with the given first frame.
    std::string Header(int32_t samples) const;
    // Encodes frames (interleaved left-right in stereo) and appends the finished bytes; a mono
    // stream keeps an odd last sample's high nibble until the next call or `Flush`.
    void Encode(const int16_t *frames, size_t count, std::string &out);
    // Writes a pending mono high nibble (its low nibble 0).
    void Flush(std::string &out);
    // What the decoder gives for everything encoded so far (interleaved in stereo).
    const std::vector<int16_t> &Reconstruction() const { return reconstruction_; }
    // Sets the initial predictors (done by the first `Encode` otherwise).
    void SetInitialPredictors(int32_t left, int32_t right);

    bool Stereo() const { return stereo_; }

private:
    uint32_t Quantise(int channel, int32_t sample);

    bool stereo_;
    int32_t rate_;
    bool started_ = false;
    int32_t initial_[2] = {0, 0};
    int32_t predictor_[2] = {0, 0};
    int32_t index_[2] = {0, 0};
    int32_t step_[2] = {7, 7};
    bool pending_ = false;
    uint8_t pendingNibble_ = 0;
    std::vector<int16_t> reconstruction_;
};

// A whole .vdq file of the samples (interleaved left-right when stereo); reconstruction, when
// given, gets what the decoder will give.
std::string EncodeVdq(const std::vector<int16_t> &samples, bool stereo, int32_t rate,
                      std::vector<int16_t> *reconstruction = nullptr);
bool WriteVdq(const std::string &path, const std::vector<int16_t> &samples, bool stereo, int32_t rate);

// A .vdq file from the 32 header bytes, with any fields changed (for damaged-file tests).
std::string VdqHeaderBytes(int32_t samples, int32_t rate, bool stereo, int32_t left = 0, int32_t right = 0,
                           const char *magic = "ZARN_VDQ", const char *version = "1.20");

} // namespace tools
