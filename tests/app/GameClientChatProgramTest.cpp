#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using gameclienttest::GameClientPeer;
using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

// The red packet the shipped scenario keeps in the game's group.
constexpr const char* kPacketBless = "官方群开服福包";

bool hasHttpLine(const GameClientRun& run, const std::string& path)
{
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "http" && line.value("url", "").ends_with(path))
            return true;
    }
    return false;
}

// The transcript's platform requests to the chat tools and IM calls, in
// order, as "http <path>" and "im <op>".
std::vector<std::string> chatRoad(const std::vector<nlohmann::json>& lines)
{
    std::vector<std::string> road;
    for (const nlohmann::json& line : lines) {
        const std::string kind = line.value("kind", "");
        const std::string url = line.value("url", "");
        if (kind == "http" && url.find("/sdk/v1/ChatTools/") != std::string::npos)
            road.push_back("http " + url.substr(url.find("/sdk/") + 5));
        else if (kind == "imCall")
            road.push_back("im " + line.value("op", ""));
    }
    return road;
}

// Whether `wanted` shows in `road` in that order, other entries between.
bool inOrder(const std::vector<std::string>& road, const std::vector<std::string>& wanted)
{
    auto at = road.begin();
    for (const std::string& step : wanted) {
        at = std::find(at, road.end(), step);
        if (at == road.end())
            return false;
        ++at;
    }
    return true;
}

// The shown texts under a dumped view, each with its frame [x, y, w, h].
void dumpTexts(const nlohmann::json& node, std::vector<std::pair<std::string, nlohmann::json>>& found)
{
    if (!node.is_object() || node.value("hidden", false) || node.value("alpha", 1.0) == 0)
        return;
    if (!node.value("text", "").empty())
        found.emplace_back(node["text"], node["frame"]);
    for (const nlohmann::json& child : node.value("subviews", nlohmann::json::array()))
        dumpTexts(child, found);
}

// Whether two dumped frames [x, y, w, h] overlap.
bool framesOverlap(const nlohmann::json& a, const nlohmann::json& b)
{
    return a[0].get<double>() < b[0].get<double>() + b[2].get<double>()
        && b[0].get<double>() < a[0].get<double>() + a[2].get<double>()
        && a[1].get<double>() < b[1].get<double>() + b[3].get<double>()
        && b[1].get<double>() < a[1].get<double>() + a[3].get<double>();
}

// The steps from the chat tab to the chat of a new group "演示小队" with an
// introduction; the keyboard goes away before each touch on what it covers.
std::string createGroupSteps()
{
    return R"({"after": 30, "tap": {"id": "chatPage.create"}})" "\n"
           R"({"after": 1, "wait": {"text": "群聊名称", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"class": "HVGroupNameTextField"}})" "\n"
           R"({"after": 5, "type": "演示小队"})" "\n"
           R"({"after": 5, "key": "return"})" "\n"
           R"({"after": 30, "swipe": {"from": [205, 240], "to": [205, 100], "frames": 30}})" "\n"
           R"({"after": 60, "tap": {"class": "HVTextView"}})" "\n"
           R"({"after": 5, "type": "一起玩演示"})" "\n"
           + std::string(GameClientRun::kTapBesideThePageStep) + R"({"after": 20, "tap": {"text": "创建"}})" "\n"
           R"({"after": 1, "wait": {"text": "群聊创建成功!", "frames": 3600}})" "\n";
}

