#pragma once
// Save archives: one 8-bit text file per saved game ("TOC_ARC_FILE", a HEAD section, then one
// section per owner of game state, holding key lines and nested object blocks), with a TGA
// picture beside it. Every line ends in CR LF and holds at most 1023 characters.
//
// Main thread only: the writer and the current save for reading are module state.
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
// CloseSaveArchive when an archive is open (at exit).
void CloseSaveArchiveIfOpen();
