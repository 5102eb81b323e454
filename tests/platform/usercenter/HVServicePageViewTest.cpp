/*
 * Opens the customer-service page against scripted replies and checks which contact rows it builds
 * and what a tap on each does: open another app, copy an id, warn with a toast or offer a
 * download. It also covers the header, with its copy button and a QR code that a long press saves.
 * Tests call open, which pushes a new page and waits for the reply, and then tap rows by index.
 * The index depends on the reply, because channels without a value get no row. Installed schemes
 * decide between opening and warning, so tests set them before the tap.
 */
#include "../account/PostLoginTestSupport.h"

#include "platform/core/HVAlertView.h"
#include "platform/usercenter/HVServiceCell.h"
#include "platform/usercenter/HVServiceOfficialView.h"
#include "platform/usercenter/HVServicePageView.h"

#include "os/foundation/Pasteboard.h"
#include "os/foundation/PhotoLibrary.h"
#include "os/ui/Application.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <filesystem>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Wraps the data in a list holding one good reply. array() is spelled out because nlohmann may
// read a plain braced list as an object.
nlohmann::json serviceReply(const nlohmann::json& data)
{
    return nlohmann::json::array({ { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", data } } } } });
}

// The customer-service page over the panel, against the stand-in's answer
// to "v1/Service/index". Installed apps, the pasteboard and the photo
// library's answer are put back after each test.
class HVServicePageViewTest : public PostLoginTest {
protected:
    void SetUp() override
    {
        // The URL count and the empty pasteboard are the baseline: text left over from an earlier
        // test could otherwise pass for a fresh copy.
        PostLoginTest::SetUp();
        m_openedBefore = ui::Application::shared().openURLRequests().size();
        foundation::Pasteboard::general()->clear();
    }
    void TearDown() override
    {
        ui::Application::shared().setInstalledSchemes({});
        foundation::PhotoLibrary::shared().setAccess(foundation::PhotoLibraryAccess::Authorized);
        foundation::Pasteboard::general()->clear();
        PostLoginTest::TearDown();
    }

    // Pushes a new page and waits until its reply has been taken in: the
    // rows are built, or (for a refusal) the condition holds.
    std::shared_ptr<HVServicePageView> open(const nlohmann::json& replies, std::function<bool()> answered = {})
    {
        service->loadScenario(scenario({ { "v1/Service/index", replies } }));
        // Counted just before the push, because a test may open several pages and the requests of
        // earlier ones may still be listed.
        const size_t before = requestsTo("v1/Service/index").size();
        // A fresh root leaves no earlier service page under the new one, whose header the search
        // by class in header() could find instead.
        controller->setRootView(std::make_shared<HVBaseView>());
        auto page = std::make_shared<HVServicePageView>();
        controller->pushView(page, false);
        if (!waitForRequests("v1/Service/index", before + 1))
            return nullptr;
        // A sent request does not mean that its answer has been handled, hence the second wait. A
        // refused reply never fills serviceInfo, so such a test has to pass its own condition.
        if (!settleUntil(answered ? answered : [&] { return page->serviceInfo().has_value(); }))
            return nullptr;
        return page;
    }

    // Lays the panel out first so that the row has its cell. The result is null when there is no
    // cell or it is of another class.
    std::shared_ptr<HVServiceCell> cell(HVServicePageView& page, size_t row)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVServiceCell>(
            page.collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }

    // Taps the row and lets the toast come up.
    bool tapRow(HVServicePageView& page, size_t row)
    {
        // Looked up again for each tap, so no cell is kept from before a layout.
        auto shown = cell(page, row);
        if (!shown || !ui::Automation::tap(*shown))
            return false;
        settle(100ms);
        return true;
    }

    // Searches the screen and not a given page, and returns null when no header is up, so it also
    // serves as a check that one is shown.
    static std::shared_ptr<HVServiceOfficialView> header()
    {
        return std::dynamic_pointer_cast<HVServiceOfficialView>(
            ui::Automation::find(ui::ViewQuery { ui::ViewQuery::By::Class, "HVServiceOfficialView" }));
    }

    // The URLs opened since the test began.
    std::vector<std::string> opened() const
    {
        // Leaves out requests that could not be opened, so a link tried without its app installed
        // does not count.
        std::vector<std::string> urls;
        const auto requests = ui::Application::shared().openURLRequests();
        for (size_t i = m_openedBefore; i < requests.size(); ++i) {
            if (requests[i].opened)
                urls.push_back(requests[i].url);
        }
        return urls;
    }

    static std::optional<std::string> pasteboard() { return foundation::Pasteboard::general()->string(); }

    // Run between two steps of a test, so that the next toast check sees only what the next tap
    // brought up.
    void dismissToasts()
    {
        settle(2s);
        clearToasts();
    }

    size_t m_openedBefore = 0;
};

TEST_F(HVServicePageViewTest, RowsOnlyForNonBlankChannelsInTheirOrderAndAlwaysTheComplaintRow)
{
    struct Row {
        const char* name;
        nlohmann::json data;
        std::vector<std::pair<std::string, std::string>> rows; // title, value
    };
    // An empty string, whitespace alone, null and a missing key all drop the row, and later rows
    // move up: with WeChat alone it is row 0, and with no channel the complaint row is. The
    // complaint row comes last and has no value.
    const Row rows[] = {
        { "every channel", { { "qq", "10001" }, { "qqqun", "20002" }, { "weixin", "kefu" } },
            { { "QQ", "10001" }, { "QQ群", "20002" }, { "微信", "kefu" }, { "投诉反馈", "" } } },
        { "only WeChat", { { "weixin", "kefu" } }, { { "微信", "kefu" }, { "投诉反馈", "" } } },
        { "blank and missing", { { "qq", "" }, { "qqqun", " \t" }, { "weixin", nullptr } }, { { "投诉反馈", "" } } },
        { "a number as a number", { { "qq", 30003 }, { "weixin", "   " } }, { { "QQ", "30003" }, { "投诉反馈", "" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto page = open(serviceReply(row.data));
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->serviceInfo());
        // Collected first and compared as a whole, so a wrong number, order or text of rows fails
        // in one place.
        std::vector<std::pair<std::string, std::string>> shown;
        for (size_t i = 0; i < page->collectionView()->numberOfItemsInSection(0); ++i) {
            auto item = cell(*page, i);
            ASSERT_TRUE(item);
            shown.emplace_back(item->textLabel()->text(), item->contentLabel()->text());
        }
        EXPECT_EQ(shown, row.rows);
        EXPECT_TRUE(header());
    }
    // The newest of the requests made by the loop; the channel name is its only parameter.
    EXPECT_EQ(parametersTo("v1/Service/index").back(),
        (nlohmann::ordered_json { { "cpsName", HVConfigure::chanelName() } }));
}

TEST_F(HVServicePageViewTest, ARefusedReplyLeavesTheHeaderAndNoRows)
{
    // Waits for the refusal's toast, the sign that this reply has been handled.
    auto page = open(nlohmann::json::array({ { { "json", { { "code", 500 }, { "msg", "服务维护中" } } } } }),
        [&] { return toastShown("服务维护中"); });
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->serviceInfo());
    // Even the complaint row is absent here, while an accepted reply without channels still shows
    // it.
    EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), 0u);
    auto official = header();
    ASSERT_TRUE(official);
    // The title does not depend on the reply, but the picture does, so it is still missing.
    EXPECT_EQ(official->titleLabel()->text(), "关注公众号“Pellin手游”联系客服");
    EXPECT_FALSE(official->imageView()->image());
}

// A server value cannot add parameters to QQ's links: "1&a=b" stays one
// number; the group link carries an empty key.
TEST_F(HVServicePageViewTest, QQRowsOpenEscapedLinksOrWarnWithoutQQ)
{
    // QQ is row 0 and the group is row 1. Both values hold characters with a meaning in a URL.
    auto page = open(serviceReply({ { "qq", "1&a=b" }, { "qqqun", "9 9#" } }));
    ASSERT_TRUE(page);

    ASSERT_TRUE(tapRow(*page, 0));
    ASSERT_TRUE(tapRow(*page, 1));
    EXPECT_TRUE(toastShown("请先安装QQ客户端"));
    EXPECT_TRUE(opened().empty());
    dismissToasts();

    // QQ without its API scheme cannot show a group's card.
    ui::Application::shared().setInstalledSchemes({ "mqq" });
    // With mqq present the warning to install QQ no longer applies, and the group row gives its
    // own message.
    ASSERT_TRUE(tapRow(*page, 1));
    EXPECT_TRUE(toastShown("无法加入QQ群"));
    EXPECT_TRUE(opened().empty());
    dismissToasts();

    ui::Application::shared().setInstalledSchemes({ "mqq", "mqqapi" });
    ASSERT_TRUE(tapRow(*page, 0));
    ASSERT_TRUE(tapRow(*page, 1));
    // "1&a=b" becomes 1%26a%3Db and "9 9#" becomes 9%209%23, each a single value of uin. The order
    // of the list is the order of the taps.
    EXPECT_EQ(opened(),
        (std::vector<std::string> { "mqq://im/chat?chat_type=wpa&uin=1%26a%3Db&version=1&src_type=web",
            "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=9%209%23&key=&card_type=group&source=external"
            "&jump_from=webapi" }));
    // Opening succeeds silently. The toasts of the earlier steps were cleared, so one found here
    // would come from these two taps.
    EXPECT_TRUE(panelToasts().empty());
}

TEST_F(HVServicePageViewTest, TheWeChatRowCopiesItsIdEvenWithoutWeChat)
{
    auto page = open(serviceReply({ { "weixin", "pellin_kefu" } }));
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapRow(*page, 0));
    // The copy does not wait on the check for WeChat: the id is there although the app is missing.
    EXPECT_EQ(pasteboard(), "pellin_kefu");
    EXPECT_TRUE(toastShown("请先安装微信客户端！"));
    EXPECT_TRUE(opened().empty());
    dismissToasts();

    // Cleared so that the same id found below proves a second copy.
    foundation::Pasteboard::general()->clear();
    ui::Application::shared().setInstalledSchemes({ "weixin" });
    ASSERT_TRUE(tapRow(*page, 0));
    EXPECT_EQ(pasteboard(), "pellin_kefu");
    EXPECT_EQ(opened(), (std::vector<std::string> { "weixin://" }));
    EXPECT_TRUE(panelToasts().empty()) << "no toast for the copy itself";
}

TEST_F(HVServicePageViewTest, TheComplaintRowOpensTheFeedbackScreenOrOffersTheApp)
{
    // An accepted reply with no channels makes the complaint row number 0.
    auto page = open(serviceReply(nlohmann::json::object()));
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapRow(*page, 0));
    settle(500ms);
    auto alert = std::dynamic_pointer_cast<HVAlertView>(
        ui::Automation::find(ui::ViewQuery { ui::ViewQuery::By::Class, "HVAlertView" }));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageLabel()->text(), "使用投诉反馈功能需要下载游戏盒子，是否立即下载？");
    EXPECT_TRUE(opened().empty());
    // Closes the offer, so that the next tap reaches the row and not the alert.
    ASSERT_TRUE(tapText("暂不下载"));
    settle(500ms);

    ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
    ASSERT_TRUE(tapRow(*page, 0));
    const auto urls = opened();
    ASSERT_EQ(urls.size(), 1u);
    // Only the start and the end of the link are compared. No params field may appear, not even
    // the params=%7B%7D that an empty object would give.
    EXPECT_TRUE(urls[0].starts_with("BoxPellin://callBoxApp?coulmn=4&vcname=FeedbackController&gameId=123&"))
        << urls[0];
    EXPECT_TRUE(urls[0].ends_with("&needLogin=1")) << urls[0];
    EXPECT_EQ(urls[0].find("params="), std::string::npos) << urls[0];
}

