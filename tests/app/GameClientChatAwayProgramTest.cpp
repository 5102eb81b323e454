#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readDump;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

constexpr const char* kAwayPlayer = "501";
constexpr const char* kReconnectingToast = "网络连接中断，正在重新连接";
constexpr const char* kLoginToast = "尚未登录，请先登录";

// The demo player of the shipped scenario in the game's group chat, with
// the stand-in IM service holding its link down on the test's word.
class ChatAwayRun {
public:
    ChatAwayRun()
        : m_run(GameClientRun::AsRunScript {})
    {
    }

    GameClientRun& run() { return m_run; }
    std::string file(const std::string& name) const { return (m_run.transcript().parent_path() / name).string(); }

    // The login, the chat tab and the join of the game's group, then a dump
    // that says the player is in its chat.
    std::string toGroupChatSteps()
    {
        return GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps() +
               R"({"after": 30, "dump": ")" + file("in-chat.json") + R"("})" "\n";
    }
    // A step that waits for the test's cue of that name.
    std::string cueStep(const std::string& name) const
    {
        return R"({"after": 1, "wait": {"file": ")" + file(name) + R"(", "frames": 30000}})" "\n";
    }
    bool giveCue(const std::string& name) const
    {
        std::ofstream(file(name)) << "go\n";
        return std::filesystem::exists(file(name));
    }

    bool failed() const { return driveFailed(m_run); }
    bool waitFile(const std::string& name) const
    {
        return waitUntil([&] { return std::filesystem::exists(file(name)) || failed(); }) && !failed();
    }

    // Holds the player's link down until the client has had a login refused,
    // or lets it back.
    bool hold(bool held) const
    {
        const size_t before = refusedLogins();
        if (!postControl(m_run.origin(), "offline", { { "userId", kAwayPlayer }, { "offline", held } }))
            return false;
        return !held || waitUntil([&] { return refusedLogins() > before || failed(); });
    }

    std::vector<std::string> huds() const
    {
        std::vector<std::string> texts;
        for (const nlohmann::json& line : transcriptLines(m_run.transcript())) {
            if (line.value("kind", "") == "hud")
                texts.push_back(line.value("text", ""));
        }
        return texts;
    }

private:
    size_t refusedLogins() const
    {
        httplib::Client client(m_run.origin());
        const auto reply = client.Get("/channel-control/im/logins");
        size_t refused = 0;
        if (reply && reply->status == 200) {
            for (const nlohmann::json& attempt : nlohmann::json::parse(reply->body, nullptr, false))
                refused += attempt.value("userId", "") == kAwayPlayer && attempt.value("code", 0) == 6002 ? 1 : 0;
        }
        return refused;
    }

    GameClientRun m_run;
};

// The player in the game's group chat loses the IM link and taps the chat's
// ⋯: the profile page opens with nothing but its top bar, and the player is
// told the chat is reconnecting. Once the link is back the same page reads
// the group and shows its rows. The link goes again and the player taps the
// members row: the members page shows its two headings and no member; once
// the link is back it lists each member once, with nobody pulling.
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
                        R"({"after": 1, "dump": ")" + away.file("members-back.json") + R"("})" "\n";
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { away.file("profile-away.png"), away.file("profile-back.png"), away.file("members-away.png"),
        away.file("members-back.png") } };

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
}

