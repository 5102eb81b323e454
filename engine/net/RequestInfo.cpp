#include "engine/net/RequestInfo.h"

#include "engine/base/Json.h"

#include <rapidjson/document.h>

namespace ostrel {

void RequestInfo::setHeadersFromJson(std::string_view json)
{
    if (json.empty())
        return;
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return;
    for (const auto& member : document.GetObject()) {
        std::string value;
        if (member.value.IsString())
            value.assign(member.value.GetString(), member.value.GetStringLength());
        else if (member.value.IsNumber() || member.value.IsBool())
            value = jsonToString(member.value);
        else
            continue;
        std::string line(member.name.GetString(), member.name.GetStringLength());
        line += ": ";
        line += value;
        headers.push_back(std::move(line));
    }
}

} // namespace ostrel
