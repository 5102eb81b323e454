/*
 * Checks gift packs from the parsing of a record up to the pages that list, show and claim them.
 * Most tests load a scripted set of replies, open the two-list tab and wait for both first loads,
 * then tap and compare lists, alerts, toasts, the pasteboard and the recorded requests. The
 * replies have to be loaded before the tab is opened, since opening it sends the list requests.
 * The current user and the pasteboard are global state, so both are set up afresh for each fixture
 * test.
 */
#include "../login/LoginRoadTestSupport.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/usercenter/HVGiftModel.h"
#include "platform/usercenter/HVGiftPageCell.h"
#include "platform/usercenter/HVGiftPageView.h"
#include "platform/usercenter/HVGiftSubDetailPageHeaderView.h"
#include "platform/usercenter/HVGiftSubDetailPageSectionHeaderView.h"
#include "platform/usercenter/HVGiftSubDetailPageView.h"
#include "platform/usercenter/HVGiftSubPageContentCell.h"
#include "platform/usercenter/HVGiftSubPageView.h"

#include "os/foundation/Pasteboard.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/TitleBar.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// 2030-01-02 12:00 UTC: the same calendar day in every time zone within
// eleven hours of UTC.
constexpr int64_t kEndTime = 1893585600;

// Builds a record as the list reply carries it: giftPack("g2", 29, 100) is named 礼包g2 and has 29
// of 100 codes left. It has no card_info, so a claimed pack needs its code added by the caller.
nlohmann::json giftPack(const std::string& id, int64_t remain, int64_t total, bool vip = false)
{
    return { { "id", id }, { "name", "礼包" + id }, { "remain_num", remain }, { "card_num", total }, { "is_vip", vip },
        { "end_time", kEndTime }, { "excerpt", "钻石x" + id }, { "card_general", true } };
}

TEST(HVGiftModelTest, ReadsTheReplyAndFloorsTheShareInSinglePrecision)
{
    // The reply mixes types on purpose: the id is a number, while the total, the flag and the time
    // are strings. The key the model does not know must not make parsing fail.
    const auto model = nlohmann::json { { "id", 77 }, { "name", "新手礼包" }, { "remain_num", -3 }, { "card_num", "10" },
        { "is_vip", "1" }, { "end_time", "1893585600" }, { "card_info", "K-1" }, { "unknown", 1 } }
                           .get<HVGiftModel>();
    EXPECT_EQ(model.giftId, "77");
    // The -3 of the reply is raised to 0 while parsing.
    EXPECT_EQ(model.remain_num, 0);
    EXPECT_EQ(model.card_num, 10);
    EXPECT_TRUE(model.is_vip);
    EXPECT_EQ(model.end_time, kEndTime);
    EXPECT_EQ(model.card_info, "K-1");
    // A record with no keys at all still parses, and leaves the id empty.
    EXPECT_TRUE(nlohmann::json::object().get<HVGiftModel>().giftId.empty());

    struct Row {
        // The share is cut and not rounded: 2 of 3 is 66.67 percent and gives 66. A total of 0 or
        // below gives 0 percent, even with 4 codes left.
        int64_t remain, total, percent;
    };
    // A floor in double precision would give 28 and 56 for the middle rows.
    for (const Row& row : { Row { 1, 3, 33 }, Row { 2, 3, 66 }, Row { 29, 100, 29 }, Row { 57, 100, 57 },
             Row { 3, 3, 100 }, Row { 0, 5, 0 }, Row { 4, 0, 0 }, Row { 4, -2, 0 } }) {
        // The fields are set directly, so a total of -2 reaches the calculation without passing
        // through the parser.
        HVGiftModel pack;
        pack.remain_num = row.remain;
        pack.card_num = row.total;
        EXPECT_EQ(pack.remainingPercentage(), row.percent) << row.remain << " of " << row.total;
        EXPECT_EQ(pack.remainingText(), "剩余：" + std::to_string(row.percent) + "%");
    }
}

