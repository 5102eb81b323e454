#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/usercenter/HVCommonCollectionCellData.h"

#include "os/ui/CollectionView.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class Label;
}

// The settings page "更多设置": phone binding (while the player has no
// number), the login password (with a number), privacy and agreements,
// account cancellation in the companion game-box app and the version. The
// first two rows follow the server switches "bindMobile" and
// "changePassword". The rows are built again whenever a number is bound. The
// binding and password pages come through HVPageRoute. Main thread; make it
// with std::make_shared.
class HVSettingView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVSettingView();
    ~HVSettingView() override;

    // Builds the rows afresh from the user record and the switches and
    // reloads the list.
    void setupDataSources();
    void backEvent();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::vector<std::shared_ptr<HVCommonCollectionCellData>>& dataSource() const { return m_dataSource; }

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void showBindAlert();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::shared_ptr<HVCommonCollectionCellData>> m_dataSource;
};
