/*
 * Reads numeric fields leniently from JSON records, giving 0 instead of an error when the record
 * is not an object or the key is missing. The integer readers share one path through the model
 * mapper.
 */
#include "platform/touch_tools/HVTouchJson.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

double hvTouchJsonDouble(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return 0;
    const auto found = object.find(key);
    if (found == object.end())
        return 0;
    if (found->is_number())
        return found->get<double>();
    if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        // Takes the leading number of the text: "12.5px" gives 12.5, and "abc" gives 0.
        return std::strtod(text.c_str(), nullptr);
    }
    return 0;
}

int64_t hvTouchJsonSigned(const nlohmann::json& object, const char* key)
{
    int64_t value = 0;
    if (object.is_object())
        hvMapInteger(object, key, value);
    return value;
}

uint64_t hvTouchJsonUnsigned(const nlohmann::json& object, const char* key)
{
    return static_cast<uint64_t>(hvTouchJsonSigned(object, key));
}
