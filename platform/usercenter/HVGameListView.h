#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVPageLoader.h"
#include "platform/usercenter/HVGameCellData.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class Label;
}

// The platform's other games, page by page: page 1 when the page is made and
// on every pull-down (replacing the list), the next page on every pull-up
// (appended; an empty page ends the paging until the next pull-down). A page
// that failed or was refused is asked for again by the next pull-up. Main
// thread.
class HVGameListView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVGameListView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::vector<std::shared_ptr<HVGameCellData>>& dataSource() const { return m_dataSource; }
    int64_t currentPage() const { return m_loader.page(); }

    void sendGameListRequestWithLoadMore(bool loadMore);
    void backEvent();

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::shared_ptr<HVGameCellData>> m_dataSource;
    HVPageLoader m_loader;
    // Replies hold this weakly: the first request starts in the constructor,
    // before the page can hand out a shared pointer to itself.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