class HVGiftPageViewTest : public LoginRoadTest {
protected:
    // The user must be in place before a tab opens, as the list requests carry its id. Clearing
    // the pasteboard keeps a code copied by an earlier test from satisfying a later check.
    void SetUp() override
    {
        LoginRoadTest::SetUp();
        user = std::make_shared<HVUserInfo>();
        user->userId = "u1";
        HVGlobal::global().setUserInfo(user);
        foundation::Pasteboard::general()->clear();
    }
    void TearDown() override
    {
        HVGlobal::global().setUserInfo(nullptr);
        LoginRoadTest::TearDown();
    }

    // To claim: g1, g2 and g3 (g3 with no codes left), the month-card pack
    // v1; claimed: c1 with its code. Claims answer "ABC".
    static nlohmann::json scenario(nlohmann::json claimReply = nullptr)
    {
        // A null argument selects the normal success reply; a test passes its own reply to change
        // how claims are answered.
        if (claimReply.is_null())
            claimReply = { { "code", 200 }, { "msg", "领取成功" }, { "data", { { "giftCode", "ABC" } } } };
        nlohmann::json claimed = giftPack("c1", 5, 10);
        claimed["card_info"] = "CODE-C1";
        return { { "replies",
            { { "v1/Gift/index",
                  { listReply("0", { giftPack("g1", 1, 3), giftPack("g2", 29, 100), giftPack("g3", 0, 10), giftPack("v1", 0, 10, true) }),
                      listReply("1", nlohmann::json::array({ claimed })) } },
                { "v1/Gift/take", { { { "keep", true }, { "json", claimReply } } } } } } };
    }
    // Matching on the type lets the two first loads arrive in either order and still get the right
    // list. The reply is marked keep because tests load the same list more than once.
    static nlohmann::json listReply(const std::string& type, const nlohmann::json& list)
    {
        return { { "keep", true }, { "match", { { "type", type } } },
            { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", list } } } } } };
    }

    bool settleUntil(const std::function<bool()>& done)
    {
        // Each round lets the panel run for 20 ms and lays it out before asking, so the condition
        // sees current views and not those of the last layout.
        return waitFor([&] {
            settle(20ms);
            panel->layoutIfNeeded();
            return done();
        });
    }

    // The tab in the panel's root page, with both first loads ended. Pages
    // the tab pushes lie over it.
    std::shared_ptr<HVGiftPageView> openTab()
    {
        auto root = std::make_shared<HVBaseView>();
        controller->setRootView(root);
        // The root needs its size before the tab is created, because the tab takes its frame from
        // the root's bounds.
        panel->layoutIfNeeded();
        auto tab = std::make_shared<HVGiftPageView>(root->bounds());
        root->addSubview(tab);
        // The tab is a plain subview here and not a pushed page, so the load and show calls are
        // made by hand, in this order.
        tab->pageDidLoad();
        tab->pageDidShow();
        panel->layoutIfNeeded();
        // Each list sets this flag when its first load has ended; waiting for one list alone would
        // leave the other still loading.
        if (!settleUntil([&] { return tab->pages()[0]->isAutoRefresh() && tab->pages()[1]->isAutoRefresh(); }))
            return nullptr;
        return tab;
    }
    // Null when the row has no cell of this class, so tests that keep the cell assert it first.
    std::shared_ptr<HVGiftPageCell> cell(HVGiftSubPageView& list, size_t row)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVGiftPageCell>(list.collectionView()->cellForItemAtIndexPath({ 0, row }));
    }
    // Keeps the order of the list, so comparing the result checks the order as well as the
    // contents.
    static std::vector<std::string> ids(const HVGiftSubPageView& list)
    {
        std::vector<std::string> found;
        for (const auto& pack : list.dataSource())
            found.push_back(pack->giftId);
        return found;
    }
    // Compares whole toast texts; a part of a message does not match.
    bool toastShown(const std::string& text) const
    {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
    static bool listed(const HVGiftSubPageView& list, const std::string& id)
    {
        const auto found = ids(list);
        return std::find(found.begin(), found.end(), id) != found.end();
    }
    // No value means that nothing is on the pasteboard, which is what the tests check after a copy
    // that must not happen.
    static std::optional<std::string> pasteboard() { return foundation::Pasteboard::general()->string(); }
    static bool tapText(const std::string& text) { return ui::Automation::tap({ ui::ViewQuery::By::Text, text }); }

    // The same object is handed to HVGlobal, so a test can change the user while the tab is open
    // and the next tap sees the change.
    std::shared_ptr<HVUserInfo> user;
};

TEST_F(HVGiftPageViewTest, BothListsLoadOnceByTypeAndShowingTheTabReloadsTheSelectedOne)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->titles(), (std::vector<std::string> { "待领取", "已领取" }));
    EXPECT_EQ(tab->categoryView()->frame(), ui::Rect(0, dp(10), tab->bounds().width(), dp(30)));
    // Gives a surplus request time to be recorded before the count is taken.
    settle(300ms);
    // Showing the tab during the first loads started no second request.
    const auto requests = requestsTo("v1/Gift/index");
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> types;
    for (const auto& request : requests) {
        // List requests go out in plain form, while claims are encrypted.
        EXPECT_FALSE(request["encrypted"].get<bool>());
        EXPECT_EQ(request["parameters"]["userId"], "u1");
        EXPECT_EQ(request["parameters"]["gameId"], "123");
        types.push_back(request["parameters"]["type"].get<std::string>());
    }
    // Sorted because the order in which the two first loads are sent is not part of the check.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string> { "0", "1" }));
    EXPECT_EQ(ids(*tab->pages()[0]), (std::vector<std::string> { "g1", "g2", "g3", "v1" }));
    EXPECT_EQ(ids(*tab->pages()[1]), std::vector<std::string> { "c1" });

