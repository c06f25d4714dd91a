/*
 * Decodes 4-bit ADPCM data behind a 32-byte header into 16-bit PCM, keeping the whole decoding
 * state in a stream record the caller owns. Adpcm_Init must succeed once before header queries,
 * opening or decoding; the file-size check, the byte count and the error texts work without it.
 * CheckHeader vets the header for each reader, so later size arithmetic can rely on its limits.
 * Opening copies the header's starting predictors into the stream, and each decode call resumes
 * from the saved state, even in the middle of a byte.
 */
#include "media/codec/vdq_adpcm.h"

#include <atomic>
#include <cstdio>
#include <cstring>

const int32_t kAdpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the nibble's low three bits: small differences move one step down, large ones two to
// eight steps up. From index 0 (step 7), nibble 7 adds 0 + 7 + 3 + 1 = 11 to the predictor and
// moves the index to 8, so the next step is 16.
const int32_t kAdpcmIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

namespace {

// Set once by the first successful `Adpcm_Init`; the movie player's threads read it too.
std::atomic<bool> Initialised{false};

// The position of a text is its error code, so the order must follow the enum in the header, 0 to
// 16.
const char *const kErrorTexts[] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid VDQ file.",
    "Invalid VDQ file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};

// Reads a little-endian word byte by byte, so the header needs no alignment and the host's byte
// order does not matter.
int32_t I32At(const uint8_t *p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

struct Header {
    int32_t samples, rate, left, right;
    bool stereo;
};

// The checks both readers of a header share. Beyond the magic and the version, a negative sample
// count, a count whose PCM size does not fit an int, and a rate that is not a real rate are refused
// as not being a VDQ file: every later size computation relies on them.
int CheckHeader(const void *header, Header &out) {
    const uint8_t *p = static_cast<const uint8_t *>(header);
    if (std::memcmp(p, "ZARN_VDQ", 8) != 0)
        return kAdpcmNotVdq;
    // Formats to "1.20"; only these four characters are compared, without the terminator, since
    // the sample count follows directly at offset 12.
    char version[8];
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 20);
    if (std::memcmp(p + 8, version, 4) != 0)
        return kAdpcmBadFileVersion;
    out.samples = I32At(p + 12);
    out.rate = I32At(p + 16);
    out.left = I32At(p + 20);
    out.right = I32At(p + 24);
    out.stereo = (I32At(p + 28) & int32_t(kVdqStereo)) != 0;
    // Computed in 64 bits so that the limit test itself cannot overflow: 600,000,000 stereo
    // samples come to 2,400,000,000 bytes and are refused, while the same count in mono,
    // 1,200,000,000 bytes, passes.
    const int64_t pcm = int64_t(out.samples) * 2 * (out.stereo ? 2 : 1);
    if (out.samples < 0 || pcm > INT32_MAX || out.rate <= 0 || out.rate > 1000000)
        return kAdpcmNotVdq;
    return kAdpcmOk;
}

} // namespace

int Adpcm_Init(int version) {
    if (version != kAdpcmLibraryVersion)
        return kAdpcmWrongVersion;
    Initialised.store(true);
    return kAdpcmOk;
}

int Adpcm_GetInfo(const void *header, int *PcmSize, int *Frequency, int *fStereo) {
    if (!Initialised.load())
        return kAdpcmNotInitialised;
    if (!header)
        return kAdpcmHeaderNull;
    if (!PcmSize)
        return kAdpcmPcmSizeNull;
    if (!Frequency)
        return kAdpcmFrequencyNull;
    if (!fStereo)
        return kAdpcmStereoNull;
    // The caller's outputs are written only once the header has passed, so a failed call leaves
    // them untouched.
    Header h;
    if (const int code = CheckHeader(header, h))
        return code;
    *PcmSize = h.samples * 2 * (h.stereo ? 2 : 1);
    *Frequency = h.rate;
    *fStereo = h.stereo ? 1 : 0;
    return kAdpcmOk;
}

int Adpcm_OpenStream(const void *header, AdpcmStreamData *stream) {
    if (!Initialised.load())
        return kAdpcmNotInitialised;
    if (!header)
        return kAdpcmHeaderNull;
    if (!stream)
        return kAdpcmStreamNull;
    Header h;
    if (const int code = CheckHeader(header, h))
        return code;
    stream->fStereo = h.stereo ? 1 : 0;
    // The data is not copied: the memory after the header must stay valid while decoding, unless
    // the caller points pData elsewhere.
    stream->pData = static_cast<const uint8_t *>(header) + kVdqHeaderSize;
    stream->phase = 0;
    stream->rate = h.rate;
    stream->total = h.samples;
    stream->remaining = h.samples;
    // The starting predictors are not output themselves; the first sample is already the predictor
    // plus the first nibble's difference.
    stream->predictor[0] = h.left;
    stream->predictor[1] = h.right;
    // Index 0 and step 7 belong together, 7 being the first entry of the step table.
    stream->index[0] = stream->index[1] = 0;
    stream->step[0] = stream->step[1] = 7;
    stream->byte = 0;
    return kAdpcmOk;
}

