/*
 * Turns 16-bit PCM into a .vdq image: a 32-byte header, then 4-bit codes packed two to a byte. The
 * encoder runs the decoder's own nibble step on its choices, so its predictor, index and step
 * follow what decoding will produce and errors do not build up unseen. Successive blocks go
 * through Encode, then Flush writes a half-filled byte. EncodeVdq runs that sequence in memory and
 * WriteVdq stores its result.
 */
#include "tools/vdq_writer.h"

#include "media/codec/vdq_adpcm.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tools {

namespace {

// Low byte first; the unsigned copy makes the shifts plain bit moves, so -2 gives FE FF FF FF.
void PutI32(std::string &out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((u >> (8 * i)) & 0xFF));
}

} // namespace

std::string VdqHeaderBytes(int32_t samples, int32_t rate, bool stereo, int32_t left, int32_t right,
                           const char *magic, const char *version) {
    std::string out(magic, std::strlen(magic));
    // The resizes pad short strings with zeros and cut long ones, which holds the numbers at
    // offset 12 onwards.
    out.resize(8, '\0');
    std::string v(version, std::strlen(version));
    v.resize(4, '\0');
    out += v;
    PutI32(out, samples);
    PutI32(out, rate);
    PutI32(out, left);
    PutI32(out, right);
    PutI32(out, stereo ? int32_t(kVdqStereo) : 0);
    return out;
}

VdqEncoder::VdqEncoder(bool stereo, int32_t rate) : stereo_(stereo), rate_(rate) {}

// Call it before the first Encode: the header reports these values as the start, so changing them
// midway would no longer match the codes already written.
void VdqEncoder::SetInitialPredictors(int32_t left, int32_t right) {
    initial_[0] = predictor_[0] = left;
    initial_[1] = predictor_[1] = right;
    started_ = true;
}

std::string VdqEncoder::Header(int32_t samples) const {
    return VdqHeaderBytes(samples, rate_, stereo_, initial_[0], initial_[1]);
}

// Every nibble is tried against the decoder's rule and the closest reconstruction that stays a
// 16-bit sample is kept: the decoder never saturates, so a nibble that would carry the predictor
// past the 16-bit range is never chosen.
uint32_t VdqEncoder::Quantise(int channel, int32_t sample) {
    uint32_t best = 0;
    int64_t bestError = INT64_MAX;
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
        // Trials run on copies, since the decoding step changes its arguments; only the chosen
        // nibble advances the real state below.
        int32_t predictor = predictor_[channel], index = index_[channel], step = step_[channel];
        AdpcmDecodeNibble(nibble, predictor, index, step);
        if (predictor < -32768 || predictor > 32767)
            continue;
        const int64_t error = std::llabs(int64_t(predictor) - sample);
        // On a tie the lower nibble stays.
        if (error < bestError) {
            bestError = error;
            best = nibble;
        }
    }
    const int16_t decoded = AdpcmDecodeNibble(best, predictor_[channel], index_[channel], step_[channel]);
    reconstruction_.push_back(decoded);
    return best;
}

void VdqEncoder::Encode(const int16_t *frames, size_t count, std::string &out) {
    if (count == 0)
        return;
    // Starting at the first sample spares the codes a climb from an unrelated level.
    if (!started_)
        SetInitialPredictors(frames[0], stereo_ ? frames[1] : 0);
    for (size_t i = 0; i < count; ++i) {
        if (stereo_) {
            const uint32_t left = Quantise(0, frames[2 * i]);
            const uint32_t right = Quantise(1, frames[2 * i + 1]);
            out.push_back(char(left << 4 | right));
        } else {
            const uint32_t nibble = Quantise(0, frames[i]);
            // The earlier mono sample takes the high half: 3 then 10 give 0x3A. An odd one waits,
            // even across calls.
            if (pending_) {
                out.push_back(char(pendingNibble_ << 4 | nibble));
                pending_ = false;
            } else {
                pendingNibble_ = uint8_t(nibble);
                pending_ = true;
            }
        }
    }
}

void VdqEncoder::Flush(std::string &out) {
    if (pending_) {
        out.push_back(char(pendingNibble_ << 4));
        pending_ = false;
    }
}

std::string EncodeVdq(const std::vector<int16_t> &samples, bool stereo, int32_t rate,
                      std::vector<int16_t> *reconstruction) {
    VdqEncoder encoder(stereo, rate);
    const size_t frames = stereo ? samples.size() / 2 : samples.size();
    std::string data;
    encoder.Encode(samples.data(), frames, data);
    encoder.Flush(data);
    if (reconstruction)
        *reconstruction = encoder.Reconstruction();
    // The header comes last because the first Encode sets the predictors it holds.
    return encoder.Header(int32_t(frames)) + data;
}

bool WriteVdq(const std::string &path, const std::vector<int16_t> &samples, bool stereo, int32_t rate) {
    const std::string bytes = EncodeVdq(samples, stereo, rate);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace tools