    // With the first loads over, showing the tab again does send a request, and only for the
    // selected list, here type 0.
    tab->pageDidShow();
    ASSERT_TRUE(waitForRequests("v1/Gift/index", 3));
    EXPECT_EQ(requestsTo("v1/Gift/index")[2]["parameters"]["type"], "0");
}

TEST_F(HVGiftPageViewTest, CellsShowTheShareOrTheExpiryAndCopyAClaimedCode)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto& open = *tab->pages()[0];
    struct Row {
        size_t row;
        const char* status;
        const char* button;
        bool badge;
    };
    // The rows follow the scenario: 1 of 3 gives 33%, 29 of 100 gives 29%, and the two packs with
    // 0 of 10 read 已领完. Only the month-card pack has the badge.
    for (const Row& row : { Row { 0, "剩余：33%", "领取", false }, Row { 1, "剩余：29%", "领取", false },
             Row { 2, "剩余：0%", "已领完", false }, Row { 3, "剩余：0%", "已领完", true } }) {
        auto shown = cell(open, row.row);
        ASSERT_TRUE(shown) << row.row;
        EXPECT_EQ(shown->contentLabel()->text(), row.status) << row.row;
        EXPECT_EQ(shown->button()->title(), row.button) << row.row;
        EXPECT_EQ(shown->vipImageView()->isHidden(), !row.badge) << row.row;
    }
    EXPECT_EQ(cell(open, 2)->button()->backgroundColor(), ui::Color::grayColor());

    tab->categoryView()->selectItemAtIndex(1);
    ASSERT_TRUE(settleUntil([&] { return tab->categoryView()->selectedIndex() == 1; }));
    // Coming into sight reloaded the list; its records are new then.
    ASSERT_TRUE(waitForRequests("v1/Gift/index", 3));
    // The cell is taken after the reload has ended, since its model is edited further down and
    // must be the one in use.
    ASSERT_TRUE(settleUntil([&] { return !tab->pages()[1]->collectionView()->refreshHeader()->isRefreshing(); }));
    auto claimed = cell(*tab->pages()[1], 0);
    ASSERT_TRUE(claimed);
    // The expiry is shown as a calendar day, and kEndTime lies at noon UTC to keep that day stable
    // across time zones.
    EXPECT_EQ(claimed->contentLabel()->text(), "已领取 2030/01/02过期");
    ASSERT_TRUE(ui::Automation::tap(*claimed->button()));
    EXPECT_EQ(pasteboard(), "CODE-C1");
    EXPECT_TRUE(toastShown("复制成功！"));

    // A claimed pack without a code copies nothing.
    foundation::Pasteboard::general()->clear();
    // The model is edited in place through the cell. A code of one space counts as no code.
    claimed->model()->card_info = " ";
    // Waits for the success toast to go; otherwise the check for no toasts would see the old one.
    settle(2s);
    ASSERT_TRUE(ui::Automation::tap(*claimed->button()));
    EXPECT_FALSE(pasteboard());
    EXPECT_TRUE(panelToasts().empty());
}

