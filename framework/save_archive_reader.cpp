/*
 * Opens one save at a time, checks its header and hands its lines to the loaders. OpenSaveArchive
 * builds the path, loads the text into a reader kept in SaveArchiveInfo, then uses the same
 * section and key functions the loaders call afterwards. They all share that reader's single
 * position: seeking a section or stepping through blocks moves it forward, while a key lookup puts
 * it back. Value texts are turned into slots, whose strings the caller frees. Block tests look
 * only at a line's first character, so they depend on ReadLine delivering lines without the
 * writer's indentation.
 */
#include "framework/save_archive.h"

#include "framework/data_roots.h"
#include "framework/system_time.h"
#include "host/files.h"
#include "scene3d/texture_lib.h"

#include <cstring>
#include <exception>
#include <string>

CSaveArchiveInfo SaveArchiveInfo;

namespace {

// The reader's lines are at most this long, terminator included (the writer's line limit).
constexpr int32_t kLineCapacity = 1024;

bool IsSideLetter(char side) {
    return side == 'C' || side == 'P' || side == 'c' || side == 'p';
}

// The result has no trailing backslash because the file names in SavePath begin with one. Two
// digits are a minimum width: user 3 gives "USER03", user 123 gives "USER123".
CStr ProfileFolder(const char *folder, uint32_t user) {
    CStr path;
    path.Format("%sUSER%02u", folder ? folder : "", user);
    return path;
}

// Must build the same name as CreateSaveArchive, or written saves are not found again. With folder
// "SAVE\", user 1, slot 5 and side 'C' it gives "SAVE\USER01\G05C.SAV", for an autosave
// "SAVE\USER01\AUTOC.SAV" with the slot ignored. The side letter keeps the case it was passed in.
CStr SavePath(const char *folder, uint32_t user, uint32_t slot, char side, bool autosave) {
    CStr name;
    if (autosave)
        name.Format("\\AUTO%c.SAV", side);
    else
        name.Format("\\G%02u%c.SAV", slot, side);
    return ConcatStrStr(ProfileFolder(folder, user), name);
}

bool ProfileFolderExists(const CStr &profile) {
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        if (FileExists(profile.Text(), root, true, true))
            return true;
    }
    return false;
}

// A folder of the save's name is no save: the slot is empty, and writing into it fails.
bool SaveFileOnDisk(const CStr &savePath, int32_t root) {
    host::PathInfo info;
    return host::GetPathInfo(std::string(GetDataRootPath(root).Text()) + savePath.Text(), info) &&
           !info.isDirectory;
}

// Answers false when no save is open, which is why SaveNextKey, SaveSkipBlock and SaveNextObject
// need no check of their own.
bool ReadLine(char *line) {
    CSaveReader *reader = SaveArchiveInfo.reader;
    return reader && reader->ReadLine(line, kLineCapacity);
}

bool IsBlank(char c) {
    return CTextFileReader::IsBlank(c);
}

// Reads a decimal number from the digits at text; false without a digit or beyond 4294967295.
bool ReadDigits(const char *text, uint64_t &value) {
    if (*text < '0' || *text > '9')
        return false;
    value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        // Tested after each digit, so value is at most 4294967295 before the next multiplication
        // and the 64-bit sum cannot wrap, however many digits follow.
        if (value > UINT32_MAX)
            return false;
    }
    return true;
}

