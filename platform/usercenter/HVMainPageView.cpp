/*
 * Builds the user centre's tab strip, swaps the tab page on show and answers the show and
 * unread-count notifications. Pages are made lazily through one helper, and the strip reports a
 * choice through its delegate call, where m_showView changes hands. Layout frames just the strip
 * and the page on show. The current index and the last tip's type persist between notifications
 * and decide what a later show request opens.
 */
#include "platform/usercenter/HVMainPageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/usercenter/HVMainSubPageBaseView.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/usercenter/HVUserPageView.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

constexpr int64_t kChatTab = 0;
constexpr int64_t kGiftTab = 1;
constexpr int64_t kCouponTab = 2;

// A tab page from its route; a plain tab page stands in while the folder
// that owns the page has not installed it.
std::shared_ptr<HVMainSubPageBaseView> routedTabPage(HVTabPageName name)
{
    // The cast gives null for a page of another class as well as for no page, so both end in the
    // plain page.
    if (auto page = std::dynamic_pointer_cast<HVMainSubPageBaseView>(HVPageRoute::makeTabPage(name)))
        return page;
    return std::make_shared<HVMainSubPageBaseView>();
}

int64_t tabForTipsType(const std::string& type)
{
    if (type == "gift")
        return kGiftTab;
    if (type == "coupon" || type == "remission")
        return kCouponTab;
    // Unknown and empty types land here, so a tip without a usable type opens chat.
    return kChatTab;
}

} // namespace

HVMainPageView::HVMainPageView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
    HVNotification::registerNotification(HVNotification_userInterface_show, this,
        [this](const foundation::Notification& notification) { userInterfaceShow(notification); });
    HVNotification::registerNotification(HVNotification_chatView_unReadCount, this,
        [this](const foundation::Notification& notification) { unreadCountNotification(notification); });
}

HVMainPageView::~HVMainPageView()
{
    // Both handlers capture a bare this, so they must be gone before the members they use are
    // destroyed.
    HVNotification::unRegisterAllNotificationObserver(this);
}

void HVMainPageView::setupUI()
{
    addSubview(segmentView());
    m_showView = chat();
}

const std::shared_ptr<HVSegmentView>& HVMainPageView::segmentView()
{
    if (!m_segmentView) {
        m_segmentView = HVSegmentView::segmentViewLayoutConstraintAxis(
            HVInterfaceHelper::hv_isHorizontalScreenGame() ? ui::LayoutAxis::Vertical : ui::LayoutAxis::Horizontal);
        m_segmentView->setDelegate(this);
    }
    return m_segmentView;
}

const std::shared_ptr<HVMainSubPageBaseView>& HVMainPageView::tabPage(std::shared_ptr<HVMainSubPageBaseView>& slot,
    const std::function<std::shared_ptr<HVMainSubPageBaseView>()>& maker)
{
    if (!slot) {
        // The slot is filled before pageDidLoad runs, so a hook that asks for the same tab gets
        // this page and does not build a second one.
        slot = maker();
        addSubview(slot);
        slot->pageDidLoad();
    }
    return slot;
}

const std::shared_ptr<HVMainSubPageBaseView>& HVMainPageView::chat()
{
    return tabPage(m_chat, [] { return routedTabPage(HVTabPageName::Chat); });
}

const std::shared_ptr<HVMainSubPageBaseView>& HVMainPageView::gift()
{
    return tabPage(m_gift, [] { return routedTabPage(HVTabPageName::Gift); });
}

const std::shared_ptr<HVMainSubPageBaseView>& HVMainPageView::coupon()
{
    return tabPage(m_coupon, [] { return routedTabPage(HVTabPageName::Coupon); });
}

const std::shared_ptr<HVMainSubPageBaseView>& HVMainPageView::user()
{
    return tabPage(m_user, [] { return std::make_shared<HVUserPageView>(); });
}

