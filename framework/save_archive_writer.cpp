#include "framework/save_archive.h"

#include "framework/datafile.h"
#include "framework/str.h"
#include "framework/system_time.h"
#include "gfx2d/tga.h"
#include "host/file_replace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

uint32_t SaveVersion = 0;
uint32_t SaveRevision = 0;

namespace {

// Lines are formatted through a buffer of this size; a line never exceeds it.
constexpr int kLineBuffer = 1024;
const char kTempSuffix[] = ".tmp";

struct SaveWriter {
    CDataFile file;
    bool open = false;
    bool failed = false; // a line did not reach the file: the save must not replace the old one
    int32_t error = 0;   // the system's error number of the first write the system refused
    CStr errorFile;      // and the file it was writing, relative to the data roots
    int32_t indentation = 0;
    CStr savePath;           // relative to the data roots
    std::string tempPath;    // the save's temporary file, relative to the data roots
    std::string archiveDisk; // disk paths: the save, its temporary, the picture, its temporary
    std::string archiveTemp;
    std::string pictureDisk;
    std::string pictureTemp;
    bool pictureWritten = false;
};

SaveWriter gWriter;

void NoteError(int32_t error, const char *file) {
    if (gWriter.error == 0) {
        gWriter.error = error;
        gWriter.errorFile = file;
    }
}

bool IsSideLetter(char side) {
    return side == 'C' || side == 'P' || side == 'c' || side == 'p';
}

// Formats one or more whole lines and writes them. Text that would not fit the line buffer is
// refused rather than cut: a cut line would lose its end and break the lines after it.
bool WriteFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool WriteFormatted(const char *format, ...) {
    if (!gWriter.open)
        return false;
    char text[kLineBuffer];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0 || n >= kLineBuffer) {
        gWriter.failed = true;
        return false;
    }
    if (!gWriter.file.Write(text, static_cast<uint32_t>(n))) {
        gWriter.failed = true;
        NoteError(gWriter.file.GetLastError(), gWriter.tempPath.c_str());
        return false;
    }
    return true;
}

bool WriteKeyLine(const char *key, const char *values) {
    return WriteFormatted("%*s%s\t\t%s\r\n", std::max<int32_t>(gWriter.indentation, 0), "", key ? key : "",
                          values);
}

// A string value is read back as the text between two double quotes on one line, with "//"
// starting a comment anywhere: such texts cannot be carried.
bool IsStorableText(const char *text) {
    if (!text)
        return false;
    return std::strpbrk(text, "\"\r\n") == nullptr && std::strstr(text, "//") == nullptr;
}

bool RefuseValue() {
    if (gWriter.open)
        gWriter.failed = true;
    return false;
}

void DiscardTemporaries() {
    host::RemoveFile(gWriter.archiveTemp);
    if (gWriter.pictureWritten)
        host::RemoveFile(gWriter.pictureTemp);
    gWriter.pictureWritten = false;
}

// The picture goes to its temporary file now and replaces the old picture at the close.
bool WritePicture(CSurfaceDesc &picture, const CStr &pictureName) {
    std::ostringstream image(std::ios::binary);
    WriteTga(image, picture);
    if (!image)
        return false;
    const std::string bytes = image.str();
    const std::string tempName = std::string(pictureName.Text()) + kTempSuffix;
    CDataFile file;
    if (!file.Open(tempName.c_str(), DF_WRITE | DF_CREATE | DF_SHARE_EXCLUSIVE, true)) {
        NoteError(file.GetLastError(), tempName.c_str());
        return false;
    }
    bool written = file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bool closed = file.Close();
    if (!written || !closed) {
        NoteError(file.GetLastError(), tempName.c_str());
        host::RemoveFile(std::string(GetDataRootPath(file.GetRoot()).Text()) + tempName);
        return false;
    }
    return true;
}

} // namespace

bool CreateSaveArchive(const char *folder, uint32_t user, uint32_t slot, char side, CSurfaceDesc &picture,
                       bool autosave) {
    if (!IsSideLetter(side))
        return false;
    if (gWriter.open)
        CloseSaveArchive();
    gWriter.error = 0;
    gWriter.errorFile = "";

    CStr path;
    path.Format("%sUSER%02u", folder ? folder : "", user);
    CStr name;
    if (autosave)
        name.Format("\\AUTO%c.SAV", side);
    else
        name.Format("\\G%02u%c.SAV", slot, side);
    gWriter.savePath = ConcatStrStr(path, name);

    const std::string relative = gWriter.savePath.Text();
    const std::string tempName = relative + kTempSuffix;
    gWriter.tempPath = tempName;
    if (!gWriter.file.Open(tempName.c_str(), DF_WRITE | DF_CREATE | DF_SHARE_EXCLUSIVE, true)) {
        NoteError(gWriter.file.GetLastError(), tempName.c_str());
        return false;
    }
    // The data file made the temporary in the first root that holds the profile folder; the save
    // and its picture go beside it.
    const std::string root = GetDataRootPath(gWriter.file.GetRoot()).Text();
    gWriter.archiveDisk = root + relative;
    gWriter.archiveTemp = root + tempName;
    gWriter.open = true;
    gWriter.failed = false;
    gWriter.pictureWritten = false;
    gWriter.indentation = 0;

    int32_t dayOfWeek, day, month, year, hour, minute, second;
    GetSystemDateTime(dayOfWeek, day, month, year, hour, minute, second);
    WriteFormatted("TOC_ARC_FILE\r\n\r\n");
    WriteFormatted("[HEAD]\r\n\r\n");
    WriteFormatted("    VERSION\t%u\r\n", SaveVersion);
    WriteFormatted("    REVISION\t%u\r\n", SaveRevision);
    WriteFormatted("    UTC\t\t%d %d %d %d %d %d %d\r\n", dayOfWeek, day, month, year, hour, minute, second);
    WriteFormatted("    USER\t%u\r\n", user);
    if (!autosave)
        WriteFormatted("    SLOT\t%u\r\n", slot);

    CStr pictureName = ConcatStrText(gWriter.savePath.Left(gWriter.savePath.Length() - 3), "tga");
    gWriter.pictureDisk = root + pictureName.Text();
    gWriter.pictureTemp = gWriter.pictureDisk + kTempSuffix;
    if (!WritePicture(picture, pictureName))
        return false;
    gWriter.pictureWritten = true;
    return !gWriter.failed;
}

