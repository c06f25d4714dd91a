#pragma once
// The time stamp of saves and its local date and time texts.
#include <cstdint>

// Now, in coordinated universal time; day of week 0 is Sunday.
void GetSystemDateTime(int32_t &dayOfWeek, int32_t &day, int32_t &month, int32_t &year, int32_t &hour,
                       int32_t &minute, int32_t &second);

// The universal time given by the seven numbers, converted to local time and written in the user's
// date (or time) format, as 8-bit text in the buffer (size bytes). False when the numbers are not a
// valid time or the text does not fit.
bool GetDateText(int32_t dayOfWeek, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                 int32_t second, char *buffer, int32_t size);
bool GetTimeText(int32_t dayOfWeek, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                 int32_t second, char *buffer, int32_t size);
