/*
 * Answers the version query with constants, reads the clock as UTC fields, and turns such fields
 * into local date or time text. Both formatters share one path: check the fields, convert them to
 * a time_t, break that down in the local zone, then print it under a temporary locale, leaving the
 * process's own locale untouched.
 */
#include "host/sysinfo.h"

#include <clocale>
#include <ctime>
#include <locale.h>

namespace host {

namespace {

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValid(const CalendarTime &t) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12)
        return false;
    // The month check above keeps this index within 0..11. February 2024 gives 28 + 1 = 29 days,
    // February 1900 stays at 28.
    int days = kDays[t.month - 1] + (t.month == 2 && IsLeap(t.year) ? 1 : 0);
    return t.day >= 1 && t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

bool FormatLocal(const CalendarTime &utc, const char *format, std::string &text) {
    // timegm would silently normalise a bad date, turning 31 April into 1 May, so it is refused
    // first. dayOfWeek is neither checked nor used.
    if (!IsValid(utc))
        return false;
    std::tm fields{};
    fields.tm_year = utc.year - 1900;
    fields.tm_mon = utc.month - 1;
    fields.tm_mday = utc.day;
    fields.tm_hour = utc.hour;
    fields.tm_min = utc.minute;
    fields.tm_sec = utc.second;
    time_t seconds = timegm(&fields);
    tzset(); // the zone may have changed since the last conversion
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return false;
    locale_t userLocale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    // The environment may name a locale that is not installed; the "C" formats then serve.
    if (!userLocale)
        userLocale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    char buffer[256];
    size_t n = userLocale ? strftime_l(buffer, sizeof buffer, format, &local, userLocale) : 0;
    if (userLocale)
        freelocale(userLocale);
    // Zero means the result was empty or did not fit, leaving nothing usable in the buffer; text
    // keeps its old value.
    if (n == 0)
        return false;
    text.assign(buffer, n);
    return true;
}

} // namespace

bool GetSystemVersion(SystemVersion &version) {
    version.platform = kPlatformNT;
    version.major = 5;
    version.minor = 1;
    version.build = 2600;
    return true;
}

CalendarTime GetUtcTime() {
    time_t now = time(nullptr);
    std::tm fields{};
    gmtime_r(&now, &fields);
    CalendarTime t;
    t.dayOfWeek = fields.tm_wday;
    t.day = fields.tm_mday;
    // tm counts months from 0 and years from 1900: March 2024 arrives as 2 and 124.
    t.month = fields.tm_mon + 1;
    t.year = fields.tm_year + 1900;
    t.hour = fields.tm_hour;
    t.minute = fields.tm_min;
    t.second = fields.tm_sec;
    return t;
}

bool FormatLocalDate(const CalendarTime &utc, std::string &text) {
    return FormatLocal(utc, "%x", text);
}
bool FormatLocalTime(const CalendarTime &utc, std::string &text) {
    return FormatLocal(utc, "%X", text);
}

} // namespace host
