#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace app {

// The game's "recharge" and "update" texts turned into the channel SDK's
// purchase and role dictionaries, and the result the game hears at login.
// Values the game sends as strings or numbers are passed on as they are;
// any other value (object, array, truth value, null) is left out.
//
// Thread: any; pure functions of their arguments.
namespace GameRequests {

// The local time as 14 digits "yyyyMMddHHmmss": calendar year and the
// 24-hour clock, so that ids made twelve hours apart or around New Year never
// repeat another's time.
std::string orderTime(std::chrono::system_clock::time_point now);

// The purchase dictionary for a "recharge" text. A text that is not a JSON
// object still makes a purchase, holding only the keys that have values.
nlohmann::json purchaseFromRecharge(const std::string& value, std::chrono::system_clock::time_point now);

// The role-event kind and the role dictionary for an "update" text; none
// when its "living" is not 1, 2 or 3.
struct RoleEvent {
    std::string kind;
    nlohmann::json role;
};
std::optional<RoleEvent> roleEventFromUpdate(const std::string& value, std::chrono::system_clock::time_point now);

// The value for "safeArea": "44" when the bottom inset, truncated to whole
// points, is above 0; otherwise "".
std::string safeAreaValue(double bottomInset);

// The login result of a verified login (loginstate 1).
nlohmann::json loginSucceeded(const nlohmann::json& channelResult, const std::string& gameId,
    const std::string& sdkTag, const std::string& safeArea, const std::string& bundleId);

// A channel result as the log shows it: the login token never goes to the
// log.
std::string loggableResult(const nlohmann::json& result);

} // namespace GameRequests

} // namespace app