TEST_F(HVGiftPageViewTest, AClaimRemovesThatPackAndItsCodeAlertCopies)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto& open = *tab->pages()[0];
    auto second = cell(open, 1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(ui::Automation::tap(*second->button()));
    // The loading toast is read right after the tap, before the panel has run long enough to take
    // in the reply.
    EXPECT_TRUE(toastShown("领取中..."));
    ASSERT_TRUE(settleUntil([&] { return toastShown("领取成功"); }));
    const auto claims = requestsTo("v1/Gift/take");
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_TRUE(claims[0]["encrypted"].get<bool>());
    EXPECT_EQ(claims[0]["parameters"],
        (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" }, { "giftId", "g2" } }));
    // The service would still list all four packs, so the missing g2 was removed by the view
    // itself and not by a reload.
    EXPECT_EQ(ids(open), (std::vector<std::string> { "g1", "g3", "v1" }));
    // Row 1 now shows g3, so the cells have followed the data.
    EXPECT_EQ(cell(open, 1)->textLabel()->text(), "礼包g3");
    EXPECT_TRUE(ui::Automation::isTextShown("礼包码：ABC"));
    settle(1s);
    ASSERT_TRUE(tapText("复制"));
    EXPECT_EQ(pasteboard(), "ABC");
    settle(1s);
    // Copying a code also closes the alert.
    EXPECT_FALSE(ui::Automation::isTextShown("礼包码：ABC"));
    EXPECT_EQ(requestsTo("v1/Gift/take").size(), 1u);
}

TEST_F(HVGiftPageViewTest, ClaimsThatMustNotReachTheServer)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto& open = *tab->pages()[0];
    // No codes left.
    ASSERT_TRUE(ui::Automation::tap(*cell(open, 2)->button()));
    EXPECT_TRUE(toastShown("礼包已领完！"));
    settle(2s);
    // A month-card pack for a non-member offers the membership, even with
    // no codes left.
    ASSERT_TRUE(ui::Automation::tap(*cell(open, 3)->button()));
    settle(1s);
    EXPECT_TRUE(ui::Automation::isTextShown("此礼包为月卡会员专属礼包，是否立即开通会员？"));
    // Declining the offer must not lead to a claim, which the request check below confirms.
    ASSERT_TRUE(tapText("取消"));
    settle(1s);
    EXPECT_TRUE(requestsTo("v1/Gift/take").empty());

    // A member is past the gate: the pack has no codes left.
    user->vip_expiry_time = "4102444800";
    ASSERT_TRUE(ui::Automation::tap(*cell(open, 3)->button()));
    EXPECT_TRUE(toastShown("礼包已领完！"));
    EXPECT_FALSE(ui::Automation::isTextShown("此礼包为月卡会员专属礼包，是否立即开通会员？"));
    // A claim sent by mistake would need a moment to be recorded, so the check waits first.
    settle(500ms);
    EXPECT_TRUE(requestsTo("v1/Gift/take").empty());
}

TEST_F(HVGiftPageViewTest, AStaleDetailPageClaimsNothingTheSecondTime)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto& open = *tab->pages()[0];
    // Tapping the cell itself, and not its button, opens the detail page.
    ASSERT_TRUE(ui::Automation::tap(*cell(open, 0)));
    settle(1s);
    panel->layoutIfNeeded();
    auto page = topAs<HVGiftSubDetailPageView>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->model()->giftId, "g1");
    EXPECT_EQ(page->optionButton()->title(), "立即领取");
    ASSERT_TRUE(ui::Automation::tap(*page->optionButton()));
    ASSERT_TRUE(settleUntil([&] { return ui::Automation::isTextShown("礼包码：ABC"); }));
    // A claim made on the detail page also takes the pack out of the list underneath.
    EXPECT_EQ(ids(open), (std::vector<std::string> { "g2", "g3", "v1" }));
    ASSERT_TRUE(tapText("关闭"));
    // The toasts of the first claim must be gone before the second tap is checked for showing
    // none.
    settle(2s);
    // The page still offers the claim, as it was given; a second one sends
    // nothing, and no other pack is claimed in its place.
    EXPECT_EQ(page->optionButton()->title(), "立即领取");
    ASSERT_TRUE(ui::Automation::tap(*page->optionButton()));
    settle(500ms);
    EXPECT_TRUE(panelToasts().empty());
    // The one request is that of the first claim. Had the second tap gone by row instead of id, it
    // would have claimed g2, which now stands first.
    EXPECT_EQ(requestsTo("v1/Gift/take").size(), 1u);
    EXPECT_EQ(ids(open), (std::vector<std::string> { "g2", "g3", "v1" }));

    // The back button returns to the tab.
    ASSERT_TRUE(ui::Automation::tap(*page->backButton()));
    settle(1s);
    panel->layoutIfNeeded();
    EXPECT_FALSE(topAs<HVGiftSubDetailPageView>());
    EXPECT_TRUE(topAs<HVBaseView>());
}

