/*
 * Drives the red packet pages of the group chat end to end, against a scripted backend and a real
 * view tree. Most tests build a chat message for a scripted packet and tap it through the opener,
 * then wait for an overlay to appear in the host; the last two put the receivers page up directly.
 * What the code did is read back from labels, toasts, recorded requests, the handled mark on the
 * message and the count of row reloads. Replies arrive asynchronously, so state that depends on
 * one is waited for before it is checked.
 */
#include "../core/PlatformApiTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVIMPacketCell.h"
#include "platform/im_chat/HVPacketInfo.h"
#include "platform/im_chat/HVPacketInfoHeaderViiew.h"
#include "platform/im_chat/HVPacketInfoView.h"
#include "platform/im_chat/HVPacketOpener.h"
#include "platform/im_chat/HVPacketView.h"

#include "vendors/im/V2TIMTypes.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Color.h"
#include "os/ui/Label.h"
#include "os/ui/LayerAnimation.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/Surface.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The same id goes into the scripted packets and into each message, and the take request is
// checked to carry it as well.
constexpr const char* kPacketGroup = "@GAME#123_1";

// Red packets on the stand-in platform: "pk-open" (10 shares of 100 coins,
// six taken for 55, the player's share 5), "pk-gone" (used up) and
// "pk-other" (exclusive for somebody else), in the game group. The chat page
// is a view in a host view on the key window; overlays go into the host.
class PacketPagesTest : public platformtest::PlatformApiTest {
protected:
    // The base fixture comes first because it provides the service and the window used below. The
    // bundle path is set before the cached resource bundle is reset, so the next lookup resolves
    // against the new path. The user id "me" matters too: it is what the take request must send,
    // and it differs from the "somebody" that pk-other is meant for.
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        foundation::setClock(&clock);
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        hv_resetSDKResourceBundleForTesting();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        service->loadScenario(packetScenario());
        window->addSubview(host);
        host->addSubview(chatPage);
    }
    // Undoes the setup, with the base fixture last. The clock is a member of this fixture, so the
    // global pointer to it has to be cleared here, before the member is destroyed and the pointer
    // would dangle.
    void TearDown() override
    {
        host->removeFromSuperview();
        HVGlobal::resetForTesting();
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    // Builds the whole script: the packets with their state, plus optional canned replies keyed by
    // request path. A test passes replies when an endpoint has to answer something other than what
    // the packets' state would give, as when a used-up packet must still look open.
    static nlohmann::json packetScenario(nlohmann::json replies = nlohmann::json::object())
    {
        nlohmann::json takenBefore = nlohmann::json::array();
        // The array's size before each push numbers the takers, giving u0 to u5. Their amounts add
        // up to 10+10+10+10+10+5 = 55 and equal the first six entries of the shares list below, so
        // the next taker gets the seventh entry, 5.
        for (const char* money : { "10", "10", "10", "10", "10", "5" })
            takenBefore.push_back({ { "userId", "u" + std::to_string(takenBefore.size()) }, { "money", money } });
        nlohmann::json packets = nlohmann::json::array({
            { { "id", "pk-open" }, { "groupId", kPacketGroup }, { "method", 0 }, { "money", 100 }, { "num", 10 },
                { "username", "群主" }, { "bless_text", "恭喜发财" },
                { "shares", { 10, 10, 10, 10, 10, 5, 5, 10, 10, 20 } }, { "logList", takenBefore } },
            { { "id", "pk-gone" }, { "groupId", kPacketGroup }, { "method", 1 }, { "money", 2 }, { "num", 1 },
                { "logList", { { { "userId", "u9" }, { "money", "2" } } } } },
            { { "id", "pk-other" }, { "groupId", kPacketGroup }, { "method", 2 }, { "money", 9 }, { "num", 1 },
                { "toUser", "somebody" } },
        });
        return { { "chatTools", { { "logPageSize", 2 }, { "packets", packets } } }, { "replies", replies } };
    }

    // Each call returns a fresh message, so a handled mark set on one does not carry over to
    // another with the same packet id. The inner message is needed because it holds both the group
    // id and the local integer that the handled mark lives in.
    static std::shared_ptr<HVIMPacketCellData> packet(const std::string& id, const std::string& sender = "群主")
    {
        auto data = std::make_shared<HVIMPacketCellData>(0);
        data->packet_id = id;
        data->bless_text = "恭喜发财";
        data->method = "0";
        data->name = sender;
        data->innerMessage = std::make_shared<vendors::im::V2TIMMessage>();
        data->innerMessage->groupID = kPacketGroup;
        return data;
    }

    // Returns the first subview of the host that is a T, or null when there is none. The chat page
    // is a plain view and so never matches a page type. With two overlays of one type only the
    // earlier one would be found, so a test must close the first before it looks for the next.
    template<typename T>
    std::shared_ptr<T> overlay() const
    {
        for (const auto& view : host->subviews()) {
            if (auto found = std::dynamic_pointer_cast<T>(view))
                return found;
        }
        return nullptr;
    }

    // Lets replies that are not awaited arrive, had any been sent.
    void settle() { foundation::test::settleMainRunLoop(clock, 500ms); }

    // The callback stands for the chat redrawing the message's row, so the counter tells how often
    // a tap or a take led to a redraw.
    void tap(const std::shared_ptr<HVIMPacketCellData>& data)
    {
        HVPacketOpener::openPacketWithCellData(chatPage, data, [this] { ++reloads; });
    }

    // Installed as the global clock during setup; settling the run loop is done with it rather
    // than with real time.
    foundation::ManualClock clock;
    // Has the same size as the chat page, so an overlay that fills the host covers the whole chat.
    // Overlays are its direct subviews, next to the chat page.
    std::shared_ptr<ui::View> host = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    std::shared_ptr<ui::View> chatPage = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    int reloads = 0;
};

