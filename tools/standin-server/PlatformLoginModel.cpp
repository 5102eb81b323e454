/*
 * Answers the platform's login, registration, real-name, balance and alt account requests from
 * user records held in memory as JSON. A request enters through reply, which picks a handler by
 * path; the handler reads its parameters as text, finds a record in m_users and returns an object
 * with code, msg and data. The SMS flows need an order of calls: sendSms stores a code, a later
 * handler spends it, and some of these hand out a token for one more step. Successful logins and
 * registrations end in loginRecord, which renews the auto-login token and issues alt accounts into
 * the account book. issuedState and restoreIssuedState carry registered accounts, token digests
 * and counters across a restart, and agreementPage stands apart, building HTML from a fixed table.
 */
#include "tools/standin-server/PlatformLoginModel.h"

#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/ImService.h"
#include "tools/standin-server/PlatformWebPages.h"
#include "tools/standin-server/ReportSupport.h"
#include "tools/standin-server/ResourceRoot.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {

// Members of a scenario user that only the stand-in reads.
constexpr const char* kPrivateMembers[] = { "isAdmin", "onlineStatus", "password", "passwordDigest", "passwordSalt",
    "altaccounts", "claims" };

// The default data is an empty object rather than null, so a reply without content has the same
// three members as one that carries a record.
nlohmann::json ok(const std::string& msg, nlohmann::json data = nlohmann::json::object())
{
    return { { "code", 200 }, { "msg", msg }, { "data", std::move(data) } };
}

nlohmann::json refused(int code, const std::string& msg)
{
    return { { "code", code }, { "msg", msg }, { "data", nlohmann::json::object() } };
}

// A missing or null parameter reads as empty text, which the handlers treat as not given. Other
// types are turned into text, so a user id sent as the number 501 or as the text "501" finds the
// same user.
std::string parameterText(const nlohmann::ordered_json& parameters, const char* key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end() || found->is_null())
        return {};
    // dump() on a string would add quotation marks, hence the separate branch for text.
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// The alt account's sign as text ("" when it has none).
std::string issuedSign(const nlohmann::json& alt)
{
    const auto sign = alt.find("sign");
    if (sign == alt.end() || sign->is_null())
        return {};
    return sign->is_string() ? sign->get<std::string>() : sign->dump();
}

// A balance of the user record ("ptb" coins, "djq" vouchers) as a number; 0
// when missing or not a number.
double balanceOf(const nlohmann::json& user, const char* key)
{
    const auto found = user.find(key);
    if (found == user.end())
        return 0;
    if (found->is_number())
        return found->get<double>();
    // Text is the usual form once a balance has been changed, since spendBalance and addToBalance
    // write it back through balanceText. Text that does not start with a number counts as 0.
    return found->is_string() ? std::strtod(found->get<std::string>().c_str(), nullptr) : 0;
}

// A balance as the platform writes it: at most two decimals, no trailing
// zeros ("2", "0.5").
std::string balanceText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    // The two decimals guarantee a point that stops the stripping of zeros: 100 gives "100.00",
    // then "100.", then "100", while 0.5 gives "0.50" and then "0.5".
    out.erase(out.find_last_not_of('0') + 1);
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    // A tiny negative rest, such as -0.00000001, prints as "-0.00" and is stripped to "-0"; it is
    // written as plain "0".
    return out == "-0" ? "0" : out;
}

// Writes two lower-case digits for each byte, the high half first, so 0x0a becomes "0a" and the
// text is twice as long as the input.
std::string hex(const unsigned char* bytes, size_t size)
{
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// What an auto-login token is known by: the server never needs the token
// itself again, only to recognise it, so neither its memory nor its state
// file holds a token that could be replayed.
std::string tokenDigest(const std::string& token)
{
    return token.empty() ? std::string() : sha256Hex(token);
}

// Scenario ids may be numbers or text. The token map, the set of registered ids and the IM
// signature work on this text form, so 501 and "501" count as one id.
std::string idText(const nlohmann::json& id)
{
    return id.is_string() ? id.get<std::string>() : id.dump();
}

// 16 random bytes make 32 hex digits. The same function supplies auto-login, registration and
// change tokens as well as password salts; the result is empty when the random generator fails.
std::string freshToken()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return hex(bytes, sizeof bytes);
}

