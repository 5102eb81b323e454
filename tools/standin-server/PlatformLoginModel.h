#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class AccountBook;

// The platform's accounts as the login pages meet them, from the scenario's
// "login" section:
//
//   {"login": {"secret": "…",          // signs the IM signatures handed out
//              "smsCode": "1234",       // the code every SMS "sends"
//              "users": [{"id": "501", "username": "…", "nicename": "…",
//                         "mobile": "13800138000", "isrealname": true,
//                         "noticeStatus": false, "isAdverts": false,
//                         "realType": "2", "noticeAdmin": "…",
//                         "altaccount": {"id", "username", "nickname",
//                                        "show_username", "login_time", "sign"},
//                         "password": "…",        // for account logins
//                         "isAdmin": false,       // answered by the admin check
//                         "onlineStatus": 1,      // answered by the play-time upload
//                         "altaccounts": [{…}]}]}}, // the alt accounts of the game
//              "takenNames": ["…"]}}              // refused by the name check
//
// A user's members go out as the login reply's user record, except "isAdmin"
// and "onlineStatus", with a fresh "auto_token" and the IM signature
// ("userSig") of the user id. An SMS login of a known number answers that
// record; of an unknown number {"register": 1, "mobile", "regToken"}, and the
// registration with that token (and a password) makes the user; every
// registration gives the new user (id N) the default alt account "altN". An
// auto-login with a token handed out before answers the record with a new
// token; any other token gets code 500. Tokens are held only as their
// SHA-256 digests. SMS codes are checked against the last code sent to the
// number.
//
// "v1/RealName/getRealName" answers the record's real name, ID card number
// and "status" (1 when "isrealname" holds, else 0); "v1/Pay/getMoney" the
// balances "ptb" and "djq" it holds ("0" when missing), which coin and
// voucher orders lower (spendBalance) and claimed vouchers raise
// (addToBalance). A user's "claims" (PlatformClaimsModel.h) stay with the
// record.
//
// Alt accounts: "v1/AltAccount/list" answers a user's "altaccounts" (the
// default alt account alone when the scenario gives none) in pages of
// "altPageSize" (10 unless the login section says otherwise) for the
// "page" asked, 1 first; "add" appends an account with a new user name
// "alt<N>" and the nickname sent; "setDefault" makes the account of the user
// name sent the default, or clears the default for an empty name, and later
// login records carry it. Every alt account is issued into the account book.
//
// Account names: a name is taken when a user has it or the scenario lists it
// under "takenNames"; the name check and the account registration refuse it.
// The account login takes a user name or a mobile number with the password.
// Passwords (from the scenario, a registration or a change) are kept only as
// SHA-256 digests with a salt of each user's own. A forgotten password is
// reset with a change token, handed out for a number and an SMS code of the
// event "change" (one token per number, good until it is used); a logged-in
// user changes it with such a code sent to the user's own number.
//
// Every user record handed out (a login, an auto-login, a registration)
// issues the user's alt account into the account book, its user name with
// its sign, so that the channel module knows the account the client reports
// to it next. Not thread-safe: the platform service calls it under its lock
// (the book has its own).
class PlatformLoginModel {
public:
    // Without a book the model keeps one of its own.
    explicit PlatformLoginModel(const nlohmann::json& section, std::shared_ptr<AccountBook> accounts = nullptr);

    // The model of a scenario, or none when the scenario has no "login"
    // object.
    [[nodiscard]] static std::optional<PlatformLoginModel> fromScenario(const nlohmann::json& scenario,
        std::shared_ptr<AccountBook> accounts = nullptr);

    // The reply {"code", "msg", "data"} to a request on path, or none when the
    // model does not serve the path.
    [[nodiscard]] std::optional<nlohmann::json> reply(std::string_view path, const nlohmann::ordered_json& parameters);

    // The IM signature handed out with a user record: lower-case hex
    // HMAC-SHA256 of the user id under the scenario's secret. The IM service
    // checks logins against the same function.
    [[nodiscard]] static std::string signatureFor(const std::string& secret, const std::string& userId);

    // Pays amount from the user's balance ("ptb" coins or "djq" vouchers)
    // and lowers it; false, with nothing changed, for an unknown user or a
    // balance that does not cover it.
    [[nodiscard]] bool spendBalance(const std::string& userId, const std::string& balance, double amount);
    // Raises the user's "ptb" or "djq" balance by amount (0 or more); false,
    // with nothing changed, for an unknown user or balance.
    [[nodiscard]] bool addToBalance(const std::string& userId, const std::string& balance, double amount);

    // The record of a user who has logged in on this server (a login record
    // was handed out for the user and its token stands), for the paths that
    // change what a player holds; null for anyone else. The record's
    // "claims" member is the stand-in's own and never leaves with a login.
    [[nodiscard]] nlohmann::json* signedInUser(const std::string& userId);
    // The record of the user of that id, logged in or not; null when
    // unknown.
    [[nodiscard]] const nlohmann::json* knownUser(const std::string& userId);
    // The same record to change, for what the server settles on its own
    // (a payment confirmed after the player left); null when unknown.
    [[nodiscard]] nlohmann::json* accountOf(const std::string& userId);

