/*
 * Gives the current time as Unix seconds, taken from TarvoSDKUtils, or as a formatted date and
 * time.
 */
#include "channel/core/TarvoSDKTime.h"

#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Clock.h"

#include <chrono>
#include <ctime>

std::string TarvoSDKTime::getTarvoSDKTimeStamp()
{
    return TarvoSDKUtils::getSharedInstance().getTarvoSDKTimestamp();
}

std::string TarvoSDKTime::getTarvoSDKFormatTime()
{
    using namespace std::chrono_literals;
    // The clock is moved 8 hours on and then broken down as UTC, so the device's time zone has no
    // influence: 20:00 UTC on 31 December prints as 04:00 on 1 January.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(foundation::clock().wallNow() + 8h);
    std::tm fields {};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}