bool isMobile(const std::string& mobile)
{
    // The lambda takes unsigned char because std::isdigit is undefined for negative values, which
    // a plain char from UTF-8 input can hold.
    return mobile.size() == 11 && mobile.front() == '1'
        && std::all_of(mobile.begin(), mobile.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Accepts the forms a hand-written scenario may use for a flag: true, a number other than 0, or
// the exact texts "1" and "true". Other text, a null or a missing member counts as false.
bool isTrue(const nlohmann::json& user, const char* key)
{
    const auto found = user.find(key);
    if (found == user.end())
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0;
    return found->is_string() && (*found == "1" || *found == "true");
}

} // namespace

// A section member that is present with an unconvertible type makes value() throw, so a wrong
// "secret" or "smsCode" stops construction instead of falling back to the default. The page size
// is raised to at least 1, because a size of 0 or less would leave no page with entries.
PlatformLoginModel::PlatformLoginModel(const nlohmann::json& section, std::shared_ptr<AccountBook> accounts)
    : m_accounts(accounts ? std::move(accounts) : std::make_shared<AccountBook>())
    , m_secret(section.value("secret", std::string()))
    , m_smsCode(section.value("smsCode", std::string("1234")))
    , m_altPageSize(std::max<int64_t>(1, section.value("altPageSize", int64_t { 10 })))
{
    if (const auto users = section.find("users"); users != section.end() && users->is_array()) {
        for (const auto& user : *users) {
            // An entry without an id is dropped here, which lets userWithId and loginRecord read
            // "id" from a stored record without testing for it.
            if (!user.is_object() || !user.contains("id"))
                continue;
            // The record is a copy, so the scenario passed in keeps its own members. The reference
            // is used just within this turn of the loop, as the next emplace_back may move the
            // array.
            nlohmann::json& kept = m_users.emplace_back(user);
            if (const auto password = kept.find("password"); password != kept.end()) {
                const std::string clear = password->is_string() ? password->get<std::string>() : std::string();
                // The clear password leaves the record before the digest is made. A password that
                // is empty or not text is removed as well, but sets no digest.
                kept.erase(password);
                if (!clear.empty())
                    setPassword(kept, clear);
            }
        }
    }
    if (const auto taken = section.find("takenNames"); taken != section.end() && taken->is_array()) {
        for (const auto& name : *taken) {
            if (name.is_string())
                m_takenNames.push_back(name);
        }
    }
}

// A scenario without a "login" object yields no model at all, which a caller can tell apart from a
// model with no users.
std::optional<PlatformLoginModel> PlatformLoginModel::fromScenario(const nlohmann::json& scenario,
    std::shared_ptr<AccountBook> accounts)
{
    const auto section = scenario.find("login");
    if (section == scenario.end() || !section->is_object())
        return std::nullopt;
    return PlatformLoginModel(*section, std::move(accounts));
}

std::optional<nlohmann::json> PlatformLoginModel::reply(std::string_view path, const nlohmann::ordered_json& parameters)
{
    using Handler = nlohmann::json (PlatformLoginModel::*)(const nlohmann::ordered_json&);
    // The table is built once and maps a path to a member function, so serving a new path takes a
    // handler and one entry here. Paths are compared whole, without a leading slash.
    static const std::pair<std::string_view, Handler> kPaths[] = {
        { "v1/Toolbox/send", &PlatformLoginModel::sendSms },
        { "v1/Login/mobileOneLogin", &PlatformLoginModel::mobileLogin },
        { "v1/Login/mobileOneRegister", &PlatformLoginModel::mobileRegisterWithToken },
        { "v1/Login/mobileRegister", &PlatformLoginModel::mobileRegister },
        { "v1/Login/autoLogin", &PlatformLoginModel::autoLogin },
        { "v1/Login/accountLogin", &PlatformLoginModel::accountLogin },
        { "v1/Login/checkUser", &PlatformLoginModel::checkUser },
        { "v1/Login/accountRegister", &PlatformLoginModel::accountRegister },
        { "v1/Login/changeSmsCheck", &PlatformLoginModel::changeSmsCheck },
        { "v1/Login/changePasswordSms", &PlatformLoginModel::changePasswordSms },
        { "v1/Login/changePassword", &PlatformLoginModel::changePassword },
        { "v1/Login/changeMobileSmsCheck", &PlatformLoginModel::changeMobileSmsCheck },
        { "v1/Login/changeMobile", &PlatformLoginModel::changeMobile },
        { "v1/Login/isAdmin", &PlatformLoginModel::isAdmin },
        { "v1/RealName/check", &PlatformLoginModel::realNameCheck },
        { "v1/RealName/getRealName", &PlatformLoginModel::realNameInfo },
        { "v1/RealName/setTime", &PlatformLoginModel::onlineTime },
        { "v1/Pay/getMoney", &PlatformLoginModel::balances },
        { "v1/AltAccount/list", &PlatformLoginModel::altAccountList },
        { "v1/AltAccount/add", &PlatformLoginModel::altAccountAdd },
        { "v1/AltAccount/setDefault", &PlatformLoginModel::altAccountSetDefault },
    };
    for (const auto& [served, handler] : kPaths) {
        if (served == path)
            return (this->*handler)(parameters);
    }
    // No value means the path is not served here, unlike a refusal, which is a reply with its own
    // code.
    return std::nullopt;
}

std::string PlatformLoginModel::signatureFor(const std::string& secret, const std::string& userId)
{
    return ImService::signatureFor(secret, userId);
}

nlohmann::json PlatformLoginModel::sendSms(const nlohmann::ordered_json& parameters)
{
    const std::string mobile = parameterText(parameters, "mobile");
    if (!isMobile(mobile))
        return refused(400, "手机号格式错误");
    // Nothing is sent; the configured code is just noted under number and event, for example
    // "13800138000 login". Another send for the same pair replaces the entry, and a code noted for
    // "login" cannot be spent for "register".
    m_sentCodes[mobile + " " + parameterText(parameters, "event")] = m_smsCode;
    return ok("验证码已发送");
}

// A wrong code leaves the stored one in place for another try, while a match erases it. A handler
// that refuses for a later reason has therefore already used the code up, and the client must
// request a new one.
bool PlatformLoginModel::takeSmsCode(const std::string& mobile, const std::string& event, const std::string& code)
{
    const auto sent = m_sentCodes.find(mobile + " " + event);
    if (sent == m_sentCodes.end() || sent->second != code)
        return false;
    m_sentCodes.erase(sent);
    return true;
}

nlohmann::json PlatformLoginModel::mobileLogin(const nlohmann::ordered_json& parameters)
{
    const std::string mobile = parameterText(parameters, "mobile");
    if (!takeSmsCode(mobile, "login", parameterText(parameters, "smsCode")))
        return refused(400, "验证码错误");
    // A known number is logged in at once and needs no password, since the SMS code has proved the
    // number.
    if (nlohmann::json* user = userWithMobile(mobile))
        return ok("登录成功", loginRecord(*user));
    const std::string token = freshToken();
    // The token remembers the proved number, so the registration that follows takes the mobile
    // from here and not from its own parameters. The reply still has code 200; the client tells
    // the two outcomes apart by "register".
    m_regTokens[token] = mobile;
    return ok("请设置密码", { { "register", 1 }, { "mobile", mobile }, { "regToken", token } });
}

nlohmann::json PlatformLoginModel::mobileRegisterWithToken(const nlohmann::ordered_json& parameters)
{
    const auto token = m_regTokens.find(parameterText(parameters, "regToken"));
    if (token == m_regTokens.end())
        return refused(400, "注册信息已失效");
    // This test comes before the token is erased, so a request with an empty password can be
    // repeated with the same token.
    if (parameterText(parameters, "passWord").empty())
        return refused(400, "请设置密码");
    // The number is copied first because erasing the entry makes the iterator and its value
    // unusable.
    const std::string mobile = token->second;
    m_regTokens.erase(token);
    const std::string password = parameterText(parameters, "passWord");
    // The number may have gained a user after the token was handed out, for instance through
    // mobileRegister. That user then gets the new password, instead of a second record with the
    // same number being added.
    nlohmann::json* user = userWithMobile(mobile);
    if (user)
        setPassword(*user, password);
    else
        user = &addUser(mobile, mobile, password);
    return ok("注册成功", loginRecord(*user));
}

nlohmann::json PlatformLoginModel::mobileRegister(const nlohmann::ordered_json& parameters)
{
    const std::string mobile = parameterText(parameters, "mobile");
    if (!takeSmsCode(mobile, "register", parameterText(parameters, "smsCode")))
        return refused(400, "验证码错误");
    if (userWithMobile(mobile))
        return refused(400, "该手机号已注册");
    const std::string password = parameterText(parameters, "passWord");
    if (password.empty())
        return refused(400, "请设置密码");
    // The mobile doubles as the user name, so the new user can be found by either lookup in
    // accountLogin.
    return ok("注册成功", loginRecord(addUser(mobile, mobile, password)));
}

// Goes from the token's digest to a user id and from there to the record. As loginRecord replaces
// the user's token, the one sent here stops working and the client has to keep the new one from
// the reply.
nlohmann::json PlatformLoginModel::autoLogin(const nlohmann::ordered_json& parameters)
{
    const auto token = m_autoTokens.find(tokenDigest(parameterText(parameters, "autoToken")));
    nlohmann::json* user = token == m_autoTokens.end() ? nullptr : userWithId(token->second);
    if (!user)
        return refused(500, "登录已失效，请重新登录");
    return ok("登录成功", loginRecord(*user));
}

nlohmann::json PlatformLoginModel::accountLogin(const nlohmann::ordered_json& parameters)
{
    const std::string name = parameterText(parameters, "userName");
    // User names are searched before mobile numbers, so text that is one user's name and another's
    // number means the user with that name.
    nlohmann::json* user = userWithName(name);
    if (!user)
        user = userWithMobile(name);
    const std::string password = parameterText(parameters, "passWord");
    const std::string kept = user ? user->value("passwordDigest", std::string()) : std::string();
    // The order of the tests matters: an unknown user leaves kept empty, which ends the condition
    // before user is dereferenced. A user without a stored digest is refused the same way, and an
    // unknown name gets the same message as a wrong password.
    if (kept.empty() || password.empty() || kept != passwordDigest(*user, password))
        return refused(400, "账号或密码错误");
    return ok("登录成功", loginRecord(*user));
}

// The check reserves nothing, so a name found free here can be gone by the time of the
// registration; accountRegister repeats the test for that reason.
nlohmann::json PlatformLoginModel::checkUser(const nlohmann::ordered_json& parameters)
{
    const std::string name = parameterText(parameters, "userName");
    if (name.empty())
        return refused(400, "请输入账号名");
    if (isNameTaken(name))
        return refused(400, "该账号已被注册");
    return ok("账号可以使用");
}

nlohmann::json PlatformLoginModel::accountRegister(const nlohmann::ordered_json& parameters)
{
    const std::string name = parameterText(parameters, "userName");
    if (name.empty())
        return refused(400, "请输入账号名");
    if (isNameTaken(name))
        return refused(400, "该账号已被注册");
    const std::string password = parameterText(parameters, "passWord");
    if (password.empty())
        return refused(400, "请设置密码");
    // The account starts with an empty mobile. userWithMobile skips empty numbers, so such
    // accounts are not confused with one another, and changePassword refuses them until a number
    // is bound.
    return ok("注册成功", loginRecord(addUser("", name, password)));
}

nlohmann::json PlatformLoginModel::changeSmsCheck(const nlohmann::ordered_json& parameters)
{
    const std::string mobile = parameterText(parameters, "mobile");
    if (!takeSmsCode(mobile, "change", parameterText(parameters, "smsCode")))
        return refused(400, "验证码错误");
    if (!userWithMobile(mobile))
        return refused(400, "该手机号未注册");
    // Earlier tokens for this number are dropped before the new one is stored, so at most one
    // stands and an older reply can no longer reset the password.
    std::erase_if(m_changeTokens, [&](const auto& entry) { return entry.second == mobile; });
    const std::string token = freshToken();
    m_changeTokens[token] = mobile;
    return ok("验证成功", { { "changeToken", token } });
}

nlohmann::json PlatformLoginModel::changeMobileSmsCheck(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    // Only a code sent to the number the user has now proves the change.
    const std::string mobile = parameterText(parameters, "mobile");
    // A number that is empty or differs from the record's ends the condition before takeSmsCode
    // runs, so the stored code is not spent by such a request.
    if (mobile.empty() || mobile != user->value("mobile", std::string())
        || !takeSmsCode(mobile, "mobile", parameterText(parameters, "smsCode")))
        return refused(400, "验证码错误");
    return ok("验证成功");
}

nlohmann::json PlatformLoginModel::changeMobile(const nlohmann::ordered_json& parameters)
{
    nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    const std::string mobile = parameterText(parameters, "mobile");
    if (!isMobile(mobile))
        return refused(400, "手机号格式错误");
    // The code must have been sent to the new number under the event "mobile", which shows that
    // the new number receives messages. The format is tested first, so a malformed number does not
    // reach the code lookup.
    if (!takeSmsCode(mobile, "mobile", parameterText(parameters, "smsCode")))
        return refused(400, "验证码错误");
    (*user)["mobile"] = mobile;
    return ok("绑定成功");
}

nlohmann::json PlatformLoginModel::changePasswordSms(const nlohmann::ordered_json& parameters)
{
    const auto token = m_changeTokens.find(parameterText(parameters, "changeToken"));
    // The token leads to a number, and the user is looked up by it only now. If the user has bound
    // another number since the token was made, the lookup fails and the reset is refused.
    nlohmann::json* user = token == m_changeTokens.end() ? nullptr : userWithMobile(token->second);
    if (!user)
        return refused(400, "验证已失效，请重新获取验证码");
    const std::string password = parameterText(parameters, "passWord");
    if (password.empty())
        return refused(400, "请设置密码");
    setPassword(*user, password);
    // The token is erased after the password is set, so the refusal of an empty password above
    // leaves it usable.
    m_changeTokens.erase(token);
    return ok("密码修改成功");
}

nlohmann::json PlatformLoginModel::changePassword(const nlohmann::ordered_json& parameters)
{
    nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    // The number comes from the record, not from the request, so a code sent to some other phone
    // does not help. The event "change" is shared with changeSmsCheck, and one sent code serves
    // just one of the two.
    const std::string mobile = user->value("mobile", std::string());
    if (mobile.empty() || !takeSmsCode(mobile, "change", parameterText(parameters, "smsCode")))
        return refused(400, "验证码错误");
    const std::string password = parameterText(parameters, "passWord");
    if (password.empty())
        return refused(400, "请设置密码");
    setPassword(*user, password);
    return ok("密码修改成功");
}

nlohmann::json PlatformLoginModel::isAdmin(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    return ok("成功", { { "isAdmin", isTrue(*user, "isAdmin") ? 1 : 0 } });
}

// The identity is not looked up anywhere: a non-empty name and an ID card text of 18 bytes pass.
// The result is written into the record, so realNameInfo and later login records show it.
nlohmann::json PlatformLoginModel::realNameCheck(const nlohmann::ordered_json& parameters)
{
    nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    const std::string name = parameterText(parameters, "realName");
    const std::string idCard = parameterText(parameters, "idCard");
    if (name.empty() || idCard.size() != 18)
        return refused(400, "身份信息有误");
    (*user)["isrealname"] = true;
    (*user)["realname"] = name;
    (*user)["id_card"] = idCard;
    return ok("认证成功");
}

nlohmann::json PlatformLoginModel::realNameInfo(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    // The status the record holds: verified (1) once the user passed the
    // check or the scenario says so, otherwise not verified (0).
    const bool verified = isTrue(*user, "isrealname");
    return ok("成功", { { "isrealname", verified ? 1 : 0 }, { "status", verified ? 1 : 0 },
                          { "realname", user->value("realname", std::string()) },
                          { "id_card", user->value("id_card", std::string()) } });
}

nlohmann::json PlatformLoginModel::balances(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    // Both balances go out as text in the short form, so a user holding 2.50 coins and no vouchers
    // gets "2.5" and "0".
    return ok("成功", { { "ptb", balanceText(balanceOf(*user, "ptb")) }, { "djq", balanceText(balanceOf(*user, "djq")) } });
}

bool PlatformLoginModel::spendBalance(const std::string& userId, const std::string& balance, double amount)
{
    nlohmann::json* user = userWithId(userId);
    // Only the two balance names are let through, since the name is used as a member key of the
    // record and another one would overwrite something else. Writing the amount test as a negation
    // also refuses NaN, for which each comparison is false.
    if (!user || (balance != "ptb" && balance != "djq") || !(amount >= 0))
        return false;
    // The half cent of tolerance below absorbs rounding in binary fractions: 0.3 held covers a
    // price of 0.1 + 0.2, which is slightly more than 0.3, and the rest is written as "0". A price
    // a full cent higher is refused, as 1.99 + 0.005 is less than 2.
    const double held = balanceOf(*user, balance.c_str());
    // Balances are kept to the cent: a price equal to the balance is covered.
    if (held + 0.005 < amount)
        return false;
    (*user)[balance] = balanceText(held - amount);
    return true;
}

bool PlatformLoginModel::addToBalance(const std::string& userId, const std::string& balance, double amount)
{
    nlohmann::json* user = userWithId(userId);
    // A negative amount is refused too, so this method cannot be used to lower a balance. A user
    // who lacks the member starts from 0.
    if (!user || (balance != "ptb" && balance != "djq") || !(amount >= 0))
        return false;
    (*user)[balance] = balanceText(balanceOf(*user, balance.c_str()) + amount);
    return true;
}

nlohmann::json* PlatformLoginModel::signedInUser(const std::string& userId)
{
    // The map runs from digest to user id, so the ids are searched as values. Logins taken back by
    // restoreIssuedState count as well, so a player stays signed in across a restart.
    const bool loggedIn = std::any_of(m_autoTokens.begin(), m_autoTokens.end(),
        [&](const auto& entry) { return entry.second == userId; });
    return loggedIn ? userWithId(userId) : nullptr;
}

const nlohmann::json* PlatformLoginModel::knownUser(const std::string& userId)
{
    return userWithId(userId);
}

nlohmann::json* PlatformLoginModel::accountOf(const std::string& userId)
{
    return userWithId(userId);
}

// Reads the status from the record and stores nothing, so repeated uploads get the same answer and
// no play time adds up.
nlohmann::json PlatformLoginModel::onlineTime(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    // The scenario gives the status as the server would send it, a number or
    // text alike; play goes on (1) unless it says otherwise.
    return ok("成功", { { "status", user->value("onlineStatus", nlohmann::json(1)) } });
}

nlohmann::json PlatformLoginModel::altAccountList(const nlohmann::ordered_json& parameters)
{
    nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    const auto page = parameters.find("page");
    // The page may arrive as a number or as text. Missing or non-numeric text converts to 0, which
    // the next test refuses.
    const int64_t number = page != parameters.end() && page->is_number_integer() ? page->get<int64_t>()
                                                                                 : std::atoll(parameterText(parameters, "page").c_str());
    if (number < 1)
        return refused(400, "页码有误");
    nlohmann::json list = nlohmann::json::array();
    const nlohmann::json& alts = altAccountsOf(*user);
    // Pages count from 1: with 12 accounts and a page size of 10, page 2 starts at index 10 and
    // returns two entries. A page past the end gives an empty list with code 200.
    const size_t first = static_cast<size_t>((number - 1) * m_altPageSize);
    for (size_t i = first; i < alts.size() && i < first + static_cast<size_t>(m_altPageSize); ++i)
        list.push_back(alts[i]);
    return ok("成功", { { "list", std::move(list) } });
}

nlohmann::json PlatformLoginModel::altAccountAdd(const nlohmann::ordered_json& parameters)
{
    nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    const std::string nickname = parameterText(parameters, "nickname");
    if (nickname.empty())
        return refused(400, "小号名不能为空");
    nlohmann::json& alts = altAccountsOf(*user);
    // Every account gets a user name of its own, never handed out before.
    const std::string number = std::to_string(m_nextAltId++);
    const nlohmann::json alt = { { "id", number }, { "username", "alt" + number }, { "nickname", nickname },
        { "show_username", "alt" + number }, { "login_time", "1700000000" }, { "sign", "sign-alt" + number } };
    alts.push_back(alt);
    // The account is issued right away, so it can enter the game without waiting for the next
    // login record.
    m_accounts->issue(alt["username"], alt["sign"]);
    return ok("添加成功");
}

nlohmann::json PlatformLoginModel::altAccountSetDefault(const nlohmann::ordered_json& parameters)
{
    nlohmann::json* user = userWithId(parameterText(parameters, "userId"));
    if (!user)
        return refused(400, "用户不存在");
    const std::string name = parameterText(parameters, "altAccount");
    // An empty name is a request of its own: it removes the default, and login records then go out
    // without "altaccount".
    if (name.empty()) {
        user->erase("altaccount");
        return ok("已取消默认");
    }
    // Adding "altaccount" to the record inside the loop leaves the list valid, because the JSON
    // object is a std::map whose other nodes stay in place. The default is a copy of the list
    // entry, not a link to it.
    for (const auto& alt : altAccountsOf(*user)) {
        if (alt.value("username", std::string()) == name) {
            (*user)["altaccount"] = alt;
            return ok("设置成功");
        }
    }
    return refused(400, "小号不存在");
}

nlohmann::json& PlatformLoginModel::altAccountsOf(nlohmann::json& user)
{
    // A user without a list starts with the default alt account, when it has one.
    if (!user.contains("altaccounts") || !user["altaccounts"].is_array()) {
        // The list is written into the record, so it is built once and later calls return the same
        // array, including accounts added since. An empty array given by the scenario counts as a
        // list and is not filled.
        user["altaccounts"] = nlohmann::json::array();
        if (const auto alt = user.find("altaccount"); alt != user.end() && alt->is_object())
            user["altaccounts"].push_back(*alt);
    }
    return user["altaccounts"];
}

// The pointer refers to an element of the m_users array, so it holds only until another user is
// added, which may move the records. An empty id finds nobody.
nlohmann::json* PlatformLoginModel::userWithId(const std::string& id)
{
    for (auto& user : m_users) {
        const auto& value = user["id"];
        if ((value.is_string() ? value.get<std::string>() : value.dump()) == id && !id.empty())
            return &user;
    }
    return nullptr;
}

nlohmann::json* PlatformLoginModel::userWithMobile(const std::string& mobile)
{
    for (auto& user : m_users) {
        // The guard on empty numbers is needed because accounts registered by name hold an empty
        // mobile and would otherwise match a request without one.
        if (!mobile.empty() && user.value("mobile", std::string()) == mobile)
            return &user;
    }
    return nullptr;
}

nlohmann::json* PlatformLoginModel::userWithName(const std::string& name)
{
    for (auto& user : m_users) {
        if (!name.empty() && user.value("username", std::string()) == name)
            return &user;
    }
    return nullptr;
}

bool PlatformLoginModel::isNameTaken(const std::string& name)
{
    // The names from the scenario's list have no record behind them: they block a registration but
    // cannot log in.
    return userWithName(name) || std::find(m_takenNames.begin(), m_takenNames.end(), name) != m_takenNames.end();
}

// Makes no test for a name or number already in use; that is up to the caller. The reference
// returned holds until the next user is added.
nlohmann::json& PlatformLoginModel::addUser(const std::string& mobile, const std::string& userName,
    const std::string& password)
{
    // A new account starts with no real-name check and a default alt
    // account "alt<id>", so its login goes on into the game as a known
    // user's does.
    const std::string id = std::to_string(m_nextUserId++);
    // The first user registered here gets id "9001", with an alt account of id "79001", user name
    // "alt9001" and sign "sign-9001".
    const nlohmann::json alt = { { "id", "7" + id }, { "username", "alt" + id }, { "nickname", "alt" + id },
        { "show_username", "alt" + id }, { "login_time", "1700000000" }, { "sign", "sign-" + id } };
    nlohmann::json& user = m_users.emplace_back(nlohmann::json { { "id", id }, { "username", userName },
        { "nicename", "" }, { "mobile", mobile }, { "isrealname", false }, { "noticeStatus", false },
        { "isAdverts", false }, { "realType", "2" }, { "altaccount", alt } });
    setPassword(user, password);
    // Marks the account as one that issuedState must save, since no scenario would bring it back
    // after a restart.
    m_registeredIds.insert(id);
    return user;
}

std::string PlatformLoginModel::passwordDigest(const nlohmann::json& user, const std::string& password)
{
    const std::string salt = user.value("passwordSalt", std::string());
    // Without a salt there is no digest, and accountLogin treats an empty digest as no password
    // set.
    return salt.empty() ? std::string() : sha256Hex(salt + password);
}

void PlatformLoginModel::setPassword(nlohmann::json& user, const std::string& password)
{
    // The salt has to be written first, because passwordDigest reads it from the record. If no
    // random bytes were available, both members end up empty and the account login refuses the
    // user.
    user["passwordSalt"] = freshToken();
    user["passwordDigest"] = passwordDigest(user, password);
}

// The shared end of the login and registration handlers. It renews the token, builds the reply
// from a copy of the record and makes the user's alt accounts known to the account book.
nlohmann::json PlatformLoginModel::loginRecord(nlohmann::json& user)
{
    const std::string id = idText(user["id"]);
    // Dropping the user's earlier digests first leaves one standing login per user, so a login on
    // a second device ends the auto-login of the first.
    std::erase_if(m_autoTokens, [&](const auto& entry) { return entry.second == id; });
    const std::string token = freshToken();
    m_autoTokens[tokenDigest(token)] = id;
    // The private members are removed from this copy; the stored record keeps its digest, salt,
    // claims and alt account list.
    nlohmann::json record = user;
    for (const char* member : kPrivateMembers)
        record.erase(member);
    // The id goes out as text even when the scenario gives a number, and the signature below is
    // made over the same text.
    record["id"] = id;
    record["auto_token"] = token;
    record["userSig"] = signatureFor(m_secret, id);
    // The default is handled apart from the list because a scenario may give both without
    // repeating the default in the list. When it is in both, it is issued twice.
    if (const auto alt = user.find("altaccount"); alt != user.end() && alt->is_object()) {
        const std::string name = alt->value("username", std::string());
        if (!name.empty())
            m_accounts->issue(name, issuedSign(*alt));
    }
    // The other alt accounts may enter the game too.
    for (const auto& alt : altAccountsOf(user)) {
        const std::string name = alt.is_object() ? alt.value("username", std::string()) : std::string();
        if (!name.empty())
            m_accounts->issue(name, issuedSign(alt));
    }
    return record;
}

// The logins cover scenario users as well as registered ones, while the accounts cover registered
// ones alone. SMS codes, registration tokens and change tokens are left out, so those flows begin
// again after a restart.
nlohmann::json PlatformLoginModel::issuedState() const
{
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& user : m_users) {
        const auto id = user.find("id");
        if (id != user.end() && m_registeredIds.contains(idText(*id)))
            accounts.push_back(user);
    }
    nlohmann::json autoLogins = nlohmann::json::object();
    for (const auto& [digest, id] : m_autoTokens)
        autoLogins[digest] = id;
    return { { "autoLogins", std::move(autoLogins) }, { "accounts", std::move(accounts) },
        { "nextUserId", m_nextUserId }, { "nextAltId", m_nextAltId } };
}