int Adpcm_DecodeStream(int16_t **output, AdpcmStreamData *stream, int frames, int *missing) {
    if (!Initialised.load())
        return kAdpcmNotInitialised;
    if (!output || !*output)
        return kAdpcmPcmSizeZero;
    if (!stream)
        return kAdpcmHeaderNull;
    if (frames < 0)
        frames = 0;
    // Clips the request to what is left: with 100 frames remaining, a request for 150 decodes 100
    // and reports 50 missing. At the end of the data nothing is decoded and the call still
    // succeeds.
    const int n = frames < stream->remaining ? frames : stream->remaining;
    if (missing)
        *missing = frames - n;
    stream->remaining -= n;
    if (n <= 0)
        return kAdpcmOk;

    int16_t *out = *output;
    // The state is worked on in locals and must be written back after the loops, or the next call
    // would repeat this piece.
    const uint8_t *data = stream->pData;
    int32_t phase = stream->phase;
    uint8_t byte = stream->byte;
    int32_t predL = stream->predictor[0], indexL = stream->index[0], stepL = stream->step[0];
    if (stream->fStereo) {
        int32_t predR = stream->predictor[1], indexR = stream->index[1], stepR = stream->step[1];
        // Each frame takes exactly one new byte: the phase toggles twice, so it is back where it was.
        for (int i = 0; i < n; ++i) {
            // The high nibble is the left sample and the low nibble the right one.
            phase ^= 1;
            uint32_t nibble;
            if (phase) {
                byte = *data++;
                nibble = byte >> 4;
            } else {
                nibble = byte & 0xFu;
            }
            *out++ = AdpcmDecodeNibble(nibble, predL, indexL, stepL);
            phase ^= 1;
            *out++ = AdpcmDecodeNibble(byte & 0xFu, predR, indexR, stepR);
        }
        stream->predictor[1] = predR;
        stream->index[1] = indexR;
        stream->step[1] = stepR;
    } else {
        for (int i = 0; i < n; ++i) {
            // Phase 1 means the low nibble of the current byte is still to come: 0xA3 gives A,
            // then 3. After an odd number of samples that byte stays in the stream, so the next
            // call starts with its low nibble even if pData was moved to a new buffer.
            phase ^= 1;
            uint32_t nibble;
            if (phase) {
                byte = *data++;
                nibble = byte >> 4;
            } else {
                nibble = byte & 0xFu;
            }
            *out++ = AdpcmDecodeNibble(nibble, predL, indexL, stepL);
        }
    }
    stream->predictor[0] = predL;
    stream->index[0] = indexL;
    stream->step[0] = stepL;
    stream->phase = phase;
    stream->byte = byte;
    stream->pData = data;
    *output = out;
    return kAdpcmOk;
}

int Adpcm_GetErrorText(int code, char *szOutStr, size_t size) {
    if (!szOutStr)
        return kAdpcmOutStrNull;
    const int count = int(sizeof kErrorTexts / sizeof kErrorTexts[0]);
    // A code outside the table gets the text of code 15 and returns 15, whereas asking for 15
    // itself succeeds. With size 0 nothing is written but the result is the same.
    const bool known = code >= 0 && code < count;
    if (size > 0)
        std::snprintf(szOutStr, size, "%s", kErrorTexts[known ? code : kAdpcmUnknownCode]);
    return known ? kAdpcmOk : kAdpcmUnknownCode;
}

uint64_t AdpcmDataBytes(int32_t frames, bool stereo) {
    if (frames <= 0)
        return 0;
    // An odd mono count rounds up to a whole byte: 5 samples take 3 bytes, 5 stereo frames take 5.
    return stereo ? uint64_t(frames) : (uint64_t(frames) + 1) / 2;
}

int Adpcm_CheckFileSize(const void *header, uint64_t size) {
    if (!header)
        return kAdpcmHeaderNull;
    // Must come before the header is read: it keeps CheckHeader within the 32 bytes and the
    // subtraction below from wrapping.
    if (size < kVdqHeaderSize)
        return kAdpcmNotVdq;
    Header h;
    if (const int code = CheckHeader(header, h))
        return code;
    // A mono file of 1001 samples needs 32 + 501 = 533 bytes; extra bytes at the end are accepted.
    if (size - kVdqHeaderSize < AdpcmDataBytes(h.samples, h.stereo))
        return kAdpcmNotVdq;
    return kAdpcmOk;
}
