#pragma once
// The reader of model database files (.db): file versions 0 to 11, each record read as far as its
// own record version reaches. Every count, string length and index is checked against the bytes
// of the file and what was read, so a truncated or corrupt file gives a clear error.
#include "geometry/model_db.h"

#include <cstddef>
#include <cstdint>
#include <istream>

// The highest file version the reader knows.
constexpr uint32_t kModelDbMaxVersion = 11;

// Empties the content, then reads one file from the stream's current position (what follows the
// file is never looked at). Throws Zarnex::CException:
// - "Load, invalid .db file: version N, the highest read is 11" when the version is above 11;
//   the content keeps the version and nothing else;
// - for a truncated or corrupt file, or a stream that fails, a text that begins with the file
//   name (when one is given) and a line break, then "Load, corrupt .db file: " and what was
//   wrong; the content is left empty.
void LoadModelDatabase(std::istream &stream, CModelDbContent &content, const char *fileName = nullptr);
// The same from bytes already in memory.
void LoadModelDatabase(const void *data, size_t size, CModelDbContent &content,
                       const char *fileName = nullptr);
