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


// Where the chat's input field stood in a dumped tree, and how its text was
// scrolled: its frame's height, the text's scroll from the top and the
// text's whole height with the field's insets.
struct DumpedField {
    double top = 0;
    double height = 0;
    double offset = 0;
    double content = 0;
};

std::optional<DumpedField> dumpedInputField(const nlohmann::json& dump)
{
    const nlohmann::json* field = dumpFind(dump, "id", "chatInput.text");
    if (!field || !field->contains("contentOffset") || !field->contains("contentSize"))
        return std::nullopt;
    return DumpedField { (*field)["frame"][1].get<double>(), (*field)["frame"][3].get<double>(),
        (*field)["contentOffset"][1].get<double>(), (*field)["contentSize"][1].get<double>() };
}

// The rows of the screen, in points from its top, where the caret (the
// system's accent blue) is drawn inside the field's frame, as [first, last];
// none when no caret shows there. The snapshot's scale is its width over the
// screen's 812 points.
std::optional<std::pair<double, double>> caretRowsInField(const gl::RgbaImage& screen, const nlohmann::json& frame)
{
    const double scale = screen.width / 812.0;
    const int left = std::max(0, static_cast<int>(frame[0].get<double>() * scale));
    const int top = std::max(0, static_cast<int>(frame[1].get<double>() * scale));
    const int right = std::min(screen.width, static_cast<int>((frame[0].get<double>() + frame[2].get<double>()) * scale));
    const int bottom = std::min(screen.height, static_cast<int>((frame[1].get<double>() + frame[3].get<double>()) * scale));
    std::optional<std::pair<int, int>> rows;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint8_t* pixel = &screen.pixels[(static_cast<size_t>(y) * screen.width + x) * 4];
            if (pixel[2] > 230 && pixel[0] < 25 && pixel[1] > 90 && pixel[1] < 155) {
                rows = rows ? std::pair { rows->first, y } : std::pair { y, y };
                break;
            }
        }
    }
    if (!rows)
        return std::nullopt;
    return std::pair { rows->first / scale, (rows->second + 1) / scale };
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

