/*
 * Turns the bar's JSON text into a TextInputConfig. parse looks up each member separately and lets
 * a lenient reader supply a default, so one bad member does not spoil the others.
 */
#include "engine/input/TextInputConfig.h"

#include "engine/input/TextInputSupport.h"

#include <rapidjson/document.h>

#include <strings.h>

namespace ostrel {
namespace {

// A missing member and JSON null both read as false. Among texts only "yes" and "true" count, so
// "1" is false while the number 1 is true.
bool isFlag(const rapidjson::Value* value)
{
    if (!value)
        return false;
    if (value->IsBool())
        return value->GetBool();
    if (value->IsObject() || value->IsArray())
        return true;
    if (value->IsNumber())
        return value->GetDouble() != 0;
    if (value->IsString())
        return strcasecmp(value->GetString(), "YES") == 0 || strcasecmp(value->GetString(), "TRUE") == 0;
    return false;
}

// Case is ignored, so "SEND" gives 4; "done", an unknown word or a non-text value gives 0.
int32_t confirmTypeCode(const rapidjson::Value* value)
{
    if (!value || !value->IsString())
        return TextInputConfig::kConfirmDone;
    static constexpr struct {
        const char* name;
        int32_t code;
    } kCodes[] = {
        { "next", TextInputConfig::kConfirmNext },
        { "search", TextInputConfig::kConfirmSearch },
        { "go", TextInputConfig::kConfirmGo },
        { "send", TextInputConfig::kConfirmSend },
    };
    for (const auto& entry : kCodes) {
        if (strcasecmp(value->GetString(), entry.name) == 0)
            return entry.code;
    }
    return TextInputConfig::kConfirmDone;
}

} // namespace

TextInputConfig TextInputConfig::parse(std::string_view json)
{
    TextInputConfig config;
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return config;
    config.defaultValue = jsonString(jsonMember(document, "defaultValue")).value_or("");
    // A missing member gives -1 and a text such as "abc" gives 0; both mean no limit. "12px" gives
    // 12.
    config.maxLength = jsonInteger(jsonMember(document, "maxLength"), -1);
    config.multiple = isFlag(jsonMember(document, "multiple"));
    config.confirmHold = isFlag(jsonMember(document, "confirmHold"));
    config.confirmType = confirmTypeCode(jsonMember(document, "confirmType"));
    return config;
}

} // namespace ostrel
