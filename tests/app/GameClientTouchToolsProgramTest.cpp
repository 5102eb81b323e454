#include "GameClientTestSupport.h"

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// A transcript line and where it stands among the others.
struct TouchRunLine {
    size_t index = 0;
    nlohmann::json line;
};

// The platform's requests to that path under "/sdk/", in order.
std::vector<TouchRunLine> touchRunRequests(const std::vector<nlohmann::json>& lines, const std::string& path)
{
    std::vector<TouchRunLine> found;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].value("kind", "") == "http" && lines[index].value("url", "").ends_with("/sdk/" + path))
            found.push_back({ index, lines[index] });
    }
    return found;
}

// The lines of a kind whose `key` holds `value`, in order.
std::vector<TouchRunLine> touchRunLines(const std::vector<nlohmann::json>& lines, const std::string& kind,
    const std::string& key, const std::string& value)
{
    std::vector<TouchRunLine> found;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].value("kind", "") == kind && lines[index].value(key, "") == value)
            found.push_back({ index, lines[index] });
    }
    return found;
}

nlohmann::json touchRunDump(const std::string& path)
{
    return nlohmann::json::parse(readFile(path), nullptr, false);
}

// The shown windows of a dump of that class.
size_t touchRunWindowsOfClass(const nlohmann::json& dump, const std::string& name)
{
    size_t count = 0;
    for (const nlohmann::json& window : dump.is_array() ? dump : nlohmann::json::array()) {
        if (window.value("class", "") == name && !window.value("hidden", false))
            ++count;
    }
    return count;
}

// The touches the demo game logged ("demo: touchstart X,Y"), in order, as
// "touchstart X,Y".
std::vector<std::string> touchRunGameTouches(const std::string& log)
{
    std::vector<std::string> touches;
    std::istringstream in(log);
    const std::string marker = "demo: touch";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            touches.push_back(line.substr(at + std::string("demo: ").size()));
    }
    return touches;
}

// A failed drive step ends a wait at once; the log names its line.
bool touchRunDriveFailed(const GameClientRun& run)
{
    return run.logText().find("host: drive script") != std::string::npos;
}

// The plan a save request sent, from its "content" text.
nlohmann::json touchRunSavedPlan(const TouchRunLine& save)
{
    return nlohmann::json::parse(save.line["parameters"].value("content", ""), nullptr, false);
}

// Secrets of the login stay masked: the SMS code goes out as "***", and no
// token, signature or password of the demo player shows anywhere in the
// transcript.
void expectTouchRunSecretsMasked(const GameClientRun& run, const std::vector<nlohmann::json>& lines)
{
    const std::string text = readFile(run.transcript());
    // (The demo game's own "demo-sign-…" text, which it copies on purpose,
    // is no secret of the platform's.)
    for (const char* secret : { "demo-pass-1", "\"demo-sign\"", "\"demo-sign-2\"", "standin-im-secret" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // The platform's requests carry "parameters", the channel's "fields".
    size_t codes = 0;
    for (const nlohmann::json& line : lines) {
        for (const char* sent : { "parameters", "fields" }) {
            const nlohmann::json values = line.value(sent, nlohmann::json());
            if (!values.is_object())
                continue;
            codes += values.contains("smsCode") ? 1 : 0;
            for (const char* key : { "token", "access_token", "sign", "autoToken", "smsCode", "password" }) {
                if (values.contains(key)) {
                    EXPECT_EQ(values[key], "***") << key << " in " << line.dump();
                }
            }
        }
    }
    // The login sent the code typed on its page.
    EXPECT_GE(codes, 1u);
}

// The steps after the login: the demo game buys at once, so the pay page
// comes first; its back button (top-left of the panel) closes it and brings
// the floating ball back, which (top-left corner of the screen) opens the
// panel; the user tab's "连点器" tile opens the auto-clicker's home page,
// which shows the tutorial and its hint while the player has no plans.
std::string touchRunOpenTheHomePage()
{
    std::string steps = GameClientRun::openPanelAfterLoginSteps();
    steps += R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "连点器", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "连点器"}})" "\n"
             R"({"after": 1, "wait": {"text": "暂未检测到有可用的连点器方案\n快创建新的点击方案吧", "frames": 3600}})" "\n";
    return steps;
}

