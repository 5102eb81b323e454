/*
 * Checks the consent step that comes before initialisation: a server reply and the stored status
 * and version decide whether the privacy panel is shown or the success block answers at once with
 * the iOS version. A panel holds the answer back until the player agrees or confirms the refusal,
 * and that choice is stored for the next check. The model is a single instance backed by a file,
 * so tests that run a check first set the stored state with store(). The last two tests build the
 * view directly and look at its links.
 */
#include "channel/dialogs/TarvoSDKPrivacyModel.h"
#include "channel/dialogs/TarvoSDKPrivacyView.h"

#include "PanelTestSupport.h"

#include "os/foundation/PropertyList.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Application.h"
#include "os/ui/AttributedString.h"
#include "os/ui/SafariViewController.h"
#include "os/ui/TextView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both captions have to be here for links to be made. In UTF-8 each character takes 3 bytes, so
// the first caption covers bytes 0 to 17 and the second starts at 21, after the one character
// between them.
const std::string kContent = "《用户协议》和《隐私政策》请仔细阅读。";

nlohmann::json privacyReply(const nlohmann::json& enable, const std::string& version, const nlohmann::json& ios = "14.0")
{
    nlohmann::json data = { { "enablestatus", enable }, { "privacy_version", version }, { "privacycontent", kContent },
        { "agreement_url", "https://example.com/agreement" }, { "policy_url", "https://example.com/policy" } };
    // A null leaves the key out, a case apart from the empty text.
    if (!ios.is_null())
        data["iosversion"] = ios;
    return { { "success", true }, { "data", data } };
}

class PrivacyTest : public channeltest::PanelTest {
protected:
    // Runs a check; records what answered and whether a panel came up.
    void check(const std::optional<nlohmann::json>& reply)
    {
        // Each check starts from an empty list, so a count of 1 is the answer of that check alone.
        answers.clear();
        model.checkTarvoSDKPrivacy(reply, [this](const nlohmann::json& outcome) { answers.push_back({ "success", outcome }); },
            [this](const nlohmann::json& outcome) {
                answers.push_back({ "failed", outcome });
                // Read inside the block, since only the value at this moment shows that the
                // refusal was stored before the app was told.
                storedAtRefusal = model.getTarvoSDKValueByKey("privacy_status");
            });
        runMain();
    }
    std::shared_ptr<TarvoSDKPrivacyView> panel() const
    {
        // A panel is looked for among the direct subviews of the root view; null means that none
        // is up.
        for (const auto& view : root->view()->subviews()) {
            if (auto privacy = std::dynamic_pointer_cast<TarvoSDKPrivacyView>(view))
                return privacy;
        }
        return nullptr;
    }
    void store(const std::optional<std::string>& status, const std::optional<std::string>& version)
    {
        // Deleting the file makes an empty argument mean a missing key rather than a value left
        // from an earlier row. A file that isn't there is no error for remove.
        std::filesystem::remove(std::filesystem::path(foundation::documentsDirectory()) / "TarvoSDKPrivacy.plist");
        if (status)
            model.saveTarvoSDKValueByKey("privacy_status", status);
        if (version)
            model.saveTarvoSDKValueByKey("privacy_version", version);
    }

    TarvoSDKPrivacyModel& model = TarvoSDKPrivacyModel::instance();
    std::vector<std::pair<std::string, nlohmann::json>> answers;
    std::optional<std::string> storedAtRefusal;
};

