#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// Value texts shared by the channel's server client and its reply readers.

// The text form of an Info or JSON value, as the channel SDK sends it: a
// string as itself, a number in decimal, a boolean as 1 or 0, null or a
// missing value as "(null)".
std::string tarvoSDKTextForm(const nlohmann::json* value);
// The scheme of a URL as written before its ":"; empty without one.
std::string tarvoSDKUrlScheme(const std::string& url);
// A text, or "(null)" for none.
inline std::string tarvoSDKTextOrNull(const std::optional<std::string>& text)
{
    return text.value_or("(null)");
}
