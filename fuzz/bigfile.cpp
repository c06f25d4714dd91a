// Big-file archive: opened as a channel, every entry listed, then read whole through the channel
// and again through a stream buffer, with a seek and a tell on the way.
#include "framework/bigfile.h"
#include "fuzz/fuzz_support.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Lists the archive's files by recursion, moving its current directory down one level per call.
// PushDir and RestoreDir are paired around the recursive call so that the caller's enumeration
// goes on in its own directory. A file "b" in the directory "a" is listed as "a\b". Depth starts
// at 0, and a directory at kBfMaxDirDepth or without a directory object is left out rather than
// listed as a file.
void Collect(CBfArchive &archive, const std::string &prefix, std::vector<std::string> &files, int depth) {
    BfEnumeration e;
    for (bool more = archive.EnumFirst(e); more; more = archive.EnumNext(e)) {
        const std::string path = prefix + e.entry->name;
        if (e.entry->flags == kBfDirectory && e.entry->directory && depth < kBfMaxDirDepth) {
            archive.PushDir();
            archive.SetCurrentDir(e.entry->directory.get());
            Collect(archive, path + "\\", files, depth + 1);
            archive.RestoreDir();
        } else if (e.entry->flags != kBfDirectory) {
            files.push_back(path);
        }
    }
}

void ReadEntries(CBigFile::CChannel &channel, const std::vector<std::string> &files) {
    char buffer[4096];
    for (const std::string &name : files) {
        CBigFile::EntryRecord record;
        channel.FindEntry(name.c_str(), record);
        channel.Exists(name.c_str(), false);
        CBigFile::EntryHandle *entry = channel.OpenEntry(name.c_str());
        if (!entry)
            continue;
        uint32_t size = channel.GetEntrySize(entry);
        // Starting with got at the full buffer size lets the loop begin, and a short read ends it:
        // 10000 bytes come as 4096, 4096 and 1808.
        for (uint32_t got = sizeof buffer; got == sizeof buffer;)
            if (!channel.Read(entry, buffer, sizeof buffer, &got))
                break;
        // Halving keeps even the largest 32-bit size within the signed offset: 0xFFFFFFFF gives
        // 0x7FFFFFFF.
        channel.Seek(entry, static_cast<int32_t>(size / 2), 0);
        channel.Tell(entry);
        channel.Read(entry, buffer, 1);
        channel.CloseEntry(entry);

        std::unique_ptr<std::istream> stream(channel.CreateIStream());
        auto *buf = static_cast<CBigFileStreamBuf *>(stream->rdbuf());
        if (buf->Open(name.c_str(), std::ios::binary)) {
            while (stream->read(buffer, sizeof buffer))
                ;
            // The last, short read leaves the stream in a failed state, in which seekg and get
            // would do nothing.
            stream->clear();
            stream->seekg(0);
            stream->get();
            buf->Close();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::PutFile("archive.bf", data, size);
    fuzz::Guarded([&] {
        CBigFile::CChannel channel(path.c_str(), 0);
        std::vector<std::string> files;
        {
            // Held for the whole listing, because the walk changes the archive's current
            // directory; the enclosing block releases it before the entries are read.
            std::lock_guard<std::recursive_mutex> lock(channel.GetArchive()->GetLock());
            Collect(*channel.GetArchive(), "", files, 0);
        }
        ReadEntries(channel, files);
    });
    return 0;
}
