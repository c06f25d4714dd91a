#pragma once
// The VDQ codec: a 32-byte header followed by 4-bit IMA ADPCM data, mono or stereo, decoded in
// pieces into 16-bit PCM. A small library with a plain C interface: it never reads files itself,
// callers pass the header and point the stream at the compressed bytes. Every function returns
// an error code, 0 on success (texts from `Adpcm_GetErrorText`).
#include <cstddef>
#include <cstdint>

// The version `Adpcm_Init` accepts.
constexpr int kAdpcmLibraryVersion = 180;
constexpr size_t kVdqHeaderSize = 32;
// The header's flags word: bit 0 = stereo.
constexpr uint32_t kVdqStereo = 1;

enum : int {
    kAdpcmOk = 0,
    kAdpcmWrongVersion = 1,
    kAdpcmNotInitialised = 2,
    kAdpcmPcmSizeOdd = 3,
    kAdpcmPcmSizeZero = 4,
    kAdpcmPcmSizeNull = 5,
    kAdpcmBufNull = 6,
    kAdpcmFrequencyNull = 7,
    kAdpcmSizeZero = 8,
    kAdpcmSizeNull = 9,
    kAdpcmHeaderNull = 10,
    kAdpcmStereoNull = 11,
    kAdpcmStreamNull = 12,
    kAdpcmNotVdq = 13,
    kAdpcmBadFileVersion = 14,
    kAdpcmUnknownCode = 15,
    kAdpcmOutStrNull = 16,
};

// One pass through a stream, owned by the caller: opened by `Adpcm_OpenStream`, advanced by
// `Adpcm_DecodeStream`. `pData` may be pointed at the caller's own buffer before each decode; the
// caller guarantees the bytes the requested frames need (one a stereo frame, one per two mono
// samples).
struct AdpcmStreamData {
    int32_t fStereo = 0;
    const uint8_t *pData = nullptr;
    int32_t phase = 0; // 0 = the next sample starts a new byte
    int32_t rate = 0;
    int32_t total = 0;
    int32_t remaining = 0;
    int32_t predictor[2] = {0, 0};
    int32_t index[2] = {0, 0};
    int32_t step[2] = {7, 7};
    uint8_t byte = 0; // the byte in progress
};

int Adpcm_Init(int version);
// PcmSize: the whole decoded PCM in bytes (samples x 2 bytes x channels).
int Adpcm_GetInfo(const void *header, int *PcmSize, int *Frequency, int *fStereo);
int Adpcm_OpenStream(const void *header, AdpcmStreamData *stream);
// Decodes up to frames sample frames (a sample, or a left-right pair in stereo) at *output and
// advances *output past them; *missing (when given) gets the frames asked for beyond the data.
int Adpcm_DecodeStream(int16_t **output, AdpcmStreamData *stream, int frames, int *missing);
// The text of an error code, cut to fit size bytes (terminated when size > 0).
int Adpcm_GetErrorText(int code, char *szOutStr, size_t size);

// Whether a whole file of size bytes holds the data its header promises: 0, or 13 for a file
// shorter than its header or its sample count. Readers of whole files check this at open, so
// that decoding never runs past the data.
int Adpcm_CheckFileSize(const void *header, uint64_t size);
// The data bytes count sample frames take (one a stereo frame, half a byte a mono sample).
uint64_t AdpcmDataBytes(int32_t frames, bool stereo);

// The IMA ADPCM tables, shared with the encoder so that it reconstructs as the decoder does.
extern const int32_t kAdpcmStepTable[89];
extern const int32_t kAdpcmIndexTable[8];
// Decodes one nibble into the predictor (a 32-bit sum, wrapping, never saturated; the sample is
// its low 16 bits) and moves the index and step on.
inline int16_t AdpcmDecodeNibble(uint32_t nibble, int32_t &predictor, int32_t &index, int32_t &step) {
    uint32_t diff = uint32_t(step >> 3);
    if (nibble & 4)
        diff += uint32_t(step);
    if (nibble & 2)
        diff += uint32_t(step >> 1);
    if (nibble & 1)
        diff += uint32_t(step >> 2);
    if (nibble & 8)
        diff = 0u - diff;
    predictor = int32_t(uint32_t(predictor) + diff);
    index += kAdpcmIndexTable[nibble & 7];
    if (index < 0)
        index = 0;
    else if (index > 88)
        index = 88;
    step = kAdpcmStepTable[index];
    return int16_t(uint16_t(uint32_t(predictor) & 0xFFFFu));
}
