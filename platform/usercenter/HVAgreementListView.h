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

// "隐私与协议": the platform's four agreement documents; a row opens its
// page for this game in the panel's web page. Main thread.
class HVAgreementListView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVAgreementListView();

    void backEvent();
    // The address a row opens: the API base, the row's path and the game id.
    static std::string agreementUrl(const HVCommonCollectionCellData& row);

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    // Built on first use, then kept.
    const std::vector<std::shared_ptr<HVCommonCollectionCellData>>& dataSource();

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
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::shared_ptr<HVCommonCollectionCellData>> m_dataSource;
};
