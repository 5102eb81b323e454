#include "GameClientChatTestSupport.h"

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using gameclienttest::readDump;
using gameclientchattest::driveFailed;
using gameclientchattest::dumpFind;
using gameclientchattest::groupMessages;
using gameclientchattest::imState;
using gameclientchattest::joinGameGroupSteps;
using gameclientchattest::kGameGroup;
using gameclientchattest::openChatTabSteps;
using gameclientchattest::postControl;
using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readFile;
using gameclienttest::waitUntil;

// The player's own message, the newest row, and another member's on the row
// above it.
constexpr const char* kOwnMessage = "我的消息";
constexpr const char* kOtherMessage = "别人的消息";
// The tip of the scenario's new player (a member of the group) leaving it.
constexpr const char* kQuitTip = "\"502\"退出了群聊";

// The frame [x, y, w, h] of the first shown view whose `key` is `value`;
// null when there is none.
nlohmann::json dumpedFrame(const nlohmann::json& dump, const std::string& key, const std::string& value)
{
    const nlohmann::json* view = dumpFind(dump, key, value);
    return view ? (*view)["frame"] : nlohmann::json();
}

bool playerIsMember(const std::string& origin)
{
    const nlohmann::json state = imState(origin);
    if (!state.is_object() || !state.contains("groups"))
        return false;
    const nlohmann::json members
        = state["groups"].value(kGameGroup, nlohmann::json::object()).value("members", nlohmann::json::array());
    return std::any_of(members.begin(), members.end(),
        [](const nlohmann::json& member) { return member.value("userID", "") == "501"; });
}

// Whether the service carried the player's text into the group.
bool playerSent(const std::string& origin, const std::string& text)
{
    const std::vector<nlohmann::json> texts = groupMessages(origin, kGameGroup, "text");
    return std::any_of(texts.begin(), texts.end(), [&](const nlohmann::json& message) {
        return message.value("sender", "") == "501" && message.value("text", "") == text;
    });
}

// One way to put something up under the input bar, and one place on the
// message list to tap to put it away again.
struct ListTap {
    const char* opener;
    const char* spot;
    std::string tap; // the drive step's "tap" value
};

// The drive steps of one list tap: put it up, dump the tree, tap, dump it
// again.
std::string listTapSteps(const ListTap& tap, const std::string& before, const std::string& after)
{
    return R"({"after": 30, "tap": {"id": ")" + std::string(tap.opener) + R"("}})" "\n"
           R"({"after": 45, "dump": ")" + before + R"("})" "\n"
           R"({"after": 1, "tap": )" + tap.tap + "}\n"
           R"({"after": 45, "dump": ")" + after + R"("})" "\n";
}

// Whether the dumped screen shows the keyboard, the emoji panel or the more
// panel.
bool somethingUnderTheBar(const nlohmann::json& dump)
{
    return dumpFind(dump, "class", "KeyboardWindow") || dumpFind(dump, "class", "InputFaceView")
        || dumpFind(dump, "class", "InputMoreView");
}

} // namespace

