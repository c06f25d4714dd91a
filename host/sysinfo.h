#pragma once
// What the engine asks of the operating system about itself and the calendar.
#include <cstdint>
#include <string>

namespace host {

// The platform families the engine tells apart, numbered as the system numbered them.
enum SystemPlatform : uint32_t { kPlatformWin32s = 0, kPlatformWindows9x = 1, kPlatformNT = 2 };

struct SystemVersion {
    uint32_t platform = kPlatformNT;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

// This system presents itself as the NT family, version 5.1, so that every path of the engine
// that depends on the family takes the modern one.
bool GetSystemVersion(SystemVersion &version);

struct CalendarTime {
    int dayOfWeek = 0; // 0 Sunday
    int day = 1;
    int month = 1;
    int year = 1970;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Now, in coordinated universal time.
CalendarTime GetUtcTime();
// The universal time converted to local time (the TZ rules of the environment) and written in the
// user's date or time format (LC_TIME of the environment: its "%x" or "%X"). False when the numbers
// are not a valid date and time.
bool FormatLocalDate(const CalendarTime &utc, std::string &text);
bool FormatLocalTime(const CalendarTime &utc, std::string &text);

} // namespace host