TEST_F(PrivacyTest, ThePanelShowsOnlyWhenConsentIsMissingOrOutdatedAndSwitchedOn)
{
    struct Row {
        const char* name;
        std::optional<std::string> status;
        std::optional<std::string> version;
        nlohmann::json enable;
        std::string serverVersion;
        bool panel;
    };
    // The panel needs enable 1, as number or text, and either a status other than agree or a
    // server version above the stored one. Versions compare part by part as numbers, so 1.10.0 is
    // above 1.9.0 because 10 > 9, and a missing stored version counts like 1.0.0.
    const Row rows[] = {
        { "first start", std::nullopt, std::nullopt, 1, "1.0", true },
        { "first start, switched off", std::nullopt, std::nullopt, 0, "1.0", false },
        { "refused before", "refuse", "1.0", 1, "1.0", true },
        { "agreed to the same version", "agree", "1.0", 1, "1.0", false },
        { "2.0 is below 10.0", "agree", "10.0", 1, "2.0", false },
        { "1.10.0 is above 1.9.0", "agree", "1.9.0", 1, "1.10.0", true },
        { "no stored version, server 1.0.0", "agree", std::nullopt, 1, "1.0.0", false },
        { "no stored version, server 1.0.1", "agree", std::nullopt, 1, "1.0.1", true },
        { "newer version, enable 2", "agree", "1.0", 2, "2.0", false },
        { "refused, enable 2", "refuse", std::nullopt, 2, "1.0", false },
        { "enable as text", std::nullopt, std::nullopt, "1", "1.0", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store(row.status, row.version);
        check(privacyReply(row.enable, row.serverVersion));
        const std::shared_ptr<TarvoSDKPrivacyView> shown = panel();
        EXPECT_EQ(bool(shown), row.panel);
        if (row.panel) {
            EXPECT_TRUE(answers.empty()) << "initialisation waits for the player";
            // Taken away without pressing a button, so nothing is answered and the next row's
            // panel() can't find it.
            shown->removeFromSuperview();
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].first, "success");
            EXPECT_EQ(answers[0].second, nlohmann::json({ { "iosversion", "14.0" } }));
        }
    }
}

TEST_F(PrivacyTest, WithoutAUsableReplyOrIosVersionTheVersionIs145)
{
    struct Row {
        const char* name;
        std::optional<nlohmann::json> reply;
        std::string version;
    };
    const Row rows[] = {
        { "no reply", std::nullopt, "14.5" },
        { "unsuccessful", nlohmann::json({ { "success", false } }), "14.5" },
        { "success as text", nlohmann::json({ { "success", "true" } }), "14.5" },
        { "iosversion missing", privacyReply(0, "1.0", nullptr), "14.5" },
        { "iosversion empty", privacyReply(0, "1.0", ""), "14.5" },
        { "iosversion a number", privacyReply(0, "1.0", 13), "13" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store(std::nullopt, std::nullopt);
        // Called without check(), which runs the main loop afterwards and would hide a late
        // answer. The failed block can stay empty: enable 0 or an unusable reply keeps the panel
        // away.
        model.checkTarvoSDKPrivacy(row.reply, [this](const nlohmann::json& outcome) { answers = { { "success", outcome } }; }, {});
        ASSERT_EQ(answers.size(), 1u) << "answered before the check returns";
        EXPECT_EQ(answers[0].second, nlohmann::json({ { "iosversion", row.version } }));
        answers.clear();
    }
}

TEST_F(PrivacyTest, AgreeingStoresTheVersionAndTheSameVersionAsksNoMore)
{
    store(std::nullopt, std::nullopt);
    check(privacyReply(1, "2.1"));
    ASSERT_TRUE(panel());
    EXPECT_TRUE(ui::Automation::isTextShown("用户协议与隐私政策"));
    ASSERT_TRUE(tapText("同意"));
    EXPECT_FALSE(panel());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "success");
    EXPECT_EQ(answers[0].second, nlohmann::json({ { "iosversion", "14.0" } }));
    EXPECT_EQ(model.getTarvoSDKValueByKey("privacy_status"), "agree");
    EXPECT_EQ(model.getTarvoSDKValueByKey("privacy_version"), "2.1");

    check(privacyReply(1, "2.1"));
    EXPECT_FALSE(panel());
    // check() emptied the list, so this one answer is new and came without the panel.
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PrivacyTest, RefusingAsksFirstAndExitStoresTheRefusalBeforeTheFailedBlock)
{
    store(std::nullopt, std::nullopt);
    check(privacyReply(1, "1.0"));
    ASSERT_TRUE(panel());
    ASSERT_TRUE(tapText("拒绝"));
    // Time for the question to come up before its button is tapped.
    advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(ui::Automation::isTextShown("温馨提示"));
    ASSERT_TRUE(tapText("返回"));
    EXPECT_FALSE(ui::Automation::isTextShown("温馨提示"));
    EXPECT_TRUE(panel()) << "back keeps the panel";
    EXPECT_TRUE(answers.empty());

    ASSERT_TRUE(tapText("拒绝"));
    advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(tapText("退出游戏"));
    EXPECT_FALSE(panel());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "failed");
    EXPECT_EQ(storedAtRefusal, "refuse");

    // A refusal is asked again at the next start.
    check(privacyReply(1, "1.0"));
    EXPECT_TRUE(panel());
}