// Reports the first problem found, as a phrase without a subject. A missing member is not a
// problem, so a state with just some of the members passes.
std::string PlatformLoginModel::issuedStateProblem(const nlohmann::json& state)
{
    if (!state.is_object())
        return "holds no JSON object";
    if (const auto accounts = state.find("accounts"); accounts != state.end()) {
        if (!accounts->is_array())
            return "has \"accounts\" that is no list";
        for (const auto& account : *accounts) {
            if (!account.is_object() || !account.contains("id") || !account["id"].is_string())
                return "has an account that is no object with a text \"id\"";
        }
    }
    if (const auto logins = state.find("autoLogins"); logins != state.end()) {
        if (!logins->is_object())
            return "has \"autoLogins\" that is no object";
        for (const auto& [digest, id] : logins->items()) {
            if (!id.is_string())
                return "has an auto-login that names no user id";
        }
    }
    for (const char* counter : { "nextUserId", "nextAltId" }) {
        if (const auto next = state.find(counter); next != state.end() && !next->is_number_integer())
            return std::string("has \"") + counter + "\" that is no whole number";
    }
    return {};
}

// Merges into what the constructor built and skips what does not fit instead of failing. Accounts
// come before logins, because a login is taken back only when its user is known.
void PlatformLoginModel::restoreIssuedState(const nlohmann::json& state)
{
    if (!state.is_object())
        return;
    if (const auto accounts = state.find("accounts"); accounts != state.end() && accounts->is_array()) {
        for (const auto& account : *accounts) {
            if (!account.is_object() || !account.contains("id") || !account["id"].is_string())
                continue;
            const std::string id = account["id"];
            // The test also sees accounts restored earlier in this loop, so the first of two
            // clashing entries wins. An empty mobile or user name matches nobody and causes no
            // clash.
            if (id.empty() || userWithId(id) || userWithMobile(account.value("mobile", std::string()))
                || userWithName(account.value("username", std::string())))
                continue;
            m_users.push_back(account);
            m_registeredIds.insert(id);
            // Numbers handed out before are never handed out again.
            m_nextUserId = std::max(m_nextUserId, std::atoi(id.c_str()) + 1);
        }
    }
    // The larger value wins, so a counter does not go back: after restoring an account "9005" the
    // next id is 9006, even if the state says 9003.
    if (const auto next = state.find("nextUserId"); next != state.end() && next->is_number_integer())
        m_nextUserId = std::max(m_nextUserId, next->get<int>());
    if (const auto next = state.find("nextAltId"); next != state.end() && next->is_number_integer())
        m_nextAltId = std::max(m_nextAltId, next->get<int>());
    if (const auto logins = state.find("autoLogins"); logins != state.end() && logins->is_object()) {
        for (const auto& [digest, id] : logins->items()) {
            if (id.is_string() && !digest.empty() && userWithId(id.get<std::string>())) {
                // One token stands per user, as loginRecord keeps it.
                const std::string user = id.get<std::string>();
                // If the state names several digests for one user, the last one visited replaces
                // the others. It also replaces a login already handed out by this model.
                std::erase_if(m_autoTokens, [&](const auto& entry) { return entry.second == user; });
                m_autoTokens[digest] = user;
            }
        }
    }
}

