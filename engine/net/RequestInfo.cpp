/*
 * Turns a caller's method name and header JSON into the text forms a request sends, and drops
 * unusable input without reporting an error.
 */
#include "engine/net/RequestInfo.h"

#include "engine/base/Json.h"
#include "os/foundation/UrlSession.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>

namespace ostrel {

std::optional<std::string> normalizeRequestMethod(std::string_view method)
{
    if (!foundation::isHttpToken(method))
        return std::nullopt;
    std::string upper(method);
    // Folded by hand for ASCII, so the process locale has no say in the result.
    std::transform(upper.begin(), upper.end(), upper.begin(),
        [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    constexpr std::array<std::string_view, 6> kStandard = { "DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT" };
    if (std::find(kStandard.begin(), kStandard.end(), upper) != kStandard.end())
        return upper;
    // The untouched input goes back, not the upper-case copy: "get" becomes "GET", while "Patch"
    // stays "Patch".
    return std::string(method);
}

void RequestInfo::setHeadersFromJson(std::string_view json)
{
    if (json.empty())
        return;
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return;
    // {"A":"x","N":5,"B":null} appends "A: x" and "N: 5". Lines already in the list stay, and a
    // repeated name gives a second line.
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
