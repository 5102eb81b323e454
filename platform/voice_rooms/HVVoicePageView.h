#pragma once

#include "platform/usercenter/HVMainSubPageBaseView.h"

#include <memory>

class HVVoiceRoomListView;

// The voice page, a tab page of the main panel's kind: the current game's
// room list filling the page, built when the page loads and reloaded from
// page 1 each time the page shows. Main thread.
class HVVoicePageView : public HVMainSubPageBaseView {
public:
    // The page's list, made on first use and kept for the page's life.
    const std::shared_ptr<HVVoiceRoomListView>& listView();

    void pageDidLoad() override;
    void pageDidShow() override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<HVVoiceRoomListView> m_listView;
};
