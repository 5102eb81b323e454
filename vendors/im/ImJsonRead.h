#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Readers of the service's JSON objects: a field of the wrong type reads as
// absent. Shared by the record files of the IM SDK; include only from
// sources.

namespace vendors::im {

inline std::optional<std::string> imOptionalText(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

inline std::string imText(const nlohmann::json& object, const char* key)
{
    return imOptionalText(object, key).value_or("");
}

inline int64_t imInt(const nlohmann::json& object, const char* key, int64_t fallback = 0)
{
    if (!object.is_object())
        return fallback;
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

inline std::optional<bool> imOptionalBool(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

inline bool imBool(const nlohmann::json& object, const char* key)
{
    return imOptionalBool(object, key).value_or(false);
}

inline std::vector<std::string> imTextList(const nlohmann::json& object, const char* key)
{
    std::vector<std::string> list;
    if (!object.is_object() || !object.contains(key) || !object[key].is_array())
        return list;
    for (const auto& item : object[key]) {
        if (item.is_string())
            list.push_back(item.get<std::string>());
    }
    return list;
}

inline std::map<std::string, std::string> imTextMap(const nlohmann::json& object, const char* key)
{
    std::map<std::string, std::string> map;
    if (!object.is_object() || !object.contains(key) || !object[key].is_object())
        return map;
    for (const auto& [name, value] : object[key].items()) {
        if (value.is_string())
            map[name] = value.get<std::string>();
    }
    return map;
}

// The objects of the list under key, each read by `read`; items that are no
// object are passed over, and a missing or non-list value gives none.
template<class Record, class Read>
std::vector<Record> imRecords(const nlohmann::json& object, const char* key, Read read)
{
    std::vector<Record> records;
    if (!object.is_object())
        return records;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return records;
    for (const auto& item : *found) {
        if (item.is_object())
            records.push_back(read(item));
    }
    return records;
}

} // namespace vendors::im
