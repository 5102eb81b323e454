/*
 * Logs in users who are due a notice or an advert and checks the page that comes up: its requests,
 * layout and links, and how closing it enters the game. The two open helpers adjust the user data,
 * log in and return the root page once its content is in, or null when it does not come. The tests
 * then tap the page's controls and wait for the effect. Server replies have to be loaded before
 * the login, because the login is what brings up the page that asks for them. The account the game
 * was entered with is read from loginCalls.
 */
#include "../account/PostLoginTestSupport.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSafariViewController.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVNoticeView.h"
#include "platform/usercenter/HVPageControlView.h"

#include "os/ui/ImageView.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVPostLoginPagesTest : public PostLoginTest {
protected:
    // Builds a scenario with one good reply for the notice list. Numbering starts at 1, so
    // notices(3) holds "公告1" to "公告3" with addtime 1700000001 to 1700000003.
    static nlohmann::json notices(size_t count)
    {
        // An explicit array, because a default json value is null and would stay null for a count
        // of 0.
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = 1; i <= count; ++i)
            list.push_back({ { "id", std::to_string(i) }, { "name", "公告" + std::to_string(i) },
                { "content", "内容" + std::to_string(i) }, { "addtime", 1700000000 + i } });
        return { { "v1/Notice/index",
            { { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", list } } } } } } } } };
    }

    // A user with a default alt account who is due the notice.
    std::shared_ptr<HVNoticeView> openNotice(size_t count)
    {
        // Loaded before login(data), so the list reply is ready when the page asks.
        service->loadScenario(scenario(notices(count)));
        auto data = userData();
        data["noticeStatus"] = true;
        login(data);
        auto page = rootAs<HVNoticeView>();
        // Waits for the exact number of notices, so a page that never fills gives null and stops
        // the test at its ASSERT. A count of 0 would be met by a page still without its reply.
        if (!page || !settleUntil([&] { return page->dataSource().size() == count; }))
            return nullptr;
        settle(500ms);
        return page;
    }

    // A user who is due the advert alone, with the advert's address.
    std::shared_ptr<HVAdvertView> openAdvert(const std::string& url, const std::string& picture = "picture.png",
        const std::string& cpsName = "")
    {
        // The pictures come from the test's own server, whose port is known only at run time.
        const std::string host = "http://127.0.0.1:" + std::to_string(server->port()) + "/sdk/advert/";
        auto data = userData();
        data["isAdverts"] = true;
        data["cpsName"] = cpsName;
        data["adverts"] = { { "id", "9" }, { "image", host + picture }, { "url", url }, { "close", host + "close.png" } };
        login(data);
        auto advert = rootAs<HVAdvertView>();
        // The picture takes its height once it has loaded.
        if (advert && picture == "picture.png" && !settleUntil([&] { return advert->imageView()->frame().height() > 0; }))
            return nullptr;
        // A page with any other picture name is returned without the wait: its picture is not
        // expected to load, so the height would stay 0 and the wait would run out. A null advert
        // passes through here as well.
        return advert;
    }

    // The address the tap on the advert opened, "" when none.
    std::string openedAddress(HVAdvertView& advert)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(ui::Automation::tap(*advert.imageView()));
        settle(500ms);
        auto browser = std::dynamic_pointer_cast<HVSafariViewController>(controller->presentedViewController());
        if (!browser)
            return {};
        const std::string url = browser->url();
        // Dismissed again so that the next call finds only a browser opened by its own tap.
        controller->dismissViewController(false);
        settle(500ms);
        return url;
    }
};

TEST_F(HVPostLoginPagesTest, TheCarouselMovesByItsButtonsWithinItsEnds)
{
    auto page = openNotice(3);
    ASSERT_TRUE(page);
    const auto asked = requestsTo("v1/Notice/index");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0]["encrypted"].get<bool>());
    EXPECT_EQ(asked[0]["parameters"], (nlohmann::ordered_json { { "gameId", "123" }, { "cpsName", HVConfigure::chanelName() } }));
    EXPECT_EQ(page->pageControl()->numberOfPages(), 3);

    const double width = page->collectionView()->bounds().width();
    // Returns the index and the scroll offset counted in pages, so a tap that changes one without
    // the other fails. At index 2 the offset has to be 2 × width, which divides to 2.0.
    auto step = [&](const std::shared_ptr<ui::Button>& button) {
        EXPECT_TRUE(ui::Automation::tap(*button));
        settle(500ms);
        return std::make_pair(page->currentIndex(), page->collectionView()->contentOffset().x / width);
    };
    // The first notice has nothing before it, the last nothing after it.
    EXPECT_EQ(step(page->lastButton()), std::make_pair(int64_t { 0 }, 0.0));
    EXPECT_EQ(step(page->nextButton()), std::make_pair(int64_t { 1 }, 1.0));
    EXPECT_EQ(step(page->nextButton()), std::make_pair(int64_t { 2 }, 2.0));
    // A tap on the last page repeats {2, 2.0}: the index stops at numberOfPages - 1 and does not
    // wrap round to 0.
    EXPECT_EQ(step(page->nextButton()), std::make_pair(int64_t { 2 }, 2.0));
    EXPECT_EQ(page->pageControl()->currentPage(), 2);
    EXPECT_EQ(step(page->lastButton()), std::make_pair(int64_t { 1 }, 1.0));
    EXPECT_EQ(page->pageControl()->currentPage(), 1);
    EXPECT_TRUE(ui::Automation::isTextShown("公告2"));
}