// With the shipped scenarios as run.sh starts them, the demo player opens
// the chat tab, where the game's group is offered unjoined; its join button
// opens the group card, whose "加群" joins and enters the chat. There the
// player sends "hi" and a photo from the run's album, takes a red packet
// the platform posted into the group and sees its receivers, and meets the
// all-mute cover when the server pushes it.
TEST(GameClientChatProgramTest, TheGameGroupIsJoinedFromTheChatTabAndItsChatSendsTakesAndMutes)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path album = run.home() / "Library" / "PhotoAlbum";
    std::filesystem::create_directories(album);
    std::filesystem::copy_file(std::string(OSTREL_SOURCE_DIR) + "/demo/game/heart.png", album / "heart.png");
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string shot = (dir / "chat.png").string();
    const std::string receiversShot = (dir / "receivers.png").string();
    const std::string tree = (dir / "chat.json").string();

    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    drive += R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
             R"({"after": 5, "type": "hi"})" "\n"
             R"({"after": 5, "key": "return"})" "\n"
             R"({"after": 1, "wait": {"text": "hi", "frames": 3600}})" "\n";
    // The photo: the more panel's album item, then the picture's row.
    drive += R"({"after": 30, "tap": {"id": "chatInput.more"}})" "\n"
             R"({"after": 30, "tap": {"id": "photo"}})" "\n"
             R"({"after": 1, "wait": {"text": "heart.png", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "heart.png"}})" "\n"
             R"({"after": 1, "wait": {"gone": "heart.png", "frames": 3600}})" "\n";
    // The packet the test posts once the photo arrived: its card, then the
    // receivers page after the take; back to the chat for the cover.
    drive += R"({"after": 1, "wait": {"text": ")" + std::string(kPacketBless) + R"(", "frames": 7200}})" "\n"
             R"({"after": 30, "tap": {"text": ")" + std::string(kPacketBless) + R"("}})" "\n"
             R"({"after": 1, "wait": {"text": "查看领取详情", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "packet.open"}})" "\n"
             R"({"after": 1, "wait": {"text": "群主的福包", "frames": 3600}})" "\n"
             R"({"after": 30, "snapshot": ")" + receiversShot + R"("})" "\n"
             R"({"after": 1, "tap": {"id": "packetInfo.back"}})" "\n"
             R"({"after": 1, "wait": {"gone": "群主的福包", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"text": "全体禁言中", "frames": 7200}})" "\n"
             R"({"after": 30, "snapshot": ")" + shot + R"("})" "\n"
             R"({"after": 1, "dump": ")" + tree + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    // The platform posts the packet into the group once the photo is there,
    // and pushes the all-mute notice once the receivers page was asked for.
    ASSERT_TRUE(waitUntil([&] { return !groupMessages(run.origin(), kGameGroup, "image").empty() || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    const nlohmann::json packet = { { "customMsg_type", "packet" },
        { "data", { { "packet_id", "pk-demo" }, { "bless_text", kPacketBless }, { "method", "0" } } } };
    ASSERT_TRUE(postControl(run.origin(), "message",
        { { "sender", "im-owner" }, { "groupID", kGameGroup }, { "elemType", "custom" }, { "data", packet.dump() } }));
    ASSERT_TRUE(waitUntil([&] { return hasHttpLine(run, "/sdk/v1/ChatTools/packets") || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    ASSERT_TRUE(postControl(run.origin(), "groupCustomData",
        { { "groupID", kGameGroup }, { "data", R"({"resetApiType":"groupTips","data":{"allmute":true}})" } }));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(tree) || driveFailed(run); }));
    ASSERT_TRUE(std::filesystem::exists(tree)) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // The service holds the player as a member, the text and the picture.
    const nlohmann::json state = imState(run.origin());
    ASSERT_TRUE(state.is_object());
    bool member = false;
    for (const nlohmann::json& entry : state["groups"].value(kGameGroup, nlohmann::json::object()).value("members", nlohmann::json::array()))
        member = member || entry.value("userID", "") == "501";
    EXPECT_TRUE(member);
    const auto texts = groupMessages(run.origin(), kGameGroup, "text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
        [](const nlohmann::json& message) { return message.value("sender", "") == "501" && message.value("text", "") == "hi"; }));
    const auto images = groupMessages(run.origin(), kGameGroup, "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].value("sender", ""), "501");

    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());
    const std::vector<std::string> road = chatRoad(lines);
    EXPECT_TRUE(inOrder(road, { "im getConversationList", "http v1/ChatTools/updateUser", "im joinGroup",
                                  "im sendMessage", "im sendMessage", "http v1/ChatTools/takePacketsInfo",
                                  "http v1/ChatTools/takePackets", "http v1/ChatTools/packets" }))
        << nlohmann::json(road).dump();
    // The picker was shown and the picture went up before its message.
    const auto picked = std::find_if(lines.begin(), lines.end(),
        [](const nlohmann::json& line) { return line.value("kind", "").starts_with("media-pick"); });
    EXPECT_NE(picked, lines.end());
    // No secret of the login shows.
    const std::string text = readFile(run.transcript());
    for (const char* secret : { "demo-pass-1", "\"demo-sign\"", "standin-im-secret" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // The snapshot shows the chat: the packet's row over the picture and
    // the cover on the input bar.
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
    const nlohmann::json dump = nlohmann::json::parse(readFile(tree), nullptr, false);
    EXPECT_TRUE(dumpHolds(dump, "class", "HVGameChatView"));
    EXPECT_TRUE(dumpHolds(dump, "class", "ImageMessageCell"));
    EXPECT_TRUE(dumpHolds(dump, "text", kPacketBless));
    EXPECT_TRUE(dumpHolds(dump, "text", "全体禁言中"));

    // The receivers page, whose ground is translucent, is on the screen for
    // as long as it is open: its dark list covers the panel's side of the
    // game (812 × 375 points at scale 2).
    const std::optional<gl::RgbaImage> receivers = gl::readPngFile(receiversShot);
    ASSERT_TRUE(receivers.has_value());
    ASSERT_EQ(receivers->width, 1624);
    for (const auto& [x, y] : { std::pair { 300, 110 }, std::pair { 500, 600 }, std::pair { 435, 740 } }) {
        const uint8_t* pixel = &receivers->pixels[(static_cast<size_t>(y) * 1624 + x) * 4];
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], 23, 12) << "at " << x << ", " << y << " channel " << channel;
    }
}

// The demo player searches the player groups by name from the chat tab,
// then creates a group of its own and lands in its chat.
TEST(GameClientChatProgramTest, AGroupIsSearchedAndOneCreatedFromTheChatTab)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string tree = (dir / "created.json").string();

    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps();
    drive += R"({"after": 30, "tap": {"id": "chatPage.search"}})" "\n"
             R"({"after": 1, "wait": {"text": "搜索", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"class": "TextField"}})" "\n"
             R"({"after": 5, "type": "星海"})" "\n"
             R"({"after": 5, "tap": {"text": "搜索"}})" "\n"
             R"({"after": 1, "wait": {"text": "星海玩家群", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "searchBackButton"}})" "\n"
             R"({"after": 1, "wait": {"gone": "星海玩家群", "frames": 3600}})" "\n";
    drive += createGroupSteps();
    drive += R"({"after": 1, "wait": {"gone": "群聊名称", "frames": 3600}})" "\n"
             R"({"after": 30, "dump": ")" + tree + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(tree) || driveFailed(run); }));
    ASSERT_TRUE(std::filesystem::exists(tree)) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    std::vector<nlohmann::json> searches;
    std::vector<nlohmann::json> creations;
    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());
    for (const nlohmann::json& line : lines) {
        if (line.value("kind", "") != "http")
            continue;
        if (line.value("url", "").ends_with("/sdk/v1/ChatTools/searchGroup"))
            searches.push_back(line.value("parameters", nlohmann::json::object()));
        if (line.value("url", "").ends_with("/sdk/v1/ChatTools/customGroup"))
            creations.push_back(line.value("parameters", nlohmann::json::object()));
    }
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].value("keyword", ""), "星海");
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].value("name", ""), "演示小队");
    EXPECT_EQ(creations[0].value("introduction", ""), "一起玩演示");
    EXPECT_TRUE(inOrder(chatRoad(lines), { "http v1/ChatTools/searchGroup", "http v1/ChatTools/customGroup" }));

    // The service made the group with the player as its owner, and the
    // chat page shows over the tab.
    const nlohmann::json state = imState(run.origin());
    ASSERT_TRUE(state.is_object());
    std::string created;
    for (const auto& [id, group] : state["groups"].items()) {
        if (group.value("groupName", "") == "演示小队")
            created = group.value("owner", "");
    }
    EXPECT_EQ(created, "501");
    const nlohmann::json dump = nlohmann::json::parse(readFile(tree), nullptr, false);
    EXPECT_TRUE(dumpHolds(dump, "class", "HVGameChatView"));
    EXPECT_FALSE(dumpHolds(dump, "class", "HVGroupCreateView"));
}

