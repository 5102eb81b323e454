#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"
#include "os/ui/Label.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/TextField.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// What the view layer writes to the transcript: one line per view shown over
// the game or taken away, controller presented or dismissed, HUD shown, URL
// opened or refused and terminate request, with the texts a person would
// read.
TEST(TranscriptRecording, ShownViewsControllersHudsUrlsAndQuitsAreRecordedWithTheirTexts)
{
    test::TempFolder folder;
    const std::string path = folder.file("transcript.jsonl");
    foundation::Transcript& transcript = foundation::Transcript::shared();
    ASSERT_TRUE(transcript.open(path));
    {
        auto window = std::make_shared<Window>();
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();

        auto notice = std::make_shared<View>(Rect(0, 0, 100, 100));
        notice->setAccessibilityIdentifier("notice");
        auto title = std::make_shared<Label>();
        title->setText("公告");
        notice->addSubview(title);
        auto hidden = std::make_shared<Label>();
        hidden->setText("not shown");
        hidden->setHidden(true);
        notice->addSubview(hidden);
        root->view()->addSubview(notice);
        // Deeper views are not "over the game" on their own.
        title->addSubview(std::make_shared<View>());
        notice->removeFromSuperview();

        auto page = std::make_shared<ViewController>();
        root->presentViewController(page, false);
        page->dismissViewController(false);

        // Text and mode set just after the HUD was shown still make it.
        std::shared_ptr<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(*root->view(), false);
        hud->setMode(ProgressHUDMode::Text);
        hud->setLabelText("网络错误");
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));

        Application::shared().openURL("weixin://pay?token=abc");
        Application::shared().terminate(0);
    }
    transcript.close();

    std::vector<nlohmann::json> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(nlohmann::json::parse(line));
    std::vector<std::string> kinds;
    for (const nlohmann::json& line : lines) {
        ASSERT_TRUE(line["t"].is_number());
        kinds.push_back(line["kind"]);
    }
    // The root's view is shown in its window first; the presented page's
    // view comes and goes in its presentation window.
    EXPECT_EQ(kinds, (std::vector<std::string> {"view-shown", "view-shown", "view-removed", "view-shown",
                         "controller-presented", "controller-dismissed", "view-removed", "view-shown", "hud",
                         "open-url", "terminate"}));
    EXPECT_EQ(lines[1]["id"], "notice");
    EXPECT_EQ(lines[1]["texts"], nlohmann::json({"公告"}));
    EXPECT_EQ(lines[2]["texts"], nlohmann::json({"公告"}));
    EXPECT_EQ(lines[4]["class"], "ViewController");
    EXPECT_EQ(lines[7]["class"], "ProgressHUD");
    EXPECT_EQ(lines[8]["text"], "网络错误");
    EXPECT_EQ(lines[8]["mode"], "text");
    EXPECT_EQ(lines[9]["url"], "weixin://pay?token=***");
    EXPECT_EQ(lines[9]["opened"], false);
    EXPECT_EQ(lines[10]["status"], 0);
}

// A page taken away with a password typed in its secure field records the
// dots the field draws; the password itself never reaches the transcript.
TEST(TranscriptRecording, ASecureFieldsTextIsRecordedAsItsDots)
{
    test::TempFolder folder;
    const std::string path = folder.file("transcript.jsonl");
    foundation::Transcript& transcript = foundation::Transcript::shared();
    ASSERT_TRUE(transcript.open(path));
    {
        auto window = std::make_shared<Window>();
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();

        auto page = std::make_shared<View>(Rect(0, 0, 200, 100));
        auto phone = std::make_shared<TextField>();
        phone->setText("13900139000");
        auto password = std::make_shared<TextField>();
        password->setSecureTextEntry(true);
        password->setText("pässwörd1");
        page->addSubview(phone);
        page->addSubview(password);
        root->view()->addSubview(page);
        page->removeFromSuperview();
    }
    transcript.close();

    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("pässwörd1"), std::string::npos) << text;
    std::vector<nlohmann::json> removed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        if (parsed["kind"] == "view-removed")
            removed.push_back(parsed);
    }
    ASSERT_EQ(removed.size(), 1u) << text;
    // One dot per character the player sees, not per byte.
    EXPECT_EQ(removed[0]["texts"], nlohmann::json({"13900139000", "•••••••••"}));
}

} // namespace
} // namespace ui
