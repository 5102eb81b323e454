/*
 * Checks the notice list and the detail page behind its cards against scripted server replies. The
 * replies are loaded before the page is pushed, since opening it sends the first request, and each
 * pull to refresh takes the next one. Waiting is done on two signs together, the number of
 * requests sent and the end of the refresh animation, so that the list is read only after a reply
 * has been handled.
 */
#include "../account/PostLoginTestSupport.h"

#include "platform/usercenter/HVNoticeDetailView.h"
#include "platform/usercenter/HVUserNoticeCell.h"
#include "platform/usercenter/HVUserNoticeView.h"

#include "os/ui/EmptyStateView.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/TextView.h"

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Builds an accepted reply from pairs of name and time in seconds. The id repeats the name and the
// content is the name with a fixed ending, so a test can work out the expected detail text from
// the name alone.
nlohmann::json noticeReply(const std::vector<std::pair<std::string, int64_t>>& notices)
{
    // Made an array explicitly, so that no notices give an empty list and not a JSON null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, addtime] : notices)
        list.push_back({ { "id", name }, { "name", name }, { "content", name + "的内容" }, { "addtime", addtime } });
    return { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", list } } } } } };
}

// Runs the test in the UTC time zone and puts the process's zone back.
class UtcZone {
public:
    UtcZone()
    {
        // The value is copied because the setenv below may invalidate the pointer getenv returned.
        // A null result leaves m_saved empty, which the destructor takes as "was not set" and
        // removes the variable again.
        if (const char* zone = std::getenv("TZ"))
            m_saved = zone;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; changing the variable alone need not reach the time
        // functions.
        tzset();
    }
    ~UtcZone()
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

class HVUserNoticeViewTest : public PostLoginTest {
protected:
    // Returns null when the first reply has not been handled in time, so callers assert the result
    // before using it.
    std::shared_ptr<HVUserNoticeView> open(const nlohmann::json& replies)
    {
        service->loadScenario(scenario({ { "v1/Notice/index", replies } }));
        login(postLoginUser());
        auto page = std::make_shared<HVUserNoticeView>();
        controller->pushView(page, false);
        if (!settleUntil([&] {
                return requestsTo("v1/Notice/index").size() == 1 && !page->collectionView()->refreshHeader()->isRefreshing();
            }))
            return nullptr;
        return page;
    }

    // The count is the total since the test began, with the request from opening included: the
    // first pull waits for 2, the next for 3.
    bool pullDown(HVUserNoticeView& page, size_t requests)
    {
        page.collectionView()->refreshHeader()->beginRefreshing();
        // The reply has been taken in when the refresh has ended.
        return settleUntil([&] {
            return requestsTo("v1/Notice/index").size() >= requests && !page.collectionView()->refreshHeader()->isRefreshing();
        });
    }

    std::vector<std::string> names(const HVUserNoticeView& page) const
    {
        std::vector<std::string> shown;
        for (const auto& notice : page.dataSource())
            shown.push_back(notice->name);
        return shown;
    }

    // Lays the panel out first, because the cells for a list that has just changed exist only
    // after a layout. The result is null if the row has no cell of this type.
    std::shared_ptr<HVUserNoticeCell> cell(HVUserNoticeView& page, size_t row)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVUserNoticeCell>(
            page.collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }
};

TEST_F(HVUserNoticeViewTest, AnEmptyListShowsTheEmptyViewAndEachRefreshReplacesTheList)
{
    // Card dates are expected in UTC, so the zone is set before the page exists and holds until
    // the test ends.
    UtcZone utc;
    // Served in this order: an empty list on opening, two notices for the first pull, a refusal
    // for the second and a single notice for the third.
    auto page = open(nlohmann::json::array({ noticeReply({}), noticeReply({ { "开服活动", 0 }, { "维护公告", 86460 } }),
        { { "json", { { "code", 500 }, { "msg", "忙" } } } }, noticeReply({ { "新春活动", 0 } }) }));
    ASSERT_TRUE(page);
    EXPECT_EQ(requestsTo("v1/Notice/index")[0]["parameters"],
        (nlohmann::ordered_json { { "gameId", "123" }, { "cpsName", HVConfigure::chanelName() } }));
    auto empty = std::dynamic_pointer_cast<ui::EmptyStateView>(page->collectionView()->emptyStateView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel().text(), "暂无公告");
    EXPECT_FALSE(empty->isHidden());

    ASSERT_TRUE(pullDown(*page, 2));
    EXPECT_EQ(names(*page), (std::vector<std::string> { "开服活动", "维护公告" }));
    // Either way of removing the empty view is accepted, hiding it or taking it out of its parent.
    EXPECT_TRUE(empty->isHidden() || !empty->superview());
    auto first = cell(*page, 0);
    auto second = cell(*page, 1);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->textLabel()->text(), "开服活动");
    EXPECT_EQ(first->dateLabel()->text(), "1970-01-01 00:00");
    // 86460 seconds are one day (86400) and one minute, hence 00:01 on the second of January.
    EXPECT_EQ(second->dateLabel()->text(), "1970-01-02 00:01");

    // A refused refresh keeps the list; the next accepted one replaces it.
    ASSERT_TRUE(pullDown(*page, 3));
    EXPECT_EQ(names(*page), (std::vector<std::string> { "开服活动", "维护公告" }));
    EXPECT_FALSE(page->collectionView()->refreshHeader()->isRefreshing());
    ASSERT_TRUE(pullDown(*page, 4));
    EXPECT_EQ(names(*page), (std::vector<std::string> { "新春活动" }));
}

TEST_F(HVUserNoticeViewTest, ACardOpensTheWholeNoticeAndBackReturnsToTheList)
{
    auto page = open(nlohmann::json::array({ noticeReply({ { "开服活动", 1700000000 } }) }));
    ASSERT_TRUE(page);
    ASSERT_TRUE(settleUntil([&] { return page->dataSource().size() == 1; }));
    auto card = cell(*page, 0);
    ASSERT_TRUE(card);
    ASSERT_TRUE(ui::Automation::tap(*card));
    settle(500ms);
    auto detail = topAs<HVNoticeDetailView>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->titleLabel()->text(), "开服活动");
    EXPECT_EQ(detail->textView()->text(), "开服活动的内容");
    EXPECT_FALSE(detail->textView()->isEditable());
    ASSERT_TRUE(ui::Automation::tap(*detail->backButton()));
    settle(500ms);
    EXPECT_EQ(controller->topView(), page);
    // Still the one request from opening: coming back from the detail page does not load the list
    // again.
    EXPECT_EQ(requestsTo("v1/Notice/index").size(), 1u);
}

} // namespace
