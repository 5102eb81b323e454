/*
 * Turns JSON values into plain text for forms and cuts the scheme off a URL.
 */
#include "channel/core/TarvoSDKValues.h"

#include <nlohmann/json.hpp>

std::string tarvoSDKTextForm(const nlohmann::json* value)
{
    if (!value || value->is_null())
        return "(null)";
    if (value->is_string())
        return value->get<std::string>();
    if (value->is_boolean())
        return value->get<bool>() ? "1" : "0";
    // Numbers end here, 12 as "12", and so do objects and arrays, as JSON text.
    return value->dump();
}

std::string tarvoSDKUrlScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