// The screen is 812 × 375 points. A new point plan's marker 1 stands at
// 0.6 × its width and 0.2 × its height.
constexpr int kTouchRunMarkerX = 487;
constexpr int kTouchRunMarkerY = 75;
// Where the player drags it, on the game and clear of the tool bar.
constexpr int kTouchRunPressX = 300;
constexpr int kTouchRunPressY = 250;

// The demo player opens the auto-clicker from the user page and creates a
// point plan: dismisses the guide, drags marker 1 to a spot of the game,
// sets the plan to run once on its settings page, closes the panel beside
// it and plays. The game is pressed at the marker's spot, once; then the
// plan is saved from its settings page as a "clicker", which closes the
// point window and page and shows the new plan on the home page.
TEST(GameClientTouchToolsProgramTest, APointPlanDraggedPlayedOnceAndSaved)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string dragged = (dir / "dragged.json").string();
    const std::string saved = (dir / "saved.json").string();
    std::string drive = GameClientRun::platformLoginSteps() + touchRunOpenTheHomePage();
    drive += R"({"after": 30, "tap": {"text": "创建连点"}})" "\n"
             R"({"after": 1, "wait": {"text": "点击设置连点", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "点击设置连点"}})" "\n"
             R"({"after": 1, "wait": {"gone": "点击设置连点", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [)" + std::to_string(kTouchRunMarkerX) + ", " + std::to_string(kTouchRunMarkerY)
        + R"(], "to": [)" + std::to_string(kTouchRunPressX) + ", " + std::to_string(kTouchRunPressY) + R"(], "frames": 30}})" "\n"
             R"({"after": 30, "dump": ")" + dragged + R"("})" "\n";
    // The run count: "有限" makes it 1 and focuses the count field; a tap
    // beside the panel ends the editing, a second one closes the panel.
    drive += R"({"after": 5, "tap": {"text": "设置"}})" "\n"
             R"({"after": 1, "wait": {"text": "循环设置", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "循环设置"}})" "\n"
             R"({"after": 1, "wait": {"text": "有限", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "有限"}})" "\n"
             R"({"after": 30, "tap": [700, 60]})" "\n"
             R"({"after": 30, "tap": [700, 60]})" "\n"
             R"({"after": 1, "wait": {"gone": "保存方案", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "播放"}})" "\n"
             R"({"after": 1, "wait": {"gone": "暂停", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "设置"}})" "\n"
             R"({"after": 1, "wait": {"text": "保存方案", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "保存方案"}})" "\n"
             R"({"after": 1, "wait": {"text": "方案1", "frames": 3600}})" "\n"
             R"({"after": 30, "dump": ")" + saved + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const auto done = [&] { return std::filesystem::exists(saved); };
    ASSERT_TRUE(waitUntil([&] { return done() || touchRunDriveFailed(run); }));
    ASSERT_TRUE(done()) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());

    // The home page's first load asked for the list and the settings.
    const auto lists = touchRunRequests(lines, "v1/MouseClicker/list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists[0].line["parameters"].value("userId", ""), "501");
    EXPECT_EQ(touchRunRequests(lines, "v1/MouseClicker/config").size(), 1u);

    // One save of a new plan: a "clicker" with no id or name, run once,
    // pressing where the marker was dropped.
    const auto saves = touchRunRequests(lines, "v1/MouseClicker/save");
    ASSERT_EQ(saves.size(), 1u);
    const nlohmann::json& parameters = saves[0].line["parameters"];
    EXPECT_EQ(parameters.value("type", ""), "clicker");
    EXPECT_FALSE(parameters.contains("schemeId"));
    EXPECT_FALSE(parameters.contains("name"));
    const nlohmann::json plan = touchRunSavedPlan(saves[0]);
    ASSERT_TRUE(plan.is_object()) << parameters.dump();
    EXPECT_EQ(plan.value("runCount", 0), 1);
    ASSERT_EQ(plan["groups"].size(), 1u);
    ASSERT_EQ(plan["groups"][0]["touchPoints"].size(), 1u);
    const nlohmann::json point = plan["groups"][0]["touchPoints"][0];
    EXPECT_NEAR(point.value("pointX", 0.0), kTouchRunPressX, 1.0) << point.dump();
    EXPECT_NEAR(point.value("pointY", 0.0), kTouchRunPressY, 1.0) << point.dump();

    // Every step of the player landed on the SDK's windows: the only touch
    // the game saw is the one press, at the marker's spot.
    const std::string spot = std::to_string(kTouchRunPressX) + "," + std::to_string(kTouchRunPressY);
    EXPECT_EQ(touchRunGameTouches(run.logText()), std::vector<std::string>({ "touchstart " + spot, "touchend " + spot }))
        << run.logText();

    // The point window was over the game while the marker moved, and the
    // save closed it: the settings page popped after the server's message.
    EXPECT_EQ(touchRunWindowsOfClass(touchRunDump(dragged), "HVPointTouchWindow"), 1u);
    EXPECT_EQ(touchRunWindowsOfClass(touchRunDump(saved), "HVPointTouchWindow"), 0u);
    const auto savedHuds = touchRunLines(lines, "hud", "text", "保存成功");
    ASSERT_EQ(savedHuds.size(), 1u);
    EXPECT_GT(savedHuds[0].index, saves[0].index);
    const auto pops = touchRunLines(lines, "panel-page", "class", "HVTouchPlanSettingView");
    ASSERT_EQ(pops.size(), 2u);
    EXPECT_EQ(pops[0].line.value("action", ""), "push");
    EXPECT_EQ(pops[1].line.value("action", ""), "pop");
    EXPECT_GT(pops[1].index, savedHuds[0].index);

    expectTouchRunSecretsMasked(run, lines);
}

