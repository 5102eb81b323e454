#pragma once

#include "GameClientTestSupport.h"

#include "os/gl/PngCodec.h"
#include "os/ui/Image.h"
#include "os/ui/PhotoAlbum.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// What the chat's program tests share: the stand-in IM service's control
// endpoint, the dumped window tree, and the drive steps into the chat.
namespace gameclientchattest {

using gameclienttest::GameClientRun;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// The shipped default scenario's group of the demo game (game 200001), which
// the demo player has not joined.
inline constexpr const char* kGameGroup = "@GAME#200001_1";

// The stand-in IM service's state: its groups, the messages it carried and
// the calls it answered.
inline nlohmann::json imState(const std::string& origin)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/im/state");
    if (!reply || reply->status != 200)
        return nullptr;
    return nlohmann::json::parse(reply->body, nullptr, false);
}

inline bool postControl(const std::string& origin, const std::string& operation, const nlohmann::json& body)
{
    httplib::Client client(origin);
    const auto reply = client.Post("/channel-control/im/" + operation, body.dump(), "application/json");
    return reply && reply->status == 200;
}

// The messages the service carried into the group, of that element kind.
inline std::vector<nlohmann::json> groupMessages(const std::string& origin, const std::string& groupId,
    const std::string& elemType)
{
    std::vector<nlohmann::json> found;
    const nlohmann::json state = imState(origin);
    if (!state.is_object() || !state.contains("messages"))
        return found;
    for (const nlohmann::json& message : state["messages"]) {
        if (message.value("groupID", "") == groupId && message.value("elemType", "") == elemType)
            found.push_back(message);
    }
    return found;
}

inline bool driveFailed(const GameClientRun& run)
{
    const std::string log = run.logText();
    return log.find("host: drive script") != std::string::npos || log.find("--drive (got") != std::string::npos;
}

// Whether the dumped window tree holds a shown view whose `key` ("text",
// "class") is `value`.
inline bool dumpHolds(const nlohmann::json& node, const std::string& key, const std::string& value)
{
    if (node.is_array()) {
        return std::any_of(
            node.begin(), node.end(), [&](const nlohmann::json& child) { return dumpHolds(child, key, value); });
    }
    if (!node.is_object() || node.value("hidden", false))
        return false;
    if (node.value(key, "") == value)
        return true;
    return node.contains("subviews") && dumpHolds(node["subviews"], key, value);
}

// The first shown view of the dumped window tree of that class, or null.
inline const nlohmann::json* findClass(const nlohmann::json& node, const std::string& name)
{
    if (node.is_array()) {
        for (const nlohmann::json& child : node) {
            if (const nlohmann::json* found = findClass(child, name))
                return found;
        }
        return nullptr;
    }
    if (!node.is_object() || node.value("hidden", false))
        return nullptr;
    if (node.value("class", "") == name)
        return &node;
    return node.contains("subviews") ? findClass(node["subviews"], name) : nullptr;
}

// How many shown views of the dumped tree have a text holding `part`.
inline int countTexts(const nlohmann::json& node, const std::string& part)
{
    if (node.is_array()) {
        int count = 0;
        for (const nlohmann::json& child : node)
            count += countTexts(child, part);
        return count;
    }
    if (!node.is_object() || node.value("hidden", false))
        return 0;
    int count = node.value("text", "").find(part) != std::string::npos ? 1 : 0;
    if (node.contains("subviews"))
        count += countTexts(node["subviews"], part);
    return count;
}

// How many shown views of the dumped tree are of that class.
inline int countClass(const nlohmann::json& node, const std::string& name)
{
    if (!node.is_object() || node.value("hidden", false))
        return 0;
    int count = node.value("class", "") == name ? 1 : 0;
    for (const nlohmann::json& child : node.value("subviews", nlohmann::json::array()))
        count += countClass(child, name);
    return count;
}

