#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// The panel's page moves of that action ("push", "pop", "root") and page
// class, in order.
size_t panelPageMoves(const std::filesystem::path& transcript, const std::string& action, const std::string& page)
{
    size_t count = 0;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "panel-page" && line.value("action", "") == action
            && line.value("class", "") == page)
            ++count;
    }
    return count;
}

// The shown views of a view-tree dump with that accessibility identifier
// (hidden views and all inside them left out).
size_t shownViewsWithId(const nlohmann::json& node, const std::string& id)
{
    if (!node.is_object() || node.value("hidden", false) || node.value("alpha", 1.0) <= 0)
        return 0;
    size_t count = node.value("id", "") == id ? 1 : 0;
    for (const nlohmann::json& subview : node.value("subviews", nlohmann::json::array()))
        count += shownViewsWithId(subview, id);
    return count;
}

size_t shownViewsWithId(const std::filesystem::path& dump, const std::string& id)
{
    const nlohmann::json windows = nlohmann::json::parse(readFile(dump), nullptr, false);
    size_t count = 0;
    for (const nlohmann::json& window : windows.is_array() ? windows : nlohmann::json::array())
        count += shownViewsWithId(window, id);
    return count;
}

// The dumped form's first subview, its back button (null when no form is in
// the tree, a dump's array of windows or a view).
nlohmann::json formBackButton(const nlohmann::json& node)
{
    if (!node.is_object() && !node.is_array())
        return nullptr;
    const nlohmann::json subviews = node.is_array() ? node : node.value("subviews", nlohmann::json::array());
    if (node.is_object() && node.value("class", "") == "HVRealNameView" && !subviews.empty())
        return subviews[0];
    for (const nlohmann::json& subview : subviews) {
        if (nlohmann::json found = formBackButton(subview); !found.is_null())
            return found;
    }
    return nullptr;
}

// A new player registers by phone with the shipped scenarios (not verified,
// and no real-name gate at login), enters the game and opens the user
// page's 实名认证: the form shows its back button, which leads back to the
// user page. Opened again, the form is passed; the user page's entry then
// shows the status page, which reads the stand-in's status as 已认证.
TEST(GameClientRealNameProgramTest, TheUserPagesFormHasAWayBackAndAPassedCheckShowsVerified)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path folder = run.folder();
    const auto capture = [&](const std::string& name) {
        return R"({"after": 60, "snapshot": ")" + (folder / (name + ".png")).string() + "\"}\n"
            + R"({"after": 1, "dump": ")" + (folder / (name + ".json")).string() + "\"}\n";
    };
    std::string drive = GameClientRun::phoneRegistrationSteps("13900139077", "first-pass-1");
    // The demo game's purchase comes first: its back button closes it, and
    // the ball opens the panel, here on the user page.
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": [35, 35]})" "\n"
             R"({"after": 1, "wait": {"gone": "确定支付", "frames": 600}})" "\n"
             R"({"after": 30, "tap": [25, 25]})" "\n"
             R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "实名认证", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "实名认证"}})" "\n"
             R"({"after": 1, "wait": {"text": "确定提交", "frames": 3600}})" "\n"
        + capture("form")
        + R"({"after": 30, "tap": [35, 35]})" "\n"
          R"({"after": 1, "wait": {"gone": "确定提交", "frames": 3600}})" "\n"
        + capture("left");
    drive += R"({"after": 30, "tap": {"text": "实名认证"}})" "\n"
             R"({"after": 1, "wait": {"text": "确定提交", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"id": "hv_real_name"}})" "\n"
             R"({"after": 5, "type": "张三"})" "\n"
             R"({"after": 5, "tap": {"id": "hv_id_card"}})" "\n"
             R"({"after": 5, "type": "110101199001011234"})" "\n"
             R"({"after": 5, "key": "return"})" "\n"
             R"({"after": 20, "tap": {"text": "确定提交"}})" "\n"
             R"({"after": 1, "wait": {"gone": "确定提交", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "实名认证"}})" "\n"
             R"({"after": 1, "wait": {"text": "已认证", "frames": 3600}})" "\n"
        + capture("status");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(folder / "status.json")
            || run.logText().find("host: drive script") != std::string::npos;
    }));
    ASSERT_TRUE(std::filesystem::exists(folder / "status.json")) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ folder / "form.png", folder / "left.png", folder / "status.png" });

    // The form came up with its back button, and left by it to the user
    // page, whose grid shows again.
    EXPECT_EQ(shownViewsWithId(folder / "form.json", "hv_real_name"), 1u);
    const nlohmann::json back = formBackButton(nlohmann::json::parse(readFile(folder / "form.json"), nullptr, false));
    ASSERT_TRUE(back.is_object());
    EXPECT_EQ(back.value("class", ""), "Button") << back.dump();
    EXPECT_FALSE(back.value("hidden", true)) << back.dump();
    EXPECT_EQ(shownViewsWithId(folder / "left.json", "hv_real_name"), 0u);
    EXPECT_NE(readFile(folder / "left.json").find("实名认证"), std::string::npos);
    EXPECT_EQ(panelPageMoves(run.transcript(), "push", "HVRealNameView"), 2u);
    EXPECT_EQ(panelPageMoves(run.transcript(), "pop", "HVRealNameView"), 2u);
    // The status page read the check's outcome.
    EXPECT_EQ(panelPageMoves(run.transcript(), "push", "HVRealNameInfoView"), 1u);
    EXPECT_EQ(readFile(folder / "status.json").find("未知"), std::string::npos);
}

} // namespace
