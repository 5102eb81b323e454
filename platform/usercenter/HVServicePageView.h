#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/usercenter/HVServiceCellData.h"
#include "platform/usercenter/HVServiceInfo.h"

#include "os/ui/CollectionView.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class Label;
}

// The customer-service page, pushed by the panel's service button. It asks
// the platform for its service channels ("v1/Service/index") once, when it is
// made, and lists under the official-account header a row for each channel
// the reply names (QQ, QQ group, WeChat, in that order) and always the
// complaint row. A row opens QQ or WeChat, or the companion app's feedback
// screen; the back button pops the page. Main thread.
class HVServicePageView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVServicePageView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    // Empty until a reply arrived.
    const std::optional<HVServiceInfo>& serviceInfo() const { return m_serviceInfo; }
    const std::vector<std::shared_ptr<HVServiceCellData>>& dataSource() const { return m_dataSource; }

    void sendServiceInfoRequest();
    // The rows for the channels of serviceInfo, the complaint row last.
    void setupCellDatas();
    void backEvent();

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::ReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
        ui::SupplementaryKind kind, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<ui::Size> referenceSizeForHeaderInSection(ui::CollectionView& collectionView, size_t) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

protected:
    void layoutSubviews() override;

private:
    void layoutUI();
    // Copies the WeChat id, then opens WeChat or warns that it is missing.
    static void copyWechatAndOpen(const std::string& wechatId);

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::optional<HVServiceInfo> m_serviceInfo;
    std::vector<std::shared_ptr<HVServiceCellData>> m_dataSource;
    // The reply holds this weakly: a reply after the page is gone changes
    // nothing. The request starts in the constructor, before the page can
    // hand out a shared pointer to itself.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