// Only the titles in the table are known, and the type must match one exactly; a missing or
// different type gives no page.
std::optional<std::string> agreementPage(std::string_view query)
{
    static const std::pair<std::string_view, std::string_view> kTitles[] = {
        { "userPrivacy", "用户隐私协议" },
        { "userRegister", "用户注册协议" },
        { "childPrivacy", "儿童隐私保护指引" },
        { "thirdInfo", "第三方信息共享清单" },
        { "groupCreateRule", "建群规则" },
    };
    const std::string type = queryValue(query, "type");
    // The page is put together from the table's title, used in the head, the heading and the first
    // paragraph. The query text picks the entry and is not copied into the HTML, so nothing needs
    // escaping.
    for (const auto& [known, title] : kTitles) {
        if (known == type) {
            // A readable page: dark text on white, sized for a phone.
            return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                   "<meta name=\"viewport\" content=\"width=device-width\"><title>"
                + std::string(title)
                + "</title><style>body{margin:0;padding:12px 16px;font-family:sans-serif;background:#fff;color:#222;"
                  "line-height:1.6}h1{font-size:20px;margin:0 0 8px}p{font-size:15px;margin:0 0 8px}</style>"
                  "</head><body>"
                + std::string(kPlatformPageLogo) + "<h1>" + std::string(title) + "</h1><p>" + std::string(title)
                + "的正文。</p><p>请您在使用本游戏服务前仔细阅读本协议的全部内容；您点击同意即表示您已阅读并接受本协议。"
                  "</p></body></html>";
        }
    }
    return std::nullopt;
}

} // namespace standin
