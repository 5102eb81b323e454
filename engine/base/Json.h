#pragma once

#include <rapidjson/document.h>

#include <string>

namespace ostrel {

// The compact JSON text of the value (no spaces). JSON has no NaN or infinity:
// a value that holds one cannot be written and gives the empty text rather
// than a truncated one. Any thread.
[[nodiscard]] std::string jsonToString(const rapidjson::Value& value);

} // namespace ostrel
