#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/usercenter/HVNoticeModel.h"

#include "os/ui/CollectionView.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class Label;
}

// The game's activity notices, opened from the user page: one card per
// notice, all in one reply, asked for when the page is made and on every
// pull-down (an accepted reply replaces the list whole; a failed one keeps
// it). A card tap opens the notice in full. Main thread.
class HVUserNoticeView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVUserNoticeView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::vector<std::shared_ptr<HVNoticeModel>>& dataSource() const { return m_dataSource; }

    void sendNoticeListReuest();
    void backEvent();

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::shared_ptr<HVNoticeModel>> m_dataSource;
    // Replies hold this weakly: the request starts in the constructor, before
    // the page can hand out a shared pointer to itself.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