// The demo player chats in the game's group: a member's message, then the
// player's own, then the tip that another member left. Whatever is up under
// the input bar (the keyboard, the emoji panel, the more panel, the more
// panel still up after a photo went) goes away with a tap on the message
// list, through the app's touches: on the tip's row beside the tip, beside
// the player's own bubble on the row above it, on the border of those two
// rows, beside the member's bubble further up and beside the photo.
TEST(GameClientChatInputProgramTest, ATapOnTheMessageListPutsAwayTheKeyboardAndThePanels)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path album = run.home() / "Library" / "PhotoAlbum";
    std::filesystem::create_directories(album);
    std::filesystem::copy_file(std::string(OSTREL_SOURCE_DIR) + "/demo/game/heart.png", album / "heart.png");
    const std::filesystem::path dir = run.folder();
    const auto file = [&](const std::string& name) { return (dir / name).string(); };

    // The tip row is 40 points high with its tip 8 below its top and 24 high;
    // rows stand under the page's bar down to 50 points from the top, so
    // each spot lies below that in every state it is tapped in.
    const auto beside = [](const char* text, double x, double y) {
        return nlohmann::json { { "text", text }, { "offset", { x, y } } }.dump();
    };
    const std::string besideTip = beside(kQuitTip, -110, 0);
    const std::string besideOwn = beside(kOwnMessage, -140, 0);
    const std::string onBorder = beside(kQuitTip, 0, -20);
    const std::string besideOther = beside(kOtherMessage, 80, 12);
    const std::vector<ListTap> taps = {
        { "chatInput.text", "on the tip's row", besideTip },
        { "chatInput.text", "beside the own bubble", besideOwn },
        { "chatInput.text", "on the border of two rows", onBorder },
        { "chatInput.face", "on the tip's row", besideTip },
        { "chatInput.face", "beside the own bubble", besideOwn },
        { "chatInput.face", "on the border of two rows", onBorder },
        { "chatInput.more", "on the tip's row", besideTip },
        { "chatInput.more", "beside the own bubble", besideOwn },
        { "chatInput.more", "on the border of two rows", onBorder },
        { "chatInput.more", "beside the member's bubble further up", besideOther },
    };

    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    drive += R"({"after": 1, "wait": {"text": ")" + std::string(kOtherMessage) + R"(", "frames": 7200}})" "\n"
             R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
             R"({"after": 5, "type": ")" + std::string(kOwnMessage) + R"("})" "\n"
             R"({"after": 5, "key": "return"})" "\n"
             R"({"after": 1, "wait": {"text": "退出了群聊", "frames": 7200}})" "\n";
    for (size_t i = 0; i < taps.size(); ++i) {
        drive += listTapSteps(taps[i], file("up-" + std::to_string(i) + ".json"), file("tapped-" + std::to_string(i) + ".json"));
        if (i % 3 == 0)
            drive += R"({"after": 1, "snapshot": ")" + file("tapped-" + std::to_string(i) + ".png") + R"("})" "\n";
    }
    // A photo from the more panel, which stays up after it went.
    drive += R"({"after": 30, "tap": {"id": "chatInput.more"}})" "\n"
             R"({"after": 30, "tap": {"id": "photo"}})" "\n"
             R"({"after": 1, "wait": {"text": "heart.png", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "heart.png"}})" "\n"
             R"({"after": 1, "wait": {"gone": "heart.png", "frames": 3600}})" "\n"
             R"({"after": 60, "dump": ")" + file("photo-sent.json") + R"("})" "\n"
             R"({"after": 1, "snapshot": ")" + file("photo-sent.png") + R"("})" "\n"
             R"({"after": 1, "tap": {"class": "ImageMessageCell", "offset": [-110, 0]}})" "\n"
             R"({"after": 45, "dump": ")" + file("photo-tapped.json") + R"("})" "\n"
             R"({"after": 1, "snapshot": ")" + file("photo-tapped.png") + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    // The member writes once the player is in the group; the other member
    // leaves once the player's own message went.
    ASSERT_TRUE(waitUntil([&] { return playerIsMember(run.origin()) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    ASSERT_TRUE(postControl(run.origin(), "message",
        { { "sender", "im-admin" }, { "groupID", kGameGroup }, { "elemType", "text" }, { "text", kOtherMessage } }));
    ASSERT_TRUE(waitUntil([&] { return playerSent(run.origin(), kOwnMessage) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    ASSERT_TRUE(postControl(run.origin(), "quit", { { "groupID", kGameGroup }, { "userID", "502" } }));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(file("photo-tapped.png")) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ file("tapped-0.png"), file("tapped-3.png"), file("tapped-6.png"), file("tapped-9.png"),
        file("photo-sent.png"), file("photo-tapped.png") });

    // The input bar at rest stands on the chat's bottom: 375 points less the
    // gap of 6 and its own 49.
    const auto expectAtRest = [](const nlohmann::json& dump) {
        EXPECT_FALSE(somethingUnderTheBar(dump));
        const nlohmann::json bar = dumpedFrame(dump, "class", "ChatInputBar");
        ASSERT_TRUE(bar.is_array());
        EXPECT_EQ(bar[1].get<double>(), 375 - 6 - 49);
        EXPECT_TRUE(dumpFind(dump, "id", "chatInput.face")) << "the bar is back to typing";
    };
    for (size_t i = 0; i < taps.size(); ++i) {
        SCOPED_TRACE(std::string(taps[i].opener) + " up, tap " + taps[i].spot);
        const nlohmann::json up = readDump(file("up-" + std::to_string(i) + ".json"));
        ASSERT_TRUE(somethingUnderTheBar(up)) << "it was up before the tap";
        expectAtRest(readDump(file("tapped-" + std::to_string(i) + ".json")));
    }
    SCOPED_TRACE("the more panel left up by a photo");
    const nlohmann::json photo = readDump(file("photo-sent.json"));
    EXPECT_TRUE(dumpFind(photo, "class", "ImageMessageCell"));
    ASSERT_TRUE(dumpFind(photo, "class", "InputMoreView"));
    expectAtRest(readDump(file("photo-tapped.json")));
}
