#pragma once

#include <string>

// The value of a money text: its leading decimal number, 0 when it has none.
// Read in double precision, so "1234567.89" keeps its cents.
double hv_moneyValue(const std::string& text);