// The player writes in the game's group chat while its IM link is held
// down, leaves the chat and switches account from the user tab: the login
// page comes up with no toast asking to log in. Logged in again (the link
// free), the player finds the message in the chat marked failed, and its
// re-send reaches the group.
TEST(GameClientChatAwayProgramTest, AMessageLeftWaitingAtAnAccountSwitchShowsFailedAfterLoggingInAgain)
{
    ChatAwayRun away;
    ASSERT_TRUE(away.run().prepare());
    const std::string text = "切换前写的";
    std::string drive = away.toGroupChatSteps() + away.cueStep("held") +
                        R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
                        R"({"after": 30, "type": ")" + text + R"("})" "\n"
                        R"({"after": 5, "key": "return"})" "\n"
                        R"({"after": 120, "snapshot": ")" + away.file("waiting.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("waiting.json") + R"("})" "\n"
                        R"({"after": 30, "tap": {"id": "groupChat.back"}})" "\n"
                        R"({"after": 60, "tap": {"id": "hv_tab_3"}})" "\n"
                        R"({"after": 1, "wait": {"text": "平台币", "frames": 3600}})" "\n"
                        R"({"after": 30, "tap": {"id": "hv_user_switch"}})" "\n"
                        R"({"after": 1, "wait": {"text": "您确定要立即切换登录账号吗？", "frames": 600}})" "\n"
                        R"({"after": 30, "tap": {"text": "确定"}})" "\n"
                        R"({"after": 1, "wait": {"text": "获取验证码", "frames": 3600}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("login.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("login.json") + R"("})" "\n"
                        + away.cueStep("released") +
                        R"({"after": 60, "tap": [200, 129]})" "\n"
                        R"({"after": 5, "type": "13800138000"})" "\n"
                        R"({"after": 5, "tap": {"text": "获取验证码"}})" "\n"
                        R"({"after": 60, "tap": [220, 169]})" "\n"
                        R"({"after": 5, "type": "1234"})" "\n"
                        + GameClientRun::kTapBesideThePageStep +
                        R"({"after": 20, "tap": [65, 226]})" "\n"
                        R"({"after": 5, "snapshot": ")" + away.file("login-filled.png") + R"("})" "\n"
                        R"({"after": 5, "tap": {"text": "立即登陆"}})" "\n"
                        R"({"after": 1, "wait": {"gone": "立即登陆", "frames": 3600}})" "\n"
                        + GameClientRun::openPanelAfterLoginSteps() +
                        R"({"after": 30, "tap": {"id": "hv_tab_0"}})" "\n"
                        R"({"after": 1, "wait": {"text": "群聊列表", "frames": 3600}})" "\n"
                        R"({"after": 1, "wait": {"text": "Ostrel Demo 官方群", "frames": 3600}})" "\n"
                        R"({"after": 60, "tap": {"text": "Ostrel Demo 官方群"}})" "\n"
                        R"({"after": 1, "wait": {"text": ")" + text + R"(", "frames": 3600}})" "\n"
                        R"({"after": 60, "snapshot": ")" + away.file("failed.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("failed.json") + R"("})" "\n"
                        R"({"after": 1, "tap": {"text": ")" + text + R"(", "offset": [-66, 0]}})" "\n"
                        R"({"after": 1, "wait": {"text": "确定重发此消息吗？", "frames": 600}})" "\n"
                        R"({"after": 30, "tap": {"text": "重发"}})" "\n"
                        R"({"after": 1, "wait": {"gone": "确定重发此消息吗？", "frames": 600}})" "\n"
                        R"({"after": 120, "snapshot": ")" + away.file("resent.png") + R"("})" "\n"
                        R"({"after": 1, "dump": ")" + away.file("resent.json") + R"("})" "\n";
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { away.file("waiting.png"), away.file("login.png"), away.file("login-filled.png"),
        away.file("failed.png"), away.file("resent.png") } };
    const auto stored = [&] {
        const std::vector<nlohmann::json> messages = groupMessages(away.run().origin(), kGameGroup, "text");
        return std::count_if(messages.begin(), messages.end(),
            [&](const nlohmann::json& message) { return message.value("text", "") == text; });
    };

    away.run().start({ "--drive", away.run().writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(away.waitFile("in-chat.json")) << away.run().logText();
    ASSERT_TRUE(away.hold(true));
    ASSERT_TRUE(away.giveCue("held"));
    ASSERT_TRUE(away.waitFile("login.json")) << away.run().logText();
    EXPECT_EQ(stored(), 0) << "the message waited for the link";
    ASSERT_TRUE(away.hold(false));
    ASSERT_TRUE(away.giveCue("released"));
    ASSERT_TRUE(away.waitFile("resent.json")) << away.run().logText();
    ASSERT_TRUE(waitUntil([&] { return stored() == 1 || away.failed(); })) << away.run().logText();
    EXPECT_EQ(away.run().stop(), 0);

    // The switch showed no toast asking to log in.
    const std::vector<std::string> huds = away.huds();
    EXPECT_EQ(std::find(huds.begin(), huds.end(), kLoginToast), huds.end()) << nlohmann::json(huds).dump();
    // Back in the chat the message shows once; its failed mark offered the
    // re-send (the confirmation the drive waited for), and once re-sent it
    // shows once still.
    const auto chatOf = [](const nlohmann::json& dump) { return findClass(dump, "HVGameChatView"); };
    const nlohmann::json failedDump = readDump(away.file("failed.json"));
    const nlohmann::json* failedChat = chatOf(failedDump);
    ASSERT_TRUE(failedChat) << failedDump.dump();
    EXPECT_EQ(countTexts(*failedChat, text), 1);
    const nlohmann::json resentDump = readDump(away.file("resent.json"));
    const nlohmann::json* resentChat = chatOf(resentDump);
    ASSERT_TRUE(resentChat) << resentDump.dump();
    EXPECT_EQ(countTexts(*resentChat, text), 1);
}

} // namespace