// Where the player's recorded finger goes down, passes and lifts on the
// game, clear of the recorder's bars.
constexpr const char* kTouchRunFeedbackText = "录制回放很好用，希望能多存几个方案";

constexpr int kTouchRunDrawnPoints[3][2] = { { 200, 250 }, { 260, 280 }, { 320, 300 } };

std::string touchRunPoint(int which)
{
    return std::to_string(kTouchRunDrawnPoints[which][0]) + "," + std::to_string(kTouchRunDrawnPoints[which][1]);
}

// The first touch of the game's log at or after `from` that is `touch`;
// the log's size when there is none.
size_t touchRunFind(const std::vector<std::string>& touches, const std::string& touch, size_t from)
{
    const auto found = std::find(touches.begin() + static_cast<std::ptrdiff_t>(std::min(from, touches.size())),
        touches.end(), touch);
    return static_cast<size_t>(found - touches.begin());
}

// The player's touch drawn on the game, then the same touch as a replay
// presses it again: down, through and up at the drawn points, in order,
// starting at `from`. The index of its lift, or the log's size when the log
// holds no such touch.
size_t touchRunFindDrawnTouch(const std::vector<std::string>& touches, size_t from)
{
    const size_t down = touchRunFind(touches, "touchstart " + touchRunPoint(0), from);
    const size_t through = touchRunFind(touches, "touchmove " + touchRunPoint(1), down);
    const size_t up = touchRunFind(touches, "touchend " + touchRunPoint(2), through);
    return up;
}

