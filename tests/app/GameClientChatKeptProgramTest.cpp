#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace gameclientchatkept {
namespace {

using gameclienttest::keepSnapshots;
using gameclienttest::readDump;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

constexpr const char* kTimedOutToast = "请求超时，请检查网络";

const std::string kQuitText = "退出前写的";
const std::string kKillText = "强关前写的";
const std::string kUnansweredText = "无回音的字";
const std::string kWhileHeldText = "掉线时来的";

// The dumped chat of a stage, or null.
const nlohmann::json* chatIn(const nlohmann::json& dump)
{
    return findClass(dump, "HVGameChatView");
}

// Whether the client logged in to the IM service again after it took its
// link as lost.
size_t loginsAgain(const std::filesystem::path& transcript)
{
    size_t count = 0;
    for (const nlohmann::json& line : transcriptLines(transcript))
        count += line.value("kind", "") == "imLogin" && line.value("again", false) && line.value("code", -1) == 0;
    return count;
}

// The snapshot and the dump of a stage, under its name.
std::string captureSteps(const ChatAwayRun& player, const std::string& name)
{
    return R"({"after": 120, "snapshot": ")" + player.file(name + ".png") + R"("})" "\n"
           R"({"after": 1, "dump": ")" + player.file(name + ".json") + R"("})" "\n";
}

// The photos the chat shows at a stage are the album's green one, and that
// many of them bear the failed mark.
void expectPhotos(const ChatAwayRun& player, const std::string& stage, size_t marked)
{
    SCOPED_TRACE(stage);
    const nlohmann::json dump = readDump(player.file(stage + ".json"));
    const nlohmann::json* chat = chatIn(dump);
    ASSERT_TRUE(chat) << dump.dump();
    const std::vector<ShownPhoto> photos = shownPhotos(*chat);
    ASSERT_FALSE(photos.empty()) << chat->dump();
    EXPECT_EQ(std::count_if(photos.begin(), photos.end(), [](const ShownPhoto& photo) { return photo.marked; }),
        static_cast<std::ptrdiff_t>(marked));
    for (const ShownPhoto& photo : photos) {
        ASSERT_EQ(photo.picture.size(), 4u) << "the photo shows in its row";
        const std::vector<int> colour = colourAtMiddle(player.file(stage + ".png"), photo.picture);
        ASSERT_EQ(colour.size(), 3u);
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(colour[channel], kAwayPhotoGreen[channel], 24) << channel;
    }
}

// How many failed marks the chat shows at a stage.
size_t marksShown(const ChatAwayRun& player, const std::string& stage)
{
    const nlohmann::json dump = readDump(player.file(stage + ".json"));
    const nlohmann::json* chat = chatIn(dump);
    std::vector<const nlohmann::json*> images;
    if (chat)
        collectViews(*chat, "ImageView", images);
    return std::count_if(images.begin(), images.end(), [](const nlohmann::json* image) {
        return image->value("id", "") == "message.retry" && image->contains("image");
    });
}

// The re-send of the one failed message whose mark the chat shows first.
const std::string kFirstMark = R"({"id": "message.retry"})";

} // namespace

