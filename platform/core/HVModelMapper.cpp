/*
 * Turns loosely typed JSON values into text, boolean and integer fields. Each hvMap function looks
 * its key up through member and writes the field only when it finds a type it accepts; otherwise
 * the field keeps what it held, so a record relies on its own initial values.
 */
#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string lowercase(std::string text)
{
    // tolower is undefined for negative values, so the bytes are taken as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string hv_descriptionOf(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get<std::string>();
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(value.get<uint64_t>());
    case nlohmann::json::value_t::number_float: {
        // 2.0 gives "2", while 1.5 goes to dump and gives "1.5". The 1e15 bound keeps the cast
        // within int64_t.
        const double number = value.get<double>();
        // A whole number prints without a fraction, as the platform's number
        // description does.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<int64_t>(number));
        return value.dump();
    }
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return "";
    default:
        // With the replace handler, invalid UTF-8 becomes a replacement character instead of
        // making dump throw.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

void hvMapText(const nlohmann::json& object, const char* key, std::string& field)
{
    const nlohmann::json* value = member(object, key);
    if (value && (value->is_string() || value->is_number() || value->is_boolean()))
        field = hv_descriptionOf(*value);
}

void hvMapBool(const nlohmann::json& object, const char* key, bool& field)
{
    const nlohmann::json* value = member(object, key);
    if (!value)
        return;
    if (value->is_boolean())
        field = value->get<bool>();
    else if (value->is_number())
        field = value->get<double>() != 0;
    else if (value->is_string()) {
        const std::string text = lowercase(value->get<std::string>());
        // Any other text writes false rather than leaving the field: "2" gives false, though the
        // number 2 gives true.
        field = text == "1" || text == "true" || text == "yes";
    }
}

// Text goes through strtoll, so "12abc" gives 12 and "abc" gives 0.
void hvMapInteger(const nlohmann::json& object, const char* key, int64_t& field)
{
    const nlohmann::json* value = member(object, key);
    if (!value)
        return;
    if (value->is_number_integer())
        field = value->get<int64_t>();
    else if (value->is_number_float()) {
        const double number = value->get<double>();
        // Casting an out-of-range double is undefined, so it is clamped to just inside the int64_t
        // range first; 12.9 becomes 12 and -12.9 becomes -12.
        field = std::isfinite(number) ? static_cast<int64_t>(std::clamp(number, -9.2e18, 9.2e18)) : 0;
    } else if (value->is_string())
        field = std::strtoll(value->get<std::string>().c_str(), nullptr, 10);
}