// From the home page the demo player first changes the marker size in the
// settings centre and sends a feedback, then records: "创建录屏", "录制",
// the countdown, one touch drawn on the game, "结束"; saves the recording
// from its settings page, which closes the recorder and lists the plan on
// the home page, and runs the listed plan, whose replay presses the game
// again at the drawn points.
TEST(GameClientTouchToolsProgramTest, ATouchRecordedOnTheGameSavedAndReplayed)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string replayed = (dir / "replayed.json").string();
    const std::string countdownShot = (dir / "countdown.png").string();
    const std::string recordingShot = (dir / "recording.png").string();
    std::string drive = GameClientRun::platformLoginSteps() + touchRunOpenTheHomePage();
    // The settings centre (a page 360 points wide at the screen's left):
    // the large marker size, the last of the three dots (36 points, its
    // top-left corner at (284, 224)), then a feedback from the page's
    // top-right button (22 points at (318, 24)), sent once a tap beside the
    // page has put the keyboard away from over its button; back to the home
    // page.
    drive += R"({"after": 30, "tap": {"id": "touchHomeSetting"}})" "\n"
             R"({"after": 1, "wait": {"text": "设置中心", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [302, 242]})" "\n"
             R"({"after": 30, "tap": [329, 35]})" "\n"
             R"({"after": 1, "wait": {"text": "欢迎您反馈宝贵的意见", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "欢迎您反馈宝贵的意见"}})" "\n"
             R"({"after": 5, "type": ")" + std::string(kTouchRunFeedbackText) + R"("})" "\n"
           + GameClientRun::kTapBesideThePageStep
           + R"({"after": 20, "tap": {"text": "提交反馈"}})" "\n"
             R"({"after": 1, "wait": {"text": "感谢您的反馈", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "提交反馈", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [35, 35]})" "\n"
             R"({"after": 1, "wait": {"text": "创建录屏", "frames": 3600}})" "\n";
    // The recording: the guide, "录制", the countdown to the recording bar,
    // one finger drawn on the game, "结束".
    drive += R"({"after": 30, "tap": {"text": "创建录屏"}})" "\n"
             R"({"after": 1, "wait": {"text": "点击开启录制", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "点击开启录制"}})" "\n"
             R"({"after": 1, "wait": {"gone": "点击开启录制", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "录制"}})" "\n"
             // The countdown lasts three seconds of real time, which a busy
             // machine may fill with few refreshes: the screen is taken as the
             // refresh in which "3" showed presented it, its dimming in place.
             R"({"after": 1, "wait": {"text": "3", "frames": 3600}})" "\n"
             R"({"after": 1, "snapshot": ")" + countdownShot + R"("})" "\n"
             R"({"after": 1, "wait": {"text": "GO!", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"text": "结束", "frames": 3600}})" "\n"
             R"({"after": 10, "snapshot": ")" + recordingShot + R"("})" "\n"
             R"({"after": 30, "touch": "began", "id": 7, "at": [)" + touchRunPoint(0) + R"(]})" "\n"
             R"({"after": 10, "touch": "moved", "id": 7, "at": [)" + touchRunPoint(1) + R"(]})" "\n"
             R"({"after": 10, "touch": "moved", "id": 7, "at": [)" + touchRunPoint(2) + R"(]})" "\n"
             R"({"after": 10, "touch": "ended", "id": 7, "at": [)" + touchRunPoint(2) + R"(]})" "\n"
             R"({"after": 30, "tap": {"text": "结束"}})" "\n";
    // Saved from its settings page, which the replay bar's "设置" shows;
    // the recorder closes and the home page lists the plan, whose "启用"
    // opens the recorder on its replay bar again.
    drive += R"({"after": 1, "wait": {"text": "回放", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "设置"}})" "\n"
             R"({"after": 1, "wait": {"text": "保存方案", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "保存方案"}})" "\n"
             R"({"after": 1, "wait": {"text": "方案1", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "保存方案", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "touchPlanRun"}})" "\n"
             R"({"after": 1, "wait": {"text": "回放", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "回放"}})" "\n"
             R"({"after": 30, "dump": ")" + replayed + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    // The replay presses the game again after the player's own touch.
    const auto done = [&] {
        const std::vector<std::string> touches = touchRunGameTouches(run.logText());
        const size_t own = touchRunFindDrawnTouch(touches, 0);
        return std::filesystem::exists(replayed) && own < touches.size()
            && touchRunFindDrawnTouch(touches, own + 1) < touches.size();
    };
    ASSERT_TRUE(waitUntil([&] { return done() || touchRunDriveFailed(run); }));
    ASSERT_TRUE(done()) << run.logText();
    // The replay goes on (the plan runs without end) until the app stops.
    EXPECT_EQ(run.stop(), 0);
    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());

    // The player's touch reached the game through the recorder, and the
    // replay pressed the same points in the same order right after it.
    const std::vector<std::string> drawn = { "touchstart " + touchRunPoint(0), "touchmove " + touchRunPoint(1),
        "touchmove " + touchRunPoint(2), "touchend " + touchRunPoint(2) };
    const std::vector<std::string> touches = touchRunGameTouches(run.logText());
    ASSERT_GE(touches.size(), 2 * drawn.size()) << run.logText();
    EXPECT_EQ(std::vector<std::string>(touches.begin(), touches.begin() + 4), drawn) << run.logText();
    EXPECT_EQ(std::vector<std::string>(touches.begin() + 4, touches.begin() + 8), drawn) << run.logText();
    EXPECT_EQ(touchRunWindowsOfClass(touchRunDump(replayed), "HVTouchRecordWindow"), 1u);

    // While its number fades in, the countdown is on the screen: its cover
    // darkens the game's sky, which the recording bar's frame shows bare.
    const std::optional<gl::RgbaImage> counting = gl::readPngFile(countdownShot);
    const std::optional<gl::RgbaImage> recording = gl::readPngFile(recordingShot);
    ASSERT_TRUE(counting && recording);
    ASSERT_EQ(counting->width, 1624);
    ASSERT_EQ(recording->width, 1624);
    const size_t sky = (10 * static_cast<size_t>(1624) + 1200) * 4;
    for (size_t channel = 0; channel < 3; ++channel) {
        const double covered = counting->pixels[sky + channel];
        const double bare = recording->pixels[sky + channel];
        EXPECT_NEAR(covered, bare * 0.7, 6) << "channel " << channel;
    }

    // The settings centre saved the large size, the display setting kept.
    const auto sizes = touchRunRequests(lines, "v1/MouseClicker/configSave");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sizes[0].line["parameters"].value("content", ""), nullptr, false),
        nlohmann::json({ { "touch", 2 }, { "touchSize", 2 } }));
    EXPECT_EQ(sizes[0].line["parameters"].value("userId", ""), "501");
    // The feedback went out as typed, and its page closed after the thanks.
    const auto feedback = touchRunRequests(lines, "v1/MouseClicker/feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].line["parameters"].value("content", ""), kTouchRunFeedbackText);
    EXPECT_EQ(feedback[0].line["parameters"].value("gameId", ""), "200001");
    const auto thanks = touchRunLines(lines, "hud", "text", "感谢您的反馈");
    ASSERT_EQ(thanks.size(), 1u);
    EXPECT_GT(thanks[0].index, feedback[0].index);
    EXPECT_EQ(touchRunLines(lines, "panel-page", "class", "HVContinuousFeedbackView").size(), 2u);

    // One save of a new "recording": one group, the finger's way down,
    // through and up at the drawn points.
    const auto saves = touchRunRequests(lines, "v1/MouseClicker/save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].line["parameters"].value("type", ""), "recording");
    EXPECT_FALSE(saves[0].line["parameters"].contains("schemeId"));
    const nlohmann::json plan = touchRunSavedPlan(saves[0]);
    ASSERT_TRUE(plan.is_object()) << saves[0].line.dump();
    ASSERT_EQ(plan["groups"].size(), 1u);
    std::vector<std::string> recorded;
    for (const nlohmann::json& point : plan["groups"][0]["touchPoints"])
        recorded.push_back(std::to_string(std::lround(point.value("pointX", 0.0))) + ","
            + std::to_string(std::lround(point.value("pointY", 0.0))));
    EXPECT_EQ(recorded, std::vector<std::string>({ touchRunPoint(0), touchRunPoint(1), touchRunPoint(2), touchRunPoint(2) }));
    EXPECT_GT(plan.value("duration", 0), 0);

    // The recording's settings page came with the replay bar, left after the
    // save, and came again with the listed plan's "启用".
    const auto pages = touchRunLines(lines, "panel-page", "class", "HVTouchRecordSettingView");
    std::vector<std::string> actions;
    for (const TouchRunLine& page : pages)
        actions.push_back(page.line.value("action", ""));
    EXPECT_EQ(actions, std::vector<std::string>({ "push", "pop", "push" }));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_LT(pages[0].index, saves[0].index);
    EXPECT_GT(pages[1].index, saves[0].index);

    expectTouchRunSecretsMasked(run, lines);
}

// The demo game's touches with the log's time stamp of each, in
// milliseconds since midnight: {"touchstart X,Y", ms}.
std::vector<std::pair<std::string, int64_t>> touchRunTimedGameTouches(const std::string& log)
{
    std::vector<std::pair<std::string, int64_t>> touches;
    std::istringstream in(log);
    const std::string marker = "demo: touch";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        int hours = 0, minutes = 0, seconds = 0, millis = 0;
        // "2026-12-16 17:08:04.004 game-client[…] …"
        if (at == std::string::npos || line.size() < 23
            || std::sscanf(line.c_str() + 11, "%2d:%2d:%2d.%3d", &hours, &minutes, &seconds, &millis) != 4)
            continue;
        touches.push_back({ line.substr(at + std::string("demo: ").size()),
            ((hours * 60 + minutes) * 60 + seconds) * int64_t { 1000 } + millis });
    }
    return touches;
}