    // What a restarted server must still know of what this one issued, as
    // one JSON object for a state file:
    //
    //   {"autoLogins": {"<SHA-256 of a token>": "<user id>", …},
    //    "accounts": [<the record of each account registered here>, …],
    //    "nextUserId": 9003, "nextAltId": 80002}
    //
    // The records keep their salted password digests and what the players
    // gathered (balances, claims, alt accounts); no token is kept in the
    // clear. The scenario's own users are not in it: they start from the
    // scenario again.
    [[nodiscard]] nlohmann::json issuedState() const;
    // What makes a kept state other than issuedState's shape (a member of
    // the wrong type, an account that is no object with a text id, a login
    // naming no user id), in a few words; empty when it has that shape.
    [[nodiscard]] static std::string issuedStateProblem(const nlohmann::json& state);
    // Takes back what issuedState gave. An account whose id, number or user
    // name a user of the scenario already has is left out, and so are the
    // tokens of users the model does not know; members of the wrong type are
    // skipped.
    void restoreIssuedState(const nlohmann::json& state);

private:
    nlohmann::json sendSms(const nlohmann::ordered_json& parameters);
    nlohmann::json mobileLogin(const nlohmann::ordered_json& parameters);
    nlohmann::json mobileRegisterWithToken(const nlohmann::ordered_json& parameters);
    nlohmann::json mobileRegister(const nlohmann::ordered_json& parameters);
    nlohmann::json autoLogin(const nlohmann::ordered_json& parameters);
    nlohmann::json accountLogin(const nlohmann::ordered_json& parameters);
    nlohmann::json checkUser(const nlohmann::ordered_json& parameters);
    nlohmann::json accountRegister(const nlohmann::ordered_json& parameters);
    nlohmann::json changeSmsCheck(const nlohmann::ordered_json& parameters);
    nlohmann::json changePasswordSms(const nlohmann::ordered_json& parameters);
    nlohmann::json changePassword(const nlohmann::ordered_json& parameters);
    nlohmann::json changeMobileSmsCheck(const nlohmann::ordered_json& parameters);
    nlohmann::json changeMobile(const nlohmann::ordered_json& parameters);
    nlohmann::json isAdmin(const nlohmann::ordered_json& parameters);
    nlohmann::json realNameCheck(const nlohmann::ordered_json& parameters);
    nlohmann::json realNameInfo(const nlohmann::ordered_json& parameters);
    nlohmann::json onlineTime(const nlohmann::ordered_json& parameters);
    nlohmann::json balances(const nlohmann::ordered_json& parameters);
    nlohmann::json altAccountList(const nlohmann::ordered_json& parameters);
    nlohmann::json altAccountAdd(const nlohmann::ordered_json& parameters);
    nlohmann::json altAccountSetDefault(const nlohmann::ordered_json& parameters);
    // The user's alt accounts ("altaccounts"), made from the default one
    // when the scenario gives none.
    nlohmann::json& altAccountsOf(nlohmann::json& user);

    // True when code is the last one sent to the mobile for the event; a code
    // is good for one use.
    bool takeSmsCode(const std::string& mobile, const std::string& event, const std::string& code);
    nlohmann::json* userWithId(const std::string& id);
    nlohmann::json* userWithMobile(const std::string& mobile);
    nlohmann::json* userWithName(const std::string& name);
    bool isNameTaken(const std::string& name);
    nlohmann::json& addUser(const std::string& mobile, const std::string& userName, const std::string& password);
    // The digest the user's password is kept as, with the user's salt.
    static std::string passwordDigest(const nlohmann::json& user, const std::string& password);
    // Gives the user a new salt and the digest of password with it.
    static void setPassword(nlohmann::json& user, const std::string& password);
    // The user's record as a login reply carries it, with a new auto-login
    // token that replaces the user's earlier one; issues its alt account.
    nlohmann::json loginRecord(nlohmann::json& user);

    std::shared_ptr<AccountBook> m_accounts;
    std::string m_secret;
    std::string m_smsCode;
    nlohmann::json m_users = nlohmann::json::array();
    // "mobile event" → the code sent.
    std::map<std::string, std::string> m_sentCodes;
    // Registration tokens → the mobile they stand for.
    std::map<std::string, std::string> m_regTokens;
    // The SHA-256 digests of the auto-login tokens → the user id.
    std::map<std::string, std::string> m_autoTokens;
    // The ids of the users registered here rather than given by the scenario.
    std::set<std::string> m_registeredIds;
    // Change tokens → the mobile they stand for.
    std::map<std::string, std::string> m_changeTokens;
    std::vector<std::string> m_takenNames;
    int m_nextUserId = 9001;
    int64_t m_altPageSize = 10;
    int m_nextAltId = 80001;
};

// The platform's agreement pages, answered to GET "/sdk/v1/Agreement/…" with
// their "type" query: a small HTML page whose <title> names the agreement;
// none for a type the platform has no page of.
[[nodiscard]] std::optional<std::string> agreementPage(std::string_view query);

} // namespace standin
