/*
 * Reads the UTC clock as seven numbers and turns such numbers into local date or time text. Both
 * text functions pack the numbers into a host calendar value, let the host format it as UTF-8, and
 * leave the conversion to 8-bit text and the size check to CopyOut.
 */
#include "framework/system_time.h"

#include "framework/utf8.h"
#include "host/sysinfo.h"

#include <cstring>
#include <string>

namespace {

host::CalendarTime Calendar(int32_t dayOfWeek, int32_t day, int32_t month, int32_t year, int32_t hour,
                            int32_t minute, int32_t second) {
    host::CalendarTime t;
    t.dayOfWeek = dayOfWeek;
    t.day = day;
    t.month = month;
    t.year = year;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

bool CopyOut(bool ok, const std::string &utf8, char *buffer, int32_t size) {
    if (!ok || !buffer || size <= 0)
        return false;
    // The size is checked after the conversion because the two encodings can differ in length: an
    // accented letter takes two bytes in UTF-8 but one in a single-byte code page. A converted
    // text of 10 bytes needs a size of 11, and on failure the buffer is not touched.
    std::string text = Utf8ToAnsi(utf8);
    if (text.size() + 1 > static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

void GetSystemDateTime(int32_t &dayOfWeek, int32_t &day, int32_t &month, int32_t &year, int32_t &hour,
                       int32_t &minute, int32_t &second) {
    host::CalendarTime t = host::GetUtcTime();
    dayOfWeek = t.dayOfWeek;
    day = t.day;
    month = t.month;
    year = t.year;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
}

bool GetDateText(int32_t dayOfWeek, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                 int32_t second, char *buffer, int32_t size) {
    std::string text;
    bool ok = host::FormatLocalDate(Calendar(dayOfWeek, day, month, year, hour, minute, second), text);
    return CopyOut(ok, text, buffer, size);
}

bool GetTimeText(int32_t dayOfWeek, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                 int32_t second, char *buffer, int32_t size) {
    std::string text;
    bool ok = host::FormatLocalTime(Calendar(dayOfWeek, day, month, year, hour, minute, second), text);
    return CopyOut(ok, text, buffer, size);
}