TEST_F(HVGiftPageViewTest, ASuccessWithoutACodeOnlyHidesTheLoadingAndABlankCodeKeepsTheAlert)
{
    // The reply reports success but has no giftCode in its data.
    service->loadScenario(scenario({ { "code", 200 }, { "msg", "领取成功" }, { "data", nlohmann::json::object() } }));
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto& open = *tab->pages()[0];
    ASSERT_TRUE(ui::Automation::tap(*cell(open, 0)->button()));
    // Waiting for the request first makes sure the claim is under way before the loading toast is
    // expected to go.
    ASSERT_TRUE(waitForRequests("v1/Gift/take", 1));
    ASSERT_TRUE(settleUntil([&] { return !toastShown("领取中..."); }));
    // Without a code the pack stays in the list, although the reply says 200.
    EXPECT_EQ(ids(open).size(), 4u);
    EXPECT_FALSE(ui::Automation::isTextShown("礼包码"));

    // Opened by hand, because the reply above did not bring up the alert.
    open.showGiftCodeAlertWithGiftCode("");
    settle(1s);
    ASSERT_TRUE(tapText("复制"));
    settle(1s);
    // With nothing to copy, the copy button leaves both the alert and the pasteboard as they were;
    // the close button is what ends it.
    EXPECT_TRUE(ui::Automation::isTextShown("礼包码："));
    EXPECT_FALSE(pasteboard());
    ASSERT_TRUE(tapText("关闭"));
    settle(1s);
    EXPECT_FALSE(ui::Automation::isTextShown("礼包码："));
}