bool SaveWriteSection(const char *name) {
    if (!WriteFormatted("\r\n[%s]\r\n\r\n", name ? name : ""))
        return false;
    gWriter.indentation = 4;
    return true;
}

bool SaveBeginObject() {
    if (!WriteFormatted("\r\n%*s{\r\n", std::max<int32_t>(gWriter.indentation, 0), ""))
        return false;
    gWriter.indentation += 4;
    return true;
}

bool SaveEndObject() {
    if (!gWriter.open)
        return false;
    gWriter.indentation -= 4;
    return WriteFormatted("%*s}\r\n", std::max<int32_t>(gWriter.indentation, 0), "");
}

bool SaveWriteUInt(const char *key, uint32_t value) {
    char values[16];
    std::snprintf(values, sizeof values, "%u", value);
    return WriteKeyLine(key, values);
}

bool SaveWriteUInt2(const char *key, uint32_t a, uint32_t b) {
    char values[32];
    std::snprintf(values, sizeof values, "%u %u", a, b);
    return WriteKeyLine(key, values);
}

bool SaveWriteUInt3(const char *key, uint32_t a, uint32_t b, uint32_t c) {
    char values[48];
    std::snprintf(values, sizeof values, "%u %u %u", a, b, c);
    return WriteKeyLine(key, values);
}

bool SaveWriteInt(const char *key, int32_t value) {
    char values[16];
    std::snprintf(values, sizeof values, "%d", value);
    return WriteKeyLine(key, values);
}

bool SaveWriteInt2(const char *key, int32_t a, int32_t b) {
    char values[32];
    std::snprintf(values, sizeof values, "%d %d", a, b);
    return WriteKeyLine(key, values);
}

bool SaveWriteInt3(const char *key, int32_t a, int32_t b, int32_t c) {
    char values[48];
    std::snprintf(values, sizeof values, "%d %d %d", a, b, c);
    return WriteKeyLine(key, values);
}

bool SaveWriteInt4(const char *key, int32_t a, int32_t b, int32_t c, int32_t d) {
    char values[64];
    std::snprintf(values, sizeof values, "%d %d %d %d", a, b, c, d);
    return WriteKeyLine(key, values);
}

bool SaveWriteBool(const char *key, bool value) {
    return WriteKeyLine(key, value ? "true" : "false");
}

bool SaveWriteString(const char *key, const char *text) {
    if (!IsStorableText(text))
        return RefuseValue();
    return WriteFormatted("%*s%s\t\t\"%s\"\r\n", std::max<int32_t>(gWriter.indentation, 0), "",
                          key ? key : "", text);
}

bool SaveWriteUIntBool(const char *key, uint32_t value, bool flag) {
    char values[24];
    std::snprintf(values, sizeof values, "%u %s", value, flag ? "true" : "false");
    return WriteKeyLine(key, values);
}

bool SaveWriteUIntString(const char *key, uint32_t value, const char *text) {
    if (!IsStorableText(text))
        return RefuseValue();
    return WriteFormatted("%*s%s\t\t%u \"%s\"\r\n", std::max<int32_t>(gWriter.indentation, 0), "",
                          key ? key : "", value, text);
}

bool CloseSaveArchive() {
    if (!gWriter.open)
        return false;
    gWriter.open = false;
    bool ok = gWriter.file.Close();
    if (!ok)
        NoteError(gWriter.file.GetLastError(), gWriter.tempPath.c_str());
    ok = ok && !gWriter.failed;
    if (ok) {
        int error = 0;
        ok = host::ReplaceFile(gWriter.archiveTemp, gWriter.archiveDisk, &error);
        if (!ok)
            NoteError(error, gWriter.savePath.Text());
    }
    if (!ok) {
        DiscardTemporaries();
        return false;
    }
    // The game state is saved; a picture that cannot follow leaves the previous one beside it.
    if (gWriter.pictureWritten && !host::ReplaceFile(gWriter.pictureTemp, gWriter.pictureDisk))
        host::RemoveFile(gWriter.pictureTemp);
    gWriter.pictureWritten = false;
    return true;
}

void CloseSaveArchiveIfOpen() {
    // An archive still open here is one whose writer never reached its close (it threw half-way):
    // it must not replace the previous save.
    if (!gWriter.open)
        return;
    gWriter.failed = true;
    CloseSaveArchive();
}

int32_t SaveArchiveError() {
    return gWriter.error;
}

CStr SaveArchiveErrorFile() {
    return gWriter.errorFile;
}
