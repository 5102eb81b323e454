#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using gameclienttest::readDump;
using gameclienttest::GameClientRun;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

constexpr const char* kHintTitle = "摇一摇手机可恢复显示悬浮球";

// The windows of a dump whose level is `level`, in screen order.
std::vector<nlohmann::json> windowsAtLevel(const nlohmann::json& dump, double level)
{
    std::vector<nlohmann::json> found;
    if (!dump.is_array())
        return found;
    for (const nlohmann::json& window : dump) {
        if (window.value("level", -1.0) == level)
            found.push_back(window);
    }
    return found;
}

// The shown floating ball's frame in a dump as [x, y, width, height], or
// null when no ball is shown.
nlohmann::json ballFrame(const nlohmann::json& dump)
{
    const auto balls = windowsAtLevel(dump, 20);
    if (balls.size() != 1 || balls[0].value("alpha", 0.0) != 1.0)
        return nullptr;
    return balls[0]["frame"];
}

// After the login of the default platform scenario the ball shows the
// welfare pill.
// The player drags it onto the hide target, ticks "不再显示此提示" and
// confirms, then shakes the device: the ball is back inside the screen (on
// the top edge the drop snapped it to). A drag to the right half snaps it to
// the right edge, and a tap opens the panel. The screen is 812 × 375 points;
// the ball, 50 points, starts at the top-left corner.
TEST(GameClientBallProgramTest, TheBallIsPutAwayOnTheTargetShakenBackAndSnappedToTheRightEdge)
{
    // The demo game buys at login; the channel refuses to route the payment,
    // so no pay page hides the ball.
    GameClientRun run(nlohmann::json { { "answers",
        { { "TarvoSDKApiGetWwlhxh",
            { { "json", { { "success", 0 }, { "code", 1 }, { "message", "暂停充值" } } } } } } } });
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const auto dumpPath = [&](const char* name) { return (dir / name).string(); };
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "礼包待领", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [25, 25], "to": [406, 187], "frames": 20}})" "\n"
             R"({"after": 1, "wait": {"text": "摇一摇手机可恢复显示悬浮球", "frames": 600}})" "\n"
             R"({"after": 30, "tap": {"text": "不再显示此提示"}})" "\n"
             R"({"after": 5, "tap": {"text": "确定"}})" "\n"
             R"({"after": 1, "wait": {"gone": "摇一摇手机可恢复显示悬浮球", "frames": 600}})" "\n"
             R"({"after": 30, "dump": ")" + dumpPath("hidden.json") + R"("})" "\n"
             R"({"after": 1, "shake": [1.4, 0.2, 0]})" "\n"
             R"({"after": 60, "dump": ")" + dumpPath("shaken.json") + R"("})" "\n"
             R"({"after": 5, "swipe": {"from": [406, 25], "to": [780, 150], "frames": 20}})" "\n"
             R"({"after": 60, "dump": ")" + dumpPath("snapped.json") + R"("})" "\n"
             R"({"after": 5, "tap": [800, 150]})" "\n"
             R"({"after": 60, "dump": ")" + dumpPath("panel.json") + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    // A failed step ends the run and names its line in the log.
    ASSERT_TRUE(waitUntil([&] {
        return readDump(dumpPath("panel.json")).is_array() || run.logText().find("host: drive script") != std::string::npos;
    }));
    ASSERT_TRUE(readDump(dumpPath("panel.json")).is_array()) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // Put away: no ball on the screen.
    EXPECT_TRUE(ballFrame(readDump(dumpPath("hidden.json"))).is_null());
    // Shaken back, whole, where the drop's snap left it on the top edge.
    EXPECT_EQ(ballFrame(readDump(dumpPath("shaken.json"))), nlohmann::json({ 381, 0, 50, 50 }));
    // Released at centre (780, 150): its centre goes onto the right edge.
    EXPECT_EQ(ballFrame(readDump(dumpPath("snapped.json"))), nlohmann::json({ 787, 125, 50, 50 }));
    // A tap on its visible half hid it and opened the panel.
    const nlohmann::json panel = readDump(dumpPath("panel.json"));
    EXPECT_TRUE(ballFrame(panel).is_null());
    EXPECT_EQ(windowsAtLevel(panel, 30).size(), 1u);

    int welfareRequests = 0;
    std::optional<nlohmann::json> hint;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        const std::string kind = line.value("kind", "");
        if (kind == "http" && line.value("url", "").ends_with("/sdk/v1/Tips/welfare"))
            ++welfareRequests;
        if (kind == "popup" && !hint) {
            const nlohmann::json texts = line.value("texts", nlohmann::json::array());
            if (std::find(texts.begin(), texts.end(), kHintTitle) != texts.end())
                hint = line;
        }
    }
    EXPECT_EQ(welfareRequests, 1);
    ASSERT_TRUE(hint);
    const nlohmann::json buttons = (*hint)["buttons"];
    for (const char* title : { "不再显示此提示", "取消", "确定" })
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), title), buttons.end()) << title << " in " << hint->dump();
}

} // namespace
