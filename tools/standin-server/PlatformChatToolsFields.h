#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

// The reply envelope and the parameter readers the chat tools' answers
// share.

namespace standin {

inline nlohmann::json chatToolsEnvelope(int code, const std::string& msg,
    nlohmann::json data = nlohmann::json::object())
{
    return { { "code", code }, { "msg", msg }, { "data", std::move(data) } };
}

// A parameter as text: a text as sent, a number in decimal.
inline std::string chatToolsText(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer())
        return std::to_string(found->get<int64_t>());
    return {};
}

inline int64_t chatToolsInteger(const nlohmann::json& object, const char* key, int64_t fallback = 0)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (found->is_number_integer())
        return found->get<int64_t>();
    if (found->is_string())
        return std::strtoll(found->get<std::string>().c_str(), nullptr, 10);
    return fallback;
}

} // namespace standin