// The player writes a text and sends an album photo while the IM link is
// held down, and quits the game (the quit signal, as a window's close
// leaves the loop). Started again on the same home with the link free, it
// logs in by itself and the chat shows both failed, with their marks and
// the photo's picture; each re-sent from its mark reaches the group once.
// The same run sends a photo whose upload the service holds and switches
// account at once: logged in again, the photo shows failed and is sent once.
// Then a text written while the link is held down is left by a killed
// process: the third start shows it failed, and it is sent once.
TEST(GameClientChatKeptProgramTest, MessagesThatHaveNotLeftSurviveAQuitAKillAndAnAccountSwitch)
{
    ChatAwayRun player;
    ASSERT_TRUE(player.run().prepare());
    ASSERT_TRUE(player.putAlbumPhoto("kept.png"));
    const std::string origin = player.run().origin();
    const auto stored = [&](const std::string& text) {
        const std::vector<nlohmann::json> messages = groupMessages(origin, kGameGroup, "text");
        return std::count_if(messages.begin(), messages.end(),
            [&](const nlohmann::json& message) { return message.value("text", "") == text; });
    };
    const auto storedPhotos = [&] { return groupMessages(origin, kGameGroup, "image").size(); };
    const auto chatShows = [&](const std::string& stage, const std::string& text) {
        const nlohmann::json dump = readDump(player.file(stage + ".json"));
        const nlohmann::json* chat = chatIn(dump);
        return chat ? countTexts(*chat, text) : -1;
    };
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { {} };
    for (const char* stage : { "waiting", "failed", "resent", "uploading", "switch-failed", "switch-resent",
             "kill-waiting", "kill-failed", "kill-resent" })
        pictures.paths.push_back(player.file(std::string(stage) + ".png"));

    // The first run: both wait for the link, and the game is quit.
    const std::string first = player.toGroupChatSteps() + player.cueStep("held") + typeAndSendSteps(kQuitText)
        + sendAlbumPhotoSteps("kept.png") + captureSteps(player, "waiting");
    player.run().start({ "--drive", player.run().writeFile("first.jsonl", first).string() });
    ASSERT_TRUE(player.waitFile("in-chat.json")) << player.run().logText();
    ASSERT_TRUE(player.hold(true));
    ASSERT_TRUE(player.giveCue("held"));
    ASSERT_TRUE(player.waitFile("waiting.json")) << player.run().logText();
    EXPECT_EQ(player.run().stop(), 0);
    EXPECT_EQ(stored(kQuitText), 0);
    EXPECT_EQ(storedPhotos(), 0u);
    ASSERT_TRUE(player.hold(false));

    // The second run: both come back failed and are sent; a photo uploads
    // at 切换账号; a text waits for the link when the process is killed.
    const std::string second = afterLoginToGroupChatSteps()
        + R"({"after": 1, "wait": {"text": ")" + kQuitText + R"(", "frames": 3600}})" "\n"
        + captureSteps(player, "failed") + resendFromMarkSteps(kFirstMark)
        + resendFromMarkSteps(kFirstMark) + captureSteps(player, "resent")
        + player.cueStep("slow") + sendAlbumPhotoSteps("kept.png") + captureSteps(player, "uploading")
        + switchAccountFromChatSteps() + R"({"after": 1, "dump": ")" + player.file("switched-out.json") + R"("})" "\n"
        + player.cueStep("switched")
        + loginAgainToGroupChatSteps(player.file("login-filled.png"))
        + R"({"after": 1, "wait": {"text": ")" + kQuitText + R"(", "frames": 3600}})" "\n"
        + captureSteps(player, "switch-failed") + resendFromMarkSteps(kFirstMark)
        + captureSteps(player, "switch-resent") + player.cueStep("held-again") + typeAndSendSteps(kKillText)
        + captureSteps(player, "kill-waiting");
    player.run().start({ "--drive", player.run().writeFile("second.jsonl", second).string() });
    ASSERT_TRUE(player.waitFile("resent.json")) << player.run().logText();
    ASSERT_TRUE(waitUntil([&] { return (stored(kQuitText) == 1 && storedPhotos() == 1) || player.failed(); }));
    ASSERT_TRUE(postControl(origin, "delay", { { "op", "upload" }, { "userId", kAwayPlayer }, { "ms", 600000 } }));
    ASSERT_TRUE(player.giveCue("slow"));
    ASSERT_TRUE(waitUntil([&] { return imState(origin)["delayed"].size() == 1 || player.failed(); }))
        << player.run().logText();
    ASSERT_TRUE(player.waitFile("switched-out.json")) << player.run().logText();
    // The upload is answered once the player has gone.
    ASSERT_TRUE(postControl(origin, "release", { { "op", "upload" }, { "userId", kAwayPlayer } }));
    ASSERT_TRUE(player.giveCue("switched"));
    ASSERT_TRUE(player.waitFile("switch-resent.json")) << player.run().logText();
    ASSERT_TRUE(waitUntil([&] { return storedPhotos() == 2 || player.failed(); }));
    ASSERT_TRUE(player.hold(true));
    ASSERT_TRUE(player.giveCue("held-again"));
    ASSERT_TRUE(player.waitFile("kill-waiting.json")) << player.run().logText();
    player.run().kill();
    ASSERT_TRUE(player.hold(false));

    // The third run: the text left by the killed process.
    const std::string third = afterLoginToGroupChatSteps()
        + R"({"after": 1, "wait": {"text": ")" + kKillText + R"(", "frames": 3600}})" "\n"
        + captureSteps(player, "kill-failed") + resendFromMarkSteps(kFirstMark)
        + captureSteps(player, "kill-resent");
    player.run().start({ "--drive", player.run().writeFile("third.jsonl", third).string() });
    ASSERT_TRUE(player.waitFile("kill-resent.json")) << player.run().logText();
    ASSERT_TRUE(waitUntil([&] { return stored(kKillText) == 1 || player.failed(); }));
    EXPECT_EQ(player.run().stop(), 0);

    // Each message reached the group once.
    EXPECT_EQ(stored(kQuitText), 1);
    EXPECT_EQ(stored(kKillText), 1);
    EXPECT_EQ(storedPhotos(), 2u);
    // The rows as the player saw them: failed with the mark and the picture
    // after each start, once each, and plain once sent.
    expectPhotos(player, "failed", 1);
    expectPhotos(player, "resent", 0);
    expectPhotos(player, "switch-failed", 1);
    expectPhotos(player, "switch-resent", 0);
    for (const auto& [stage, text, marks] : { std::tuple { "failed", kQuitText, 2u },
             std::tuple { "resent", kQuitText, 0u }, std::tuple { "switch-failed", kQuitText, 1u },
             std::tuple { "kill-failed", kKillText, 1u }, std::tuple { "kill-resent", kKillText, 0u } }) {
        EXPECT_EQ(chatShows(stage, text), 1) << stage;
        EXPECT_EQ(marksShown(player, stage), marks) << stage;
    }
}