TEST_F(PrivacyTest, LinksCoverTheTwoCaptionsAndOpenTheirPages)
{
    auto view = TarvoSDKPrivacyView::initTarvoSDKPrivacyViewWithParams(privacyReply(1, "1.0")["data"], {}, {});
    view->showTarvoSDKPrivacyView(root->view());
    ui::TextView& text = *view->textViewTarvoSDK;
    const std::vector<ui::TextLink>& links = text.attributedText().links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, "yhxy://");
    EXPECT_EQ(links[0].range, (ui::TextRange { kContent.find("《用户协议》"), std::string("《用户协议》").size() }));
    EXPECT_EQ(links[1].url, "yszc://");
    EXPECT_EQ(links[1].range, (ui::TextRange { kContent.find("《隐私政策》"), std::string("《隐私政策》").size() }));
    EXPECT_EQ(text.lineFragmentPadding(), 0);
    EXPECT_FALSE(text.isEditable());

    // 15-point characters: the first caption covers x 0..90 and the second
    // 105..195 of the first line, 8 points below the top.
    struct Row {
        double x;
        const char* url;
    };
    // 45 and 150 are the middles of the two captions, 0..90 and 105..195.
    for (const Row& row : { Row { 45, "https://example.com/agreement" }, Row { 150, "https://example.com/policy" } }) {
        SCOPED_TRACE(row.url);
        // The touch is given in window coordinates, hence the conversion from the text view.
        const ui::Point p = text.convertPoint(ui::Point(row.x, 16), nullptr);
        const size_t opened = ui::Application::shared().openURLRequests().size();
        ui::Automation::swipe(p, p, 1);
        auto page = std::dynamic_pointer_cast<ui::SafariViewController>(root->presentedViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->url(), row.url);
        EXPECT_EQ(ui::Application::shared().openURLRequests().size(), opened) << "the default handling is refused";
        // The page has to close before the next link can present its own.
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "SafariDoneButton" }));
        EXPECT_FALSE(root->presentedViewController());
    }
    // Other links get the default handling.
    EXPECT_TRUE(view->textViewShouldInteractWithURL(text, "https://example.com", {}));
    // Without the two slashes this isn't the address of the first link, so it counts as any other.
    EXPECT_TRUE(view->textViewShouldInteractWithURL(text, "yhxy:", {}));
}

TEST_F(PrivacyTest, ATextWithOneCaptionHasNoLinks)
{
    nlohmann::json data = privacyReply(1, "1.0")["data"];
    data["privacycontent"] = "请阅读《用户协议》。";
    auto view = TarvoSDKPrivacyView::initTarvoSDKPrivacyViewWithParams(data, {}, {});
    // Links are made for both captions or for neither: one missing caption leaves the text
    // unchanged and without links.
    EXPECT_TRUE(view->textViewTarvoSDK->attributedText().links().empty());
    EXPECT_EQ(view->textViewTarvoSDK->text(), "请阅读《用户协议》。");
}

} // namespace
