#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using gameclienttest::keepSnapshots;
using gameclienttest::readDump;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

constexpr const char* kOnItsWayToast = "消息正在发送，发送完成后才能删除";

// For each line of text drawn in a frame (points) of a snapshot at scale 2,
// top to bottom but for the last, the longest horizontal run of ink within
// the last `endWidth` points of its ink: where a hyphen stands when a line
// breaks inside a word. Ink is what stands well apart from the frame's
// commonest colour.
std::vector<int> inkRunsAtBrokenLineEnds(const std::string& snapshot, const std::vector<double>& frame, double endWidth)
{
    const std::optional<gl::RgbaImage> picture = gl::readPngFile(snapshot);
    if (!picture || frame.size() != 4)
        return {};
    const int left = std::max(0, static_cast<int>(frame[0] * 2));
    const int top = std::max(0, static_cast<int>(frame[1] * 2));
    const int right = std::min(picture->width, static_cast<int>((frame[0] + frame[2]) * 2));
    const int bottom = std::min(picture->height, static_cast<int>((frame[1] + frame[3]) * 2));
    const auto pixel = [&](int x, int y) { return &picture->pixels[(static_cast<size_t>(y) * picture->width + x) * 4]; };
    std::map<uint32_t, int> colours;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint8_t* p = pixel(x, y);
            ++colours[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
        }
    }
    if (colours.empty())
        return {};
    const uint32_t commonest
        = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
              ->first;
    const int background[3] = { static_cast<int>(commonest >> 8) * 16 + 8, static_cast<int>(commonest >> 4 & 15) * 16 + 8,
        static_cast<int>(commonest & 15) * 16 + 8 };
    const auto ink = [&](int x, int y) {
        const uint8_t* p = pixel(x, y);
        return std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 240;
    };
    // The bands of rows with ink, and the rightmost ink of each.
    struct Band {
        int first;
        int last;
        int rightmost;
    };
    std::vector<Band> bands;
    for (int y = top; y < bottom; ++y) {
        int rightmost = -1;
        for (int x = left; x < right; ++x)
            rightmost = ink(x, y) ? x : rightmost;
        if (rightmost < 0)
            continue;
        if (bands.empty() || bands.back().last != y - 1)
            bands.push_back({ y, y, rightmost });
        bands.back().last = y;
        bands.back().rightmost = std::max(bands.back().rightmost, rightmost);
    }
    std::vector<int> runs;
    for (size_t line = 0; line + 1 < bands.size(); ++line) {
        const Band& band = bands[line];
        int longest = 0;
        for (int y = band.first; y <= band.last; ++y) {
            int run = 0;
            for (int x = std::max(left, band.rightmost - static_cast<int>(endWidth * 2)); x <= band.rightmost; ++x) {
                run = ink(x, y) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        runs.push_back(longest);
    }
    return runs;
}

// The frame of the first shown view of the dumped chat whose `key` is
// `value`; none when there is none.
std::vector<double> frameInChat(const nlohmann::json& dump, const std::string& key, const std::string& value)
{
    const nlohmann::json* chat = findClass(dump, "HVGameChatView");
    const nlohmann::json* view = chat ? dumpFind(*chat, key, value) : nullptr;
    return view ? view->value("frame", std::vector<double>()) : std::vector<double>();
}

// The demo player deletes its own messages while they are sending, in the
// game's group chat of the shipped scenario. With the link up and a slow
// service, a photo still uploading goes with its row; a text whose request
// is on the wire keeps its row, turning, and the player is told why; once
// the service answers it shows sent. With the link held down, a text and a
// photo waiting for it go with their rows. After 切换账号 and a new login
// with the link free, the reopened chat shows the sent text once and
// nothing of the others: the service never held them and no kept copy came
// back. A link followed by 140 letters, typed and posted, then wraps in the
// input field and in its row with no hyphen at the broken lines' ends.
TEST(GameClientChatDeleteProgramTest, AMessageDeletedWhileSendingIsNeverSentAndALongWordWrapsWithNoHyphen)
{
    ChatAwayRun player;
    ASSERT_TRUE(player.run().prepare());
    ASSERT_TRUE(player.putAlbumPhoto("gone.png"));
    const std::string onItsWay = "已在路上";
    const std::string waiting = "等网的";
    const std::string longWord = "https://ll.ll/" + std::string(140, 'l');
    const std::string sendPhoto = sendAlbumPhotoSteps("gone.png");
    // A long press on a row's content, then 删除 in the menu it opens. The
    // photo stands right of its row's middle, by the player's avatar.
    const auto deleteFromMenu = [](const std::string& target) {
        return R"({"after": 60, "long-press": )" + target + "}\n"
               R"({"after": 1, "wait": {"text": "删除", "frames": 600}})" "\n"
               R"({"after": 30, "tap": {"text": "删除"}})" "\n";
    };
    const std::string photoRow = R"({"class": "ImageMessageCell", "offset": [40, 0]})";
    const auto textRow = [](const std::string& text) { return R"({"text": ")" + text + R"("})"; };
    // A tap on the list beside the player's own bubble puts the keyboard
    // and the panels away.
    const auto tapList = [](const std::string& text) {
        return R"({"after": 30, "tap": {"text": ")" + text + R"(", "offset": [-140, 0]}})" "\n"
               R"({"after": 1, "wait": {"keyboard": "hidden", "frames": 600}})" "\n";
    };
    const auto capture = [&](const std::string& name, int after = 60) {
        return R"({"after": )" + std::to_string(after) + R"(, "snapshot": ")" + player.file(name + ".png") + R"("})" "\n"
               R"({"after": 1, "dump": ")" + player.file(name + ".json") + R"("})" "\n";
    };

    std::string drive = player.toGroupChatSteps() + player.cueStep("slow") + sendPhoto + typeAndSendSteps(onItsWay)
        + tapList(onItsWay) + capture("sending") + deleteFromMenu(photoRow) + capture("photo-deleted")
        + deleteFromMenu(textRow(onItsWay))
        + R"({"after": 1, "wait": {"opaque": ")" + std::string(kOnItsWayToast) + R"(", "frames": 3600}})" "\n"
        + capture("refused", 1) + player.cueStep("sent") + capture("sent") + player.cueStep("held")
        + typeAndSendSteps(waiting) + sendPhoto + tapList(waiting) + capture("held-sending")
        + deleteFromMenu(textRow(waiting)) + R"({"after": 1, "wait": {"gone": ")" + waiting + R"(", "frames": 600}})" "\n"
        + deleteFromMenu(photoRow) + capture("held-deleted") + switchAccountFromChatSteps()
        + R"({"after": 1, "dump": ")" + player.file("login.json") + R"("})" "\n" + player.cueStep("released")
        + loginAgainToGroupChatSteps(player.file("login-filled.png"))
        + R"({"after": 1, "wait": {"text": ")" + onItsWay + R"(", "frames": 3600}})" "\n" + capture("reopened")
        + R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
          R"({"after": 30, "type": ")" + longWord + R"("})" "\n"
        + capture("typed-long") + R"({"after": 5, "key": "return"})" "\n"
        + R"({"after": 1, "wait": {"text": ")" + longWord + R"(", "frames": 3600}})" "\n" + capture("posted-long");
    std::vector<std::filesystem::path> pictures;
    for (const char* name : { "sending", "photo-deleted", "refused", "sent", "held-sending", "held-deleted", "reopened",
             "typed-long", "posted-long" })
        pictures.push_back(player.file(std::string(name) + ".png"));
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } kept { pictures };
    const std::string origin = player.run().origin();
    const auto storedTexts = [&](const std::string& text) {
        const std::vector<nlohmann::json> messages = groupMessages(origin, kGameGroup, "text");
        return std::count_if(messages.begin(), messages.end(),
            [&](const nlohmann::json& message) { return message.value("text", "") == text; });
    };
    const auto storedPhotos = [&] { return groupMessages(origin, kGameGroup, "image").size(); };
    const auto slow = [&](const char* op) {
        return postControl(origin, "delay", { { "op", op }, { "userId", kAwayPlayer }, { "ms", 600000 } });
    };
    const auto release = [&](const char* op) {
        return postControl(origin, "release", { { "op", op }, { "userId", kAwayPlayer } });
    };

    // The service holds the text's answer while the player deletes: the
    // reply bound is set past the longest such hold on a busy machine.
    player.run().start({ "--drive", player.run().writeFile("drive.jsonl", drive).string(), "--setting",
        "im.replyTimeoutSeconds=600" });
    ASSERT_TRUE(player.waitFile("in-chat.json")) << player.run().logText();
    ASSERT_TRUE(slow("upload") && slow("sendMessage"));
    ASSERT_TRUE(player.giveCue("slow"));
    ASSERT_TRUE(player.waitFile("refused.json")) << player.run().logText();
    EXPECT_EQ(storedPhotos(), 0u);
    // Both calls reached the service, which holds them.
    ASSERT_TRUE(waitUntil([&] { return imState(origin)["delayed"].size() == 2 || player.failed(); }));
    // The text's answer comes, then the deleted photo's upload is answered.
    ASSERT_TRUE(release("sendMessage"));
    ASSERT_TRUE(waitUntil([&] { return storedTexts(onItsWay) == 1 || player.failed(); }));
    ASSERT_TRUE(release("upload"));
    ASSERT_TRUE(player.giveCue("sent"));
    ASSERT_TRUE(player.waitFile("sent.json")) << player.run().logText();
    ASSERT_TRUE(player.hold(true));
    ASSERT_TRUE(player.giveCue("held"));
    ASSERT_TRUE(player.waitFile("login.json")) << player.run().logText();
    ASSERT_TRUE(player.hold(false));
    ASSERT_TRUE(player.giveCue("released"));
    ASSERT_TRUE(player.waitFile("posted-long.json")) << player.run().logText();
    EXPECT_EQ(player.run().stop(), 0);

    // The service holds the text that was on its way and the long word once
    // each, and nothing deleted before it left.
    EXPECT_EQ(storedTexts(onItsWay), 1);
    EXPECT_EQ(storedTexts(waiting), 0);
    EXPECT_EQ(storedTexts(longWord), 1);
    EXPECT_EQ(storedPhotos(), 0u);
    // The player was told once, at the refused delete.
    const std::vector<std::string> huds = player.huds();
    EXPECT_EQ(std::count(huds.begin(), huds.end(), kOnItsWayToast), 1) << nlohmann::json(huds).dump();

    struct Stage {
        const char* name;
        int photos;
        int onItsWayRows;
        int waitingRows;
        int turning;
    };
    const Stage stages[] = {
        { "sending", 1, 1, 0, 2 },
        { "photo-deleted", 0, 1, 0, 1 },
        { "refused", 0, 1, 0, 1 },
        { "sent", 0, 1, 0, 0 },
        { "held-sending", 1, 1, 1, 2 },
        { "held-deleted", 0, 1, 0, 0 },
        { "reopened", 0, 1, 0, 0 },
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        const nlohmann::json dump = readDump(player.file(std::string(stage.name) + ".json"));
        const nlohmann::json* chat = findClass(dump, "HVGameChatView");
        ASSERT_TRUE(chat) << dump.dump();
        EXPECT_EQ(countClass(*chat, "ImageMessageCell"), stage.photos);
        EXPECT_EQ(countTexts(*chat, onItsWay), stage.onItsWayRows);
        EXPECT_EQ(countTexts(*chat, waiting), stage.waitingRows);
        EXPECT_EQ(countClass(*chat, "ActivityIndicator"), stage.turning);
    }
    EXPECT_TRUE(dumpHolds(readDump(player.file("refused.json")), "text", kOnItsWayToast));

    // The long word breaks over lines with nothing added at their ends:
    // only the strokes of "l"s (4 pixels across) or the link's slash stand
    // there, never a hyphen's bar (8), in the field that holds it and in its
    // row.
    struct Wrapped {
        const char* name;
        std::vector<double> frame;
        size_t lines;
    };
    const nlohmann::json typed = readDump(player.file("typed-long.json"));
    const nlohmann::json posted = readDump(player.file("posted-long.json"));
    std::vector<double> field = frameInChat(typed, "id", "chatInput.text");
    ASSERT_EQ(field.size(), 4u) << typed.dump();
    // Within the field's border.
    field = { field[0] + 4, field[1] + 4, field[2] - 8, field[3] - 8 };
    for (const Wrapped& wrapped : { Wrapped { "typed-long", field, 1 }, Wrapped { "posted-long", frameInChat(posted, "text", longWord), 2 } }) {
        SCOPED_TRACE(wrapped.name);
        ASSERT_EQ(wrapped.frame.size(), 4u);
        const std::vector<int> runs = inkRunsAtBrokenLineEnds(player.file(std::string(wrapped.name) + ".png"), wrapped.frame, 12);
        EXPECT_GE(runs.size(), wrapped.lines) << "the word wraps";
        for (size_t line = 0; line < runs.size(); ++line)
            EXPECT_LT(runs[line], 6) << "line " << line << " ends in a bar";
    }
}

} // namespace
