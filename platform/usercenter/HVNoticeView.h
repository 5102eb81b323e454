#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"
#include "platform/usercenter/HVNoticeModel.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class Button;
class Label;
}

class HVPageControlView;

// The post-login notice page, shown before the chosen alt account enters
// the game: the game's notices one per page in a horizontal carousel moved
// by swipes and the previous and next buttons (no wrapping), the numbered
// page indicator and the "今日不再提醒" switch, which the server must accept
// before it flips. While it is on top the panel shows its close button,
// which calls closeEvent. Main thread.
class HVNoticeView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVNoticeView();

    // The alt account that will enter the game.
    const std::shared_ptr<HVGameAccountModel>& altaccount() const { return m_altaccount; }
    void setAltaccount(std::shared_ptr<HVGameAccountModel> account) { m_altaccount = std::move(account); }

    const std::vector<std::shared_ptr<HVNoticeModel>>& dataSource() const { return m_dataSource; }
    int64_t currentIndex() const { return m_currentIndex; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<HVPageControlView>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<ui::Button>& lastButton() const { return m_lastButton; }
    const std::shared_ptr<ui::Button>& nextButton() const { return m_nextButton; }
    const std::shared_ptr<ui::Button>& remainButton() const { return m_remainButton; }

    void sendNoticeListReuest();
    void sendNoticeRemaindRequest();
    void lastButtonEvent();
    void nextButtonEvent();
    void remainButtonEvent();

    // Leaves the notice: when the user is due an advert, the login state
    // becomes 3 and a new advert page becomes the
    // panel's root, given this page's account; otherwise this page's account
    // enters the game.
    void closeEvent();

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();
    void showIndex(int64_t index, bool scroll);

    std::shared_ptr<HVGameAccountModel> m_altaccount;
    std::vector<std::shared_ptr<HVNoticeModel>> m_dataSource;
    int64_t m_currentIndex = 0;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<HVPageControlView> m_pageControl;
    std::shared_ptr<ui::Button> m_lastButton;
    std::shared_ptr<ui::Button> m_nextButton;
    std::shared_ptr<ui::Button> m_remainButton;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