// The demo player writes in the game's group chat, its field growing with
// the text up to three lines and scrolling inside beyond: a text of three
// lines typed at once; then, cleared, a longer one in pieces, past the
// field's highest; then deleted back a character at a time; then sent. At
// every step, as it happens, while the field's height moves and once it
// settled, the field's text is scrolled no further than its content reaches,
// and not at all while the text fits, so its first line shows at its top; in
// the pictures of the key steps the caret is drawn whole inside the field.
// Once sent, the field is one line high and empty again, scrolled to its top.
TEST(GameClientChatInputProgramTest, TheGrowingFieldShowsItsFirstLineAndItsCaretWholeAtEveryStep)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.folder();
    const auto file = [&](const std::string& name) { return (dir / name).string(); };

    // Characters of one width, told apart in the pictures.
    const auto characters = [](size_t count) {
        static const char* const kDigits[] = { "一", "二", "三", "四", "五", "六", "七", "八", "九", "十" };
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += kDigits[i % 10];
        return text;
    };
    // The field holds kPerLine of them on a line: two and a half lines at
    // once; then pieces of a third of a line, fifteen of them, five lines in
    // all; then four lines deleted back.
    constexpr size_t kPerLine = 13;
    const std::string threeLines = characters(2 * kPerLine + kPerLine / 2);
    constexpr size_t kPiece = kPerLine / 3;
    constexpr size_t kPieces = 15;
    constexpr size_t kDeleted = 4 * kPerLine;
    const std::string pieces = characters(kPiece * kPieces);
    // Each character is three bytes of UTF-8.
    constexpr size_t kPieceBytes = 3 * kPiece;

    // What the test looks at, step by step: a dump of the tree, and at the
    // key steps a picture.
    struct Look {
        std::string step;
        std::string dump;
        bool settled;
        std::string picture; // "" for none
    };
    std::vector<Look> looks;
    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps()
        + R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n";
    const auto look = [&](const std::string& step, int after, bool settled, bool picture) {
        const std::string name = "field-" + std::to_string(looks.size());
        drive += R"({"after": )" + std::to_string(after) + R"(, "dump": ")" + file(name + ".json") + R"("})" "\n";
        if (picture)
            drive += R"({"after": 1, "snapshot": ")" + file(name + ".png") + R"("})" "\n";
        looks.push_back({ step, file(name + ".json"), settled, picture ? file(name + ".png") : "" });
    };
    // A step as it happens, while the height moves (it moves for a quarter
    // of a second), and once it settled: sixty refreshes take a second at
    // least.
    const auto lookThrough = [&](const std::string& step, bool pictures) {
        look(step, 1, false, pictures);
        look(step + ", moving", 6, false, pictures);
        look(step + ", settled", 60, true, pictures);
    };
    const auto key = [&](const char* name) { drive += R"({"after": 1, "key": ")" + std::string(name) + R"("})" "\n"; };

    look("empty", 30, true, true);
    drive += R"({"after": 1, "type": ")" + threeLines + R"("})" "\n";
    lookThrough("typed at once", true);
    for (size_t i = 0; i < threeLines.size() / 3; ++i) {
        key("backspace");
        look("cleared back", 1, false, false);
    }
    look("cleared", 60, true, false);
    // Pictures where the text takes a second line, a third, and at its end.
    for (size_t piece = 0; piece < kPieces; ++piece) {
        drive += R"({"after": 1, "type": ")" + pieces.substr(piece * kPieceBytes, kPieceBytes) + R"("})" "\n";
        lookThrough("typed in pieces", piece == 3 || piece == 6 || piece == kPieces - 1);
    }
    for (size_t i = 0; i < kDeleted; ++i) {
        key("backspace");
        look("deleted", 1, false, false);
        if (i % kPerLine == kPerLine - 1)
            look("deleted, settled", 60, true, i + 1 == kDeleted);
    }
    key("return");
    lookThrough("sent", true);
    const std::string sent = characters(kPiece * kPieces - kDeleted);
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const std::string last = looks.back().picture.empty() ? looks.back().dump : looks.back().picture;
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(last) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    ASSERT_TRUE(waitUntil([&] { return playerSent(run.origin(), sent); }, std::chrono::seconds(60)));
    EXPECT_EQ(run.stop(), 0);
    std::vector<std::filesystem::path> pictures;
    for (const Look& look : looks) {
        if (!look.picture.empty())
            pictures.push_back(look.picture);
    }
    keepSnapshots(pictures);

    // The empty field: one line of text between its insets.
    const std::optional<DumpedField> empty = dumpedInputField(readDump(looks.front().dump));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->height, 37);
    const double line = empty->content - 16;
    ASSERT_GT(line, 10);

    std::vector<std::pair<std::string, double>> settledHeights;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.step + " (" + look.dump + ")");
        const std::optional<DumpedField> field = dumpedInputField(readDump(look.dump));
        ASSERT_TRUE(field);
        EXPECT_GE(field->offset, 0);
        EXPECT_LE(field->offset, std::max(0.0, field->content - field->height) + 0.001) << "past the text's end";
        // While the height moves it may stand a hair below the text's.
        if (field->content <= field->height + 0.001) {
            EXPECT_NEAR(field->offset, 0, 0.001) << "the first line at the top";
        }
        if (look.settled) {
            settledHeights.emplace_back(look.step, field->height);
            EXPECT_NEAR(field->height, std::clamp(field->content, 37.0, 80.0), 0.5) << "the field fits its text";
        }
        if (look.picture.empty())
            continue;
        const std::optional<gl::RgbaImage> screen = gl::readPngFile(look.picture);
        ASSERT_TRUE(screen);
        const nlohmann::json frame = dumpFind(readDump(look.dump), "id", "chatInput.text")->at("frame");
        const auto caret = caretRowsInField(*screen, frame);
        ASSERT_TRUE(caret) << "the caret shows";
        EXPECT_GE(caret->first, field->top);
        EXPECT_LE(caret->second, field->top + field->height);
        EXPECT_GE(caret->second - caret->first, line - 1) << "the caret whole";
    }

    // At once the text took three lines; in pieces the field grew a line at
    // a time to its highest and then scrolled; deleted back, it shrank; sent,
    // it is one line high again.
    const auto heightAt = [&](const std::string& step) {
        const auto found = std::find_if(settledHeights.begin(), settledHeights.end(),
            [&](const auto& settled) { return settled.first == step; });
        return found == settledHeights.end() ? 0.0 : found->second;
    };
    EXPECT_NEAR(heightAt("typed at once, settled"), 16 + 3 * line, 0.5);
    EXPECT_EQ(heightAt("cleared"), 37);
    std::vector<double> grown;
    std::vector<double> shrunk;
    for (const auto& [step, height] : settledHeights) {
        if (step == "typed in pieces, settled")
            grown.push_back(height);
        if (step == "deleted, settled")
            shrunk.push_back(height);
    }
    ASSERT_EQ(grown.size(), kPieces);
    EXPECT_TRUE(std::is_sorted(grown.begin(), grown.end())) << nlohmann::json(grown).dump();
    for (size_t i = 1; i < grown.size(); ++i)
        EXPECT_LE(grown[i] - grown[i - 1], line + 0.5) << "a line at a time: " << nlohmann::json(grown).dump();
    EXPECT_EQ(grown.back(), 80);
    const auto lastGrown = std::find_if(looks.rbegin(), looks.rend(),
        [](const Look& look) { return look.step == "typed in pieces, settled"; });
    const std::optional<DumpedField> highest = dumpedInputField(readDump(lastGrown->dump));
    ASSERT_TRUE(highest);
    EXPECT_GT(highest->content, highest->height + line) << "the text scrolls inside the field";
    EXPECT_TRUE(std::is_sorted(shrunk.rbegin(), shrunk.rend())) << nlohmann::json(shrunk).dump();
    EXPECT_LT(shrunk.back(), 80);
    const std::optional<DumpedField> done = dumpedInputField(readDump(looks.back().dump));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->height, 37);
    EXPECT_EQ(done->offset, 0);
    EXPECT_EQ(dumpFind(readDump(looks.back().dump), "id", "chatInput.text")->value("text", ""), "");
}
