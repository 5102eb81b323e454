#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using gameclienttest::GameClientPeer;
using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readDump;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

// Steps of about a row that walk a chat from its top to its end.
constexpr int kRestartWalkSteps = 16;

// The IM logins of that user the stand-in answered with that code.
size_t imLoginsAnswered(const std::string& origin, const std::string& userId, int code)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/im/logins");
    size_t count = 0;
    if (reply && reply->status == 200) {
        const nlohmann::json attempts = nlohmann::json::parse(reply->body, nullptr, false);
        for (const nlohmann::json& attempt : attempts.is_array() ? attempts : nlohmann::json::array())
            count += attempt.value("userId", "") == userId && attempt.value("code", -1) == code ? 1 : 0;
    }
    return count;
}

// The toasts and HUD texts a player's client showed.
std::vector<std::string> shownHuds(const std::filesystem::path& transcript)
{
    std::vector<std::string> huds;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "hud")
            huds.push_back(line.value("text", ""));
    }
    return huds;
}

} // namespace

// Two players in the game's group as run.sh starts the stand-in: the demo
// player A writes three messages, which B's open chat shows. Then the
// stand-in stops and starts again on its port, afresh (the test tells it A
// had joined the group); it numbers its messages on above the earlier run's.
// Both clients log in again by themselves; B writes while its link is still
// coming back (the service holds it away a while), and its message goes once
// B is back; A writes twice more. Each chat shows the messages from before
// and after the restart once each, in the order they were written, and
// neither player is told it is logged out.
TEST(GameClientChatRestartProgramTest, BothChatsKeepEveryMessageOnceInOrderAcrossARestartOfTheService)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    GameClientPeer peer(run);
    const std::filesystem::path aDir = run.folder();
    const std::filesystem::path bDir = peer.folder();
    const auto aFile = [&](const std::string& name) { return (aDir / name).string(); };
    const auto bFile = [&](const std::string& name) { return (bDir / name).string(); };
    const auto typeAndSend = [](const std::string& text) {
        return R"({"after": 30, "type": ")" + text + R"("})" "\n" R"({"after": 5, "key": "return"})" "\n";
    };
    const auto walkFiles = [](const std::function<std::string(const std::string&)>& file) {
        std::vector<std::string> paths;
        for (int step = 0; step < kRestartWalkSteps; ++step)
            paths.push_back(file("walk-" + std::to_string(step) + ".json"));
        return paths;
    };
    const std::vector<std::string> aWalk = walkFiles(aFile);
    const std::vector<std::string> bWalk = walkFiles(bFile);
    // The chat's end, its top and a walk down from there: with the keyboard
    // up the list shows two rows or so, so the walk goes a row at a time.
    // The files begin with the player's letter, so that the pictures kept
    // side by side stay apart.
    const auto lookThroughChat = [&](const std::function<std::string(const std::string&)>& file,
                                     const std::string& player, const std::vector<std::string>& walk) {
        return R"({"after": 60, "snapshot": ")" + file(player + "-end.png") + R"("})" "\n"
               R"({"after": 1, "dump": ")" + file(player + "-end.json") + R"("})" "\n"
               + dragChatToTopSteps() +
               R"({"after": 60, "snapshot": ")" + file(player + "-top.png") + R"("})" "\n"
               + walkChatDownSteps(walk);
    };

    std::string a = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    a += R"({"after": 30, "dump": ")" + aFile("a-in-chat.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "请A写重启前", "frames": 30000}})" "\n"
         R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
         + typeAndSend("重启前一") + typeAndSend("重启前二") + typeAndSend("重启前三") +
         // With the keyboard up the chat shows its newest two rows or so: B's
         // message is looked for as it comes, before the cue that follows it.
         R"({"after": 1, "wait": {"text": "B在恢复中写的", "frames": 30000}})" "\n"
         R"({"after": 1, "wait": {"text": "请A写重启后", "frames": 30000}})" "\n"
         + typeAndSend("重启后四") + typeAndSend("重启后五") + lookThroughChat(aFile, "a", aWalk);

    // B writes once the test has restarted the service and B's client has
    // been refused its way back (nothing on B's screen shows that, so the
    // test cues it with a file); the service holds B's link away until the
    // message waits for it.
    std::string b = newPlayerToChatTabSteps();
    b += R"({"after": 1, "wait": {"text": "Ostrel Demo 官方群", "frames": 3600}})" "\n"
         R"({"after": 60, "dump": ")" + bFile("b-at-list.json") + R"("})" "\n"
         R"({"after": 60, "tap": {"text": "Ostrel Demo 官方群"}})" "\n"
         R"({"after": 1, "wait": {"text": "重启前三", "frames": 30000}})" "\n"
         R"({"after": 30, "snapshot": ")" + bFile("b-before.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-before.json") + R"("})" "\n"
         R"({"after": 1, "tap": {"id": "chatInput.text"}})" "\n"
         R"({"after": 30, "type": "B在恢复中写的"})" "\n"
         R"({"after": 1, "wait": {"file": ")" + bFile("b-write.cue") + R"(", "frames": 30000}})" "\n"
         R"({"after": 1, "key": "return"})" "\n"
         R"({"after": 60, "snapshot": ")" + bFile("b-waiting.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-waiting.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "重启后五", "frames": 30000}})" "\n"
         + lookThroughChat(bFile, "b", bWalk);

    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { bFile("b-before.png"), bFile("b-waiting.png"), aFile("a-end.png"), aFile("a-top.png"),
        bFile("b-end.png"), bFile("b-top.png") } };

    run.start({ "--drive", run.writeFile("drive.jsonl", a).string() });
    peer.start({ "--drive", peer.writeFile("drive.jsonl", b).string() });
    const auto failed = [&] { return driveFailed(run) || peer.logText().find("host: drive script") != std::string::npos; };
    const auto waitFile = [&](const std::string& path) {
        return waitUntil([&] { return std::filesystem::exists(path) || failed(); }) && !failed();
    };
    const auto cue = [&](const std::string& text) {
        return postControl(run.origin(), "message",
            { { "sender", "im-admin" }, { "groupID", kGameGroup }, { "elemType", "text" }, { "text", text } });
    };
    const auto storedBy = [&](const std::string& sender, const std::string& text) {
        const std::vector<nlohmann::json> texts = groupMessages(run.origin(), kGameGroup, "text");
        return std::any_of(texts.begin(), texts.end(), [&](const nlohmann::json& message) {
            return message.value("sender", "") == sender && message.value("text", "") == text;
        });
    };
    const auto sequences = [&] {
        std::vector<uint64_t> found;
        for (const nlohmann::json& message : groupMessages(run.origin(), kGameGroup, "text"))
            found.push_back(message.value("seq", uint64_t(0)));
        return found;
    };

    // A is in the group and B on its list, about to open the chat: A writes
    // three times, and B's open chat shows them.
    ASSERT_TRUE(waitFile(aFile("a-in-chat.json")) && waitFile(bFile("b-at-list.json")))
        << run.logText() << peer.logText();
    ASSERT_TRUE(cue("请A写重启前"));
    // The dump is read while the client goes on: once it is whole.
    nlohmann::json shown;
    ASSERT_TRUE(waitUntil([&] { return !(shown = readDump(bFile("b-before.json"))).is_discarded() || failed(); })
        && !failed())
        << peer.logText();
    {
        const nlohmann::json* chat = findClass(shown, "HVGameChatView");
        ASSERT_TRUE(chat) << shown.dump();
        EXPECT_EQ(countTexts(*chat, "重启前三"), 1);
    }
    const std::vector<uint64_t> before = sequences();
    ASSERT_FALSE(before.empty());

    // The stand-in starts again afresh on its port: A, who joined during the
    // earlier run, is a member again, and B is held away until its message
    // waits for the link.
    ASSERT_TRUE(run.restartServer()) << readFile(run.folder() / "server-2.log");
    ASSERT_FALSE(std::filesystem::exists(bFile("b-waiting.json"))) << "B writes after the restart";
    ASSERT_TRUE(postControl(run.origin(), "join", { { "groupID", kGameGroup }, { "userID", "501" } }));
    ASSERT_TRUE(postControl(run.origin(), "offline", { { "userId", "502" }, { "offline", true } }));
    ASSERT_TRUE(waitUntil([&] { return imLoginsAnswered(run.origin(), "501", 0) > 0 || failed(); }));
    ASSERT_TRUE(waitUntil([&] { return imLoginsAnswered(run.origin(), "502", 6002) > 0 || failed(); }))
        << "B's link is held away";
    std::ofstream(bFile("b-write.cue")) << "";
    ASSERT_TRUE(waitFile(bFile("b-waiting.json"))) << peer.logText();
    EXPECT_FALSE(storedBy("502", "B在恢复中写的")) << "B's message waited for the link";
    const size_t bLogins = imLoginsAnswered(run.origin(), "502", 0);
    ASSERT_TRUE(postControl(run.origin(), "offline", { { "userId", "502" }, { "offline", false } }));
    ASSERT_TRUE(waitUntil([&] { return imLoginsAnswered(run.origin(), "502", 0) > bLogins || failed(); }));
    ASSERT_TRUE(waitUntil([&] { return storedBy("502", "B在恢复中写的") || failed(); })) << peer.logText();
    ASSERT_TRUE(cue("请A写重启后"));
    ASSERT_TRUE(waitUntil([&] { return storedBy("501", "重启后五") || failed(); })) << run.logText();
    const std::vector<uint64_t> after = sequences();
    ASSERT_TRUE(waitFile(aWalk.back()) && waitFile(bWalk.back())) << run.logText() << peer.logText();
    EXPECT_EQ(peer.stop(), 0);
    EXPECT_EQ(run.stop(), 0);

    // The restarted service numbered on above the earlier run.
    ASSERT_FALSE(after.empty());
    EXPECT_GT(*std::min_element(after.begin(), after.end()), *std::max_element(before.begin(), before.end()));
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end())) << nlohmann::json(after).dump();

    // Each chat shows every message once, in the order written: its end
    // and the walk from its top down each show them in that order, none
    // twice, and together show them all.
    const std::vector<std::string> order = { "重启前一", "重启前二", "重启前三", "B在恢复中写的", "重启后四", "重启后五" };
    for (const auto& [player, end, walk] : { std::tuple { "A", aFile("a-end.json"), aWalk },
             std::tuple { "B", bFile("b-end.json"), bWalk } }) {
        SCOPED_TRACE(player);
        std::vector<std::string> dumps = { end };
        dumps.insert(dumps.end(), walk.begin(), walk.end());
        const std::vector<int> seen = expectChatShowsInOrder(dumps, order);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_GE(seen[i], 1) << order[i] << " shows";
    }

    // Neither player was told it is logged out.
    for (const auto& transcript : { run.transcript(), peer.transcript() }) {
        const std::vector<std::string> huds = shownHuds(transcript);
        EXPECT_EQ(std::find_if(huds.begin(), huds.end(),
                      [](const std::string& hud) { return hud.find("尚未登录") != std::string::npos; }),
            huds.end())
            << transcript << ": " << nlohmann::json(huds).dump();
    }
}