TEST_F(HVGiftPageViewTest, TheDetailPageShowsItsCardAndSectionsAndKeepsRowHeights)
{
    BuiltBundle bundle;
    auto pack = std::make_shared<HVGiftModel>(giftPack("d1", 57, 100).get<HVGiftModel>());
    pack->excerpt = "金币x1000，体力x50，钻石x20，强化石x5，高级招募券x3，限定头像框一个，以及更多惊喜奖励等你来拿";
    auto page = std::make_shared<HVGiftSubDetailPageView>();
    // The page is placed straight into the panel with a fixed size, so the test needs neither a
    // tab nor a list reply.
    page->setFrame(ui::Rect(0, 0, 390, 600));
    page->setModel(pack);
    panel->addSubview(page);
    panel->layoutIfNeeded();
    const auto& header = *page->headerView();
    EXPECT_EQ(header.residueLabel()->text(), "剩余：57%");
    EXPECT_EQ(header.expireLabel()->text(), " 2030/01/02过期");
    EXPECT_TRUE(header.receivedImageView()->isHidden());
    // The first section comes from the excerpt and the second from card_general, whose text is
    // 全服通用.
    EXPECT_EQ(page->sectionTitles(), (std::vector<std::string> { "礼包内容", "适用范围" }));
    EXPECT_EQ(page->dataSource().at(1)->content, "全服通用");

    // The long contents wrap; the row is their height plus dp(10), measured
    // once.
    auto& table = *page->tableView();
    auto row = std::dynamic_pointer_cast<HVGiftSubPageContentCell>(table.cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(row);
    // Measured at a width of 1000 so that the text cannot wrap. A row higher than two such lines
    // plus dp(10) must hold at least three lines.
    const double oneLine = hv_getHeightWithText("金币", 1000, hv_regularFontOfSize(13));
    const double height = page->dataSource()[0]->cellHeight;
    EXPECT_GT(height, 2 * oneLine + dp(10));
    EXPECT_EQ(row->frame().height(), height);
    EXPECT_EQ(height, hv_getHeightWithText(pack->excerpt, table.bounds().width() - dp(120), hv_regularFontOfSize(13)) + dp(10));
    // The text is now one character, but the stored cellHeight still decides the row height after
    // the reload.
    page->dataSource()[0]->content = "短";
    table.reloadData();
    panel->layoutIfNeeded();
    EXPECT_EQ(table.cellForRowAtIndexPath({ 0, 0 })->frame().height(), height);

    // A claimed pack without contents or scope: the card alone, the stamp,
    // and the copy button.
    auto claimed = std::make_shared<HVGiftModel>(*pack);
    claimed->excerpt = "   ";
    claimed->card_general = false;
    claimed->received = true;
    claimed->card_info = "CODE-D1";
    // The header and table references taken above are read again after this call, so the page has
    // to update the views it has and not replace them.
    page->setModel(claimed);
    panel->layoutIfNeeded();
    EXPECT_TRUE(page->sectionTitles().empty());
    EXPECT_EQ(table.numberOfSections(), 0u);
    EXPECT_FALSE(header.receivedImageView()->isHidden());
    EXPECT_EQ(page->optionButton()->title(), "复制礼包");
    ASSERT_TRUE(ui::Automation::tap(*page->optionButton()));
    EXPECT_EQ(pasteboard(), "CODE-D1");
    EXPECT_TRUE(toastShown("复制成功！"));
}

TEST_F(HVGiftPageViewTest, TheShippedScenarioListsPacksByTypeAndAnswersAClaimWithACode)
{
    // The scenario the demo and the program runs use.
    const auto file = std::filesystem::path(__FILE__).parent_path() / "../../../tools/standin-server/scenarios/platform-default.json";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    service->loadScenario(nlohmann::json::parse(in));
    // Its demo player claims for itself once logged in.
    bool loggedIn = false;
    // The callback writes to a local variable, and the wait below keeps that variable alive until
    // the login has answered. A refused login leaves it false and ends the test there.
    HVNetworkHelper::requestAccountLoginWithParameters({ { "userName", "demo_player" }, { "passWord", "demo-pass-1" } },
        [&](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) { loggedIn = success; });
    ASSERT_TRUE(settleUntil([&] { return loggedIn; }));
    // The list and claim requests take their user id from this object, so it has to name the
    // player the scenario knows.
    user->userId = "501";
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto& open = *tab->pages()[0];
    ASSERT_FALSE(open.dataSource().empty());
    ASSERT_FALSE(tab->pages()[1]->dataSource().empty());
    EXPECT_FALSE(tab->pages()[1]->dataSource()[0]->card_info.empty());
    // Picks a pack that passes both gates: it is not a month-card pack, and it has codes left.
    const auto pack = std::find_if(open.dataSource().begin(), open.dataSource().end(),
        [](const auto& gift) { return !gift->is_vip && gift->remain_num > 0; });
    ASSERT_NE(pack, open.dataSource().end());
    // The id is copied out first, because the claim removes the pack from the list and the
    // iterator may not be used after that.
    const std::string claimedId = (*pack)->giftId;
    // Sends the claim directly, without a cell or its button.
    open.sendGiftReceivedRequestWithGiftId(claimedId);
    ASSERT_TRUE(settleUntil([&] { return !listed(open, claimedId); }));
    settle(1s);
    ASSERT_TRUE(tapText("复制"));
    // The code itself is up to the scenario file, so the test only asks that one was copied.
    ASSERT_TRUE(pasteboard());
    EXPECT_FALSE(pasteboard()->empty());
}

} // namespace