// One token of a number: from the position to the next blank.
bool ParseNumber(const char *token, bool minusAllowed, SaveValue &value) {
    bool negative = false;
    if (*token == '-') {
        if (!minusAllowed)
            return false;
        negative = true;
        ++token;
    }
    uint64_t magnitude = 0;
    if (!ReadDigits(token, magnitude))
        return false;
    if (negative) {
        // The magnitude of the lowest 32-bit number, one more than the highest positive one; the
        // negation below is done in 64 bits, where it fits.
        if (magnitude > 2147483648u)
            return false;
        value = static_cast<SaveValue>(-static_cast<int64_t>(magnitude));
    } else if (minusAllowed) {
        // Going through int32_t gives the sign: 4294967295 becomes -1 here, while the "u" branch
        // below keeps it as 4294967295 where the slot has 64 bits.
        value = static_cast<SaveValue>(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
    } else {
        value = static_cast<SaveValue>(static_cast<uint32_t>(magnitude));
    }
    return true;
}

// Seeks HEAD from the start on each call, so the header keys may stand in any order. value is left
// alone on failure.
bool ReadHeaderNumber(const char *key, uint32_t &value) {
    SaveValue values[1] = {};
    int32_t count = 0;
    if (!SaveReadSectionKey("HEAD", key, "u", values, count) || count != 1)
        return false;
    value = static_cast<uint32_t>(values[0]);
    return true;
}

// Searches from the current position, so the section must have been sought first. The lookup
// restores the position, which lets several keys be read in turn, in any order.
bool ReadIntNumber(const char *key, uint32_t &value) {
    SaveValue values[1] = {};
    int32_t count = 0;
    if (!SaveReadKey(key, "u", values, count) || count != 1)
        return false;
    value = static_cast<uint32_t>(values[0]);
    return true;
}

bool ReadHeaderAndPosition(bool autosave) {
    CSaveArchiveInfo &info = SaveArchiveInfo;
    if (!SaveCheckMagic())
        return false;
    if (!ReadHeaderNumber("VERSION", info.version))
        return false;
    // The result is not tested: a save without this key still opens.
    ReadHeaderNumber("REVISION", info.revision);
    if (!ReadHeaderNumber("USER", info.user))
        return false;
    if (autosave)
        info.slot = kAutosaveSlot;
    else if (!ReadHeaderNumber("SLOT", info.slot))
        return false;
    SaveValue stamp[7] = {};
    int32_t count = 0;
    if (!SaveReadSectionKey("HEAD", "UTC", "uuuuuuu", stamp, count) || count != 7)
        return false;
    int32_t t[7];
    for (int i = 0; i < 7; ++i) {
        info.timeStamp[i] = static_cast<uint32_t>(stamp[i]);
        t[i] = static_cast<int32_t>(info.timeStamp[i]);
    }
    char text[64];
    info.dateText = GetDateText(t[0], t[1], t[2], t[3], t[4], t[5], t[6], text, sizeof text) ? text : "";
    info.timeText = GetTimeText(t[0], t[1], t[2], t[3], t[4], t[5], t[6], text, sizeof text) ? text : "";

    // Later key lookups restore the position, so a successful open leaves the reader just after
    // the "[Int]" line. A loader that needs another section has to seek it.
    if (!SaveSeekSection("Int", false))
        return false;
    return ReadIntNumber("Side", info.side) && ReadIntNumber("Quest", info.quest) &&
           ReadIntNumber("Chapt", info.chapter);
}

} // namespace

bool SaveArchiveExists(const char *folder, uint32_t user, uint32_t slot, char side, bool autosave) {
    const CStr profile = ProfileFolder(folder, user);
    SaveArchiveInfo.savePath = SavePath(folder, user, slot, side, autosave);
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        // The folder and the save must be in the same root; a folder in one root and a save in
        // another do not add up to a match.
        if (FileExists(profile.Text(), root, true, true) && SaveFileOnDisk(SaveArchiveInfo.savePath, root))
            return true;
    }
    return false;
}

// Invalidates the pointer GetSaveThumbnail returned. The save path and the header fields stay, so
// the thumbnail can still be loaded afresh afterwards.
void CloseCurrentSave() {
    delete SaveArchiveInfo.reader;
    SaveArchiveInfo.reader = nullptr;
    delete SaveArchiveInfo.picture;
    SaveArchiveInfo.picture = nullptr;
}

bool OpenSaveArchive(const char *folder, uint32_t user, uint32_t slot, char side, bool autosave) {
    if (!IsSideLetter(side))
        return false;
    CloseCurrentSave();
    // Set before the checks that can fail, so after a failed load the path still names this save
    // and GetSaveThumbnail can look for its picture.
    SaveArchiveInfo.savePath = SavePath(folder, user, slot, side, autosave);
    if (!ProfileFolderExists(ProfileFolder(folder, user)))
        return false;
    // Stored before loading because the header functions reach the reader only through
    // SaveArchiveInfo.
    SaveArchiveInfo.reader = new CSaveReader();
    if (!SaveArchiveInfo.reader->Load(SaveArchiveInfo.savePath.Text(), true) ||
        !ReadHeaderAndPosition(autosave)) {
        CloseCurrentSave();
        return false;
    }
    return true;
}

CMipSurface *GetSaveThumbnail() {
    CSaveArchiveInfo &info = SaveArchiveInfo;
    // The first result is kept until CloseCurrentSave, even if SaveArchiveExists has changed the
    // save path in between.
    if (info.picture)
        return info.picture;
    if (info.savePath.Length() < 4)
        return nullptr;
    info.picture = new CMipSurface();
    // Drops ".SAV": "SAVE\USER01\G05C.SAV" becomes "SAVE\USER01\G05C", and the image loader gets
    // the name without an extension.
    const CStr base = info.savePath.Left(info.savePath.Length() - 4);
    try {
        LoadImageFile(base.Text(), *info.picture, kImageCreate | kImageConvert, 1);
    } catch (const std::exception &) {
        // A damaged picture only costs the save its preview: the save itself may be sound.
        delete info.picture;
        // A new surface replaces whatever the failed load left half filled. As it is not null,
        // later calls return it instead of trying the damaged file again.
        info.picture = new CMipSurface();
    }
    return info.picture;
}

