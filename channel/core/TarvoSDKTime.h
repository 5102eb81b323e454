#pragma once

#include <string>

// Time texts of the process clock's calendar time. Any thread.
class TarvoSDKTime {
public:
    // Unix seconds as a whole number.
    static std::string getTarvoSDKTimeStamp();
    // "yyyy-MM-dd HH:mm:ss" in China's time zone (UTC+8). The calendar year
    // is printed: the week-based year would be wrong in the days around New
    // Year whose week belongs to the other year.
    static std::string getTarvoSDKFormatTime();
};