// A recorded plan already on the server (its list names it): a press and
// lift half a second in, then after a recorded pause of one second a second
// press and lift.
nlohmann::json touchRunSeededRecording()
{
    const nlohmann::json group1 = { { "firstPointTime", 500 },
        { "touchPoints", { { { "pointX", 200 }, { "pointY", 250 }, { "tapInterval", 100 } },
                             { { "pointX", 200 }, { "pointY", 250 }, { "tapInterval", 0 } } } } };
    const nlohmann::json group2 = { { "firstPointTime", 1000 },
        { "touchPoints", { { { "pointX", 320 }, { "pointY", 300 }, { "tapInterval", 100 } },
                             { { "pointX", 320 }, { "pointY", 300 }, { "tapInterval", 0 } } } } };
    const nlohmann::json content = { { "type", 2 }, { "runCount", 1 }, { "duration", 1800 },
        { "groups", { group1, group2 } } };
    const nlohmann::json item = { { "id", "seeded-1" }, { "type", "recording" }, { "name", "录制方案" },
        { "content", content.dump() }, { "create_time", "1700000000" } };
    const nlohmann::json reply = { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", { item } } } } };
    return { { "replies", { { "v1/MouseClicker/list", { { { "json", reply } } } } } } };
}

// The demo player runs a recorded plan the server already holds: the
// replay presses the game where it was recorded, and the recorded pause of
// one second between the two touches is played as one second of real time
// (the game's log stamps each touch), not stretched by the frames the main
// loop takes.
TEST(GameClientTouchToolsProgramTest, ASeededRecordingReplaysItsPauseInRealTime)
{
    GameClientRun run(nlohmann::json::object(), touchRunSeededRecording());
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps() + GameClientRun::openPanelAfterLoginSteps();
    drive += R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "连点器", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "连点器"}})" "\n"
             R"({"after": 1, "wait": {"text": "录制方案", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "touchPlanRun"}})" "\n"
             R"({"after": 1, "wait": {"text": "回放", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "回放"}})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const std::vector<std::string> played = { "touchstart 200,250", "touchend 200,250", "touchstart 320,300",
        "touchend 320,300" };
    std::vector<std::pair<std::string, int64_t>> touches;
    const auto done = [&] {
        touches = touchRunTimedGameTouches(run.logText());
        return touches.size() >= played.size();
    };
    ASSERT_TRUE(waitUntil([&] { return done() || touchRunDriveFailed(run); }));
    ASSERT_TRUE(done()) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    for (size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(touches[i].first, played[i]) << run.logText();
    // A wait of 1,000 ms ends on its countdown's hundredth 10 ms beat, 990 ms
    // in (989-990 ms on an idle machine). The stamps are the game's, taken
    // as it receives each touch: on a busy machine one touch may reach the
    // game late and the next on time, so a gap may look shorter or longer by
    // the delay, but never the several seconds that counting the beats the
    // main loop missed made of it, nor nothing at all. The exact timing is
    // checked on a driven clock in the replay's unit test.
    const int64_t pause = touches[2].second - touches[1].second;
    RecordProperty("pauseMs", std::to_string(pause));
    RecordProperty("pressMs", std::to_string(touches[1].second - touches[0].second));
    EXPECT_GE(pause, 500) << run.logText();
    EXPECT_LT(pause, 2000) << run.logText();
    const int64_t press = touches[1].second - touches[0].second;
    EXPECT_LT(press, 1000);
}

