#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readDump;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

constexpr const char* kReconnectingToast = "网络连接中断，正在重新连接";
constexpr const char* kLoginToast = "尚未登录，请先登录";

// The player in the game's group chat loses the IM link and taps the chat's
// ⋯: the profile page opens with nothing but its top bar, and the player is
// told the chat is reconnecting. Once the link is back the same page reads
// the group and shows its rows. The link goes again and the player taps the
// members row: the members page shows its two headings and no member; once
// the link is back it lists each member once, with nobody pulling. The
// link goes a third time and the player searches the members: the player is
// told in the app's language that the chat is reconnecting.
TEST(GameClientChatAwayProgramTest, AGroupProfileOpenedWhileTheLinkIsDownFillsOnceItIsBack)
{
    ChatAwayRun away;
    ASSERT_TRUE(away.run().prepare());
    std::string drive = away.toGroupChatSteps() + away.cueStep("held") +
                        R"({"after": 30, "tap": {"id": "groupChat.more"}})" "\n"
                        R"({"after": 1, "wait": {"text": ")" + std::string(kReconnectingToast) + R"(", "frames": 3600}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("profile-away.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("profile-away.json") + R"("})" "\n"
                        R"({"after": 1, "wait": {"text": "群简介", "frames": 30000}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("profile-back.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("profile-back.json") + R"("})" "\n"
                        + away.cueStep("held-again") +
                        R"({"after": 30, "tap": {"text": "群成员"}})" "\n"
                        R"({"after": 1, "wait": {"text": "其他", "frames": 3600}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("members-away.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("members-away.json") + R"("})" "\n"
                        R"({"after": 1, "wait": {"text": "群主", "frames": 30000}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("members-back.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("members-back.json") + R"("})" "\n"
                        + away.cueStep("held-search") +
                        R"({"after": 30, "tap": {"id": "groupMembers.search"}})" "\n"
                        R"({"after": 30, "type": "im"})" "\n"
                        R"({"after": 5, "key": "return"})" "\n"
                        R"({"after": 1, "wait": {"opaque": ")" + std::string(kReconnectingToast) + R"(", "frames": 3600}})" "\n"
                        R"({"after": 1, "snapshot": ")" + away.file("search-away.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("search-away.json") + R"("})" "\n";
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { away.file("profile-away.png"), away.file("profile-back.png"), away.file("members-away.png"),
        away.file("members-back.png"), away.file("search-away.png") } };

    away.run().start({ "--drive", away.run().writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(away.waitFile("in-chat.json")) << away.run().logText();
    ASSERT_TRUE(away.hold(true));
    ASSERT_TRUE(away.giveCue("held"));
    ASSERT_TRUE(away.waitFile("profile-away.json")) << away.run().logText();
    // The page stays blank while the link is held down.
    const nlohmann::json blank = readDump(away.file("profile-away.json"));
    const nlohmann::json* blankPage = findClass(blank, "HVGroupInfoView");
    ASSERT_TRUE(blankPage) << blank.dump();
    EXPECT_FALSE(dumpHolds(*blankPage, "text", "群简介"));
    EXPECT_FALSE(dumpHolds(*blankPage, "text", "Ostrel Demo 官方群"));
    ASSERT_TRUE(away.hold(false));
    ASSERT_TRUE(away.waitFile("profile-back.json")) << away.run().logText();
    ASSERT_TRUE(away.hold(true));
    ASSERT_TRUE(away.giveCue("held-again"));
    ASSERT_TRUE(away.waitFile("members-away.json")) << away.run().logText();
    const nlohmann::json emptyDump = readDump(away.file("members-away.json"));
    const nlohmann::json* emptyMembers = findClass(emptyDump, "HVGroupMemberView");
    ASSERT_TRUE(emptyMembers) << emptyDump.dump();
    EXPECT_TRUE(dumpHolds(*emptyMembers, "text", "管理"));
    EXPECT_EQ(countTexts(*emptyMembers, "加群时间"), 0);
    ASSERT_TRUE(away.hold(false));
    ASSERT_TRUE(away.waitFile("members-back.json")) << away.run().logText();
    ASSERT_TRUE(away.hold(true));
    ASSERT_TRUE(away.giveCue("held-search"));
    ASSERT_TRUE(away.waitFile("search-away.json")) << away.run().logText();
    EXPECT_EQ(away.run().stop(), 0);

    // The owner and the admin under "管理", the newcomer and the player
    // under "其他", each once.
    const nlohmann::json membersDump = readDump(away.file("members-back.json"));
    const nlohmann::json* members = findClass(membersDump, "HVGroupMemberView");
    ASSERT_TRUE(members) << membersDump.dump();
    EXPECT_EQ(countTexts(*members, "加群时间"), 4) << members->dump();
    for (const char* name : { "im-owner", "im-admin", "502" })
        EXPECT_EQ(countTexts(*members, name), 1) << name;

    const nlohmann::json filled = readDump(away.file("profile-back.json"));
    const nlohmann::json* page = findClass(filled, "HVGroupInfoView");
    ASSERT_TRUE(page) << filled.dump();
    EXPECT_TRUE(dumpHolds(*page, "text", "Ostrel Demo 官方群"));
    EXPECT_TRUE(dumpHolds(*page, "text", "群简介"));
    const std::vector<std::string> huds = away.huds();
    EXPECT_NE(std::find(huds.begin(), huds.end(), kReconnectingToast), huds.end()) << nlohmann::json(huds).dump();
    EXPECT_EQ(std::find(huds.begin(), huds.end(), kLoginToast), huds.end()) << nlohmann::json(huds).dump();
    // Every toast of the drops, the search's included, reads as the app.
    for (const std::string& hud : huds)
        EXPECT_EQ(hud.find("connection"), std::string::npos) << hud;
    const nlohmann::json searched = readDump(away.file("search-away.json"));
    const nlohmann::json* searchPage = findClass(searched, "HVGroupMemberView");
    ASSERT_TRUE(searchPage) << searched.dump();
    EXPECT_TRUE(dumpHolds(searched, "text", kReconnectingToast));
}

// The player writes a text and sends a photo from the album in the game's
// group chat while its IM link is held down, leaves the chat and switches
// account from the user tab: the login page comes up with no toast asking
// to log in. Logged in again (the link free), the player finds both in the
// chat marked failed, under the player's name, the photo as it was sent.
// Each re-send reaches the group once, with no error toast, and the chat
// opened again shows each once, sent.
TEST(GameClientChatAwayProgramTest, AMessageLeftWaitingAtAnAccountSwitchShowsFailedAfterLoggingInAgain)
{
    ChatAwayRun away;
    ASSERT_TRUE(away.run().prepare());
    ASSERT_TRUE(away.putAlbumPhoto("away.png"));
    const std::string text = "切换前写的";
    std::string drive = away.toGroupChatSteps() + away.cueStep("held") + typeAndSendSteps(text)
                        + sendAlbumPhotoSteps("away.png") +
                        R"({"after": 120, "snapshot": ")" + away.file("waiting.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("waiting.json") + R"("})" "\n"
                        + switchAccountFromChatSteps() +
                        R"({"after": 60, "snapshot": ")" + away.file("login.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("login.json") + R"("})" "\n"
                        + away.cueStep("released") + loginAgainToGroupChatSteps(away.file("login-filled.png")) +
                        R"({"after": 1, "wait": {"text": ")" + text + R"(", "frames": 3600}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("failed.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("failed.json") + R"("})" "\n"
                        + resendFromMarkSteps(photoMarkTarget()) + resendFromMarkSteps(fiveCharacterTextMarkTarget(text)) +
                        R"({"after": 120, "snapshot": ")" + away.file("resent.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("resent.json") + R"("})" "\n"
                        R"({"after": 30, "tap": {"id": "groupChat.back"}})" "\n"
                        R"({"after": 1, "wait": {"text": "Ostrel Demo 官方群", "frames": 3600}})" "\n"
                        R"({"after": 60, "tap": {"text": "Ostrel Demo 官方群"}})" "\n"
                        R"({"after": 1, "wait": {"text": ")" + text + R"(", "frames": 3600}})" "\n"
                        R"({"after": 120, "snapshot": ")" + away.file("reopened.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("reopened.json") + R"("})" "\n";
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { away.file("waiting.png"), away.file("login.png"), away.file("login-filled.png"),
        away.file("failed.png"), away.file("resent.png"), away.file("reopened.png") } };
    const auto stored = [&] {
        const std::vector<nlohmann::json> messages = groupMessages(away.run().origin(), kGameGroup, "text");
        return std::count_if(messages.begin(), messages.end(),
            [&](const nlohmann::json& message) { return message.value("text", "") == text; });
    };
    const auto storedPhotos = [&] { return groupMessages(away.run().origin(), kGameGroup, "image").size(); };

    away.run().start({ "--drive", away.run().writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(away.waitFile("in-chat.json")) << away.run().logText();
    ASSERT_TRUE(away.hold(true));
    ASSERT_TRUE(away.giveCue("held"));
    ASSERT_TRUE(away.waitFile("login.json")) << away.run().logText();
    EXPECT_EQ(stored(), 0) << "the message waited for the link";
    EXPECT_EQ(storedPhotos(), 0u) << "the photo waited for the link";
    ASSERT_TRUE(away.hold(false));
    ASSERT_TRUE(away.giveCue("released"));
    ASSERT_TRUE(away.waitFile("reopened.json")) << away.run().logText();
    ASSERT_TRUE(waitUntil([&] { return (stored() == 1 && storedPhotos() == 1) || away.failed(); }))
        << away.run().logText();
    EXPECT_EQ(away.run().stop(), 0);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(storedPhotos(), 1u);

    // The switch showed no toast asking to log in, and the re-sends no error.
    const std::vector<std::string> huds = away.huds();
    EXPECT_EQ(std::find(huds.begin(), huds.end(), kLoginToast), huds.end()) << nlohmann::json(huds).dump();
    EXPECT_EQ(std::find(huds.begin(), huds.end(), "参数错误"), huds.end()) << nlohmann::json(huds).dump();
    // Back in the chat the text and the photo show once each, failed, under
    // the player's name; their failed marks offered the re-send (the
    // confirmations the drive waited for). Once re-sent, and in the chat
    // opened again, each shows once with no mark.
    const auto chatOf = [](const nlohmann::json& dump) { return findClass(dump, "HVGameChatView"); };
    struct Stage {
        const char* name;
        bool marked;
    };
    for (const Stage& stage : { Stage { "failed", true }, Stage { "resent", false }, Stage { "reopened", false } }) {
        SCOPED_TRACE(stage.name);
        const nlohmann::json dump = readDump(away.file(std::string(stage.name) + ".json"));
        const nlohmann::json* chat = chatOf(dump);
        ASSERT_TRUE(chat) << dump.dump();
        EXPECT_EQ(countTexts(*chat, text), 1);
        EXPECT_FALSE(dumpHolds(*chat, "text", kAwayPlayer)) << "the writer is named, not numbered";
        EXPECT_GE(countTexts(*chat, "Demo"), 2);
        const std::vector<ShownPhoto> photos = shownPhotos(*chat);
        ASSERT_EQ(photos.size(), 1u) << chat->dump();
        EXPECT_EQ(photos[0].marked, stage.marked);
        ASSERT_EQ(photos[0].picture.size(), 4u) << "the photo shows in its row";
        const std::vector<int> colour = colourAtMiddle(away.file(std::string(stage.name) + ".png"), photos[0].picture);
        ASSERT_EQ(colour.size(), 3u);
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(colour[channel], kAwayPhotoGreen[channel], 24) << channel;
    }
    // The drive's tap beside the photo's row landed on its failed mark.
    const nlohmann::json failedDump = readDump(away.file("failed.json"));
    const ShownPhoto failedPhoto = shownPhotos(*chatOf(failedDump)).at(0);
    const double tapX = failedPhoto.row[0] + failedPhoto.row[2] / 2 + kPhotoMarkOffset;
    const double tapY = failedPhoto.row[1] + failedPhoto.row[3] / 2;
    const nlohmann::json* mark = nullptr;
    std::vector<const nlohmann::json*> images;
    collectViews(*findClass(*chatOf(failedDump), "ImageMessageCell"), "ImageView", images);
    for (const nlohmann::json* image : images)
        mark = image->value("id", "") == "message.retry" ? image : mark;
    ASSERT_TRUE(mark);
    const std::vector<double> markFrame = mark->value("frame", std::vector<double>());
    ASSERT_EQ(markFrame.size(), 4u);
    EXPECT_TRUE(tapX >= markFrame[0] && tapX <= markFrame[0] + markFrame[2] && tapY >= markFrame[1]
        && tapY <= markFrame[1] + markFrame[3])
        << "tap at " << tapX << "," << tapY << " mark " << nlohmann::json(markFrame).dump()
        << " row " << nlohmann::json(failedPhoto.row).dump();
}

} // namespace
