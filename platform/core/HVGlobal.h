#pragma once

#include "platform/core/HVGameBaseInfo.h"
#include "platform/core/HVUserInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Where a login stands. Stored as a number; any other stored value reads as
// HVLoginStateNone.
enum HVLoginState : int64_t {
    HVLoginStateNone = 0,      // never logged in
    HVLoginStateLoggedOut = 1, // logged out, or the last login request failed
    HVLoginStateRequesting = 2, // a login or registration request is under way
    HVLoginStateVerified = 3,  // the account is verified; the game is not entered yet
    HVLoginStateInGame = 4,    // the game was entered and the login block called
};

// How the player last logged in; any other stored value reads as none.
enum HVLoginStyle : int64_t {
    HVLoginStyleNone = 0,
    HVLoginStyleAccount = 1, // account name and password
    HVLoginStyleMobile = 2,  // mobile phone and SMS code
};

// The platform SDK's one login-state object. The login account, token, state
// and style live in the standard user defaults (written at once), so that the
// next launch can log in again; the game's and the user's records live in
// memory only. Main thread.
class HVGlobal {
public:
    static HVGlobal& global();
    // Forgets the records in memory (the stored values stay). Test only.
    static void resetForTesting();

    HVGlobal(const HVGlobal&) = delete;
    HVGlobal& operator=(const HVGlobal&) = delete;

    // nullopt removes the stored value; reads answer nullopt when none is
    // stored (or the stored value is no text).
    std::optional<std::string> loginAccount() const;
    void setLoginAccount(const std::optional<std::string>& account);
    std::optional<std::string> loginToken() const;
    void setLoginToken(const std::optional<std::string>& token);

    HVLoginState loginState() const;
    void setLoginState(HVLoginState state);
    HVLoginStyle loginStyle() const;
    void setLoginStyle(HVLoginStyle style);

    // Set once by the first start; never cleared.
    const std::shared_ptr<HVGameBaseInfo>& gameInfo() const { return m_gameInfo; }
    void setGameInfo(std::shared_ptr<HVGameBaseInfo> info) { m_gameInfo = std::move(info); }
    // From a login to the sign-out; null otherwise.
    const std::shared_ptr<HVUserInfo>& userInfo() const { return m_userInfo; }
    // A record other than the current one (a new login, or null at sign-out)
    // begins a new login generation.
    void setUserInfo(std::shared_ptr<HVUserInfo> info)
    {
        if (info != m_userInfo)
            ++m_loginGeneration;
        m_userInfo = std::move(info);
    }
    // The login generation: work started for a login (the IM login before
    // the game is entered) takes it and reports its result only while it is
    // still the same, so a result that arrives after a sign-out or after
    // another login began is dropped.
    uint64_t loginGeneration() const { return m_loginGeneration; }

private:
    HVGlobal() = default;

    std::shared_ptr<HVGameBaseInfo> m_gameInfo;
    std::shared_ptr<HVUserInfo> m_userInfo;
    uint64_t m_loginGeneration = 0;
};
