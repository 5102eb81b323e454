/*
 * Reads loosely typed server replies and builds answers and request forms. Each member name goes
 * through the string table first, then the value is turned into an integer, a truth value or text,
 * so callers need not care whether the server sent 1, "1" or true. The writing helpers leave out
 * entries that have no value.
 */
#include "channel/core/TarvoSDKReply.h"

#include "channel/core/TarvoSDKStringUtil.h"

#include <charconv>
#include <cmath>
#include <cstring>

const nlohmann::json* tarvoSDKMember(const nlohmann::json& object, const char* tableKey)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(tarvoSDKStr(tableKey));
    // The pointer leads into the caller's object, so it is good only while that object lives and
    // the member is not removed.
    return found == object.end() ? nullptr : &*found;
}

bool tarvoSDKIsAccepted(const nlohmann::json& reply)
{
    const nlohmann::json* flag = tarvoSDKMember(reply, "TarvoSDKsuccess");
    // The flag may be 1, true or "1"; text such as "true" has no leading integer, counts as 0 and
    // is not accepted.
    return flag && !flag->is_null() && tarvoSDKIntegerValue(flag) == 1;
}

long long tarvoSDKIntegerValue(const nlohmann::json* value)
{
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<long long>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Infinity and NaN have no integer form, so they give 0; 3.9 gives 3.
        return std::isfinite(number) ? static_cast<long long>(number) : 0;
    }
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        const char* begin = text.data();
        const char* end = begin + text.size();
        // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand:
        // " +12ab" gives 12.
        while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n'))
            ++begin;
        if (begin != end && *begin == '+')
            ++begin;
        long long number = 0;
        // When there are no digits, or the number does not fit, from_chars leaves number untouched
        // and the result is 0.
        std::from_chars(begin, end, number);
        return number;
    }
    return 0;
}

bool tarvoSDKBoolValue(const nlohmann::json* value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        const size_t start = text.find_first_not_of(" \t\n");
        // strchr also matches the terminating zero of its list, so a zero character is ruled out
        // first. Only the first character after the blanks counts: " 7" is true, "05" is false.
        return start != std::string::npos && text[start] != '\0' && std::strchr("YyTt123456789", text[start]) != nullptr;
    }
    return false;
}

std::string tarvoSDKTextOrEmpty(const nlohmann::json& object, const char* tableKey)
{
    const nlohmann::json* value = tarvoSDKMember(object, tableKey);
    return value && !value->is_null() ? tarvoSDKTextForm(value) : std::string();
}

nlohmann::json tarvoSDKCodeAnswer(const std::string& code, const std::string& message)
{
    return { { tarvoSDKStr("TarvoSDKcode"), code }, { tarvoSDKStr("TarvoSDKmsg"), message } };
}

void tarvoSDKCopyEntry(nlohmann::json& answer, const char* answerKey, const nlohmann::json* data, const char* dataKey)
{
    if (const nlohmann::json* value = data ? tarvoSDKMember(*data, dataKey) : nullptr; value && !value->is_null())
        answer[tarvoSDKStr(answerKey)] = tarvoSDKTextForm(value);
}

void tarvoSDKSetField(nlohmann::json& form, const char* tableKey, const std::optional<std::string>& value)
{
    if (value)
        form[tarvoSDKStr(tableKey)] = *value;
}

void tarvoSDKSetKnownField(nlohmann::json& form, const char* tableKey, const std::optional<std::string>& value)
{
    const std::string key = tarvoSDKStr(tableKey);
    // Unlike tarvoSDKSetField, this writes nothing under an empty name when the table has no entry
    // for the key.
    if (!key.empty() && value)
        form[key] = *value;
}