// Four taps run in one test so that the totals at the end can tell them apart: only the last two
// may ask for the status, and only the last may mark its message and reload a row.
TEST_F(PacketPagesTest, TapsThatTakeNothingAnswerAsThePacketStands)
{
    // A blank id asks nothing and says the packet is missing.
    tap(packet("   "));
    EXPECT_EQ(toasts(), std::vector<std::string> { "该福包不存在" });
    EXPECT_TRUE(requestsTo("v1/ChatTools/takePacketsInfo").empty());
    clearToasts();

    // Handled here before: the receivers page at once, no status check.
    auto handled = packet("pk-gone");
    // A local integer of 1 is the handled mark. It is set by hand here, so the page must open
    // without any request.
    handled->innerMessage->localCustomInt = 1;
    tap(handled);
    ASSERT_TRUE(overlay<HVPacketInfoView>());
    EXPECT_TRUE(requestsTo("v1/ChatTools/takePacketsInfo").empty());
    overlay<HVPacketInfoView>()->backEvent();
    EXPECT_FALSE(overlay<HVPacketInfoView>());

    // Somebody else's exclusive packet (isReceive 2): nothing opens, nothing
    // is marked.
    auto other = packet("pk-other");
    // The reply is deliberately not awaited, since nothing visible would signal it. The absence of
    // a card is checked only after settling, further down.
    tap(other);
    // Used up: the receivers page, the message marked and its row redrawn.
    auto gone = packet("pk-gone");
    tap(gone);
    ASSERT_TRUE(waitFor([&] { return overlay<HVPacketInfoView>() != nullptr; }));
    EXPECT_TRUE(HVPacketOpener::isHandled(*gone));
    EXPECT_EQ(reloads, 1);
    const auto page = overlay<HVPacketInfoView>();
    // The page is in the host before its own data has arrived, so the header and the title can be
    // read only after this second wait.
    ASSERT_TRUE(waitFor([&] { return page->packetInfo() != nullptr; }));
    EXPECT_EQ(page->headerView()->textLabel()->text(), "手慢了，福包抢完了\n下次一定速度哦～");
    EXPECT_EQ(page->sectionTitle(), "已领取1/1个，共2/2平台币");

    // By now the earlier check of the exclusive packet was answered too.
    settle();
    // One request for pk-other and one for pk-gone; the blank id and the handled message added
    // none.
    EXPECT_EQ(requestsTo("v1/ChatTools/takePacketsInfo").size(), 2u);
    EXPECT_FALSE(overlay<HVPacketView>());
    EXPECT_FALSE(HVPacketOpener::isHandled(*other));
    // The two are the chat page and the receivers page of pk-gone, so the exclusive packet added
    // no view of any type.
    EXPECT_EQ(host->subviews().size(), 2u);
}

