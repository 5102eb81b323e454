#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"

#include <memory>

// The post-login advert page. While it is on top it fills the whole panel
// and the panel hides its bar. Its content is still to come. Main thread.
class HVAdvertView : public HVBaseView {
public:
    HVAdvertView();

    // The alt account that will enter the game.
    const std::shared_ptr<HVGameAccountModel>& altaccount() const { return m_altaccount; }
    void setAltaccount(std::shared_ptr<HVGameAccountModel> account) { m_altaccount = std::move(account); }

    // Leaves the advert: its account enters the game.
    void closeEvent();

private:
    std::shared_ptr<HVGameAccountModel> m_altaccount;
};
