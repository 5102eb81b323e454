#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Bounds- and type-safe access to JSON from the API: never throws; a wrong
// index, an empty key, a receiver of the wrong type or a value of the wrong
// type gives null (nullopt). Callable from any thread.

// The element, or null when the index is not below the count.
nlohmann::json hv_safeObjectAtIndex(const nlohmann::json& array, size_t index);
// [object], or [] for null.
nlohmann::json hv_safeArrayWithObject(const nlohmann::json& object);
// {key: object}, or {} when the object is null or the key empty.
nlohmann::json hv_safeDictionaryWithObject(const nlohmann::json& object, std::string_view key);
nlohmann::json hv_safeObjectForKey(const nlohmann::json& dictionary, std::string_view key);
// A text as it is, a number as its decimal text (a boolean "1" or "0");
// nullopt otherwise.
std::optional<std::string> hv_safeStringForKey(const nlohmann::json& dictionary, std::string_view key);
nlohmann::json hv_safeArrayForKey(const nlohmann::json& dictionary, std::string_view key);
nlohmann::json hv_safeDictionaryForKey(const nlohmann::json& dictionary, std::string_view key);