// The first shown view in the dumped window tree whose `key` is `value`.
inline const nlohmann::json* dumpFind(const nlohmann::json& node, const std::string& key, const std::string& value)
{
    if (node.is_array()) {
        for (const nlohmann::json& child : node) {
            if (const nlohmann::json* found = dumpFind(child, key, value))
                return found;
        }
        return nullptr;
    }
    if (!node.is_object() || node.value("hidden", false))
        return nullptr;
    if (node.value(key, "") == value)
        return &node;
    return node.contains("subviews") ? dumpFind(node["subviews"], key, value) : nullptr;
}

// The steps from the login to the chat tab of the panel.
inline std::string openChatTabSteps()
{
    std::string steps = GameClientRun::openPanelAfterLoginSteps();
    steps += R"({"after": 30, "tap": {"id": "hv_tab_0"}})" "\n"
             R"({"after": 1, "wait": {"text": "群聊列表", "frames": 3600}})" "\n";
    return steps;
}

// The steps from the chat tab into the chat of the game's group, joined
// through its card.
inline std::string joinGameGroupSteps()
{
    return R"({"after": 1, "wait": {"text": "加群", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"text": "加群"}})" "\n"
           R"({"after": 1, "wait": {"text": "欢迎来到 Ostrel Demo 官方群", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"text": "加群"}})" "\n"
           R"({"after": 1, "wait": {"gone": "欢迎来到 Ostrel Demo 官方群", "frames": 3600}})" "\n";
}

// The steps of the scenario's new player's first launch (a member of the
// game's group already): the phone login and the real-name form, its alt
// account, the notice and the advert closed, then the chat tab.
inline std::string newPlayerToChatTabSteps()
{
    return GameClientRun::newPlayerToAltAccountsSteps() +
           R"({"after": 60, "tap": {"text": "子账号： new_alt1"}})" "\n"
           R"({"after": 1, "wait": {"text": "今日不再提醒", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": {"text": "今日不再提醒"}})" "\n"
           R"({"after": 120, "tap": {"id": "hv_panel_close"}})" "\n"
           R"({"after": 1, "wait": {"gone": "今日不再提醒", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": {"id": "hv_advert_close"}})" "\n"
           + openChatTabSteps();
}

// The steps that drag the chat's list down, in the middle of the panel,
// until its top shows.
inline std::string dragChatToTopSteps()
{
    std::string steps;
    for (int drag = 0; drag < 12; ++drag)
        steps += R"({"after": 30, "swipe": {"from": [205, 90], "to": [205, 340], "frames": 30}})" "\n";
    return steps;
}

// The steps that walk the chat's list from where it stands down by about a
// row at a time, dumping the tree before each step into the files `paths`
// names, one a step.
inline std::string walkChatDownSteps(const std::vector<std::string>& paths)
{
    std::string steps;
    for (const std::string& path : paths) {
        steps += R"({"after": 30, "dump": ")" + path + R"("})" "\n"
                 R"({"after": 1, "swipe": {"from": [205, 140], "to": [205, 70], "frames": 30}})" "\n";
    }
    return steps;
}

// How often each of `order`'s texts showed in the chats of the dumped trees
// at `paths`. In each tree (expected of the caller's test) the chat shows no
// text twice and each below the one before it in `order`.
inline std::vector<int> expectChatShowsInOrder(
    const std::vector<std::string>& paths, const std::vector<std::string>& order)
{
    std::vector<int> seen(order.size(), 0);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const nlohmann::json dump = gameclienttest::readDump(path);
        const nlohmann::json* chat = findClass(dump, "HVGameChatView");
        EXPECT_TRUE(chat) << dump.dump();
        if (!chat)
            continue;
        double previousTop = -1e9;
        for (size_t i = 0; i < order.size(); ++i) {
            const int count = countTexts(*chat, order[i]);
            EXPECT_LE(count, 1) << order[i];
            if (count != 1)
                continue;
            ++seen[i];
            const double top = (*dumpFind(*chat, "text", order[i]))["frame"][1].get<double>();
            EXPECT_GT(top, previousTop) << order[i] << " below the one before";
            previousTop = top;
        }
    }
    return seen;
}

// The demo player of the shipped scenario.
inline constexpr const char* kAwayPlayer = "501";