TEST_F(HVServicePageViewTest, CopyingTheOfficialIdOpensWeChatOneAndAHalfSecondsAfterEachTap)
{
    auto page = open(serviceReply(nlohmann::json::object()));
    ASSERT_TRUE(page);
    auto official = header();
    ASSERT_TRUE(official);

    // Without WeChat the copy still happens, and the late open warns.
    ASSERT_TRUE(ui::Automation::tap(*official->copyButton()));
    // Long enough for the copy and its toast, far too short for the delayed open.
    settle(100ms);
    EXPECT_EQ(pasteboard(), foundation::Settings::shared().stringForKey("platform.wechatOfficialId"));
    EXPECT_FALSE(pasteboard()->empty());
    EXPECT_TRUE(toastShown("复制公众号成功！"));
    // 100 ms + 1500 ms = 1600 ms since the tap, just past the delay, so the warning has to be up.
    settle(1500ms);
    EXPECT_TRUE(toastShown("您的设备未安装微信!"));
    dismissToasts();

    ui::Application::shared().setInstalledSchemes({ "weixin" });
    // Each tap has its own delay, and the second does not restart or cancel the first. With taps
    // at 0 and 700 ms, nothing has opened at 1400 ms, the first open (due at 1500) shows at 1600,
    // and the second (due at 2200) shows at 2300.
    ASSERT_TRUE(ui::Automation::tap(*official->copyButton()));
    settle(700ms);
    ASSERT_TRUE(ui::Automation::tap(*official->copyButton()));
    settle(700ms);
    EXPECT_TRUE(opened().empty()) << "nothing before 1.5 s";
    settle(200ms);
    EXPECT_EQ(opened(), (std::vector<std::string> { "weixin://" }));
    settle(700ms);
    EXPECT_EQ(opened(), (std::vector<std::string> { "weixin://", "weixin://" }));
}

