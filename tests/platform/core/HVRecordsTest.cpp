/*
 * Checks how loosely typed JSON becomes the SDK's records, and how login values are stored. The
 * first tests cover the mapper's coercions one value at a time, and the record tests then apply
 * them to whole replies with renamed keys and nested objects. The rest covers values derived from
 * a user record and the persistence of HVGlobal, which runs in a sandbox with its own defaults
 * file.
 */
#include "platform/core/HVGameBaseInfo.h"
#include "platform/core/HVGameUpdateInfo.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVUserInfo.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/FileIO.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using nlohmann::json;

TEST(HVModelMapper, TheTextFormOfEachKindOfValue)
{
    // A whole number loses its fraction, so 12.0 reads "12", and booleans read as "1" and "0". An
    // array is given as its JSON text.
    const struct {
        json value;
        std::string text;
    } rows[] = {
        { "abc", "abc" }, { 1, "1" }, { -7, "-7" }, { 1.5, "1.5" }, { 12.0, "12" }, { true, "1" }, { false, "0" },
        { nullptr, "" }, { json::array({ 1 }), "[1]" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(hv_descriptionOf(row.value), row.text) << row.value.dump();
}

// Each field kind reads what the mapper coerces and keeps its zero value for
// anything else.
TEST(HVModelMapper, FieldsCoerceNumbersTextsAndBooleansAndKeepZeroForTheRest)
{
    // The same value can differ by field kind. true is "1" as text but 0 as an integer, "42abc"
    // gives 42 but a false flag, and 2.9 is cut to 2, not rounded.
    const struct {
        json value;
        std::string text;
        bool flag;
        int64_t integer;
    } rows[] = {
        { 10001, "10001", true, 10001 },
        { 0, "0", false, 0 },
        { 2.9, "2.9", true, 2 },
        { true, "1", true, 0 },
        { false, "0", false, 0 },
        { "1", "1", true, 1 },
        { "YES", "YES", true, 0 },
        { "True", "True", true, 0 },
        { "no", "no", false, 0 },
        { "42abc", "42abc", false, 42 },
        { nullptr, "", false, 0 },
        { json::object(), "", false, 0 },
        { json::array(), "", false, 0 },
    };
    for (const auto& row : rows) {
        const json object { { "v", row.value } };
        // Declared anew for each row, so a field the mapper leaves alone shows zero and not the
        // previous row's value.
        std::string text;
        bool flag = false;
        int64_t integer = 0;
        hvMapText(object, "v", text);
        hvMapBool(object, "v", flag);
        hvMapInteger(object, "v", integer);
        EXPECT_EQ(text, row.text) << row.value.dump();
        EXPECT_EQ(flag, row.flag) << row.value.dump();
        EXPECT_EQ(integer, row.integer) << row.value.dump();
    }
}

TEST(HVUserInfo, TheLoginReplyMapsWithItsRenamedKeysAndRecords)
{
    // Mixes the forms a field may arrive in: numbers for texts, "0" for a flag, and null for a
    // text.
    const json reply = json::parse(R"({
        "id": 10001, "username": "player_1", "noticeStatus": 1, "isAdverts": "0", "isrealname": true,
        "auto_token": "tok", "cpsid": null, "mobile": null, "ptb": 12.5,
        "altaccount": {"id": 7, "username": "", "sign": "s"},
        "adverts": {"id": "3", "image": "http://img", "close": null},
        "gameInfo": {"id": "9"}
    })");
    const HVUserInfo info = reply.get<HVUserInfo>();
    EXPECT_EQ(info.userId, "10001");
    EXPECT_EQ(info.username, "player_1");
    EXPECT_TRUE(info.isNoticeStatus);
    EXPECT_FALSE(info.isAdverts);
    EXPECT_TRUE(info.isrealname);
    EXPECT_EQ(info.mobile, "");
    EXPECT_EQ(info.ptb, "12.5");
    ASSERT_TRUE(info.altaccount);
    EXPECT_EQ(info.altaccount->accountId, "7");
    EXPECT_FALSE(info.isHasAltAccount()) << "an unnamed alt account is none";
    ASSERT_TRUE(info.adverts);
    EXPECT_EQ(info.adverts->image, "http://img");

    // A text where a record is expected leaves the pointer empty.
    EXPECT_FALSE(json::parse(R"({"altaccount": "x"})").get<HVUserInfo>().altaccount);
    EXPECT_TRUE(json::parse(R"({"altaccount": {"username": "u"}})").get<HVUserInfo>().isHasAltAccount());

    const HVGameBaseInfo game = json::parse(R"({"id": 5, "gamename": "G", "pic1": "p"})").get<HVGameBaseInfo>();
    // Joining the three fields checks the renamed keys at once: id, gamename and pic1 give "5",
    // "G" and "p".
    EXPECT_EQ(game.gid + game.name + game.logo, "5Gp");
    EXPECT_EQ(json::parse(R"({"status": "2", "downUrl": "u"})").get<HVGameUpdateInfo>().status, 2);
}

// A nickname of spaces alone counts as missing. The mask keeps the first three and last four
// digits, so 13800138000 becomes 138****8000. The nickname 23800138000 is shown whole.
TEST(HVUserInfo, SafeNickNameFallsBackToTheUserNameAndMasksAMobileNumber)
{
    const struct {
        std::string nicename;
        std::string username;
        std::string shown;
    } rows[] = {
        { "", "13800138000", "138****8000" },
        { "   ", "13800138000", "138****8000" },
        { "Nick", "13800138000", "Nick" },
        { "", "player_1", "player_1" },
        { "", "", "" },
        { "23800138000", "", "23800138000" },
    };
    for (const auto& row : rows) {
        HVUserInfo info;
        info.nicename = row.nicename;
        info.username = row.username;
        EXPECT_EQ(info.safeNickName(), row.shown) << "'" << row.nicename << "' '" << row.username << "'";
    }
}

TEST(HVUserInfo, TheMonthCardLastsUntil900SecondsAfterItsExpiry)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    const double now = std::chrono::duration<double>(clock.wallNow().time_since_epoch()).count();
    HVUserInfo info;
    // With no expiry set there is no card.
    EXPECT_FALSE(info.isMonthcard_vip());
    for (const auto& [minutesAgo, vip] : { std::pair { 10, true }, std::pair { 20, false }, std::pair { -60, true } }) {
        // Ten minutes past the expiry is 600 seconds, within the 900; twenty minutes is 1200,
        // beyond them. The negative row puts the expiry an hour ahead.
        info.vip_expiry_time = std::to_string(static_cast<int64_t>(now) - minutesAgo * 60);
        EXPECT_EQ(info.isMonthcard_vip(), vip) << minutesAgo << " minutes after the expiry";
    }
    // The clock is a local variable installed by address, so it must be removed before the test
    // returns.
    foundation::setClock(nullptr);
}

