#pragma once

#include "platform/core/HVGameAccountModel.h"

#include <functional>
#include <memory>

namespace vendors::im {
struct V2TIMMessage;
}

// The steps of the login road that pages and listeners below the login
// area hand over to: the alt-account, notice and advert pages let an account
// enter the game, and the IM entry passes new messages on for the title
// check. The login area installs them (HVLoginHelper, when it is linked in);
// until then a call does nothing, as there is no login road to follow.
// Main thread.
class HVLoginRoute {
public:
    using EnterGame = std::function<void(const std::shared_ptr<HVGameAccountModel>& account)>;
    using NewMessage = std::function<void(const vendors::im::V2TIMMessage& message)>;

    static void install(EnterGame enterGame, NewMessage newMessage);

    static void processLoginWithSelectAccount(const std::shared_ptr<HVGameAccountModel>& account);
    static void dealNewMessage(const vendors::im::V2TIMMessage& message);
};
