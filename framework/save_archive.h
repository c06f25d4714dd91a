#pragma once
// Save archives: one 8-bit text file per saved game ("TOC_ARC_FILE", a HEAD section, then one
// section per owner of game state, holding key lines and nested object blocks), with a TGA
// picture beside it. Every line ends in CR LF and holds at most 1023 characters.
//
// Main thread only: the writer and the current save for reading are module state.
#include "framework/str.h"
#include "framework/text_reader.h"
#include "gfx2d/surface.h"

#include <cstdint>

// Written as VERSION and REVISION into every save header; start-up sets them (4 and 54).
extern uint32_t SaveVersion;
extern uint32_t SaveRevision;

// ---- writer ----

// Creates the save of slot `slot` (or the autosave) of side 'C' or 'P' (either case) for profile
// `user` under `folder` (which ends with a backslash): "<folder>USER<nn>\G<ss><c>.SAV" or
// "<folder>USER<nn>\AUTO<c>.SAV", in the first data root on disk that holds the profile folder,
// with its header, and the picture as "...tga" beside it. An archive still open is closed first.
// False for a bad side letter or a file that cannot be created (nothing open then), and when the
// picture cannot be written (the archive stays open).
//
// Nothing replaces an existing save before CloseSaveArchive succeeds: the archive and its picture
// are written to temporary files beside them and renamed over them at the close.
bool CreateSaveArchive(const char *folder, uint32_t user, uint32_t slot, char side, CSurfaceDesc &picture,
                       bool autosave);

// Every writing function is true when its whole text reached the file; false when no archive is
// open, when the file refused the bytes, or for a line the format cannot carry (a string value
// holding a double quote, a line break or "//", or a line longer than 1023 characters). Any such
// failure while an archive is open also makes CloseSaveArchive discard the save.
bool SaveWriteSection(const char *name);
bool SaveBeginObject();
bool SaveEndObject();
// Keys are written exactly as passed: callers pad them with blanks to line the values up.
bool SaveWriteUInt(const char *key, uint32_t value);
bool SaveWriteUInt2(const char *key, uint32_t a, uint32_t b);
bool SaveWriteUInt3(const char *key, uint32_t a, uint32_t b, uint32_t c);
bool SaveWriteInt(const char *key, int32_t value);
bool SaveWriteInt2(const char *key, int32_t a, int32_t b);
bool SaveWriteInt3(const char *key, int32_t a, int32_t b, int32_t c);
bool SaveWriteInt4(const char *key, int32_t a, int32_t b, int32_t c, int32_t d);
bool SaveWriteBool(const char *key, bool value);
bool SaveWriteString(const char *key, const char *text);
bool SaveWriteUIntBool(const char *key, uint32_t value, bool flag);
bool SaveWriteUIntString(const char *key, uint32_t value, const char *text);

// Ends the archive: true when every line since CreateSaveArchive was written, the file closed and
// the save (then its picture) replaced the previous one. Otherwise the temporary files are removed,
// the previous save stays as it was, and the result is false. False when no archive is open.
bool CloseSaveArchive();
// Discards an archive still open (at exit: its writer never finished it); the previous save and its
// picture stay as they were.
void CloseSaveArchiveIfOpen();
// The system's error number (errno) of the first file operation that failed since the last
// CreateSaveArchive; 0 when none did (a save refused for a value the format cannot carry).
int32_t SaveArchiveError();
// The file that operation was for, relative to the data roots (the save, its picture or one of
// their temporary files); empty when none failed.
CStr SaveArchiveErrorFile();

// ---- reader ----

// The reader of one save; nothing of its own but its type and a way back to the first line.
class CSaveReader : public CTextFileReader {
public:
    CSaveReader() = default;
    // Back to the start of the content, line count 0.
    void Rewind() {
        position = 0;
        line = 0;
    }
};

// The current save for reading and what OpenSaveArchive read from it.
struct CSaveArchiveInfo {
    CStr savePath;                  // relative to the data roots; also set by SaveArchiveExists
    CSaveReader *reader = nullptr;  // the open save, or null
    CMipSurface *picture = nullptr; // its picture once asked for, or null
    uint32_t version = 0;
    uint32_t revision = 0; // left as it was when the header has none
    uint32_t user = 0;
    uint32_t slot = 0; // 8888 for an autosave
    // Universal time: day of week (0 = Sunday), day, month, year, hour, minute, second.
    uint32_t timeStamp[7] = {};
    CStr dateText; // the time stamp as local date and time, in the user's formats
    CStr timeText;
    uint32_t side = 0;
    uint32_t quest = 0;
    uint32_t chapter = 0;
};

