/*
 * Sends the play-start, play-end and online-time reports from the current user record and game id.
 * The first two carry the same fields and differ only in the request they use. Only the
 * online-time report reads its reply: the "status" member goes through statusValue, and the
 * handler runs only when that yields a number.
 */
#include "platform/login/HVGameOnlieHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"

#include <cctype>
#include <cmath>
#include <string>
#include <utility>

namespace {

std::string currentUserId()
{
    // Without a user record the id is empty, and the report still goes out.
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->userId : std::string();
}

// The keys of the play-start and play-end reports; every player is sent as
// user type "0".
HVParameters playReportParameters()
{
    return { { "userId", currentUserId() }, { "gameId", HVConfigure::gameId().value_or("") }, { "userType", "0" } };
}

std::optional<int64_t> numericText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Strips blanks at both ends, so " 2 " reads as 2. The casts are needed because isspace and
    // isdigit are undefined for negative char values, which bytes of non-ASCII text can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string digits = text.substr(begin, end - begin);
    // The sign is noted and removed before the digits are counted. "-2" gives -2, while "--2"
    // keeps one '-' and fails the digit test.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.erase(0, 1);
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

void HVGameOnlieHelper::gameLogin()
{
    HVNetworkHelper::requestGameLoginWithParameters(playReportParameters());
}

void HVGameOnlieHelper::gameLoginOut()
{
    HVNetworkHelper::requestGameLoginOutWithParameters(playReportParameters());
}

void HVGameOnlieHelper::gameUploadOnlineTimeWithHander(StatusHandler handler)
{
    const auto& user = HVGlobal::global().userInfo();
    // No alt account has entered the game yet: there is no play time to count.
    if (!user || user->accountUserName.empty())
        return;
    const HVParameters parameters = { { "userId", user->userId }, { "gameId", HVConfigure::gameId().value_or("") },
        { "altAccount", user->accountUserName } };
    HVNetworkHelper::requestGameSetTimeOutWithParameters(parameters,
        [handler = std::move(handler)](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            // The handler is tested only here, so the report is sent even when nobody waits for
            // the status.
            if (!success || !handler || !data.is_object())
                return;
            const auto status = data.find("status");
            if (status == data.end())
                return;
            if (const auto value = statusValue(*status))
                handler(*value);
        });
}

std::optional<int64_t> HVGameOnlieHelper::statusValue(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Converting NaN, infinity or a number outside the int64_t range is undefined, so these
        // are turned away before the cast.
        if (!std::isfinite(number) || std::fabs(number) > 1e15)
            return std::nullopt;
        // The cast drops the fraction: 2.9 becomes 2.
        return static_cast<int64_t>(number);
    }
    if (value.is_string())
        return numericText(value.get<std::string>());
    // Also reached by true and false, which the json library does not count as numbers.
    return std::nullopt;
}
