/*
 * Builds a set of attributes for each analytics event and hands it to the shared analytics client.
 * Every sender starts from commonAttributes, adds its own keys if it has any, and ends in record;
 * the two payment events share sendPayEvent and differ only in the event name. The common values
 * are read anew for each event, so an event does not reuse the channel name that was passed to
 * startAnalytics.
 */
#include "platform/core/HVMobClickHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"

#include "os/foundation/Settings.h"
#include "vendors/analytics/Analytics.h"

namespace {

using Attributes = vendors::analytics::Analytics::Attributes;

// The attributes every event carries. Without a logged-in user the user
// name is "" rather than a missing attribute.
Attributes commonAttributes()
{
    const auto& user = HVGlobal::global().userInfo();
    return {
        { "userName", user ? user->username : std::string() },
        { "chanelId", HVConfigure::chanelName() },
        { "imei", HVConfigure::imei().value_or("") },
    };
}

void record(const std::string& name, Attributes attributes)
{
    vendors::analytics::Analytics::shared().recordEvent(name, attributes);
}

void sendPayEvent(const char* name, const std::optional<std::string>& orderNumber, const std::string& payMethod,
    const std::optional<std::string>& money, const std::optional<std::string>& productName,
    const std::optional<std::string>& roleId, const std::optional<std::string>& serviceId)
{
    Attributes attributes = commonAttributes();
    attributes["payMethod"] = payMethod;
    // An order number that is absent or empty adds no key at all, unlike the four values below,
    // which keep their key with "". With order "A1" and no money, the event has orderNumber "A1"
    // and money "".
    if (orderNumber && !orderNumber->empty())
        attributes["orderNumber"] = *orderNumber;
    attributes["money"] = money.value_or("");
    attributes["productName"] = productName.value_or("");
    attributes["roleId"] = roleId.value_or("");
    attributes["serviceId"] = serviceId.value_or("");
    record(name, std::move(attributes));
}

} // namespace

void HVMobClickHelper::startAnalytics()
{
    vendors::analytics::Analytics::shared().start(
        foundation::Settings::shared().stringForKey("platform.analyticsKey"), HVConfigure::chanelName());
}

void HVMobClickHelper::sendClickEventSmallAccount(const std::optional<std::string>& nickName)
{
    // An absent game id, app id or nickname is sent as "", so this event has the same keys every
    // time.
    Attributes attributes = commonAttributes();
    attributes["gameId"] = HVConfigure::gameId().value_or("");
    attributes["appId"] = HVConfigure::appId().value_or("");
    attributes["nickName"] = nickName.value_or("");
    record("active", std::move(attributes));
}

void HVMobClickHelper::sendClickEventRegisterWtihType(const std::string& registerType)
{
    Attributes attributes = commonAttributes();
    attributes["registerType"] = registerType;
    record("register", std::move(attributes));
}

void HVMobClickHelper::sendClickEventLogin()
{
    record("login", commonAttributes());
}

void HVMobClickHelper::sendClickEventPay(const std::optional<std::string>& orderNumber, const std::string& payMethod,
    const std::optional<std::string>& money, const std::optional<std::string>& productName,
    const std::optional<std::string>& roleId, const std::optional<std::string>& serviceId)
{
    sendPayEvent("pay", orderNumber, payMethod, money, productName, roleId, serviceId);
}

void HVMobClickHelper::sendClickEventFirstPay(const std::optional<std::string>& orderNumber,
    const std::string& payMethod, const std::optional<std::string>& money,
    const std::optional<std::string>& productName, const std::optional<std::string>& roleId,
    const std::optional<std::string>& serviceId)
{
    // Sends "firstpay" alone: a first payment that should also count under "pay" needs a call to
    // sendClickEventPay as well.
    sendPayEvent("firstpay", orderNumber, payMethod, money, productName, roleId, serviceId);
}
