#pragma once

#include <optional>
#include <string>

// The SDK's analytics events, with the common attributes "userName",
// "chanelId" and "imei". Main thread.
class HVMobClickHelper {
public:
    // Starts the analytics client with the application key of the settings
    // and the channel name of this moment.
    static void startAnalytics();

    // "active", after an alt account was added.
    static void sendClickEventSmallAccount(const std::optional<std::string>& nickName);
    // "register": "普通注册" or "手机号注册".
    static void sendClickEventRegisterWtihType(const std::string& registerType);
    static void sendClickEventLogin();
    // "pay" and "firstpay"; an empty order number is left out, nil values
    // are sent as "".
    static void sendClickEventPay(const std::optional<std::string>& orderNumber, const std::string& payMethod,
        const std::optional<std::string>& money, const std::optional<std::string>& productName,
        const std::optional<std::string>& roleId, const std::optional<std::string>& serviceId);
    static void sendClickEventFirstPay(const std::optional<std::string>& orderNumber, const std::string& payMethod,
        const std::optional<std::string>& money, const std::optional<std::string>& productName,
        const std::optional<std::string>& roleId, const std::optional<std::string>& serviceId);
};
