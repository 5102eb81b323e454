#pragma once

#include "platform/core/HVNetworkHelper.h"

#include <string>

struct HVResetApiMsg;

// Sends group system tips through the platform server, which hands them to
// the group's members as IM REST custom data. Class methods only; main
// thread; the blocks run on the main queue and may be null. Nothing is
// retried; the API client's own toasts are all the user sees of a failure.
class HVResetApiHelper {
public:
    // POSTs {"groupId", "content": the tip's compact JSON text, "toUser": the
    // target user or "" for every member} to the tip path.
    static void resetApiSendGroupSystemTipsWithGroupId(const std::string& groupId, const HVResetApiMsg& apiMsg,
        const std::string& toUser, HVRequestSuccessBlock success = nullptr, HVRequestFailureBlock failure = nullptr);
    // The same for every member of the group.
    static void resetApiSendGroupSystemTipsWithGroupId(const std::string& groupId, const HVResetApiMsg& apiMsg,
        HVRequestSuccessBlock success = nullptr, HVRequestFailureBlock failure = nullptr);
};
