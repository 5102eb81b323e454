/*
 * Fills a tab page with the room list and ties the list's reloads to the page's life cycle:
 * loading adds the list to the page, and showing triggers its pull-to-refresh.
 */
#include "platform/voice_rooms/HVVoicePageView.h"

#include "platform/voice_rooms/HVVoiceRoomListView.h"

const std::shared_ptr<HVVoiceRoomListView>& HVVoicePageView::listView()
{
    if (!m_listView)
        m_listView = std::make_shared<HVVoiceRoomListView>();
    return m_listView;
}

void HVVoicePageView::pageDidLoad()
{
    HVMainSubPageBaseView::pageDidLoad();
    addSubview(listView());
    setNeedsLayout();
}

void HVVoicePageView::pageDidShow()
{
    HVMainSubPageBaseView::pageDidShow();
    listView()->triggerPullToRefresh();
}

void HVVoicePageView::layoutSubviews()
{
    // Tests the member and not listView(), so a layout pass before the page loads does not create
    // the list.
    HVMainSubPageBaseView::layoutSubviews();
    // The list keeps the page's centre and size.
    if (m_listView && m_listView->superview() == this)
        m_listView->setFrame(bounds());
}