// The id of the service's group of that name, or empty.
std::string groupIdNamed(const std::string& origin, const std::string& name)
{
    const nlohmann::json state = imState(origin);
    if (!state.is_object() || !state.contains("groups"))
        return {};
    for (const auto& [id, group] : state["groups"].items()) {
        if (group.value("groupName", "") == name)
            return id;
    }
    return {};
}

// The demo player creates a group of its own. Another player applies; the
// chat's tip counts the request (the chat's rows stand below the page's bar
// and the tip, which lies over none of their texts), and the owner accepts
// it from the profile's review row, removes the new member from the member
// list, mutes everyone (the cover lies over its own bar too) and dismisses
// the group, landing back on the group list. The profile's table is taller
// than the panel, so it is scrolled to reach its lower rows; the all-mute
// switch has no text and is tapped where it then stands.
TEST(GameClientChatProgramTest, TheOwnerManagesAndDismissesItsGroup)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string tree = (dir / "profile.json").string();
    const std::string chatTree = (dir / "owner-chat.json").string();
    const std::filesystem::path chatShot = dir / "owner-chat.png";

    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps();
    drive += createGroupSteps();
    drive += R"({"after": 1, "wait": {"text": "入群申请 1", "frames": 7200}})" "\n"
             R"({"after": 30, "dump": ")" + chatTree + R"("})" "\n"
             R"({"after": 1, "snapshot": ")" + chatShot.string() + R"("})" "\n"
             R"({"after": 30, "tap": {"id": "groupChat.more"}})" "\n"
             R"({"after": 1, "wait": {"text": "群成员", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [205, 340], "to": [205, 90], "frames": 30}})" "\n"
             R"({"after": 1, "wait": {"text": "入群申请审核", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "入群申请审核"}})" "\n"
             R"({"after": 1, "wait": {"text": "申请列表", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "pendency.agree"}})" "\n"
             R"({"after": 1, "wait": {"gone": "带我一个", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "pendency.back"}})" "\n"
             R"({"after": 1, "wait": {"gone": "申请列表", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [205, 90], "to": [205, 340], "frames": 30}})" "\n"
             R"({"after": 60, "tap": {"text": "群成员"}})" "\n"
             R"({"after": 1, "wait": {"text": "其他", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [300, 248], "to": [120, 248], "frames": 20}})" "\n"
             R"({"after": 1, "wait": {"text": "移出", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "移出"}})" "\n"
             R"({"after": 1, "wait": {"text": "再想想", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "确定"}})" "\n"
             R"({"after": 1, "wait": {"text": "移出群聊成功！", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "groupMembers.back"}})" "\n"
             R"({"after": 1, "wait": {"gone": "其他", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [205, 340], "to": [205, 90], "frames": 30}})" "\n"
             R"({"after": 1, "wait": {"text": "全体禁言", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": [298, 270]})" "\n"
             R"({"after": 1, "wait": {"text": "全体禁言中", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [205, 340], "to": [205, 90], "frames": 30}})" "\n"
             R"({"after": 1, "wait": {"text": "解散群聊", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "解散群聊"}})" "\n"
             R"({"after": 1, "wait": {"text": "解散群聊后将不再接收消息且不可恢复，是否确定？", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "确定"}})" "\n"
             R"({"after": 1, "wait": {"gone": "一起玩演示", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "演示小队", "frames": 3600}})" "\n"
             R"({"after": 30, "dump": ")" + tree + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    std::string groupId;
    ASSERT_TRUE(waitUntil([&] {
        groupId = groupIdNamed(run.origin(), "演示小队");
        return !groupId.empty() || driveFailed(run);
    }));
    ASSERT_FALSE(groupId.empty()) << run.logText();
    ASSERT_TRUE(postControl(run.origin(), "joinApplication",
        { { "groupID", groupId }, { "fromUser", "502" }, { "requestMsg", "带我一个" } }));

    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(tree) || driveFailed(run); }));
    ASSERT_TRUE(std::filesystem::exists(tree)) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // The service no longer holds the group. Before, the owner accepted the
    // application, and the applicant joined and was removed by the owner.
    const nlohmann::json state = imState(run.origin());
    ASSERT_TRUE(state.is_object());
    EXPECT_FALSE(state["groups"].contains(groupId));
    int answered = 0;
    for (const nlohmann::json& application : state["applications"]) {
        if (application.value("groupID", "") == groupId && application.value("fromUser", "") == "502") {
            ++answered;
            EXPECT_EQ(application.value("handleResult", -1), 1);
        }
    }
    EXPECT_EQ(answered, 1);
    std::vector<std::string> tips;
    for (const nlohmann::json& message : groupMessages(run.origin(), groupId, "groupTips")) {
        const nlohmann::json& tip = message["groupTips"];
        tips.push_back(std::to_string(tip.value("type", 0)) + " " + tip["opMember"].value("userID", "") + " "
            + tip["memberList"][0].value("userID", ""));
    }
    EXPECT_EQ(tips, (std::vector<std::string> { "1 502 502", "4 501 502" }));

    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());
    const std::vector<std::string> road = chatRoad(lines);
    EXPECT_TRUE(inOrder(road, { "http v1/ChatTools/customGroup", "im getGroupApplicationList", "im answerGroupApplication",
                                  "im getGroupMemberList", "im kickGroupMember", "im setGroupInfo",
                                  "http v1/ChatTools/sendSystemNotice", "http v1/ChatTools/deleteGroup",
                                  "im dismissGroup" }))
        << nlohmann::json(road).dump();
    // The all-mute tip names the owner, from its profile.
    for (const nlohmann::json& line : lines) {
        if (line.value("kind", "") != "http" || !line.value("url", "").ends_with("/sdk/v1/ChatTools/sendSystemNotice"))
            continue;
        const nlohmann::json parameters = line.value("parameters", nlohmann::json::object());
        EXPECT_EQ(parameters.value("groupId", ""), groupId);
        const nlohmann::json content = nlohmann::json::parse(parameters.value("content", ""), nullptr, false);
        ASSERT_TRUE(content.is_object()) << line.dump();
        EXPECT_EQ(content["data"], (nlohmann::json { { "sender", "501" }, { "sendername", "Demo" }, { "role", 400 },
                                       { "allmute", true } }));
    }
    const std::string text = readFile(run.transcript());
    for (const char* secret : { "demo-pass-1", "\"demo-sign\"", "standin-im-secret" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    const nlohmann::json dump = nlohmann::json::parse(readFile(tree), nullptr, false);
    EXPECT_TRUE(dumpHolds(dump, "class", "HVChatPageView"));
    EXPECT_FALSE(dumpHolds(dump, "class", "HVGameChatView"));
    EXPECT_FALSE(dumpHolds(dump, "text", "演示小队"));

    // The owner's chat with the request pending: the list's rows start below
    // the page's bar, and the tip lies over no message's text.
    keepSnapshots({ chatShot });
    const nlohmann::json chat = nlohmann::json::parse(readFile(chatTree), nullptr, false);
    const nlohmann::json* page = findClass(chat, "HVGameChatView");
    ASSERT_TRUE(page);
    const nlohmann::json* list = findClass((*page)["subviews"], "TableView");
    const nlohmann::json* more = dumpFind(*page, "id", "groupChat.more");
    const nlohmann::json* tip = dumpFind(*page, "text", "入群申请 1");
    ASSERT_TRUE(list && more && tip);
    // The more button is as high as the bar.
    const double barBottom = (*more)["frame"][1].get<double>() + (*more)["frame"][3].get<double>();
    int rows = 0;
    for (const nlohmann::json& row : (*list)["subviews"]) {
        if (!row.value("class", "").ends_with("Cell"))
            continue;
        ++rows;
        EXPECT_GE(row["frame"][1].get<double>(), barBottom) << row.dump();
    }
    EXPECT_GE(rows, 2) << "the time and the group's creation";
    std::vector<std::pair<std::string, nlohmann::json>> texts;
    dumpTexts(*list, texts);
    ASSERT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& text) { return text.first == "群聊创建成功!"; }));
    for (const auto& [text, frame] : texts)
        EXPECT_FALSE(framesOverlap(frame, (*tip)["frame"])) << text << " under the tip";
}

