/*
 * Asks the platform whether a user is a manager and reduces the loosely typed answer to one bool:
 * the reply's "isAdmin" goes through isAdminValue, and the result goes to the caller's completion.
 */
#include "platform/account/HVAccountHelper.h"

#include "platform/core/HVNetworkHelper.h"

#include <nlohmann/json.hpp>

bool HVAccountHelper::isAdminValue(const nlohmann::json& value)
{
    std::string text;
    // Null becomes text that starts with '<', so it ends as false by the same character test as
    // the rest.
    if (value.is_string())
        text = value.get<std::string>();
    else if (value.is_boolean())
        text = value.get<bool>() ? "1" : "0";
    else if (value.is_null())
        text = "<null>";
    else
        text = value.dump();
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    while (at < text.size() && text[at] == '0')
        ++at;
    // Nothing is left after the sign and zeros, as with "-00".
    if (at == text.size())
        return false;
    const char next = text[at];
    return next == 'Y' || next == 'y' || next == 'T' || next == 't' || (next >= '1' && next <= '9');
}

void HVAccountHelper::checkManagementWithUserId(const std::string& userId, std::function<void(bool)> completion)
{
    HVParameters parameters;
    if (!userId.empty())
        parameters["userId"] = userId;
    HVNetworkHelper::requestCheckManagerWithParameters(parameters,
        [completion = std::move(completion)](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            // The key is checked first because operator[] on a const json object requires it to
            // exist.
            if (!success || !data.is_object() || !data.contains("isAdmin") || !completion)
                return;
            completion(isAdminValue(data["isAdmin"]));
        });
}
