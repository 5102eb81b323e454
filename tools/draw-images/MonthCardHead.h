#pragma once

#include <string>

// Writes "month_card_head.gif" into the SDK resource bundle of the bundle
// folder: the month-card member's avatar frame, a gold ring whose bright arc
// runs round it. False when it cannot be written.
bool writeMonthCardHead(const std::string& bundle);
