#pragma once

#include "platform/core/HVGameAccountModel.h"

#include <functional>
#include <memory>

namespace vendors::im {
struct V2TIMMessage;
}

// The steps of the login road that pages and listeners below the login
// area hand over to: the alt-account, notice and advert pages let an account
// enter the game, the real-name form goes on with the next post-login page
// and reports the start of play, the alt-account page signs out, and the IM
// entry passes new messages on for the title check. The login area installs
// its steps (HVLoginHelper, when it is linked in) and the SDK entry its
// sign-out; until then a call does nothing, as there is no road to follow.
// Main thread.
class HVLoginRoute {
public:
    using EnterGame = std::function<void(const std::shared_ptr<HVGameAccountModel>& account)>;
    using NewMessage = std::function<void(const vendors::im::V2TIMMessage& message)>;
    using Step = std::function<void()>;

    static void install(EnterGame enterGame, NewMessage newMessage);
    // The next post-login page (or the game) and the play-start report.
    static void installPostLogin(Step judgeToWhereView, Step gameLogin);
    static void installSignout(Step signout);

    static void processLoginWithSelectAccount(const std::shared_ptr<HVGameAccountModel>& account);
    static void dealNewMessage(const vendors::im::V2TIMMessage& message);
    static void judgeToWhereView();
    static void gameLogin();
    static void signout();
};
