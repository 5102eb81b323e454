#pragma once

#include "platform/core/HVGameUpdateInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Three platform requests behind simpler answers than the reply envelope: the
// game's role upload, the pay page's order status check and the update check
// before the login page. Each handler runs exactly once: for an input error
// before the method returns, otherwise later on the main queue. A null
// handler is skipped. Class methods only; main thread.
class HVRequestHelper {
public:
    using UploadHandler = std::function<void(bool success, const std::string& msg)>;
    using OrderHandler = std::function<void(int64_t status, const std::string& msg)>;
    using UpdateHandler = std::function<void(const HVGameUpdateInfo& info)>;

    // Refuses a missing login, role id, role name or zone id, in that order;
    // otherwise sends "v1/Role/set" (missing values go out as "").
    static void uploadUserInfoWithRoleId(const std::optional<std::string>& roleId,
        const std::optional<std::string>& roleName, const std::optional<std::string>& roleLevel,
        const std::optional<std::string>& zoneId, const std::optional<std::string>& zoneName,
        const std::optional<std::string>& attach, UploadHandler handler);
    // 0 unpaid, 1 paid, another server value failed; -1 when the status could
    // not be learned.
    static void checkOrderPayStatusWithOrderNumber(const std::optional<std::string>& orderNumber,
        OrderHandler handler);
    // Any failure answers status 0, so a broken check never blocks the login.
    static void updateGameInfoHandler(UpdateHandler handler);
};
