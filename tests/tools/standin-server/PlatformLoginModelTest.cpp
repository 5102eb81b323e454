/*
 * Tests how users log in, register and change their data through PlatformLoginModel, whose reply()
 * turns a path and parameters into JSON or no value. A code must be sent to a number before a call
 * that takes it, and tokens from one reply feed the next call, so the order of calls inside a test
 * matters. Three tests go through PlatformService, which puts HTTP, sealed bodies, scripted
 * replies and pages around the model. issuedState and restoreIssuedState carry accounts and tokens
 * from one model to another.
 */
#include "tools/standin-server/PlatformLoginModel.h"

#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/PlatformService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace standin {
namespace {

// User 501 has its id as text, an alt account and no password; 502 has a numeric id, a password
// and no alt account. isAdmin and onlineStatus are asked for through their own paths and are kept
// out of the login record.
const nlohmann::json kSection = {
    { "secret", "scenario-secret" },
    { "smsCode", "2468" },
    { "users",
        { { { "id", "501" }, { "username", "zoe" }, { "mobile", "13800000001" }, { "isrealname", false },
              { "noticeStatus", true }, { "isAdverts", false }, { "realType", "1" }, { "isAdmin", true },
              { "onlineStatus", "2" },
              { "altaccount", { { "id", "7" }, { "username", "zoe_1" }, { "login_time", "1700000000" }, { "sign", "s1" } } } },
            { { "id", 502 }, { "username", "ann" }, { "mobile", "13800000002" }, { "onlineStatus", 0 },
                { "password", "ann-old-pw" } } } },
    { "takenNames", { "taken1" } },
};

nlohmann::json call(PlatformLoginModel& model, std::string_view path, const nlohmann::ordered_json& parameters)
{
    const auto reply = model.reply(path, parameters);
    // An unserved path becomes a JSON string. Indexing it with ["code"] throws, so such a path
    // ends the test and is not taken for a refusal.
    return reply ? *reply : nlohmann::json("not served");
}

// A code serves one login, so each call sends a new one first. For a number without a user the
// same call succeeds with a registration token in place of a record.
nlohmann::json smsLogin(PlatformLoginModel& model, const std::string& mobile)
{
    EXPECT_EQ(call(model, "v1/Toolbox/send", { { "mobile", mobile }, { "event", "login" } })["code"], 200);
    return call(model, "v1/Login/mobileOneLogin", { { "mobile", mobile }, { "smsCode", "2468" } });
}

TEST(PlatformLoginModel, AKnownNumberGetsItsRecordWithAFreshTokenAndItsImSignature)
{
    PlatformLoginModel model(kSection);
    const nlohmann::json first = smsLogin(model, "13800000001");
    ASSERT_EQ(first["code"], 200);
    const nlohmann::json& user = first["data"];
    EXPECT_EQ(user["id"], "501");
    EXPECT_EQ(user["noticeStatus"], true);
    EXPECT_EQ(user["altaccount"]["username"], "zoe_1");
    // The signature can be worked out here from the secret and the user id, without asking the
    // model; another secret gives another signature.
    EXPECT_EQ(user["userSig"], PlatformLoginModel::signatureFor("scenario-secret", "501"));
    EXPECT_NE(user["userSig"], PlatformLoginModel::signatureFor("other-secret", "501"));
    EXPECT_FALSE(user.contains("isAdmin"));
    EXPECT_FALSE(user.contains("onlineStatus"));
    ASSERT_TRUE(user["auto_token"].is_string());
    EXPECT_EQ(user["auto_token"].get<std::string>().size(), 32u);

    const nlohmann::json second = smsLogin(model, "13800000001");
    EXPECT_NE(second["data"]["auto_token"], user["auto_token"]);
    // A numeric id in the scenario goes out as text, as the client maps it.
    EXPECT_EQ(smsLogin(model, "13800000002")["data"]["id"], "502");
}

TEST(PlatformLoginModel, SmsCodesMustMatchTheLastCodeSentForTheEventAndServeOnce)
{
    PlatformLoginModel model(kSection);
    struct Row {
        const char* name;
        nlohmann::ordered_json send; // null: no code sent
        nlohmann::ordered_json login;
        int code;
    };
    // The rows run in order on one model, so each builds on the codes sent before. In the second
    // row a code was sent, but for the register event, which does not count for a login. The last
    // row sends nothing and repeats the login that has just succeeded; it is refused because the
    // code was used up.
    const Row rows[] = {
        { "no code sent", nullptr, { { "mobile", "13800000001" }, { "smsCode", "2468" } }, 400 },
        { "code of another event", { { "mobile", "13800000001" }, { "event", "register" } }, { { "mobile", "13800000001" }, { "smsCode", "2468" } }, 400 },
        { "wrong code", { { "mobile", "13800000001" }, { "event", "login" } }, { { "mobile", "13800000001" }, { "smsCode", "1111" } }, 400 },
        { "right code", { { "mobile", "13800000001" }, { "event", "login" } }, { { "mobile", "13800000001" }, { "smsCode", "2468" } }, 200 },
        { "the same code again", nullptr, { { "mobile", "13800000001" }, { "smsCode", "2468" } }, 400 },
    };
    for (const Row& row : rows) {
        if (!row.send.is_null())
            call(model, "v1/Toolbox/send", row.send);
        EXPECT_EQ(call(model, "v1/Login/mobileOneLogin", row.login)["code"], row.code) << row.name;
    }
    EXPECT_EQ(call(model, "v1/Toolbox/send", { { "mobile", "1380000" }, { "event", "login" } })["code"], 400);
}

TEST(PlatformLoginModel, AnUnknownNumberRegistersWithItsTokenOnceAndThenLogsInAsKnown)
{
    PlatformLoginModel model(kSection);
    // An unknown number is no error: the reply has code 200, register 1 and a token that stands
    // for the number which the code has proved.
    const nlohmann::json asked = smsLogin(model, "13900000009");
    ASSERT_EQ(asked["code"], 200);
    EXPECT_EQ(asked["data"]["register"], 1);
    EXPECT_EQ(asked["data"]["mobile"], "13900000009");
    const std::string token = asked["data"]["regToken"];
    ASSERT_FALSE(token.empty());

    EXPECT_EQ(call(model, "v1/Login/mobileOneRegister", { { "regToken", "forged" }, { "passWord", "pw123456" } })["code"], 400);
    // An empty password is refused without using up the token, as the next call succeeds with it.
    EXPECT_EQ(call(model, "v1/Login/mobileOneRegister", { { "regToken", token }, { "passWord", "" } })["code"], 400);
    const nlohmann::json made = call(model, "v1/Login/mobileOneRegister", { { "regToken", token }, { "passWord", "pw123456" } });
    ASSERT_EQ(made["code"], 200);
    EXPECT_EQ(made["data"]["mobile"], "13900000009");
    // The new user comes with a default alt account named after its id,
    // shown under that name on the alt-account rows.
    const std::string id = made["data"]["id"];
    EXPECT_EQ(made["data"]["altaccount"]["username"], "alt" + id);
    EXPECT_EQ(made["data"]["altaccount"]["show_username"], "alt" + id);
    EXPECT_FALSE(made["data"].contains("password"));
    EXPECT_EQ(call(model, "v1/Login/mobileOneRegister", { { "regToken", token }, { "passWord", "pw123456" } })["code"], 400);

    // The number now belongs to a user, so the login returns that record and no register mark.
    const nlohmann::json again = smsLogin(model, "13900000009");
    EXPECT_FALSE(again["data"].contains("register"));
    EXPECT_EQ(again["data"]["id"], made["data"]["id"]);
}

TEST(PlatformLoginModel, AutoLoginTakesOnlyTheLatestTokenAndReplacesIt)
{
    PlatformLoginModel model(kSection);
    const std::string first = smsLogin(model, "13800000001")["data"]["auto_token"];
    // Resuming trades the token for a new one. The old token then gets code 500, where the other
    // refusals in these tests have 400, and trying it does not spoil the new one, which still
    // works in the last line.
    const nlohmann::json resumed = call(model, "v1/Login/autoLogin", { { "autoToken", first } });
    ASSERT_EQ(resumed["code"], 200);
    EXPECT_EQ(resumed["data"]["id"], "501");
    const std::string second = resumed["data"]["auto_token"];
    EXPECT_NE(second, first);
    EXPECT_EQ(call(model, "v1/Login/autoLogin", { { "autoToken", first } })["code"], 500);
    EXPECT_EQ(call(model, "v1/Login/autoLogin", { { "autoToken", "" } })["code"], 500);
    EXPECT_EQ(call(model, "v1/Login/autoLogin", { { "autoToken", second } })["code"], 200);
}

TEST(PlatformLoginModel, AdminRealNameAndOnlineStatusAnswerPerUser)
{
    PlatformLoginModel model(kSection);
    // The flag goes out as 1 or 0. A user without one counts as no admin, while an unknown user is
    // refused.
    EXPECT_EQ(call(model, "v1/Login/isAdmin", { { "userId", "501" } })["data"]["isAdmin"], 1);
    EXPECT_EQ(call(model, "v1/Login/isAdmin", { { "userId", "502" } })["data"]["isAdmin"], 0);
    EXPECT_EQ(call(model, "v1/Login/isAdmin", { { "userId", "999" } })["code"], 400);

    // The status keeps the type it has in the scenario: text for 501, a number for 502.
    EXPECT_EQ(call(model, "v1/RealName/setTime", { { "userId", "501" } })["data"]["status"], "2");
    EXPECT_EQ(call(model, "v1/RealName/setTime", { { "userId", "502" } })["data"]["status"], 0);

    // The status follows the record: not verified (0), then verified (1)
    // once the check passed.
    EXPECT_EQ(call(model, "v1/RealName/getRealName", { { "userId", "501" } })["data"]["status"], 0);
    // A malformed id number is refused and leaves the record as it was, so the status is still 0
    // afterwards.
    EXPECT_EQ(call(model, "v1/RealName/check", { { "userId", "501" }, { "realName", "张三" }, { "idCard", "123" } })["code"], 400);
    EXPECT_EQ(call(model, "v1/RealName/getRealName", { { "userId", "501" } })["data"]["status"], 0);
    EXPECT_EQ(call(model, "v1/RealName/check", { { "userId", "501" }, { "realName", "张三" }, { "idCard", "11010119900101123X" } })["code"], 200);
    // Passing the check changes the user's record, which the next login shows as isrealname true.
    EXPECT_EQ(smsLogin(model, "13800000001")["data"]["isrealname"], true);
    const nlohmann::json info = call(model, "v1/RealName/getRealName", { { "userId", "501" } })["data"];
    EXPECT_EQ(info["realname"], "张三");
    EXPECT_EQ(info["status"], 1);

    EXPECT_FALSE(model.reply("v1/Pay/index", {}));
}

nlohmann::json accountLogin(PlatformLoginModel& model, const std::string& name, const std::string& password)
{
    return call(model, "v1/Login/accountLogin", { { "userName", name }, { "passWord", password } });
}

TEST(PlatformLoginModel, AccountNamesAreCheckedAndRegisteredOnceThenLogInWithTheirPassword)
{
    PlatformLoginModel model(kSection);
    // One name is reserved by takenNames, one belongs to a user and one is empty; only the last is
    // free. Checking does not reserve it: the registration below still takes it.
    const std::pair<const char*, int> checks[] = { { "taken1", 400 }, { "zoe", 400 }, { "", 400 }, { "abc123", 200 } };
    for (const auto& [name, code] : checks)
        EXPECT_EQ(call(model, "v1/Login/checkUser", { { "userName", name }, { "type", "account" } })["code"], code) << name;

    EXPECT_EQ(call(model, "v1/Login/accountRegister", { { "userName", "taken1" }, { "passWord", "pw123456" } })["code"], 400);
    EXPECT_EQ(call(model, "v1/Login/accountRegister", { { "userName", "abc123" }, { "passWord", "" } })["code"], 400);
    const nlohmann::json made = call(model, "v1/Login/accountRegister", { { "userName", "abc123" }, { "passWord", "pw123456" } });
    ASSERT_EQ(made["code"], 200);
    EXPECT_EQ(made["data"]["username"], "abc123");
    // An account made by name has no phone number, and the member is sent as empty text.
    EXPECT_EQ(made["data"]["mobile"], "");
    EXPECT_EQ(made["data"]["altaccount"]["username"], "alt" + made["data"]["id"].get<std::string>());
    EXPECT_FALSE(made["data"].contains("passwordDigest"));
    EXPECT_FALSE(made["data"].contains("password"));
    EXPECT_EQ(call(model, "v1/Login/checkUser", { { "userName", "abc123" } })["code"], 400);
    EXPECT_EQ(call(model, "v1/Login/accountRegister", { { "userName", "abc123" }, { "passWord", "other-pw" } })["code"], 400);

    EXPECT_EQ(accountLogin(model, "abc123", "pw123456")["data"]["id"], made["data"]["id"]);
    EXPECT_EQ(accountLogin(model, "abc123", "pw12345")["code"], 400);
    EXPECT_EQ(accountLogin(model, "abc123", "")["code"], 400);
    // A scenario user without a password cannot log in by account.
    EXPECT_EQ(accountLogin(model, "zoe", "")["code"], 400);
    EXPECT_EQ(accountLogin(model, "zoe", "anything")["code"], 400);
}

TEST(PlatformLoginModel, APhoneRegistrationLogsInByAccountWithTheNumberAndPassword)
{
    PlatformLoginModel model(kSection);
    call(model, "v1/Toolbox/send", { { "mobile", "13900000007" }, { "event", "register" } });
    const nlohmann::json made = call(model, "v1/Login/mobileRegister",
        { { "mobile", "13900000007" }, { "passWord", "pw123456" }, { "smsCode", "2468" } });
    ASSERT_EQ(made["code"], 200);
    // The phone number works as the user name for an account login.
    EXPECT_EQ(accountLogin(model, "13900000007", "pw123456")["data"]["id"], made["data"]["id"]);

    // This number already belongs to ann. A valid code does not help, and the refusal leaves the
    // old password alone, as the last check shows.
    call(model, "v1/Toolbox/send", { { "mobile", "13800000002" }, { "event", "register" } });
    const nlohmann::json known = call(model, "v1/Login/mobileRegister",
        { { "mobile", "13800000002" }, { "passWord", "pw123456" }, { "smsCode", "2468" } });
    EXPECT_EQ(known["code"], 400);
    EXPECT_EQ(known["msg"], "该手机号已注册");
    EXPECT_EQ(accountLogin(model, "ann", "ann-old-pw")["code"], 200) << "the refused registration changed nothing";
}

// A model made again from the same scenario with the state the first one
// issued logs the same players in by their tokens and passwords, as a
// restarted server must; the state holds no token that could be replayed.
TEST(PlatformLoginModel, ARestoredStateKeepsTheTokensAndAccountsIssuedBefore)
{
    PlatformLoginModel first(kSection);
    const std::string zoeToken = smsLogin(first, "13800000001")["data"]["auto_token"];
    call(first, "v1/Toolbox/send", { { "mobile", "13900000007" }, { "event", "register" } });
    const nlohmann::json made = call(first, "v1/Login/mobileRegister",
        { { "mobile", "13900000007" }, { "passWord", "pw123456" }, { "smsCode", "2468" } });
    ASSERT_EQ(made["code"], 200);
    const std::string madeId = made["data"]["id"];
    const std::string madeToken = made["data"]["auto_token"];
    // The state is taken after both logins, so it covers the new token of a scenario user and the
    // account made by registration. The loop below searches its whole text for the tokens and the
    // password.
    const nlohmann::json state = first.issuedState();
    const std::string kept = state.dump();
    for (const std::string& secret : { zoeToken, madeToken, std::string("pw123456") })
        EXPECT_EQ(kept.find(secret), std::string::npos) << "the state holds a secret in the clear: " << kept;

    // Without the state a new model knows neither: the fault a restart met.
    PlatformLoginModel forgetful(kSection);
    EXPECT_EQ(call(forgetful, "v1/Login/autoLogin", { { "autoToken", zoeToken } })["code"], 500);

    PlatformLoginModel second(kSection);
    // Restored on a model fresh from the same scenario, before any login. Zoe's record comes from
    // the scenario and only the token from the state, while the phone account comes wholly from
    // the state.
    second.restoreIssuedState(state);
    const nlohmann::json zoe = call(second, "v1/Login/autoLogin", { { "autoToken", zoeToken } });
    EXPECT_EQ(zoe["code"], 200);
    EXPECT_EQ(zoe["data"]["id"], "501");
    const nlohmann::json resumed = call(second, "v1/Login/autoLogin", { { "autoToken", madeToken } });
    EXPECT_EQ(resumed["code"], 200);
    EXPECT_EQ(resumed["data"]["id"], madeId);
    EXPECT_EQ(resumed["data"]["mobile"], "13900000007");
    EXPECT_EQ(accountLogin(second, "13900000007", "pw123456")["data"]["id"], madeId);
    EXPECT_EQ(accountLogin(second, "13900000007", "pw12345")["code"], 400);
    // The scenario's own password still holds, and numbers are not handed
    // out twice.
    EXPECT_EQ(accountLogin(second, "ann", "ann-old-pw")["code"], 200);
    call(second, "v1/Toolbox/send", { { "mobile", "13900000008" }, { "event", "register" } });
    const nlohmann::json next = call(second, "v1/Login/mobileRegister",
        { { "mobile", "13900000008" }, { "passWord", "pw123456" }, { "smsCode", "2468" } });
    ASSERT_EQ(next["code"], 200);
    // The restored counter goes on after the account made earlier, so neither the user id nor the
    // alt account name repeats.
    EXPECT_NE(next["data"]["id"], madeId);
    EXPECT_NE(next["data"]["altaccount"]["username"], made["data"]["altaccount"]["username"]);
}

// What the state cannot give back is left out: an account that clashes with
// a scenario user, a token of an unknown user, members of the wrong type.
TEST(PlatformLoginModel, ARestoredStateLeavesOutWhatTheScenarioOrTheTypesRefuse)
{
    PlatformLoginModel model(kSection);
    // Each account fails for its own reason: the first has the id of a scenario user, the second
    // the name ann, the third a phone number in use, the fourth a numeric id, and the last is no
    // object. Of the tokens, one points to user 777, who does not exist, and one has a number
    // where the id must be text. nextUserId is text and not a number, so the counter keeps its
    // starting value.
    model.restoreIssuedState({ { "accounts",
                                   { { { "id", "501" }, { "username", "impostor" }, { "mobile", "13900000001" } },
                                       { { "id", "9100" }, { "username", "ann" }, { "mobile", "13900000002" } },
                                       { { "id", "9101" }, { "username", "x" }, { "mobile", "13800000001" } },
                                       { { "id", 9102 }, { "username", "y" } }, "not an account" } },
        { "autoLogins", { { "digest-of-nobody", "777" }, { "digest-of-a-number", 501 } } },
        { "nextUserId", "9999" } });
    const nlohmann::json state = model.issuedState();
    EXPECT_EQ(state["accounts"], nlohmann::json::array()) << state.dump();
    EXPECT_EQ(state["autoLogins"], nlohmann::json::object()) << state.dump();
    EXPECT_EQ(state["nextUserId"], 9001);
    EXPECT_EQ(accountLogin(model, "impostor", "")["code"], 400);
    // A state that is no object at all changes nothing, neither accounts nor counter.
    model.restoreIssuedState(nlohmann::json::array());
    EXPECT_EQ(model.issuedState(), state);
}

TEST(PlatformLoginModel, APhoneChangeChecksTheOwnNumberThenBindsTheNewOneWithItsCode)
{
    PlatformLoginModel model(kSection);
    auto sms = [&](const std::string& mobile, const std::string& event) {
        EXPECT_EQ(call(model, "v1/Toolbox/send", { { "mobile", mobile }, { "event", event } })["code"], 200);
    };
    auto check = [&](const std::string& userId, const std::string& mobile, const std::string& code) {
        return call(model, "v1/Login/changeMobileSmsCheck", { { "mobile", mobile }, { "smsCode", code }, { "userId", userId } });
    };
    // The check takes only an own-number code of the "mobile" event, once.
    sms("13800000001", "login");
    EXPECT_EQ(check("501", "13800000001", "2468")["code"], 400);
    sms("13800000002", "mobile");
    EXPECT_EQ(check("501", "13800000002", "2468")["code"], 400) << "another user's number";
    sms("13800000001", "mobile");
    // A wrong code or an unknown user does not use up the code sent, so the right call after them
    // succeeds; the repeat after that is refused.
    EXPECT_EQ(check("501", "13800000001", "1111")["code"], 400);
    EXPECT_EQ(check("999", "13800000001", "2468")["code"], 400);
    EXPECT_EQ(check("501", "13800000001", "2468")["code"], 200);
    EXPECT_EQ(check("501", "13800000001", "2468")["code"], 400) << "a code is good once";

    // Here the code must have gone to the new number, since it proves that the user holds that
    // one.
    auto change = [&](const std::string& mobile, const std::string& code) {
        return call(model, "v1/Login/changeMobile", { { "mobile", mobile }, { "smsCode", code }, { "userId", "501" } });
    };
    EXPECT_EQ(change("13900000009", "2468")["code"], 400) << "no code sent to the new number";
    sms("13900000009", "mobile");
    // Not a valid phone number. The refusal leaves the code sent to the real number good for the
    // next line.
    EXPECT_EQ(change("123", "2468")["code"], 400);
    EXPECT_EQ(change("13900000009", "2468")["code"], 200);
    // The new number now reaches the user; the old one no longer does.
    EXPECT_EQ(smsLogin(model, "13900000009")["data"]["id"], "501");
    // The old number counts as unknown again, so its login offers a registration and has no id;
    // value() then gives the empty default.
    EXPECT_NE(smsLogin(model, "13800000001")["data"].value("id", std::string()), "501");
}

TEST(PlatformLoginModel, AForgottenPasswordIsResetWithTheLatestChangeTokenOnce)
{
    PlatformLoginModel model(kSection);
    // Sends a code for the change event and trades it for a change token. The reply to the sending
    // is not checked: for a number that no user has, it is the trade that must be refused.
    auto check = [&](const std::string& mobile) {
        call(model, "v1/Toolbox/send", { { "mobile", mobile }, { "event", "change" } });
        return call(model, "v1/Login/changeSmsCheck", { { "mobile", mobile }, { "smsCode", "2468" } });
    };
    auto reset = [&](const nlohmann::json& token, const std::string& password) {
        return call(model, "v1/Login/changePasswordSms", { { "changeToken", token }, { "passWord", password } })["code"];
    };
    call(model, "v1/Toolbox/send", { { "mobile", "13800000002" }, { "event", "login" } });
    EXPECT_EQ(call(model, "v1/Login/changeSmsCheck", { { "mobile", "13800000002" }, { "smsCode", "2468" } })["code"], 400)
        << "a code of another event";
    EXPECT_EQ(check("13900000008")["code"], 400) << "an unknown number";

    const nlohmann::json first = check("13800000002")["data"]["changeToken"];
    const nlohmann::json second = check("13800000002")["data"]["changeToken"];
    ASSERT_TRUE(second.is_string());
    EXPECT_NE(first, second);
    EXPECT_EQ(reset(first, "new-pw"), 400) << "a later check replaces the number's token";
    EXPECT_EQ(reset("forged", "new-pw"), 400);
    // The empty password does not spend the token, so the next line can still use it.
    EXPECT_EQ(reset(second, ""), 400);
    EXPECT_EQ(reset(second, "new-pw"), 200);
    EXPECT_EQ(reset(second, "newer-pw"), 400) << "a token serves once";

    EXPECT_EQ(accountLogin(model, "ann", "ann-old-pw")["code"], 400);
    // The new password works with the user name and with the phone number, and both lead to the
    // same user.
    EXPECT_EQ(accountLogin(model, "ann", "new-pw")["data"]["id"], "502");
    EXPECT_EQ(accountLogin(model, "13800000002", "new-pw")["data"]["id"], "502");
}

TEST(PlatformLoginModel, ALoggedInUserChangesThePasswordWithACodeSentToTheOwnNumber)
{
    PlatformLoginModel model(kSection);
    // The call names no phone number: the model finds it through the user id. A code sent to 501's
    // number therefore does not serve 502.
    auto change = [&](const char* userId, const char* code) {
        return call(model, "v1/Login/changePassword", { { "smsCode", code }, { "passWord", "changed-pw" }, { "userId", userId } })["code"];
    };
    call(model, "v1/Toolbox/send", { { "mobile", "13800000001" }, { "event", "change" } });
    EXPECT_EQ(change("502", "2468"), 400) << "the code went to another user's number";
    EXPECT_EQ(change("999", "2468"), 400);
    call(model, "v1/Toolbox/send", { { "mobile", "13800000002" }, { "event", "register" } });
    EXPECT_EQ(change("502", "2468"), 400) << "a code of another event";
    call(model, "v1/Toolbox/send", { { "mobile", "13800000002" }, { "event", "change" } });
    // The wrong code leaves the sent one usable, as no new one is sent before the accepted change.
    EXPECT_EQ(change("502", "1111"), 400);
    EXPECT_EQ(change("502", "2468"), 200);
    EXPECT_EQ(accountLogin(model, "ann", "ann-old-pw")["code"], 400);
    EXPECT_EQ(accountLogin(model, "ann", "changed-pw")["code"], 200);
}

StringResponse get(PlatformService& service, const std::string& target)
{
    Request request { http::verb::get, "/sdk/" + target, 11 };
    request.prepare_payload();
    // handle() gets the path without the prefix and the query, while the request keeps both. For
    // v1/Agreement/index?type=x the path is v1/Agreement/index; without a question mark find gives
    // npos and the whole target is kept.
    const std::string path = target.substr(0, target.find('?'));
    return std::get<StringResponse>(service.handle(request, path));
}

TEST(PlatformLoginModel, AgreementPagesAreHtmlWithTheirTitle)
{
    // The pages need nothing from the scenario, which is empty. The type parameter picks the page,
    // and an unknown or absent type gives 404.
    PlatformService service(nlohmann::json::object(), PlatformCipher("Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5", "3a5fc3ff44b8bdab2efc3a06d9290ee5"));
    const StringResponse page = get(service, "v1/Agreement/index?type=userPrivacy&gameId=123");
    EXPECT_EQ(page.result(), http::status::ok);
    EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_NE(page.body().find("<title>用户隐私协议</title>"), std::string::npos);
    EXPECT_NE(get(service, "v1/Agreement/html?type=groupCreateRule").body().find("<title>建群规则</title>"), std::string::npos);
    EXPECT_EQ(get(service, "v1/Agreement/index?type=nothing&gameId=123").result(), http::status::not_found);
    EXPECT_EQ(get(service, "v1/Agreement/index").result(), http::status::not_found);
}

// Scripted replies of a path win over the accounts; other paths answer from
// them.
TEST(PlatformLoginModel, ScriptedRepliesComeBeforeTheAccounts)
{
    const PlatformCipher cipher("Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5", "3a5fc3ff44b8bdab2efc3a06d9290ee5");
    // Scripts a reply for one login path next to the accounts that could answer it too. Replies
    // are listed per path, each with its body under json.
    nlohmann::json scenario = { { "login", kSection },
        { "replies", { { "v1/Login/isAdmin", { { { "json", { { "code", 200 }, { "data", { { "isAdmin", "scripted" } } } } } } } } } } };
    PlatformService service(scenario, cipher);
    // Plays the client: seals the parameters, marks the body with the encode header and unwraps
    // the answer. That answer is a JSON string whose text is sealed, so it is parsed once to get
    // the text, opened, and parsed again to get the reply.
    auto post = [&](const std::string& path, const nlohmann::json& parameters) {
        Request request { http::verb::post, "/sdk/" + path, 11 };
        request.set("encode", "1");
        for (const char* header : { "OS", "model", "Sdk-Version", "Game-Version", "Device_OS" })
            request.set(header, "x");
        request.body() = cipher.seal(parameters.dump());
        request.prepare_payload();
        const StringResponse response = std::get<StringResponse>(service.handle(request, path));
        return nlohmann::json::parse(*cipher.open(nlohmann::json::parse(response.body()).get<std::string>()));
    };
    EXPECT_EQ(post("v1/Login/isAdmin", { { "userId", "501" } })["data"]["isAdmin"], "scripted");
    EXPECT_EQ(post("v1/RealName/setTime", { { "userId", "501" } })["data"]["status"], "2");
    // Loading an empty scenario drops the accounts as well, so the path that gave user 501 a
    // status now has empty data.
    service.loadScenario(nlohmann::json::object());
    EXPECT_EQ(post("v1/RealName/setTime", { { "userId", "501" } })["data"], nlohmann::json::object());
}

// A user's alt accounts come in pages of the scenario's size; an add gives
// the account a user name of its own, and the default set or cleared goes
// out with later logins.
TEST(PlatformLoginModel, AltAccountsArePagedAddedAndMadeTheDefault)
{
    // A copy, since kSection is constant and shared by the tests. The second user, ann, gets three
    // alt accounts, which at two per page make pages of 2 and 1.
    nlohmann::json section = kSection;
    section["altPageSize"] = 2;
    section["users"][1]["altaccounts"] = { { { "id", "81" }, { "username", "ann_1" }, { "nickname", "一" } },
        { { "id", "82" }, { "username", "ann_2" }, { "nickname", "二" } },
        { { "id", "83" }, { "username", "ann_3" }, { "nickname", "三" } } };
    // The test keeps its own hold on the book given to the model, and sees there that an added
    // account arrived.
    auto accounts = std::make_shared<AccountBook>();
    PlatformLoginModel model(section, accounts);
    // Gives the user names of one page. The code is not looked at here, so a refusal has to be
    // checked by calling the path itself, as is done for the unknown user.
    auto names = [&](const nlohmann::ordered_json& parameters) {
        const nlohmann::json reply = call(model, "v1/AltAccount/list", parameters);
        std::vector<std::string> found;
        for (const auto& alt : reply["data"].value("list", nlohmann::json::array()))
            found.push_back(alt["username"]);
        return found;
    };
    EXPECT_EQ(names({ { "userId", "502" }, { "page", 1 } }), (std::vector<std::string> { "ann_1", "ann_2" }));
    EXPECT_EQ(names({ { "userId", "502" }, { "page", "2" } }), (std::vector<std::string> { "ann_3" }));
    EXPECT_TRUE(names({ { "userId", "502" }, { "page", 3 } }).empty());
    // A user without a list has its default alone.
    EXPECT_EQ(names({ { "userId", "501" }, { "page", 1 } }), (std::vector<std::string> { "zoe_1" }));
    EXPECT_EQ(call(model, "v1/AltAccount/list", { { "userId", "nobody" }, { "page", 1 } })["code"], 400);

    ASSERT_EQ(call(model, "v1/AltAccount/add", { { "userId", "502" }, { "nickname", "四号" } })["code"], 200);
    ASSERT_EQ(call(model, "v1/AltAccount/add", { { "userId", "501" }, { "nickname", "四号" } })["code"], 200);
    // Ann has four accounts now: page 2 has ann_3 and the new one, in that order.
    const auto added = names({ { "userId", "502" }, { "page", 2 } });
    ASSERT_EQ(added.size(), 2u);
    const std::string fresh = added[1];
    // Both users asked for the same nickname, yet the user names made for them differ.
    EXPECT_NE(fresh, names({ { "userId", "501" }, { "page", 1 } })[1]);
    EXPECT_EQ(accounts->accounts().count(fresh), 1u);

    EXPECT_EQ(call(model, "v1/AltAccount/setDefault", { { "userId", "502" }, { "altAccount", "zoe_1" } })["code"], 400);
    ASSERT_EQ(call(model, "v1/AltAccount/setDefault", { { "userId", "502" }, { "altAccount", fresh } })["code"], 200);
    const nlohmann::json record = smsLogin(model, "13800000002")["data"];
    EXPECT_EQ(record["altaccount"]["username"], fresh);
    EXPECT_EQ(record["altaccount"]["nickname"], "四号");
    // The login record carries the default alone; the whole list is left to the list path.
    EXPECT_FALSE(record.contains("altaccounts"));
    // Empty text clears the default, and the record then has no altaccount member.
    ASSERT_EQ(call(model, "v1/AltAccount/setDefault", { { "userId", "502" }, { "altAccount", "" } })["code"], 200);
    EXPECT_FALSE(smsLogin(model, "13800000002")["data"].contains("altaccount"));
}

// The advert's pictures are served, and "{host}" in a reply names the
// address the client reached.
TEST(PlatformLoginModel, AdvertPicturesAndTheHostInReplies)
{
    const PlatformCipher cipher("Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5", "3a5fc3ff44b8bdab2efc3a06d9290ee5");
    PlatformService service({ { "replies",
                                { { "v1/Notice/index",
                                    { { { "json", { { "code", 200 }, { "data", { { "image", "http://{host}/sdk/advert/close.png" } } } } } } } } } } },
        cipher);
    const StringResponse picture = get(service, "advert/picture.png");
    EXPECT_EQ(picture.result(), http::status::ok);
    EXPECT_EQ(picture[http::field::content_type], "image/png");
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so the check skips one
    // byte.
    EXPECT_EQ(picture.body().substr(1, 3), "PNG");
    EXPECT_EQ(get(service, "advert/close.png").result(), http::status::ok);
    EXPECT_EQ(get(service, "advert/other.png").result(), http::status::not_found);

    Request request { http::verb::post, "/sdk/v1/Notice/index", 11 };
    // The Host header, port included, is what {host} in the scripted reply is replaced with.
    request.set(http::field::host, "127.0.0.1:4567");
    for (const char* header : { "OS", "model", "Sdk-Version", "Game-Version", "Device_OS" })
        request.set(header, "x");
    // A plain form without the encode header, and the reply comes back as plain JSON to match.
    request.set(http::field::content_type, "application/x-www-form-urlencoded");
    request.body() = "gameId=1";
    request.prepare_payload();
    const StringResponse reply = std::get<StringResponse>(service.handle(request, "v1/Notice/index"));
    EXPECT_EQ(nlohmann::json::parse(reply.body())["data"]["image"], "http://127.0.0.1:4567/sdk/advert/close.png");
}

} // namespace
} // namespace standin
