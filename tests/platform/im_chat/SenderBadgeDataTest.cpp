/*
 * Checks the JSON that goes out with a chat message: the sender's badge data and the offline push
 * payload. Badge cases run from a table, where each row is turned into a user record, serialized,
 * parsed back and compared whole with the expected object. A separate case passes no user record
 * at all. The push test also depends on a process-wide setting, which has to be overridden before
 * the payloads are built.
 */
#include "platform/im_chat/SenderBadgeData.h"

#include "platform/core/HVUserInfo.h"

#include "os/foundation/Settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

struct BadgeDataRow {
    const char* name;
    std::string groupID;
    // Empty means the group has no member record for the sender: the key is still written, as role
    // 0. Only an empty groupID drops ownerRole altogether.
    std::optional<uint32_t> role;
    bool vip;
    std::string rLevel;
    std::string rLevelBackground;
    bool isManager;
    // Compared as parsed JSON, so key order is irrelevant, but a missing or additional key fails
    // the row, and 300 does not equal "300".
    nlohmann::json expected;
};

HVUserInfo badgeTestUser(const BadgeDataRow& row)
{
    HVUserInfo user;
    user.userId = "me";
    // Far in the future, so the VIP state does not depend on the clock.
    user.vip_expiry_time = row.vip ? "4102444800" : "";
    user.rLevel = row.rLevel;
    user.rLevelBackground = row.rLevelBackground;
    user.isManager = row.isManager;
    return user;
}

} // namespace

// The group ID decides about isManager: "@GAME#123@USER#9" contains "@USER#" and gets the key as 0
// or 1, while "@GAME#123_1" gets none even for a manager. RLevel needs both title and colour.
TEST(SenderBadgeData, BadgeObjectHasExactlyTheKeysItsConditionsAllow)
{
    const std::vector<BadgeDataRow> rows = {
        { "VIP admin without title in a game group", "@GAME#123_1", 300u, true, "", "", true,
            { { "ownerRole", 300 }, { "ownerIsVip", 1 } } },
        { "player group carries the manager flag", "@GAME#123@USER#9", 200u, false, "", "", true,
            { { "ownerRole", 200 }, { "ownerIsVip", 0 }, { "isManager", 1 } } },
        { "player group, not a manager", "@USER#9", 400u, false, "", "", false,
            { { "ownerRole", 400 }, { "ownerIsVip", 0 }, { "isManager", 0 } } },
        { "no member record yet gives role 0", "@GAME#123_1", std::nullopt, false, "", "", false,
            { { "ownerRole", 0 }, { "ownerIsVip", 0 } } },
        { "title with its colour", "@GAME#123_1", 200u, false, "富豪", "FF8800", false,
            { { "ownerRole", 200 }, { "ownerIsVip", 0 },
                { "RLevel", { { "name", "富豪" }, { "background", "FF8800" } } } } },
        { "title without colour is left out", "@GAME#123_1", 200u, false, "富豪", "", false,
            { { "ownerRole", 200 }, { "ownerIsVip", 0 } } },
        { "colour without title is left out", "@GAME#123_1", 200u, false, "", "FF8800", false,
            { { "ownerRole", 200 }, { "ownerIsVip", 0 } } },
        { "one-to-one has neither role nor manager", "", 300u, true, "富豪", "FF8800", true,
            { { "ownerIsVip", 1 }, { "RLevel", { { "name", "富豪" }, { "background", "FF8800" } } } } },
    };
    for (const BadgeDataRow& row : rows) {
        SCOPED_TRACE(row.name);
        const HVUserInfo user = badgeTestUser(row);
        const std::string text = SenderBadgeData::cloudCustomData(row.groupID, row.role, &user);
        // The search for spaces below works only while no row has a space in its title or colour.
        EXPECT_EQ(nlohmann::json::parse(text), row.expected);
        // Compact, and numbers stay numbers.
        EXPECT_EQ(text.find(' '), std::string::npos);
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

TEST(SenderBadgeData, WithoutUserRecordTheSenderIsPlain)
{
    // The player group ID still brings isManager, as 0, although there is no record to read it
    // from.
    EXPECT_EQ(SenderBadgeData::badgeObject("@USER#1", 200u, nullptr),
        nlohmann::json({ { "ownerRole", 200 }, { "ownerIsVip", 0 }, { "isManager", 0 } }));
}

TEST(SenderBadgeData, PushExtensionNamesTheGroupOrTheSender)
{
    foundation::Settings::shared().setOverride("im.pushChannelId", "chat-channel");
    struct PushRow {
        const char* name;
        SenderBadgeData::PushSource source;
        nlohmann::json entity;
    };
    // A group push names the group as sender with chatType 2. A one-to-one push names the user
    // with chatType 1, ignores the group name, and falls back to the user id when the nickname is
    // empty.
    const std::vector<PushRow> rows = {
        { "group chat", { "@GAME#123_1", "游戏群", "hi", "me", "我", "http://face" },
            { { "action", 1 }, { "content", "hi" }, { "sender", "@GAME#123_1" }, { "nickname", "游戏群" },
                { "faceUrl", "http://face" }, { "chatType", 2 } } },
        { "one-to-one chat", { "", "ignored", "[图片]", "me", "我", "" },
            { { "action", 1 }, { "content", "[图片]" }, { "sender", "me" }, { "nickname", "我" }, { "faceUrl", "" },
                { "chatType", 1 } } },
        { "one-to-one without nickname uses the id", { "", "", "", "me", "", "" },
            { { "action", 1 }, { "content", "" }, { "sender", "me" }, { "nickname", "me" }, { "faceUrl", "" },
                { "chatType", 1 } } },
    };
    // The checks are EXPECT, not ASSERT, so a failed row does not return early and leave the
    // override in place for later tests.
    for (const PushRow& row : rows) {
        SCOPED_TRACE(row.name);
        const vendors::im::V2TIMOfflinePushInfo info = SenderBadgeData::offlinePushInfo(row.source);
        EXPECT_EQ(nlohmann::json::parse(info.ext), nlohmann::json({ { "entity", row.entity } }));
        EXPECT_NE(info.ext.find('\n'), std::string::npos) << "pretty-printed";
        EXPECT_EQ(info.androidOPPOChannelID, "chat-channel");
        EXPECT_TRUE(info.title.empty());
        EXPECT_TRUE(info.desc.empty());
        EXPECT_FALSE(info.disablePush);
    }
    foundation::Settings::shared().setOverride("im.pushChannelId", nullptr);
}