bool SaveCheckMagic() {
    if (!SaveArchiveInfo.reader)
        return false;
    SaveArchiveInfo.reader->Rewind();
    char line[kLineCapacity];
    return ReadLine(line) && std::strncmp(line, "TOC_ARC_FILE", 12) == 0;
}

bool SaveSeekSection(const char *name, bool goOn) {
    if (!SaveArchiveInfo.reader || !name)
        return false;
    if (!goOn)
        SaveArchiveInfo.reader->Rewind();
    const size_t length = std::strlen(name);
    char line[kLineCapacity];
    while (ReadLine(line)) {
        if (line[0] != '[')
            continue;
        const char *close = std::strchr(line + 1, ']');
        // Comparing the lengths first keeps "Int" from matching a longer name such as
        // "[Interior]", where 8 characters stand before the bracket instead of 3.
        if (close && static_cast<size_t>(close - (line + 1)) == length &&
            std::strncmp(line + 1, name, length) == 0)
            return true;
    }
    return false;
}

bool SaveReadSectionKey(const char *section, const char *key, const char *format, SaveValue *values,
                        int32_t &count) {
    // Needed for a missing section, when SaveReadKey is not reached. The value slots are untouched
    // then, as they are when the key is missing.
    count = 0;
    return SaveSeekSection(section, false) && SaveReadKey(key, format, values, count);
}

// Scans forward from the current position only, so a key already passed or one standing after a
// nested block is not found. Of duplicate keys the first wins.
bool SaveFindKey(const char *key, CStr &valueText) {
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (!reader || !key)
        return false;
    reader->PushPosition();
    bool found = false;
    char line[kLineCapacity];
    while (ReadLine(line)) {
        if (line[0] == '[' || line[0] == '{' || line[0] == '}')
            break;
        CStr lineKey, text;
        if (SaveSplitKeyLine(line, lineKey, text) && std::strcmp(lineKey.Text(), key) == 0) {
            valueText = text;
            found = true;
            // Leaves the loop instead of returning, so that the saved position is always popped
            // below.
            break;
        }
    }
    reader->PopPosition();
    return found;
}

bool SaveReadKey(const char *key, const char *format, SaveValue *values, int32_t &count) {
    count = 0;
    CStr text;
    return SaveFindKey(key, text) && SaveParseValues(text.Text(), format, values, count);
}

bool SaveNextKey(CStr &key, CStr &valueText, bool &endOfBlock) {
    char line[kLineCapacity];
    while (ReadLine(line)) {
        if (line[0] == '}') {
            endOfBlock = true;
            return true;
        }
        if (line[0] == '[')
            return false;
        if (line[0] == '{') {
            // The opening brace has just been read, which is the state SaveSkipBlock expects.
            if (!SaveSkipBlock())
                return false;
            continue;
        }
        endOfBlock = false;
        return SaveSplitKeyLine(line, key, valueText);
    }
    return false;
}

// Starts inside a block whose "{" is already consumed. depth counts only blocks opened since: for
// "{", "}", "}" it goes to 1, back to 0, and the second "}" ends the skip.
bool SaveSkipBlock() {
    int32_t depth = 0;
    char line[kLineCapacity];
    while (ReadLine(line)) {
        if (line[0] == '[')
            return false;
        if (line[0] == '{') {
            ++depth;
        } else if (line[0] == '}') {
            if (depth == 0)
                return true;
            --depth;
        }
    }
    return false;
}

bool SaveNextObject(bool wantId, CStr &className, uint32_t &id) {
    char line[kLineCapacity];
    while (ReadLine(line)) {
        // The line that stops the search is consumed, so after a "}" the position is already
        // outside the block. SaveNextChild looks ahead to tell these cases apart.
        if (line[0] == '[' || line[0] == '}')
            return false;
        if (line[0] != '{')
            continue;
        // Zeroed because SaveReadKey does not touch the slots when the key is missing, and
        // SaveFreeValues would then delete a stray pointer.
        SaveValue values[1] = {};
        int32_t count = 0;
        if (!SaveReadKey("Class", "s", values, count) || count != 1) {
            SaveFreeValues(values, "s");
            return false;
        }
        // Must come before the free below: the text belongs to values[0].
        className = reinterpret_cast<const char *>(values[0]);
        SaveFreeValues(values, "s");
        if (wantId) {
            if (!SaveReadKey("ID", "u", values, count) || count != 1)
                return false;
            id = static_cast<uint32_t>(values[0]);
        }
        return true;
    }
    return false;
}