TEST(HVGlobal, TheLoginValuesPersistAndUnknownStatesReadAsNone)
{
    // Set up before the first read, since HVGlobal is one shared object and its values must come
    // from this test's file.
    platformtest::SandboxScope sandbox;
    HVGlobal& global = HVGlobal::global();
    EXPECT_EQ(global.loginState(), HVLoginStateNone);
    EXPECT_FALSE(global.loginToken());

    global.setLoginAccount("player_1");
    global.setLoginToken("secret-token");
    global.setLoginState(HVLoginStateInGame);
    global.setLoginStyle(HVLoginStyleMobile);
    EXPECT_EQ(global.loginAccount(), "player_1");
    EXPECT_EQ(global.loginState(), HVLoginStateInGame);
    EXPECT_EQ(global.loginStyle(), HVLoginStyleMobile);

    // A new process reads the same file.
    foundation::UserDefaults restarted(platformtest::SandboxScope::kSuite);
    // A second UserDefaults on the same suite shows that the setter's value can be read outside
    // the HVGlobal object.
    EXPECT_EQ(restarted.objectForKey("HVLoginTokenKey"), "secret-token");

    global.setLoginToken(std::nullopt);
    EXPECT_FALSE(global.loginToken());
    foundation::FileError error;
    auto file = foundation::readJsonObjectFile(sandbox.defaultsFile(), error);
    ASSERT_TRUE(file) << error.message;
    // Clearing the token removes its key from the file altogether, while the account stays.
    EXPECT_FALSE(file->contains("HVLoginTokenKey"));
    EXPECT_TRUE(file->contains("HVLoginAccountKey"));
    struct stat info {};
    ASSERT_EQ(::stat(sandbox.defaultsFile().c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode. What remains must be read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds the login token";

    // Written past the typed setters, as these could not store such values. A number outside the
    // known states, a text and zero all read as none.
    for (const json& stored : { json(7), json("4"), json(0), json(-1) }) {
        HVUserDefault::hv_setObject(stored, "HVLoginStateKey");
        HVUserDefault::hv_setObject(stored, "HVLoginStyleKey");
        EXPECT_EQ(global.loginState(), HVLoginStateNone) << stored.dump();
        EXPECT_EQ(global.loginStyle(), HVLoginStyleNone) << stored.dump();
    }
}

} // namespace