TEST_F(HVPostLoginPagesTest, TheRemindSwitchFlipsOnlyOnTheServersYes)
{
    // The scenario is put together here because openNotice loads the notices alone, without
    // replies for setStatus.
    auto replies = notices(1);
    // One reply for each of the three taps, in order: accepted, refused, accepted.
    replies["v1/Notice/setStatus"] = { { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", nlohmann::json::object() } } } },
        { { "json", { { "code", 400 }, { "msg", "稍后再试" } } } },
        { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", nlohmann::json::object() } } } } };
    service->loadScenario(scenario(replies));
    auto data = userData();
    data["noticeStatus"] = true;
    login(data);
    auto page = rootAs<HVNoticeView>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(settleUntil([&] { return page->dataSource().size() == 1; }));
    // One notice: one dot, and the buttons stay where they are.
    ASSERT_TRUE(ui::Automation::tap(*page->nextButton()));
    EXPECT_EQ(page->currentIndex(), 0);
    EXPECT_EQ(page->pageControl()->numberOfPages(), 1);

    // Each tap waits for its answer: the switch flips, or the refusal shows.
    ASSERT_TRUE(tapText("今日不再提醒"));
    ASSERT_TRUE(settleUntil([&] { return page->remainButton()->isSelected(); }));
    ASSERT_TRUE(tapText("今日不再提醒"));
    ASSERT_TRUE(settleUntil([&] { return toastShown("稍后再试"); }));
    EXPECT_TRUE(page->remainButton()->isSelected());
    ASSERT_TRUE(tapText("今日不再提醒"));
    ASSERT_TRUE(settleUntil([&] { return !page->remainButton()->isSelected(); }));
    // The type sent is the state asked for, not the present one. The first tap asks for "1"; the
    // second asks for "0" and is refused, so the switch stays selected and the third asks for "0"
    // again.
    std::vector<std::string> types;
    for (const auto& parameters : parametersTo("v1/Notice/setStatus")) {
        types.push_back(parameters.value("type", "?"));
        EXPECT_EQ(parameters.value("userId", ""), "u1");
    }
    EXPECT_EQ(types, (std::vector<std::string> { "1", "0", "0" }));

    // Without an advert the close enters the game with the page's account.
    page->closeEvent();
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    EXPECT_EQ(loginCalls[0], "1700000000|alt1|s1");
}

TEST_F(HVPostLoginPagesTest, TheAdvertLinkCarriesTheTokenAndEscapedFields)
{
    auto advert = openAdvert("https://ads.example/a");
    ASSERT_TRUE(advert);
    // Read once and used for the second advert too, so both links have to carry the same token for
    // u1.
    const std::string token = HVNetworkHelper::pageToken("u1");
    const std::string fields = "token=" + token + "&gameId=123&userId=u1&cpsName=" + HVConfigure::chanelName()
        + "&deviceType=iOS&imei=" + HVConfigure::imei().value_or("") + "&appId=77&backUrl="
        + HVConfigure::sdkCallScheme() + "://webpageCall";
    // This address has no query, so "?" joins the fields, and the whole link is compared, order
    // included.
    EXPECT_EQ(openedAddress(*advert), "https://ads.example/a?" + fields);

    // A link with a query of its own (and an escape in it) takes the fields
    // after "&"; a channel name with "&" cannot add a field.
    advert = openAdvert("https://ads.example/a?from=%E4%B8%AD", "picture.png", "a&b");
    ASSERT_TRUE(advert);
    EXPECT_EQ(HVConfigure::chanelName(), "a&b");
    const std::string opened = openedAddress(*advert);
    // rfind from position 0 can match only at the start, so this is a prefix check. The escape has
    // to stay %E4%B8%AD and not become %25E4 and so on.
    EXPECT_EQ(opened.rfind("https://ads.example/a?from=%E4%B8%AD&token=" + token + "&", 0), 0u) << opened;
    // "a&b" travels as a%26b; left raw, it would read as cpsName=a followed by a field named b.
    EXPECT_NE(opened.find("&cpsName=a%26b&deviceType="), std::string::npos) << opened;

    // Without an address the tap opens nothing.
    advert = openAdvert("");
    ASSERT_TRUE(advert);
    EXPECT_EQ(openedAddress(*advert), "");
}

TEST_F(HVPostLoginPagesTest, TheAdvertKeepsThePicturesProportionsAndItsCloseEntersTheGame)
{
    auto advert = openAdvert("https://ads.example/a");
    ASSERT_TRUE(advert);
    // The 300 × 150 picture at the portrait width, the 20 × 20 close picture
    // 22 design points wide.
    ASSERT_TRUE(settleUntil([&] { return advert->imageView()->frame().height() > 0 && advert->closeButton()->frame().height() > 0; }));
    // The frames are read only once both heights are set: openAdvert waits for the large picture
    // alone, and the close picture arrives by itself.
    const ui::Rect picture = advert->imageView()->frame();
    EXPECT_EQ(picture.width(), advert->bounds().width() - 2 * dp(20));
    // 150 / 300 makes the height half the width, which is the device width less 20 design points
    // on each side.
    EXPECT_DOUBLE_EQ(picture.height(), 150 * (HVInterfaceHelper::hv_deviceWidth() - dp(40)) / 300);
    // The button sits inside the picture's top right corner. A square source keeps it square: 22 ×
    // 20 / 20 = 22.
    EXPECT_EQ(advert->closeButton()->frame(), ui::Rect(picture.maxX() - dp(22), picture.minY(), dp(22), dp(22)));

    // A picture that does not load leaves the layout without the size.
    auto missing = openAdvert("https://ads.example/a", "none.png");
    ASSERT_TRUE(missing);
    ASSERT_TRUE(settleUntil([&] { return missing->closeButton()->frame().height() > 0; }));
    // The close picture has loaded by now; the extra time lets a late size for the missing picture
    // show up before the height is checked.
    settle(500ms);
    EXPECT_EQ(missing->imageView()->frame().height(), 0);

    // The first advert was never closed, so this tap accounts for the one login call expected.
    ASSERT_TRUE(ui::Automation::tap(*missing->closeButton()));
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    EXPECT_EQ(loginCalls[0], "1700000000|alt1|s1");
}

} // namespace