// Both rows use the same packet and differ in the sender and in isLog. An empty sender gets a
// fallback line instead of a sentence with a gap in it, and the details link shows only when isLog
// is 1.
TEST_F(PacketPagesTest, OpenCardShowsTheSenderAndTheDetailsLinkAsTheStatusSays)
{
    struct Row {
        const char* sender;
        int64_t isLog;
        const char* senderLine;
        bool linkShown;
    };
    const std::vector<Row> rows = {
        { "", 0, "未知发送人", false },
        { "群主", 1, "快来领取群主的福包", true },
    };
    for (const Row& row : rows) {
        // The script is loaded anew for each row, with a fixed status reply. Both isReceive and
        // isAllReceive stay 0, which is the case that brings up the card rather than the receivers
        // page.
        service->loadScenario(packetScenario({ { "v1/ChatTools/takePacketsInfo",
            { { { "keep", true }, { "json", { { "code", 200 }, { "msg", "" },
                { "data", { { "isReceive", 0 }, { "isLog", row.isLog }, { "isAllReceive", 0 } } } } } } } } }));
        tap(packet("pk-open", row.sender));
        ASSERT_TRUE(waitFor([&] { return overlay<HVPacketView>() != nullptr; })) << row.senderLine;
        const auto card = overlay<HVPacketView>();
        EXPECT_EQ(card->senderLabel()->text(), row.senderLine);
        EXPECT_EQ(card->detailButton()->isHidden(), !row.linkShown) << row.senderLine;
        EXPECT_EQ(card->frame(), host->bounds());
        if (row.linkShown) {
            // The link opens the receivers over the card, which stays.
            ASSERT_TRUE(ui::Automation::tap(*card->detailButton()));
            ASSERT_TRUE(overlay<HVPacketInfoView>());
            EXPECT_TRUE(card->superview());
            overlay<HVPacketInfoView>()->backEvent();
        }
        // A tap beside the buttons closes the card.
        ASSERT_TRUE(ui::Automation::tap(*card->blessLabel()));
        EXPECT_FALSE(card->superview()) << row.senderLine;
    }
}

// Follows a successful take from the touch to the receivers page, with no canned replies, so the
// amounts come from the scripted packet itself.
TEST_F(PacketPagesTest, TakeSpinsOnceMarksTheMessageAndShowsTheReceivers)
{
    auto data = packet("pk-open");
    tap(data);
    ASSERT_TRUE(waitFor([&] { return overlay<HVPacketView>() != nullptr; }));
    const auto card = overlay<HVPacketView>();
    // A touch on the open button takes, and does not close the card.
    ASSERT_TRUE(ui::Automation::tap(*card->openButton()));
    EXPECT_TRUE(card->superview());
    EXPECT_TRUE(card->openButton()->isSelected());
    EXPECT_TRUE(ui::hasLayerAnimation(*card->openButton(), HVPacketView::kRotationAnimationKey));
    // A second tap while the take is on its way asks for nothing more.
    card->openButton()->sendTouchUpInside();

    // The receivers page appearing shows that the take was answered, so the request count that
    // follows would include a second request sent by the extra touch.
    ASSERT_TRUE(waitFor([&] { return overlay<HVPacketInfoView>() != nullptr; }));
    EXPECT_EQ(requestsTo("v1/ChatTools/takePackets").size(), 1u);
    const auto take = requestsTo("v1/ChatTools/takePackets").front()["parameters"];
    EXPECT_EQ(take["groupId"], kPacketGroup);
    EXPECT_EQ(take["userId"], "me");
    EXPECT_EQ(take["packetsId"], "pk-open");
    EXPECT_TRUE(take.contains("imei"));
    EXPECT_FALSE(overlay<HVPacketView>());
    // The shared pointer keeps the card alive after it left the host, so its button can still be
    // checked for a spin left running.
    EXPECT_FALSE(ui::hasLayerAnimation(*card->openButton(), HVPacketView::kRotationAnimationKey));
    EXPECT_TRUE(HVPacketOpener::isHandled(*data));
    EXPECT_EQ(reloads, 1);

    // The card in the chat turns paler once handled.
    HVIMPacketCell cell("PacketCell");
    cell.fillWithData(data);
    EXPECT_EQ(cell.topOrangeView().backgroundColor(), hv_colorWithHexString("#f2cba5"));

    const auto page = overlay<HVPacketInfoView>();
    ASSERT_TRUE(waitFor([&] { return page->packetInfo() != nullptr; }));
    // Six takers and 55 coins before, plus the player's share of 5, give 7 of 10 and 60 of 100.
    EXPECT_EQ(page->sectionTitle(), "已领取7/10个，共60/100平台币");
    EXPECT_EQ(page->headerView()->textLabel()->text(), "+5  平台币\n已存入平台币余额");
    EXPECT_EQ(page->headerView()->nameLabel()->text(), "群主的福包");
    // Seven shares are taken by now, but the script's page size is 2, so the first page brings two
    // rows.
    EXPECT_EQ(page->dataSource().size(), 2u);
}

// The canned status makes pk-gone look open, while the take itself meets a packet whose single
// share is gone. The failed take must stop the spin, keep the same card in place and leave the
// message unmarked, so that a later tap is not treated as already handled.
TEST_F(PacketPagesTest, TakeOfAPacketThatRanOutLeavesTheCardReady)
{
    // The check still said 0/0, but the last share went meanwhile.
    service->loadScenario(packetScenario({ { "v1/ChatTools/takePacketsInfo",
        { { { "keep", true }, { "json", { { "code", 200 }, { "msg", "" },
            { "data", { { "isReceive", 0 }, { "isLog", 0 }, { "isAllReceive", 0 } } } } } } } } }));
    auto data = packet("pk-gone");
    tap(data);
    ASSERT_TRUE(waitFor([&] { return overlay<HVPacketView>() != nullptr; }));
    const auto card = overlay<HVPacketView>();
    card->openButton()->sendTouchUpInside();
    ASSERT_TRUE(waitFor([&] { return !card->isTaking(); }));
    EXPECT_FALSE(card->openButton()->isSelected());
    EXPECT_FALSE(ui::hasLayerAnimation(*card->openButton(), HVPacketView::kRotationAnimationKey));
    EXPECT_EQ(overlay<HVPacketView>(), card);
    EXPECT_FALSE(overlay<HVPacketInfoView>());
    EXPECT_FALSE(HVPacketOpener::isHandled(*data));
}