// The demo player joins the game's group from the chat tab: the chat shows
// the join tip once, though it comes both in the history and live. The
// group is dismissed while its chat is open; the list says so, the profile
// says the group no longer exists and the player ends on the list.
TEST(GameClientChatProgramTest, AJoinedGroupShowsItsJoinTipOnceAndItsDismissalEndsOnTheList)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string joined = (dir / "joined.json").string();
    const std::string ended = (dir / "ended.json").string();

    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    drive += R"({"after": 1, "wait": {"text": "加入群组", "frames": 3600}})" "\n"
             R"({"after": 120, "dump": ")" + joined + R"("})" "\n"
             R"({"after": 1, "wait": {"text": "您所在的群 Ostrel Demo 官方群 已解散", "frames": 7200}})" "\n"
             R"({"after": 30, "tap": {"id": "groupChat.more"}})" "\n"
             R"({"after": 1, "wait": {"text": "群组不存在", "frames": 3600}})" "\n"
             R"({"after": 120, "dump": ")" + ended + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(joined) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    ASSERT_TRUE(postControl(run.origin(), "dismiss", { { "groupID", kGameGroup } }));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(ended) || driveFailed(run); }));
    ASSERT_TRUE(std::filesystem::exists(ended)) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const nlohmann::json chat = nlohmann::json::parse(readFile(joined), nullptr, false);
    // The tip in the chat page; the list under it shows the same text as
    // the group's last message.
    const nlohmann::json* chatPage = findClass(chat, "HVGameChatView");
    ASSERT_TRUE(chatPage);
    EXPECT_EQ(countTexts(*chatPage, "加入群组"), 1);

    const nlohmann::json end = nlohmann::json::parse(readFile(ended), nullptr, false);
    EXPECT_TRUE(dumpHolds(end, "class", "HVChatPageView"));
    EXPECT_FALSE(dumpHolds(end, "class", "HVGameChatView"));
    EXPECT_FALSE(dumpHolds(end, "class", "HVGroupInfoView"));
    std::vector<std::string> huds;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "hud")
            huds.push_back(line.dump());
    }
    const auto said = [&](const std::string& text) {
        return std::any_of(huds.begin(), huds.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(said("已解散")) << nlohmann::json(huds).dump();
    EXPECT_EQ(std::count_if(huds.begin(), huds.end(),
                  [](const std::string& line) { return line.find("群组不存在") != std::string::npos; }),
        1)
        << "one toast for the one tap: " << nlohmann::json(huds).dump();
}

// A text wider than the chat's input field, and more of it, which takes the
// field past its highest.
constexpr const char* kWrapped = "这一段文字比输入框还要宽，所以会折到第二行去";
constexpr const char* kWrappedMore = "，再写下去就是第三行和第四行，输入框不再长高";

// Two players chat in the game's group as run.sh starts the stand-ins: the
// demo player A, who joins the group from its card, and the new player B, a
// member already, each with a game-client of its own. B waits on the group
// list while A writes, sees the unread count, opens the
// chat (which marks it read), and types while A writes again: A's message
// shows above B's input bar, with the keyboard up and the panel where it
// was. A mentions the admin through the "@" picker and, keyboard up, writes
// a text that wraps and grows the bar to its highest, and sends it. Then
// the service holds B's IM link down while A writes twice; once it lets B
// back, B's client logs in again by itself, A's two messages show in B's
// open chat once each, and B's answer reaches A. The test posts the group's
// cues (from its administrator) that tell each player when to go on.
TEST(GameClientChatProgramTest, TwoPlayersChatThroughUnreadTypingAndADroppedConnection)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    GameClientPeer peer(run);
    const std::filesystem::path aDir = run.transcript().parent_path();
    const std::filesystem::path bDir = peer.folder();
    const auto aFile = [&](const char* name) { return (aDir / name).string(); };
    const auto bFile = [&](const char* name) { return (bDir / name).string(); };

    std::string a = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    a += R"({"after": 30, "dump": ")" + aFile("a-in-chat.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "请A发言", "frames": 30000}})" "\n"
         R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
         R"({"after": 5, "type": "你好，B"})" "\n"
         R"({"after": 5, "tap": {"id": "chatInput.face"}})" "\n"
         R"({"after": 30, "tap": {"id": "[微笑]"}})" "\n"
         R"({"after": 30, "snapshot": ")" + aFile("a-emoji.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + aFile("a-emoji.json") + R"("})" "\n"
         R"({"after": 1, "tap": {"id": "faceSend"}})" "\n"
         R"({"after": 1, "wait": {"text": "请A再发", "frames": 30000}})" "\n"
         R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
         R"({"after": 30, "type": "我在说话"})" "\n"
         R"({"after": 5, "key": "return"})" "\n";
    // A mentions the group's admin through the picker "@" opens, tapping its
    // row and its confirm button where the page shows them.
    a += R"({"after": 30, "type": "@"})" "\n"
         R"({"after": 1, "wait": {"text": "    im-admin", "frames": 3600}})" "\n"
         R"({"after": 30, "snapshot": ")" + aFile("a-picker.png") + R"("})" "\n"
         R"({"after": 1, "tap": {"text": "    im-admin"}})" "\n"
         R"x({"after": 30, "tap": {"text": "确定(1)"}})x" "\n"
         R"({"after": 1, "wait": {"gone": "选择提醒的人", "frames": 3600}})" "\n"
         R"({"after": 30, "type": "请看"})" "\n"
         R"({"after": 5, "key": "return"})" "\n";
    // With the keyboard up A writes a text that wraps, then one that grows
    // the bar to its highest, and sends it.
    a += R"({"after": 30, "type": ")" + std::string(kWrapped) + R"("})" "\n"
         R"({"after": 60, "snapshot": ")" + aFile("a-wrapped.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + aFile("a-wrapped.json") + R"("})" "\n"
         R"({"after": 1, "type": ")" + std::string(kWrappedMore) + R"("})" "\n"
         R"({"after": 60, "dump": ")" + aFile("a-highest.json") + R"("})" "\n"
         R"({"after": 1, "snapshot": ")" + aFile("a-highest.png") + R"("})" "\n"
         R"({"after": 5, "key": "return"})" "\n"
         R"({"after": 1, "wait": {"text": ")" + std::string(kWrapped) + kWrappedMore + R"(", "frames": 3600}})" "\n"
         R"({"after": 60, "snapshot": ")" + aFile("a-sent.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + aFile("a-sent.json") + R"("})" "\n";
    // B's link is down: A writes twice.
    a += R"({"after": 1, "wait": {"text": "请A断线后发", "frames": 30000}})" "\n"
         R"({"after": 30, "type": "断线之后"})" "\n"
         R"({"after": 5, "key": "return"})" "\n"
         R"({"after": 30, "type": "断线第二条"})" "\n"
         R"({"after": 5, "key": "return"})" "\n"
         R"({"after": 1, "wait": {"text": "回来了", "frames": 30000}})" "\n"
         R"({"after": 30, "dump": ")" + aFile("a-done.json") + R"("})" "\n";

    std::string b = newPlayerToChatTabSteps();
    b += R"({"after": 1, "wait": {"text": "Ostrel Demo 官方群", "frames": 3600}})" "\n"
         R"({"after": 60, "dump": ")" + bFile("b-at-list.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "你好，B", "frames": 30000}})" "\n"
         R"({"after": 30, "dump": ")" + bFile("b-unread.json") + R"("})" "\n"
         R"({"after": 1, "snapshot": ")" + bFile("b-unread.png") + R"("})" "\n"
         R"({"after": 5, "tap": {"text": "Ostrel Demo 官方群"}})" "\n"
         R"({"after": 1, "wait": {"text": "请A发言", "frames": 3600}})" "\n"
         R"({"after": 60, "snapshot": ")" + bFile("b-opened.png") + R"("})" "\n"
         R"({"after": 1, "tap": {"id": "chatInput.text"}})" "\n"
         R"({"after": 5, "type": "B也来了"})" "\n"
         R"({"after": 30, "dump": ")" + bFile("b-typing.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "我在说话", "frames": 30000}})" "\n"
         R"({"after": 60, "snapshot": ")" + bFile("b-typing.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-typing-shown.json") + R"("})" "\n"
         R"({"after": 5, "key": "return"})" "\n"
         R"({"after": 1, "wait": {"text": "断线第二条", "frames": 30000}})" "\n"
         R"({"after": 60, "dump": ")" + bFile("b-caught-up.json") + R"("})" "\n"
         R"({"after": 1, "snapshot": ")" + bFile("b-caught-up.png") + R"("})" "\n"
         R"({"after": 1, "tap": {"id": "chatInput.text"}})" "\n"
         R"({"after": 30, "type": "回来了"})" "\n"
         R"({"after": 5, "key": "return"})" "\n"
         R"({"after": 60, "snapshot": ")" + bFile("b-after-drop.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-after-drop.json") + R"("})" "\n"
         R"({"after": 1, "tap": {"id": "groupChat.back"}})" "\n"
         R"({"after": 60, "dump": ")" + bFile("b-done.json") + R"("})" "\n";

    run.start({ "--drive", run.writeFile("drive.jsonl", a).string() });
    peer.start({ "--drive", peer.writeFile("drive.jsonl", b).string() });
    const auto failed = [&] { return driveFailed(run) || peer.logText().find("host: drive script") != std::string::npos; };
    const auto cue = [&](const std::string& text) {
        return postControl(run.origin(), "message",
            { { "sender", "im-admin" }, { "groupID", kGameGroup }, { "elemType", "text" }, { "text", text } });
    };
    const auto groupTextBy = [&](const std::string& sender, const std::string& text) {
        const auto texts = groupMessages(run.origin(), kGameGroup, "text");
        return std::any_of(texts.begin(), texts.end(), [&](const nlohmann::json& message) {
            return message.value("sender", "") == sender && message.value("text", "") == text;
        });
    };

    // Both players are in the group, B back on its list: A writes.
    ASSERT_TRUE(waitUntil([&] {
        return (std::filesystem::exists(aFile("a-in-chat.json")) && std::filesystem::exists(bFile("b-at-list.json")))
            || failed();
    }));
    ASSERT_FALSE(failed()) << run.logText() << peer.logText();
    ASSERT_TRUE(cue("请A发言"));
    // B reads and types: A writes again.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(bFile("b-typing.json")) || failed(); }));
    ASSERT_FALSE(failed()) << peer.logText();
    ASSERT_TRUE(cue("请A再发"));
    // B's answer arrived: the service drops B's connection, and once B's
    // client is back A writes once more.
    ASSERT_TRUE(waitUntil([&] { return groupTextBy("502", "B也来了") || failed(); }));
    ASSERT_FALSE(failed()) << peer.logText();
    std::vector<std::string> callsBeforeDrop;
    nlohmann::json stateBeforeDrop;
    ASSERT_TRUE(waitUntil([&] { return (stateBeforeDrop = imState(run.origin())).is_object(); },
        std::chrono::seconds(60)));
    for (const nlohmann::json& call : stateBeforeDrop["calls"]) {
        if (call.value("userId", "") == "502")
            callsBeforeDrop.push_back(call.value("op", ""));
    }
    // A has written its mention and its long text: B's link goes down.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(aFile("a-sent.json")) || failed(); }));
    ASSERT_FALSE(failed()) << run.logText();
    ASSERT_TRUE(postControl(run.origin(), "offline", { { "userId", "502" }, { "offline", true } }));
    ASSERT_TRUE(cue("请A断线后发"));
    ASSERT_TRUE(waitUntil([&] { return groupTextBy("501", "断线第二条") || failed(); }));
    ASSERT_FALSE(failed()) << run.logText();
    EXPECT_FALSE(loggedInAgain(peer.transcript())) << "B's link stayed down while A wrote";
    ASSERT_TRUE(postControl(run.origin(), "offline", { { "userId", "502" }, { "offline", false } }));
    ASSERT_TRUE(waitUntil([&] { return loggedInAgain(peer.transcript()) || failed(); }));
    ASSERT_FALSE(failed()) << peer.logText();
    ASSERT_TRUE(waitUntil([&] {
        return (std::filesystem::exists(aFile("a-done.json")) && std::filesystem::exists(bFile("b-done.json")))
            || failed();
    }));
    ASSERT_FALSE(failed()) << run.logText() << peer.logText();
    EXPECT_EQ(peer.stop(), 0);
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ aFile("a-emoji.png"), aFile("a-picker.png"), aFile("a-wrapped.png"), aFile("a-highest.png"),
        aFile("a-sent.png"), bFile("b-unread.png"), bFile("b-opened.png"), bFile("b-typing.png"),
        bFile("b-caught-up.png"), bFile("b-after-drop.png") });

    // A's emoji panel lay inside the chat, under its bar, with all its faces
    // and both keys in it; the game beside the panel stayed clear of them.
    const nlohmann::json emoji = nlohmann::json::parse(readFile(aFile("a-emoji.json")), nullptr, false);
    const nlohmann::json* panel = dumpFind(emoji, "class", "InputFaceView");
    ASSERT_TRUE(panel) << emoji.dump();
    const nlohmann::json& area = (*panel)["frame"];
    const auto inside = [&](const nlohmann::json* view) {
        const nlohmann::json& at = (*view)["frame"];
        const double x = at[0].get<double>() + at[2].get<double>() / 2;
        const double y = at[1].get<double>() + at[3].get<double>() / 2;
        return x >= area[0].get<double>() && x <= area[0].get<double>() + area[2].get<double>()
            && y >= area[1].get<double>() && y <= area[1].get<double>() + area[3].get<double>();
    };
    for (const char* id : { "[微笑]", "[月亮]", "faceDelete", "faceSend" }) {
        const nlohmann::json* key = dumpFind(emoji, "id", id);
        ASSERT_TRUE(key) << id;
        EXPECT_TRUE(inside(key)) << id;
    }
    EXPECT_LE(area[1].get<double>() + area[3].get<double>(), 375);

    // Every message went through the service from its sender.
    for (const auto& [sender, text] : { std::pair { "501", "你好，B[微笑]" }, std::pair { "501", "我在说话" },
             std::pair { "502", "B也来了" }, std::pair { "501", "断线之后" }, std::pair { "501", "断线第二条" },
             std::pair { "502", "回来了" } })
        EXPECT_TRUE(groupTextBy(sender, text)) << sender << " " << text;
    const std::string wrapped = std::string(kWrapped) + kWrappedMore;
    EXPECT_TRUE(groupTextBy("501", wrapped));

    // The mention picked in the picker went with its text.
    const auto texts = groupMessages(run.origin(), kGameGroup, "text");
    const auto mention = std::find_if(texts.begin(), texts.end(),
        [](const nlohmann::json& message) { return message.value("text", "") == "@im-admin  请看"; });
    ASSERT_NE(mention, texts.end()) << nlohmann::json(texts).dump();
    EXPECT_EQ(mention->value("groupAtUserList", nlohmann::json::array()), nlohmann::json::array({ "im-admin" }));

    // A's wrapped text grew the bar upwards above the keyboard (812 × 375
    // points, a landscape keyboard of 162) with its buttons on the screen,
    // to its highest with the longer text; once sent, the bar is one line
    // again just above the keyboard and the whole message stands above it.
    constexpr double kKeyboardTop = 375 - 162;
    const auto frameOf = [](const nlohmann::json& dump, const char* key, const std::string& value) {
        const nlohmann::json* view = dumpFind(dump, key, value);
        return view ? (*view)["frame"] : nlohmann::json();
    };
    const auto expectBarAboveKeyboard = [&](const nlohmann::json& dump, double fieldHeight, const char* step) {
        SCOPED_TRACE(step);
        const nlohmann::json field = frameOf(dump, "id", "chatInput.text");
        ASSERT_TRUE(field.is_array()) << dump.dump();
        if (fieldHeight > 0) {
            EXPECT_DOUBLE_EQ(field[3].get<double>(), fieldHeight);
        }
        EXPECT_LE(field[1].get<double>() + field[3].get<double>(), kKeyboardTop);
        EXPECT_GE(field[1].get<double>() + field[3].get<double>(), kKeyboardTop - 49) << "the bar rests on the keyboard";
        for (const char* id : { "chatInput.face", "chatInput.more" }) {
            const nlohmann::json button = frameOf(dump, "id", id);
            ASSERT_TRUE(button.is_array()) << id;
            EXPECT_GE(button[1].get<double>(), 0) << id;
            EXPECT_LE(button[1].get<double>() + button[3].get<double>(), kKeyboardTop) << id;
        }
    };
    const nlohmann::json wrappedDump = nlohmann::json::parse(readFile(aFile("a-wrapped.json")), nullptr, false);
    const nlohmann::json twoLines = frameOf(wrappedDump, "id", "chatInput.text");
    ASSERT_TRUE(twoLines.is_array());
    EXPECT_GT(twoLines[3].get<double>(), 37) << "the text wrapped";
    EXPECT_LT(twoLines[3].get<double>(), 80);
    expectBarAboveKeyboard(wrappedDump, 0, "wrapped");
    expectBarAboveKeyboard(nlohmann::json::parse(readFile(aFile("a-highest.json")), nullptr, false), 80, "highest");
    const nlohmann::json sentDump = nlohmann::json::parse(readFile(aFile("a-sent.json")), nullptr, false);
    expectBarAboveKeyboard(sentDump, 37, "sent");
    const nlohmann::json sentField = frameOf(sentDump, "id", "chatInput.text");
    const nlohmann::json sentText = frameOf(sentDump, "text", wrapped);
    ASSERT_TRUE(sentText.is_array() && sentField.is_array()) << sentDump.dump();
    const nlohmann::json sentBack = frameOf(sentDump, "id", "groupChat.back");
    ASSERT_TRUE(sentBack.is_array());
    EXPECT_GE(sentText[1].get<double>(), sentBack[1].get<double>() + sentBack[3].get<double>())
        << "below the page's bar";
    const double sentBottom = sentText[1].get<double>() + sentText[3].get<double>();
    EXPECT_LE(sentBottom, sentField[1].get<double>() - 6) << "the sent message stands whole above the bar";
    EXPECT_GE(sentBottom, sentField[1].get<double>() - 6 - 30) << "and the list ends with it";

    // Before B opened the chat its row counted the unread messages; opening
    // it sent a read mark, and back on the list the row counts none.
    const nlohmann::json unread = nlohmann::json::parse(readFile(bFile("b-unread.json")), nullptr, false);
    EXPECT_TRUE(dumpHolds(unread, "class", "UnReadView")) << "the row shows its unread count";
    EXPECT_NE(std::find(callsBeforeDrop.begin(), callsBeforeDrop.end(), "markAsRead"), callsBeforeDrop.end())
        << "opening the chat marks it read: " << nlohmann::json(callsBeforeDrop).dump();
    const nlohmann::json done = nlohmann::json::parse(readFile(bFile("b-done.json")), nullptr, false);
    EXPECT_TRUE(dumpHolds(done, "text", "Ostrel Demo 官方群"));
    EXPECT_FALSE(dumpHolds(done, "class", "UnReadView")) << "no unread count after reading";

    // While B typed, A's message stood above B's input bar, both on the
    // screen above the keyboard (812 × 375 points, a landscape keyboard of
    // 162), and the panel did not rise: the chat's back button kept its
    // place at the top.
    const nlohmann::json typing = nlohmann::json::parse(readFile(bFile("b-typing-shown.json")), nullptr, false);
    const nlohmann::json* message = dumpFind(typing, "text", "我在说话");
    const nlohmann::json* field = dumpFind(typing, "id", "chatInput.text");
    const nlohmann::json* back = dumpFind(typing, "id", "groupChat.back");
    ASSERT_TRUE(message && field && back) << typing.dump();
    const auto top = [](const nlohmann::json* view) { return (*view)["frame"][1].get<double>(); };
    const auto bottom = [&](const nlohmann::json* view) { return top(view) + (*view)["frame"][3].get<double>(); };
    EXPECT_GE(top(message), 0);
    EXPECT_LE(bottom(message), top(field));
    EXPECT_GE(top(field), 0);
    EXPECT_LE(bottom(field), 375 - 162);
    const nlohmann::json atList = nlohmann::json::parse(readFile(bFile("b-at-list.json")), nullptr, false);
    EXPECT_TRUE(dumpFind(atList, "text", "Ostrel Demo 官方群"));
    EXPECT_GE(top(back), 0) << "the panel stays down";

    // B's own answer is named as the others see B, not by B's user id.
    const nlohmann::json afterDrop = nlohmann::json::parse(readFile(bFile("b-after-drop.json")), nullptr, false);
    EXPECT_TRUE(dumpHolds(afterDrop, "text", "回来了"));
    EXPECT_FALSE(dumpHolds(afterDrop, "text", "502"));
    // A's two messages from while B's link was down stand in B's open chat
    // once each, in order, once the link is back.
    const nlohmann::json caughtUp = nlohmann::json::parse(readFile(bFile("b-caught-up.json")), nullptr, false);
    const nlohmann::json* bChat = findClass(caughtUp, "HVGameChatView");
    ASSERT_TRUE(bChat) << caughtUp.dump();
    EXPECT_EQ(countTexts(*bChat, "断线之后"), 1);
    EXPECT_EQ(countTexts(*bChat, "断线第二条"), 1);
    const nlohmann::json* firstMissed = dumpFind(*bChat, "text", "断线之后");
    const nlohmann::json* secondMissed = dumpFind(*bChat, "text", "断线第二条");
    ASSERT_TRUE(firstMissed && secondMissed);
    EXPECT_LT(top(firstMissed), top(secondMissed));

    // B's client lost its IM connection once and logged in again by itself.
    EXPECT_TRUE(loggedInAgain(peer.transcript()));
    const std::string text = readFile(peer.transcript());
    for (const char* secret : { "new-pass-2", "standin-im-secret" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

} // namespace
