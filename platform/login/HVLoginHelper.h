#pragma once

#include "platform/core/HVGameAccountModel.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

struct HVRechargeLevelMsg;

namespace vendors::im {
struct V2TIMMessage;
}

// The common end of every login and registration: stores the login, runs
// the admin check and the analytics events, puts the real-name form, the
// alt-account page, the notice and the advert in front of the player as the
// user record asks, logs into IM and hands the chosen alt account to the
// game through the panel's login block. Class methods only; all state lives
// in HVGlobal. Main thread, except dealNewMessage.
class HVLoginHelper {
public:
    static void processWithUserInfo(const nlohmann::json& data, const std::string& account, HVLoginStyle style);
    // Maps data onto a new user record, stores account (the record's user
    // name when it has one), style, token and record, starts the admin check,
    // sends the analytics events (the register events only when isRegister),
    // then shows the real-name form or goes on with judgeToWhereView.
    static void processWithUserInfo(const nlohmann::json& data, const std::string& account, HVLoginStyle style,
        bool isRegister);

    // The next post-login page, or the game: the alt-account page without a
    // default alt account, else straight in without notice and advert, else
    // the notice page, else the advert page.
    static void judgeToWhereView();

    // Logs into IM and, on success, enters the game with the account. One
    // entry at a time: a call while an earlier one of the same login waits
    // for its IM login is ignored; an IM failure (shown as an error toast)
    // opens the way again. An IM answer that arrives after a sign-out or
    // after another login began is dropped: no game entry, no toast.
    static void processLoginWithSelectAccount(const std::shared_ptr<HVGameAccountModel>& account);

    // Reads the title from the own IM profile into the record current now.
    static void TIMDealUserCustomInfo();
    // Writes the own IM profile: face and nick name.
    static void TIMUseInfoWithUserInfo(const HVUserInfo& user);

    // The IM new-message hook: a "rechargeLevel" custom message from the
    // user's notice administrator updates the title. Its data is examined
    // off the main queue; the record is updated back on it.
    static void dealNewMessage(const vendors::im::V2TIMMessage& message);
    static void dealRechargeMessageWithMsg(const HVRechargeLevelMsg& message);

    // Forgets a game entry under way. Test only.
    static void resetForTesting();
};