// After Object the caller must get past that object's closing brace, by reading to its end or with
// SaveSkipBlock, before asking for the next sibling. Otherwise the search continues inside the
// object and returns its children, or End for its own brace.
SaveChild SaveNextChild(bool wantId, CStr &className, uint32_t &id) {
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (!reader)
        return SaveChild::Broken;
    char line[1024];
    for (;;) {
        // Looks at the line without consuming it: SaveNextObject has to read the "{" itself, and a
        // section line stays unread for a later SaveSeekSection that goes on from here.
        reader->PushPosition();
        const bool read = reader->ReadLine(line, sizeof line);
        reader->PopPosition();
        if (!read || line[0] == '[')
            return SaveChild::Broken;
        if (line[0] == '}') {
            reader->ReadLine(line, sizeof line);
            return SaveChild::End;
        }
        if (line[0] == '{')
            return SaveNextObject(wantId, className, id) ? SaveChild::Object : SaveChild::Broken;
        reader->ReadLine(line, sizeof line);
    }
}

bool SaveParseValues(const char *text, const char *format, SaveValue *values, int32_t &count) {
    count = 0;
    if (!text || !format)
        return false;
    const size_t letters = std::strlen(format);
    // Cleared before any parsing, so the cleanup on failure finds null in the "s" slots that were
    // never reached.
    for (size_t i = 0; i < letters; ++i)
        values[i] = 0;
    if (*text == '\0')
        return letters == 0;

    const char *cursor = text;
    for (size_t i = 0; i < letters; ++i) {
        const char *end = cursor;
        while (*end && !IsBlank(*end))
            ++end;
        // Happens only when the text itself starts with a blank, since blanks after each value are
        // skipped below.
        if (end == cursor)
            break; // an empty token
        bool ok = false;
        switch (format[i]) {
        case 'b':
            if (end - cursor == 4 && std::strncmp(cursor, "true", 4) == 0) {
                values[i] = 1;
                ok = true;
            } else if (end - cursor == 5 && std::strncmp(cursor, "false", 5) == 0) {
                values[i] = 0;
                ok = true;
            }
            break;
        case 'd':
        case 'u':
            // The parser stops at the first non-digit, but the cursor still moves to the token's
            // end: "12x 5" read as "uu" gives 12 and 5.
            ok = ParseNumber(cursor, format[i] == 'd', values[i]);
            break;
        case 's': {
            const char *close = *cursor == '"' ? std::strchr(cursor + 1, '"') : nullptr;
            if (close) {
                const size_t length = static_cast<size_t>(close - (cursor + 1));
                char *copy = new char[length + 1];
                std::memcpy(copy, cursor + 1, length);
                copy[length] = '\0';
                values[i] = reinterpret_cast<SaveValue>(copy);
                // Replaces the end found at the first blank, since a quoted text may contain
                // blanks. For "us" and the text 7 "Old Mill", the second token would otherwise end
                // after Old.
                end = close + 1;
                ok = true;
            }
            break;
        }
        default:
            break;
        }
        if (!ok)
            break;
        ++count;
        cursor = end;
        while (*cursor && IsBlank(*cursor))
            ++cursor;
        if (i + 1 == letters)
            return true;
        if (*cursor == '\0')
            break; // the text ended with letters left
    }
    // count keeps the number of letters parsed although all slots are cleared: "4 5" read as "uuu"
    // returns false with count 2.
    SaveFreeValues(values, format);
    return false;
}

// The whole run of blanks after the key is the separator, so both the caller's padding and the
// writer's two tabs disappear. A line without a blank is a key with an empty value. An empty line
// leaves both outputs unchanged.
bool SaveSplitKeyLine(const char *line, CStr &key, CStr &valueText) {
    if (!line || *line == '\0')
        return false;
    const char *blank = CTextFileReader::FindBlank(line);
    if (!blank) {
        key = line;
        valueText = "";
        return true;
    }
    key = CStr(line, static_cast<int32_t>(blank - line));
    const char *rest = CTextFileReader::SkipBlanks(blank);
    valueText = rest ? rest : "";
    return true;
}

// Takes the same format the values were parsed with, as its letters alone decide which slots are
// deleted as text. Clearing the slots makes a second call harmless.
void SaveFreeValues(SaveValue *values, const char *format) {
    if (!values || !format)
        return;
    for (size_t i = 0; format[i]; ++i) {
        if (format[i] == 's')
            delete[] reinterpret_cast<char *>(values[i]);
        values[i] = 0;
    }
}
