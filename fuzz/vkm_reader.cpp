// Movies as the player's state thread reads them: the read-ahead ring over the stream (small
// blocks, so that packets and chunks straddle them), the header check, then packet sizes, chunk
// headers and payloads (into a slot, as the player takes them) in stream order until the data or
// the movie's own length runs out.
#include "fuzz/fuzz_support.h"
#include "media/video/vkm_player.h"
#include "media/video/vkm_reader.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    CVkmSettings settings;
    settings.readBlocks = 3;
    settings.readBlockKB = 1;
    CVkmReader reader;
    if (reader.OpenMovieStream(stream, settings) == 0) {
        CVkmBuffer buffer;
        for (int packets = 0; packets < 4096 && !reader.AllConsumed(); ++packets) {
            if (reader.ReadPacketSize() != 0)
                break;
            bool failed = false;
            for (int chunks = 0; chunks < 4096 && !reader.PacketUsedUp() && !failed; ++chunks) {
                if (reader.ReadChunkHeader() != 0) {
                    failed = true;
                    break;
                }
                // The player's own path: the slot grows only as the bytes arrive, so a damaged
                // length field costs no more than the input.
                failed = buffer.FillFromReader(reader) != 0;
            }
            if (failed)
                break;
        }
    }
    reader.Close();
    std::fclose(stream);
    return 0;
}