extern CSaveArchiveInfo SaveArchiveInfo;

// The slot given for an autosave, which has no SLOT line.
constexpr uint32_t kAutosaveSlot = 8888;

// One parsed value: 1 or 0 for "b", the number for "d" (sign-extended) and "u", and for "s" a
// pointer to an owned zero-terminated copy of the text (freed by SaveFreeValues).
using SaveValue = intptr_t;

// Sets the current save path as the writer names the save; true when a data root on disk holds the
// profile folder and the save in it.
bool SaveArchiveExists(const char *folder, uint32_t user, uint32_t slot, char side, bool autosave);
// Closes the current save, then opens the named one from disk and reads its header and the "Int"
// position into SaveArchiveInfo. True with the reader left open for the loaders; false (nothing
// open) for a bad side letter, a missing profile folder or file, a first line other than the
// magic, or a missing required key (VERSION, USER, SLOT unless autosave, UTC, and Side, Quest and
// Chapt of "Int").
bool OpenSaveArchive(const char *folder, uint32_t user, uint32_t slot, char side, bool autosave);
// Deletes the current reader and picture.
void CloseCurrentSave();
// The current save's picture (the save path with ".tgp" or ".tga" for ".SAV", from disk), loaded
// on the first call in the screen format. The surface is returned, empty, when no picture was
// found or the picture is damaged. Null when no save path was ever set.
CMipSurface *GetSaveThumbnail();

// Every reading function below answers false when no save is open.

// True when the first meaningful line begins with "TOC_ARC_FILE".
bool SaveCheckMagic();
// From the start (goOn false) or the current position, to just after the line "[<name>]" (the
// text up to the first "]" equal to the name, letter case counting). False at the end of the file.
bool SaveSeekSection(const char *name, bool goOn);
// SaveSeekSection from the start, then SaveReadKey.
bool SaveReadSectionKey(const char *section, const char *key, const char *format, SaveValue *values,
                        int32_t &count);
// Looks for the key among the current block's key lines before any "[", "{" or "}" line; the
// writer's trailing blanks are not part of a key, letter case counts. The read position is
// restored, found or not.
bool SaveFindKey(const char *key, CStr &valueText);
// SaveFindKey, then SaveParseValues of its value text.
bool SaveReadKey(const char *key, const char *format, SaveValue *values, int32_t &count);
// The next key line of the current block, nested blocks skipped. At "}" (consumed): true with
// endOfBlock set. False at a section line or the end of the file.
bool SaveNextKey(CStr &key, CStr &valueText, bool &endOfBlock);
// Reads past the closing brace of the current block, nested blocks included; false at a section
// line or the end of the file.
bool SaveSkipBlock();
// Moves into the next object block of the current block or section and reads its "Class" (and,
// with wantId, its "ID"); the position is then just after the block's "{". False at "[" or "}",
// or when the class or id is missing.
bool SaveNextObject(bool wantId, CStr &className, uint32_t &id);

enum class SaveChild { Object, End, Broken };
// The next object block inside the current block, its key lines passed over: Object with its class
// (and, with wantId, its id) read and the position just inside it; End once the block's closing
// brace is consumed; Broken at a section line, at the end of the save, for an object without its
// class (or id), or when no save is open.
SaveChild SaveNextChild(bool wantId, CStr &className, uint32_t &id);

// Parses the value text by the format's letters into values (one slot per letter): "b" true or
// false in lower case; "u" a decimal number up to 4294967295; "d" the same or a negative one down
// to -2147483648, kept as its 32-bit pattern (so a number written unsigned reads back alike); "s"
// a text in double quotes, blanks included. A number is read up to the first non-digit of its
// token; one beyond those ranges fails. Values are separated by blanks; values after the format's last
// letter are ignored. count is the number of letters parsed. On failure no text stays allocated.
bool SaveParseValues(const char *text, const char *format, SaveValue *values, int32_t &count);
// The key is the line up to its first blank, the value text the rest without its leading blanks.
// False for an empty line.
bool SaveSplitKeyLine(const char *line, CStr &key, CStr &valueText);
// Frees the "s" texts and sets every slot of the format to 0.
void SaveFreeValues(SaveValue *values, const char *format);
