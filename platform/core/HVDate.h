#pragma once

#include <chrono>
#include <string>

// Dates as the SDK shows them: relative texts for lists and messages, and
// formatted times. "Now" is foundation::clock()'s wall time; calendar fields
// are those of the process's time zone (the TZ environment variable) in the
// Gregorian calendar. Callable from any thread.
using HVDate = std::chrono::system_clock::time_point;

// The date of a Unix time in seconds (fractions kept to the microsecond).
HVDate hv_dateWithTimeInterval(double seconds);

// Today: "刚刚" under a minute away (either way), else "N 分钟前" under an
// hour, else "N 小时前". Yesterday: "昨天 HH:mm". Otherwise "MM-dd HH:mm",
// with "yyyy-" in front when a whole year or more lies between the date and
// now.
std::string hv_dateDescription(HVDate date);
std::string hv_dateDescriptionWithTimeInterval(double seconds);

bool hv_isToday(HVDate date);
// The date's day is the day before today.
bool hv_isYesterday(HVDate date);
bool hv_isThisyear(HVDate date);
// The receiver lies before the date or less than 900 whole seconds after it.
bool hv_isEarlyThanDate(HVDate receiver, HVDate date);

// The date written in a date format: y (yyyy the year in full, yy its last
// two digits), M, d, H, h, m, s (doubled for two digits), a (上午/下午), text
// in single quotes as it is (two quotes for one), other characters as they
// are.
std::string hv_timeStringWithFormatter(HVDate date, const std::string& format);
std::string hv_timeStringWithTimeInterval(double seconds, const std::string& format);