// With short bounds for the link, as a player's settings can give them: a
// send whose answer the service holds ends failed within the bound with its
// mark and a toast, and its re-send from the mark leaves one message at the
// service once the held call takes effect too. Then the service answers
// nothing on the player's connection, which stays open: the client notices,
// logs in again on a new one, and the open chat catches up with what was
// written meanwhile. Before that, a long road of quiet links with pings
// answered never took the link as lost.
TEST(GameClientChatKeptProgramTest, AnUnansweredSendEndsFailedAndASilentLinkIsNoticed)
{
    ChatAwayRun player;
    ASSERT_TRUE(player.run().prepare());
    const std::string origin = player.run().origin();
    const auto stored = [&](const std::string& text) {
        const std::vector<nlohmann::json> messages = groupMessages(origin, kGameGroup, "text");
        return std::count_if(messages.begin(), messages.end(),
            [&](const nlohmann::json& message) { return message.value("text", "") == text; });
    };
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { player.file("timed-out.png"), player.file("resent-once.png"), player.file("caught-up.png") } };

    const std::string drive = player.toGroupChatSteps() + player.cueStep("slow") + typeAndSendSteps(kUnansweredText)
        + R"({"after": 1, "wait": {"opaque": ")" + std::string(kTimedOutToast) + R"(", "frames": 3600}})" "\n"
        + captureSteps(player, "timed-out")
        + R"({"after": 30, "tap": {"text": ")" + kUnansweredText + R"(", "offset": [-140, 0]}})" "\n"
        + R"({"after": 1, "wait": {"keyboard": "hidden", "frames": 600}})" "\n"
        + resendFromMarkSteps(kFirstMark) + captureSteps(player, "resent-once")
        + player.cueStep("silent")
        + R"({"after": 1, "wait": {"text": ")" + kWhileHeldText + R"(", "frames": 30000}})" "\n"
        + captureSteps(player, "caught-up");
    player.run().start({ "--drive", player.run().writeFile("drive.jsonl", drive).string(), "--setting",
        "im.replyTimeoutSeconds=4", "--setting", "im.keepAliveSeconds=5" });
    ASSERT_TRUE(player.waitFile("in-chat.json")) << player.run().logText();
    EXPECT_EQ(loginsAgain(player.run().transcript()), 0u) << "a link whose pings are answered stays";
    ASSERT_TRUE(postControl(origin, "delay", { { "op", "sendMessage" }, { "userId", kAwayPlayer }, { "ms", 600000 } }));
    ASSERT_TRUE(player.giveCue("slow"));
    ASSERT_TRUE(player.waitFile("resent-once.json")) << player.run().logText();
    ASSERT_TRUE(waitUntil([&] { return stored(kUnansweredText) == 1 || player.failed(); }));
    // The first call, held until now, takes effect as the same message.
    ASSERT_TRUE(postControl(origin, "release", { { "op", "sendMessage" }, { "userId", kAwayPlayer } }));
    ASSERT_TRUE(waitUntil([&] { return imState(origin)["delayed"].empty(); }));
    EXPECT_EQ(stored(kUnansweredText), 1);

    ASSERT_TRUE(postControl(origin, "hold", { { "userId", kAwayPlayer }, { "held", true } }));
    ASSERT_TRUE(postControl(origin, "message",
        { { "sender", "im-admin" }, { "groupID", kGameGroup }, { "elemType", "text" }, { "text", kWhileHeldText } }));
    ASSERT_TRUE(player.giveCue("silent"));
    ASSERT_TRUE(player.waitFile("caught-up.json")) << player.run().logText();
    EXPECT_EQ(player.run().stop(), 0);
    EXPECT_EQ(loginsAgain(player.run().transcript()), 1u);
    EXPECT_EQ(stored(kUnansweredText), 1);

    const std::vector<std::string> huds = player.huds();
    EXPECT_EQ(std::count(huds.begin(), huds.end(), kTimedOutToast), 1) << nlohmann::json(huds).dump();
    struct Stage {
        const char* name;
        const std::string& text;
        size_t marks;
    };
    for (const Stage& stage : { Stage { "timed-out", kUnansweredText, 1 },
             Stage { "resent-once", kUnansweredText, 0 }, Stage { "caught-up", kWhileHeldText, 0 } }) {
        SCOPED_TRACE(stage.name);
        const nlohmann::json dump = readDump(player.file(std::string(stage.name) + ".json"));
        const nlohmann::json* chat = chatIn(dump);
        ASSERT_TRUE(chat) << dump.dump();
        EXPECT_EQ(countTexts(*chat, stage.text), 1);
        EXPECT_EQ(marksShown(player, stage.name), stage.marks);
        EXPECT_EQ(countClass(*chat, "ActivityIndicator"), 0) << "nothing spins";
    }
}

} // namespace gameclientchatkept
