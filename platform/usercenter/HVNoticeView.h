#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"

#include <memory>

// The post-login notice page, shown before the chosen alt account enters
// the game. While it is on top the panel shows its close button, which calls
// closeEvent. Its content is still to come. Main thread.
class HVNoticeView : public HVBaseView {
public:
    HVNoticeView();

    // The alt account that will enter the game.
    const std::shared_ptr<HVGameAccountModel>& altaccount() const { return m_altaccount; }
    void setAltaccount(std::shared_ptr<HVGameAccountModel> account) { m_altaccount = std::move(account); }

    // Leaves the notice: when the user is due an advert, the login state
    // becomes 3 and a new advert page becomes the
    // panel's root, given this page's account; otherwise this page's account
    // enters the game.
    void closeEvent();

private:
    std::shared_ptr<HVGameAccountModel> m_altaccount;
};
