// Movies as the player's state thread reads them from an archive entry: the read-ahead ring over
// the stream (small blocks, so that packets and chunks straddle them), the header check, then
// packet sizes, chunk headers and payloads (into a slot, as the player takes them) in stream order
// until the data, the movie's own length or the entry runs out.
// The input is the entry's length (4 bytes, little-endian), then the archive from the entry's
// first byte on: the entry and whatever follows it. No read may go past the entry's end.
#include "fuzz/fuzz_support.h"
#include "media/video/vkm_player.h"
#include "media/video/vkm_reader.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr long kEntryStart = 4;
    if (size <= size_t(kEntryStart))
        return 0;
    const uint64_t entryLength =
        uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16 | uint64_t(data[3]) << 24;
    // The player's own handle on the archive file, at the entry's data.
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    if (std::fseek(stream, kEntryStart, SEEK_SET) != 0) {
        std::fclose(stream);
        return 0;
    }
    CVkmSettings settings;
    settings.readBlocks = 3;
    settings.readBlockKB = 1;
    CVkmReader reader;
    if (reader.OpenMovieStream(stream, settings, entryLength) == 0) {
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
    const uint64_t delivered = reader.Consumed();
    reader.Close();
    // The reads only go forward (the header's peek goes back to where it started): with the
    // read-ahead thread ended, the stream's position is the furthest any read went.
    const long at = std::ftell(stream);
    if (delivered > entryLength || at < kEntryStart || uint64_t(at - kEntryStart) > entryLength)
        __builtin_trap();
    std::fclose(stream);
    return 0;
}