// A photo of the album the player sends: green, wider than high, written
// as a PNG file at path.
inline constexpr int kAwayPhotoWidth = 300;
inline constexpr int kAwayPhotoHeight = 200;
inline constexpr uint8_t kAwayPhotoGreen[3] = { 40, 180, 60 };
inline bool writeAwayPhoto(const std::filesystem::path& path)
{
    const auto photo = ui::Image::imageWithColor(
        ui::Color(kAwayPhotoGreen[0] / 255.0, kAwayPhotoGreen[1] / 255.0, kAwayPhotoGreen[2] / 255.0, 1),
        { kAwayPhotoWidth, kAwayPhotoHeight });
    const std::vector<uint8_t> png = photo ? ui::imagePNGRepresentation(*photo) : std::vector<uint8_t>();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return !png.empty() && out.good();
}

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

    // Puts the green photo into the album under that name.
    bool putAlbumPhoto(const std::string& name) const
    {
        const std::filesystem::path album = m_run.home() / "Library" / "PhotoAlbum";
        std::error_code error;
        std::filesystem::create_directories(album, error);
        return writeAwayPhoto(album / name);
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

// Where on the photo's row a tap lands on its failed mark: this far left of
// the row's centre, beside the photo that stands by the player's avatar.
inline constexpr int kPhotoMarkOffset = -44;

// The views of the dumped tree of that class, shown or not.
inline void collectViews(const nlohmann::json& node, const std::string& name, std::vector<const nlohmann::json*>& found)
{
    if (node.is_array()) {
        for (const nlohmann::json& child : node)
            collectViews(child, name, found);
        return;
    }
    if (!node.is_object() || node.value("hidden", false))
        return;
    if (node.value("class", "") == name)
        found.push_back(&node);
    if (node.contains("subviews"))
        collectViews(node["subviews"], name, found);
}

// The photo a dumped chat shows in its rows: the frames of its row and of
// the picture, and whether its failed mark shows; none when no row shows
// the away photo.
struct ShownPhoto {
    std::vector<double> row;
    std::vector<double> picture;
    bool marked = false;
};
inline std::vector<ShownPhoto> shownPhotos(const nlohmann::json& chat)
{
    std::vector<const nlohmann::json*> rows;
    collectViews(chat, "ImageMessageCell", rows);
    std::vector<ShownPhoto> photos;
    for (const nlohmann::json* row : rows) {
        ShownPhoto photo { row->value("frame", std::vector<double>()), {}, false };
        std::vector<const nlohmann::json*> images;
        collectViews(*row, "ImageView", images);
        for (const nlohmann::json* image : images) {
            if (image->value("id", "") == "message.retry")
                photo.marked = image->contains("image");
            else if (image->value("image", nlohmann::json()) == nlohmann::json::array({ kAwayPhotoWidth, kAwayPhotoHeight }))
                photo.picture = image->value("frame", std::vector<double>());
        }
        photos.push_back(std::move(photo));
    }
    return photos;
}

// The colour at the middle of a frame (points) of a snapshot at scale 2.
inline std::vector<int> colourAtMiddle(const std::string& snapshot, const std::vector<double>& frame)
{
    const std::optional<gl::RgbaImage> picture = gl::readPngFile(snapshot);
    if (!picture || frame.size() != 4)
        return {};
    const int x = static_cast<int>((frame[0] + frame[2] / 2) * 2);
    const int y = static_cast<int>((frame[1] + frame[3] / 2) * 2);
    if (x < 0 || y < 0 || x >= static_cast<int>(picture->width) || y >= static_cast<int>(picture->height))
        return {};
    const uint8_t* pixel = &picture->pixels[(static_cast<size_t>(y) * picture->width + x) * 4];
    return { pixel[0], pixel[1], pixel[2] };
}

// The steps that write a text in the open chat's field and send it with the
// return key, which leaves the keyboard up.
inline std::string typeAndSendSteps(const std::string& text)
{
    return R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
           R"({"after": 30, "type": ")" + text + R"("})" "\n"
           R"({"after": 5, "key": "return"})" "\n";
}

// The steps that send the album's photo of that name from the open chat's
// more panel, which stays up.
inline std::string sendAlbumPhotoSteps(const std::string& name)
{
    return R"({"after": 30, "tap": {"id": "chatInput.more"}})" "\n"
           R"({"after": 30, "tap": {"id": "photo"}})" "\n"
           R"({"after": 1, "wait": {"text": ")" + name + R"(", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"text": ")" + name + R"("}})" "\n"
           R"({"after": 1, "wait": {"gone": ")" + name + R"(", "frames": 3600}})" "\n";
}

// The steps from the open chat of the game's group to the login page, by
// 切换账号 on the user tab.
inline std::string switchAccountFromChatSteps()
{
    return R"({"after": 30, "tap": {"id": "groupChat.back"}})" "\n"
           R"({"after": 60, "tap": {"id": "hv_tab_3"}})" "\n"
           R"({"after": 1, "wait": {"text": "平台币", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"id": "hv_user_switch"}})" "\n"
           R"({"after": 1, "wait": {"text": "您确定要立即切换登录账号吗？", "frames": 600}})" "\n"
           R"({"after": 30, "tap": {"text": "确定"}})" "\n"
           R"({"after": 1, "wait": {"text": "获取验证码", "frames": 3600}})" "\n";
}

// The steps from the game's purchase page at login to the chat of the
// game's group, which the player has joined: the page closed, the panel
// opened by the ball, its chat tab, and a tap on the group.
inline std::string afterLoginToGroupChatSteps()
{
    return GameClientRun::openPanelAfterLoginSteps() +
           R"({"after": 30, "tap": {"id": "hv_tab_0"}})" "\n"
           R"({"after": 1, "wait": {"text": "群聊列表", "frames": 3600}})" "\n"
           R"({"after": 1, "wait": {"text": "Ostrel Demo 官方群", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": {"text": "Ostrel Demo 官方群"}})" "\n";
}

