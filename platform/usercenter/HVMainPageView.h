#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/usercenter/HVSegmentView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
struct Notification;
}

class HVMainSubPageBaseView;

// The user centre: the panel's root once the game is entered. A strip of
// four image tabs (chat, gift packs, coupons, the user page) lies on the
// screen-edge side of the panel in a landscape game and at its bottom in a
// portrait one, beside one tab page at a time. Tab pages are made on first
// use and kept for the page's life; each hears its hooks from here. The
// floating ball's tap opens the tab a pending welfare tip names; the chat
// tab carries the unread badge. Main thread.
class HVMainPageView : public HVBaseView, public HVSegmentViewDelegate {
public:
    HVMainPageView();
    ~HVMainPageView() override;

    const std::shared_ptr<HVSegmentView>& segmentView();
    const std::shared_ptr<HVMainSubPageBaseView>& showView() const { return m_showView; }
    // The tab pages, each made, added and sent pageDidLoad on first use.
    const std::shared_ptr<HVMainSubPageBaseView>& chat();
    const std::shared_ptr<HVMainSubPageBaseView>& gift();
    const std::shared_ptr<HVMainSubPageBaseView>& coupon();
    const std::shared_ptr<HVMainSubPageBaseView>& user();
    int64_t currentSegmentIndex() const { return m_currentSegmentIndex; }
    const std::optional<std::string>& tipsType() const { return m_tipsType; }

    // Switches the tab page: hides and dismisses the page on show, shows the
    // page of the index in its place and posts "HVNotification_chatView_show".
    void segmentViewDidSelectedAtIndex(HVSegmentView& segmentView, int64_t index) override;
    // "HVNotification_userInterface_show": opens the tab the tip names (or
    // the current one) and shows its page again.
    void userInterfaceShow(const foundation::Notification& notification);
    // "HVNotification_chatView_unReadCount": the chat tab's badge.
    void unreadCountNotification(const foundation::Notification& notification);

    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();
    const std::shared_ptr<HVMainSubPageBaseView>& tabPage(std::shared_ptr<HVMainSubPageBaseView>& slot,
        const std::function<std::shared_ptr<HVMainSubPageBaseView>()>& maker);

    std::shared_ptr<HVSegmentView> m_segmentView;
    std::shared_ptr<HVMainSubPageBaseView> m_showView;
    std::shared_ptr<HVMainSubPageBaseView> m_chat;
    std::shared_ptr<HVMainSubPageBaseView> m_gift;
    std::shared_ptr<HVMainSubPageBaseView> m_coupon;
    std::shared_ptr<HVMainSubPageBaseView> m_user;
    int64_t m_currentSegmentIndex = 0;
    std::optional<std::string> m_tipsType;
};
