/*
 * Pins the conversions between the game's JSON text and the SDK's dictionaries: a recharge becomes
 * a purchase, an update becomes a role event or nothing, and a login answer becomes the result the
 * game reads. The current time is passed into the conversions that need it, so expected strings
 * can be written out in full. Whole JSON objects are compared in the mapping tests, which makes an
 * extra key fail as surely as a missing one.
 */
#include "app/GameRequests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

using app::GameRequests::RoleEvent;
using Clock = std::chrono::system_clock;

// A local time point from its calendar fields.
Clock::time_point localTime(int year, int month, int day, int hour, int minute, int second)
{
    // The fields of std::tm are offsets: years count from 1900 and months from 0, so March 2026 is
    // stored as 126 and 2.
    std::tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date. The zero
    // left by the initialiser would claim standard time and shift summer dates by an hour in zones
    // that have it.
    fields.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&fields));
}

// The times are built in the machine's own zone, so the expected texts hold wherever the test runs
// as long as orderTime formats local time too.
TEST(GameRequestsTest, TheOrderTimeIsTheCalendarYearAndTheTwentyFourHourClock)
{
    struct Row {
        Clock::time_point when;
        const char* expected;
    };
    // 13:00 must not read as 01:00, and the last days of December belong to
    // their own year even where a week-based year would already be the next.
    const Row rows[] = {
        { localTime(2026, 3, 9, 1, 2, 3), "20260309010203" },
        { localTime(2026, 3, 9, 13, 2, 3), "20260309130203" },
        { localTime(2024, 12, 30, 23, 59, 59), "20241230235959" },
        { localTime(2027, 1, 1, 0, 0, 0), "20270101000000" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(app::GameRequests::orderTime(row.when), row.expected) << row.expected;
}

// The order id is serverId, account, productId and the order time joined by underscores: s9, acc,
// p1 and 15:06:07 on 4 May 2026 give s9_acc_p1_20260504150607. The product id key takes the price,
// 6, so p1 shows up only inside the order id. Numbers stay JSON numbers, as the price and level
// do, while the goods count is the fixed text "1".
TEST(GameRequestsTest, ARechargeMapsThePriceToTheProductIdAndJoinsTheOrderId)
{
    const Clock::time_point now = localTime(2026, 5, 4, 15, 6, 7);
    const nlohmann::json purchase = app::GameRequests::purchaseFromRecharge(
        R"({"itemName":"60 gems","price":6,"productId":"p1","serverId":"s9","account":"acc","playerName":"Lin",)"
        R"("level":12,"serverName":"East","extend":"x"})",
        now);
    const nlohmann::json expected = {
        { "TarvoSDK_IOS_PRODUCT_NAME", "60 gems" },
        { "TarvoSDK_IOS_PRODUCT_ID", 6 },
        { "TarvoSDK_IOS_CP_ORDERID", "s9_acc_p1_20260504150607" },
        { "TarvoSDK_IOS_PRODUCT_DESC", "60 gems" },
        { "TarvoSDK_IOS_PRODUCT_PRICE", 6 },
        { "TarvoSDK_IOS_GOODS_NUM", "1" },
        { "TarvoSDK_IOS_EXTRA", "s9_acc_p1_20260504150607" },
        { "TarvoSDK_IOS_ROLE_ID", "acc" },
        { "TarvoSDK_IOS_ROLE_NAME", "Lin" },
        { "TarvoSDK_IOS_ROLE_LEVEL", 12 },
        { "TarvoSDK_IOS_SERVER_ID", "s9" },
        { "TarvoSDK_IOS_SERVER_NAME", "East" },
    };
    EXPECT_EQ(purchase, expected);
}

TEST(GameRequestsTest, ARechargeWithoutUsableValuesStillMakesAnOrderOfTheKeysThatHaveValues)
{
    const Clock::time_point now = localTime(2026, 5, 4, 15, 6, 7);
    struct Row {
        const char* value;
        nlohmann::json expected;
    };
    // Three empty parts still bring their separators, hence the three underscores before the time.
    // Keys without a usable value are absent rather than empty.
    const nlohmann::json bare = { { "TarvoSDK_IOS_CP_ORDERID", "___20260504150607" },
        { "TarvoSDK_IOS_GOODS_NUM", "1" }, { "TarvoSDK_IOS_EXTRA", "___20260504150607" } };
    const Row rows[] = {
        { "not json", bare },
        { "[1,2]", bare },
        // Values that are neither strings nor numbers are left out.
        { R"({"itemName":{"a":1},"price":null,"account":true,"productId":["p"]})", bare },
    };
    for (const Row& row : rows)
        EXPECT_EQ(app::GameRequests::purchaseFromRecharge(row.value, now), row.expected) << row.value;
}

// The living value picks the kind: 1 enters a server, 2 creates a role, 3 is a level-up, and the
// text "3" counts like the number. Other values, a missing key and text that is not JSON give no
// event.
TEST(GameRequestsTest, AnUpdateChoosesTheRoleEventByLivingAndSendsNothingOtherwise)
{
    const Clock::time_point now = Clock::from_time_t(1700000000);
    struct Row {
        const char* value;
        const char* kind; // null: no event
    };
    const Row rows[] = {
        { R"({"living":1})", "TarvoSDK_SUBMIT_ROLE_ENTERSERVER" },
        { R"({"living":2})", "TarvoSDK_SUBMIT_ROLE_CREATE" },
        { R"({"living":"3"})", "TarvoSDK_SUBMIT_ROLE_LEVELUP" },
        { R"({"living":4})", nullptr },
        { R"({"living":0})", nullptr },
        { R"({"account":"a"})", nullptr },
        { "not json", nullptr },
    };
    for (const Row& row : rows) {
        const std::optional<RoleEvent> event = app::GameRequests::roleEventFromUpdate(row.value, now);
        // Stops the test on a mismatch, so the comparison below is reached only when the row has a
        // kind to compare with.
        ASSERT_EQ(event.has_value(), row.kind != nullptr) << row.value;
        if (event) {
            EXPECT_EQ(event->kind, row.kind) << row.value;
        }
    }
}

// Values keep the JSON type they came with: level stays the text "7" and serverId the number 9.
// The create time is the passed clock in whole seconds, written as text, and neither living nor
// extra reaches the role.
TEST(GameRequestsTest, AnUpdateCarriesTheRoleWithItsCreateTimeAndFixedExtensions)
{
    const std::optional<RoleEvent> event = app::GameRequests::roleEventFromUpdate(
        R"({"living":1,"account":"acc","level":"7","playerName":"Lin","serverId":9,"serverName":"East",)"
        R"("role_vip":2,"power":900,"guild_name":"Owls","gamegird":50,"transLevel":1,"extra":[1]})",
        Clock::from_time_t(1700000000));
    ASSERT_TRUE(event);
    const nlohmann::json expected = {
        { "TarvoSDK_ROLE_ID", "acc" },
        { "TarvoSDK_ROLE_LEVEL", "7" },
        { "TarvoSDK_ROLE_NAME", "Lin" },
        { "TarvoSDK_ROLE_CREATE_TIME", "1700000000" },
        { "TarvoSDK_SERVER_ID", 9 },
        { "TarvoSDK_SERVER_NAME", "East" },
        { "TarvoSDK_ROLE_VIP", 2 },
        { "TarvoSDK_ROLE_POWER", 900 },
        { "TarvoSDK_ROLE_PARTY", "Owls" },
        { "TarvoSDK_ROLE_BALANCE", 50 },
        { "TarvoSDK_ROLE_ZSLevel", 1 },
        { "TarvoSDK_ROLE_EXTENDS", { { "key1", "value1" }, { "key2", "value2" } } },
    };
    EXPECT_EQ(event->role, expected);
}

TEST(GameRequestsTest, TheLoginResultCarriesTheIdsAndTheSafeAreaRule)
{
    struct Row {
        double bottomInset;
        const char* safeArea;
    };
    // The inset acts as a switch, not a measure: 0.5 still gives the empty text, while 1 and 34
    // both give "44".
    const Row rows[] = { { 0, "" }, { 0.5, "" }, { 1, "44" }, { 34, "44" } };
    for (const Row& row : rows)
        EXPECT_EQ(app::GameRequests::safeAreaValue(row.bottomInset), row.safeArea) << row.bottomInset;

    // The SDK's sdk_userid and sdk_token are renamed to userid and token, and the last argument
    // comes out as sessid.
    const nlohmann::json verified = app::GameRequests::loginSucceeded(
        { { "sdk_userid", "u1" }, { "sdk_token", "t1" } }, "2839", "brisvantola", "44", "com.example.game");
    EXPECT_EQ(verified,
        (nlohmann::json { { "loginstate", 1 }, { "token", "t1" }, { "userid", "u1" }, { "game_id", "2839" },
            { "sdk", "brisvantola" }, { "safeArea", "44" }, { "sessid", "com.example.game" } }));
    // A result without the ids still answers, with empty texts.
    const nlohmann::json bare = app::GameRequests::loginSucceeded({}, "2839", "brisvantola", "", "b");
    EXPECT_EQ(bare["token"], "");
    EXPECT_EQ(bare["userid"], "");
}

TEST(GameRequestsTest, TheLoggedResultHidesTheToken)
{
    // The whole logged text is searched, so the token may not appear under another key either,
    // while the user id has to stay readable.
    const std::string logged = app::GameRequests::loggableResult({ { "sdk_userid", "u1" }, { "sdk_token", "secret-t" } });
    EXPECT_EQ(logged.find("secret-t"), std::string::npos) << logged;
    EXPECT_NE(logged.find("u1"), std::string::npos) << logged;
}

} // namespace