// The node of a dump whose accessibility identifier is `id`, or null.
nlohmann::json touchRunNodeWithId(const nlohmann::json& node, const std::string& id)
{
    if (node.is_object() && node.value("id", "") == id)
        return node;
    const nlohmann::json* children = node.is_array() ? &node : nullptr;
    if (node.is_object() && node.contains("subviews"))
        children = &node["subviews"];
    if (!children)
        return nullptr;
    for (const nlohmann::json& child : *children) {
        nlohmann::json found = touchRunNodeWithId(child, id);
        if (!found.is_null())
            return found;
    }
    return nullptr;
}

// The settings centre's tutorial card in the app as run.sh starts it: the
// shipped scenario names the clip and its cover on the stand-in's own
// origin, and the card's play presents the full-screen player, which fetches
// the clip and plays it to its end (three seconds).
TEST(GameClientTouchToolsProgramTest, TheSettingsCentresTutorialPlaysTheServedClipToItsEnd)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const std::string played = (dir / "played.json").string();
    // The settings centre's content scrolled to its end brings the tutorial
    // card's play button (40 points, centred on the cover) to (76, 208).
    std::string drive = GameClientRun::platformLoginSteps() + touchRunOpenTheHomePage();
    drive += R"({"after": 30, "tap": {"id": "touchHomeSetting"}})" "\n"
             R"({"after": 1, "wait": {"text": "设置中心", "frames": 3600}})" "\n"
             R"({"after": 30, "swipe": {"from": [180, 340], "to": [180, 100], "frames": 20}})" "\n"
             R"({"after": 90, "tap": [76, 208]})" "\n"
             R"({"after": 1, "wait": {"text": "0:03 / 0:03", "frames": 3600}})" "\n"
             R"({"after": 5, "dump": ")" + played + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(played) || touchRunDriveFailed(run); }));
    ASSERT_TRUE(std::filesystem::exists(played)) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // The player is presented over everything, stopped at the end of the
    // clip. (The home page below has a player of its own in its tutorial,
    // its controls hidden.)
    nlohmann::json presented;
    for (const nlohmann::json& window : touchRunDump(played)) {
        if (window.value("class", "") == "PresentationWindow" && !window.value("hidden", false))
            presented = window;
    }
    ASSERT_FALSE(presented.is_null());
    EXPECT_EQ(touchRunNodeWithId(presented, "PlayerTimeLabel").value("text", ""), "0:03 / 0:03");
    EXPECT_EQ(touchRunNodeWithId(presented, "PlayerPlayPauseButton").value("text", ""), "Play");

    // The cover and the clip came from the stand-in's own origin.
    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());
    for (const char* file : { "tutorial.mp4", "tutorial-cover.png" }) {
        const std::string url = run.origin() + "/media/touch-tools/" + file;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const nlohmann::json& line) {
            return line.value("kind", "") == "http" && line.value("url", "") == url;
        })) << url;
    }
}

} // namespace