TEST_F(HVServicePageViewTest, ALongPressOnTheQRCodeSavesItOrReportsTheFailure)
{
    // Counts the files in the album. The error_code form makes a directory that does not exist yet
    // count as 0 and not throw. The expected counts are absolute, so the album has to be empty
    // when the test starts.
    const auto pictures = [] {
        std::error_code error;
        size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(foundation::PhotoLibrary::albumDirectory(), error);
             !error && it != std::filesystem::directory_iterator(); ++it)
            ++count;
        return count;
    };
    // Finds the QR code by its identifier, so the same press works on whichever page is open, and
    // passes the test's clock for the 1 s hold.
    const auto press = [&] {
        return ui::Automation::longPress(ui::ViewQuery { ui::ViewQuery::By::Identifier, "hv_service_qrcode" }, m_clock, 1s);
    };

    // Before a picture has arrived there is nothing to save.
    auto empty = open(serviceReply(nlohmann::json::object()));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(press());
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存失败！"); }));
    EXPECT_EQ(pictures(), 0u);
    dismissToasts();

    const std::string qr = "http://127.0.0.1:" + std::to_string(server->port()) + "/sdk/advert/official.png";
    auto page = open(serviceReply({ { "official", qr } }));
    ASSERT_TRUE(page);
    // The picture arrives after the reply, so open returning is not enough. The header is looked
    // up on each try and checked for null before its image is read.
    ASSERT_TRUE(settleUntil([&] { return header() && header()->imageView()->image(); }));
    EXPECT_EQ(header()->officiaURL(), qr);
    ASSERT_TRUE(press());
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存成功，请前往相册查看！"); }));
    // Counted after the success toast, once the save has reported its end.
    EXPECT_EQ(pictures(), 1u);
    dismissToasts();

    foundation::PhotoLibrary::shared().setAccess(foundation::PhotoLibraryAccess::Denied);
    // The picture is still loaded, so only the denied access can make this save fail. The message
    // is the same as for a missing picture, and the count stays at 1.
    ASSERT_TRUE(press());
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存失败！"); }));
    EXPECT_EQ(pictures(), 1u);
}

} // namespace
