#pragma once

#include <cstdint>
#include <string>

namespace vendors::im {

// The IM UI kit's text for a message time (seconds since 1970) seen at now,
// in the device's time zone: the time of day ("09:05") for today, the kit's
// "yesterday" text with the time of day for yesterday, the weekday's text
// within the last week, the month and day ("03/07") within this year, and
// the whole date ("2025/03/07") before it. A time after now counts as today.
std::string imKitMessageTimeText(int64_t time, int64_t now);

} // namespace vendors::im
