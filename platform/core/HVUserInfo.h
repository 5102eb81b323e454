#pragma once

#include "platform/core/HVGameAccountModel.h"
#include "platform/core/HVGameAdvert.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

// The logged-in user's record, from the "data" object of the login and
// registration replies. Text fields are "" when the reply lacks them; the
// JSON key is the field's name unless noted. Main thread.
class HVUserInfo {
public:
    bool isrealname = false;     // passed real-name verification
    bool isNoticeStatus = false; // "noticeStatus": show the notice page after login
    bool isAdverts = false;      // show the advert page after login
    bool isManager = false;      // a platform manager (set by the admin check)
    std::string userId;          // "id": the platform user id, also the IM user id
    std::string username;
    std::string avatar;
    std::string nicename;
    std::string mobile;
    std::string cpsName;         // the channel name of the user's account
    std::string vip_expiry_time; // month-card VIP expiry, Unix seconds
    std::string userSig;         // IM user signature
    std::string expire;
    std::string create_time;     // Unix seconds
    std::string realname;
    std::string id_card;
    std::string djq;             // voucher balance
    std::string ptb;             // platform-coin balance
    std::string rLevel;          // title name
    std::string rLevelBackground;
    std::string noticeAdmin;     // IM account whose title messages count
    std::string auto_token;      // the auto-login token
    std::string realType;        // real-name rule of the game
    std::shared_ptr<HVGameAdvert> adverts;          // null when the reply has none
    std::shared_ptr<HVGameAccountModel> altaccount; // the default alt account
    std::string accountUserName; // not mapped: the alt account the game runs on

    // Month-card VIP: until 900 s after the expiry, read against
    // foundation::clock()'s wall time; false without an expiry.
    bool isMonthcard_vip() const;
    // The nickname, else the user name, else ""; a mobile number masked.
    std::string safeNickName() const;
    // An alt account with a user name is set.
    bool isHasAltAccount() const;
};

void from_json(const nlohmann::json& json, HVUserInfo& info);