// The page number may advance only when a page was really loaded. If a failure moved it on, the
// next pull would ask for page 3 and the entries of page 2 would be skipped.
TEST_F(PacketPagesTest, ReceiversAFailedPageTwoIsAskedForAgain)
{
    // Builds a reply that answers only requests for the given page. Just page 1 is kept for reuse;
    // replies for page 2 are used up, so the refusal answers the first request for it and the
    // names answer the second.
    const auto pageReply = [](int page, std::vector<std::string> names) {
        nlohmann::json logs = nlohmann::json::array();
        for (const auto& name : names)
            logs.push_back({ { "username", name }, { "money", "1" }, { "create_time", "1700000000" } });
        return nlohmann::json { { "match", { { "page", std::to_string(page) } } }, { "keep", page == 1 },
            { "json", { { "code", 200 }, { "msg", "" },
                { "data", { { "num", 10 }, { "receive_num", 12 }, { "money", 5 }, { "rest_money", 1 },
                    { "logList", logs } } } } } };
    };
    nlohmann::json refused = { { "match", { { "page", "2" } } },
        { "json", { { "code", 500 }, { "msg", "稍后再试" }, { "data", nlohmann::json::object() } } } };
    service->loadScenario(packetScenario({ { "v1/ChatTools/packets",
        { pageReply(1, { "a", "b" }), refused, pageReply(2, { "c" }) } } }));

    auto page = HVPacketInfoView::showInView(*host, packet("pk-open"));
    ASSERT_TRUE(waitFor([&] { return page->dataSource().size() == 2; }));
    // More left than there was: the count stays at 0 instead of wrapping.
    EXPECT_EQ(page->sectionTitle(), "已领取0/10个，共4/5平台币");

    page->tableView()->refreshFooter()->beginRefreshing();
    // Waiting for the second request first keeps the next wait from passing before the footer has
    // asked for anything.
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/ChatTools/packets").size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return !page->tableView()->refreshFooter()->isRefreshing(); }));
    EXPECT_EQ(page->page(), 1);
    EXPECT_EQ(page->dataSource().size(), 2u);

    page->tableView()->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return page->dataSource().size() == 3; }));
    std::vector<std::string> pages;
    for (const auto& request : requestsTo("v1/ChatTools/packets"))
        pages.push_back(request["parameters"]["page"].dump());
    EXPECT_EQ(pages, (std::vector<std::string> { "1", "2", "2" }));
    EXPECT_EQ(page->page(), 2);
}

// The receivers page lies over the chat on a dark blur faded to 0.8: the
// chat's messages behind it show as blurred shapes only, never as text read
// between the page's rows.
TEST_F(PacketPagesTest, TheReceiversPageBlursTheChatBehindIt)
{
    auto message = std::make_shared<ui::Label>(ui::Rect(20, 700, 350, 60));
    message->setText("恭喜发财 大吉大利");
    message->setFont(ui::Font::boldSystemFont(30));
    message->setTextColor(ui::Color::whiteColor());
    chatPage->setBackgroundColor(ui::Color::blackColor());
    chatPage->addSubview(message);
    // The widest step of grey between neighbouring pixels of the message.
    const auto edges = [&] {
        const ui::Surface shot = window->snapshot(2);
        double widest = 0;
        for (int y = 1400; y < 1520; ++y) {
            for (int x = 40; x + 1 < 740; ++x)
                widest = std::max(widest, std::abs(shot.pixelAt(x, y).red - shot.pixelAt(x + 1, y).red));
        }
        return widest;
    };
    // Without this check the low limit at the end would also pass if the message had never been
    // drawn.
    ASSERT_GT(edges(), 0.5) << "the message is drawn";

    auto page = HVPacketInfoView::showInView(*host, packet("pk-open"));
    ASSERT_TRUE(waitFor([&] { return !page->dataSource().empty(); }));
    window->layoutIfNeeded();
    // Sharp text gives steps above 0.5, while a blurred shape changes only slightly from pixel to
    // pixel. The limit covers all that is drawn in that rectangle, the page's own content
    // included.
    EXPECT_LT(edges(), 0.03);
}

} // namespace