void HVMainPageView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVMainPageView::layoutUI()
{
    const double width = HVInterfaceHelper::hv_interfaceWidth();
    if (HVInterfaceHelper::hv_isHorizontalScreenGame()) {
        const double height = HVInterfaceHelper::hv_interfaceHorizontalHeight();
        const double bar = dp(50);
        // The strip lies on the screen-edge side of the panel.
        const auto controller = HVInterfaceHelper::userController();
        // With no controller the panel counts as docked left. For a width of 400 and a bar of 50,
        // docked left puts the strip at x 0 and the page at 50; docked right puts them at 350 and
        // 0.
        const bool dockedLeft = !controller || controller->direction() == 0;
        m_segmentView->setFrame({ dockedLeft ? 0 : width - bar, 0, bar, height });
        if (m_showView)
            m_showView->setFrame({ dockedLeft ? bar : 0, 0, width - bar, height });
        return;
    }
    const double height = HVInterfaceHelper::hv_interfaceVerticalHeight();
    const double bar = dp(40);
    m_segmentView->setFrame({ 0, height - bar, width, bar });
    if (m_showView)
        m_showView->setFrame({ 0, 0, width, height - bar });
}

void HVMainPageView::segmentViewDidSelectedAtIndex(HVSegmentView&, int64_t index)
{
    // If the tab on show is picked again, previous and next are the same page: it is hidden and
    // dismissed, then unhidden and shown again.
    const std::shared_ptr<HVMainSubPageBaseView> previous = m_showView;
    if (previous) {
        previous->setHidden(true);
        previous->pageDidDismiss();
    }
    const std::shared_ptr<HVMainSubPageBaseView>& next = index == kChatTab ? chat()
        : index == kGiftTab                                                   ? gift()
        : index == kCouponTab                                                 ? coupon()
                                                                              : user();
    // layoutUI skips hidden pages, so the incoming page takes its place from the outgoing one and
    // need not wait for the next layout.
    if (previous)
        next->setFrame(previous->frame());
    next->setHidden(false);
    m_showView = next;
    next->pageDidShow();
    HVNotification::postNotificationName(HVNotification_chatView_show, {}, { { "show", index == kChatTab } });
    m_currentSegmentIndex = index;
}

void HVMainPageView::userInterfaceShow(const foundation::Notification& notification)
{
    const nlohmann::json& info = notification.userInfo;
    // Without a tip the earlier index and type stay, so the panel reopens on the tab it had. A tip
    // that is no object, or has no string type, clears the type and selects chat.
    if (info.is_object() && info.contains("tipsModel")) {
        const nlohmann::json& tip = info["tipsModel"];
        const std::string type = tip.is_object() && tip.contains("type") && tip["type"].is_string()
            ? tip["type"].get<std::string>()
            : std::string();
        m_currentSegmentIndex = tabForTipsType(type);
        if (tip.is_object() && tip.contains("type") && tip["type"].is_string())
            m_tipsType = type;
        else
            m_tipsType.reset();
    }
    segmentView()->setSegmentIndex(m_currentSegmentIndex);
    if (m_showView)
        m_showView->pageDidShow();
    // A remission tip asks for sub-page 0 and a coupon tip for 1. With no type stored the answer
    // is also 1, since an empty optional never equals a string.
    if (m_currentSegmentIndex == kCouponTab && m_showView)
        m_showView->selectedAtSubPageIndex(m_tipsType == std::optional<std::string>("remission") ? 0 : 1);
}

void HVMainPageView::unreadCountNotification(const foundation::Notification& notification)
{
    if (!m_segmentView)
        return;
    if (m_showView && m_showView == m_chat) {
        m_segmentView->setBage("0", kChatTab);
        return;
    }
    const nlohmann::json& info = notification.userInfo;
    int count = 0;
    if (info.is_object() && info.contains("unReadCount") && info["unReadCount"].is_number())
        count = info["unReadCount"].get<int>();
    // A count of 99 is shown as it is and 100 becomes 99+; 16 bytes hold any 32-bit int.
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    m_segmentView->setBage(count < 100 ? std::string(text) : std::string("99+"), kChatTab);
}