// The steps that re-send a failed message from its mark, at `target` (a
// drive step's target), through the confirmation.
inline std::string resendFromMarkSteps(const std::string& target)
{
    return R"({"after": 60, "tap": )" + target + "}\n"
           R"({"after": 1, "wait": {"text": "确定重发此消息吗？", "frames": 600}})" "\n"
           R"({"after": 30, "tap": {"text": "重发"}})" "\n"
           R"({"after": 1, "wait": {"gone": "确定重发此消息吗？", "frames": 600}})" "\n";
}
// Where the marks of the own failed photo and of an own failed text of five
// Chinese characters are.
inline std::string photoMarkTarget()
{
    return R"({"class": "ImageMessageCell", "offset": [)" + std::to_string(kPhotoMarkOffset) + ", 0]}";
}
inline std::string fiveCharacterTextMarkTarget(const std::string& text)
{
    return R"({"text": ")" + text + R"(", "offset": [-66, 0]})";
}

// The steps from the login page that 切换账号 opens: the demo player's
// phone login again (the filled form pictured at `filledSnapshot`), the
// chat tab, and a tap on the game's group.
inline std::string loginAgainToGroupChatSteps(const std::string& filledSnapshot)
{
    return R"({"after": 60, "tap": [200, 129]})" "\n"
           R"({"after": 5, "type": "13800138000"})" "\n"
           R"({"after": 5, "tap": {"text": "获取验证码"}})" "\n"
           R"({"after": 60, "tap": [220, 169]})" "\n"
           R"({"after": 5, "type": "1234"})" "\n"
           + std::string(GameClientRun::kTapBesideThePageStep) +
           R"({"after": 20, "tap": [65, 226]})" "\n"
           R"({"after": 5, "snapshot": ")" + filledSnapshot + R"("})" "\n"
           R"({"after": 5, "tap": {"text": "立即登陆"}})" "\n"
           R"({"after": 1, "wait": {"gone": "立即登陆", "frames": 3600}})" "\n"
           + afterLoginToGroupChatSteps();
}

// Whether the player's IM stand-in logged in again after a lost connection.
inline bool loggedInAgain(const std::filesystem::path& transcript)
{
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "imLogin" && line.value("again", false) && line.value("code", -1) == 0)
            return true;
    }
    return false;
}

} // namespace gameclientchattest
