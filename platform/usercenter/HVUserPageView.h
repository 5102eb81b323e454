#pragma once

#include "platform/usercenter/HVMainSubPageBaseView.h"

#include "os/ui/CollectionView.h"

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
}

struct HVUserPageCellData;

// The main panel's user tab: the player's avatar (framed by the animated
// month-card frame for members), account name and balances, a capsule with
// the switch-account and settings buttons, the alt-account trade banner and
// a grid of entries, one per feature switch that is on. Every showing asks
// the platform for the balances and rebuilds the grid. Main thread.
class HVUserPageView : public HVMainSubPageBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVUserPageView();
    ~HVUserPageView() override;

    // Builds the page.
    void pageDidLoad() override;
    // Asks for the balances (the labels are redrawn when the request ends)
    // and rebuilds the grid at once.
    void pageDidShow() override;

    // Removes every subview and builds the view tree again.
    void setupUI();
    // The name and balance lines from the user record.
    void comfigureLabel();
    // Rebuilds the grid from the feature switches as they are now.
    void reloadMenus();
    // "v1/Pay/getMoney" for the user record's user; the balances of a
    // successful reply go into the record through the shared copy rule. The
    // handler runs once the request ended, whatever its outcome (at once when
    // there is no user record, which sends nothing).
    void sendCheckPersonalAssetRequestWithHandler(std::function<void()> handler);

    // The capsule's buttons and the banner's tap.
    void switchButtonEvent();
    void moreButtonEvent();
    void goTrade();

    const std::shared_ptr<ui::ImageView>& avatarImageView();
    const std::shared_ptr<ui::ImageView>& avatarBoxImageView();
    const std::shared_ptr<ui::Button>& switchButton();
    const std::shared_ptr<ui::Button>& settingButton();
    const std::shared_ptr<ui::Label>& accountLabel();
    const std::shared_ptr<ui::Label>& ptbLabel();
    const std::shared_ptr<ui::Label>& couponLabel();
    const std::shared_ptr<ui::ImageView>& tradeBanner() const { return m_tradeBanner; }
    const std::vector<std::shared_ptr<HVUserPageCellData>>& dataSource();
    const std::shared_ptr<ui::CollectionView>& collectionView();

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void layoutUI();
    void openGameBox();
    void openTouchTool();
    std::shared_ptr<ui::ImageView> makeTradeBanner();

    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::ImageView> m_avatarBoxImageView;
    std::shared_ptr<ui::Button> m_switchButton;
    std::shared_ptr<ui::Button> m_settingButton;
    std::shared_ptr<ui::Label> m_accountLabel;
    std::shared_ptr<ui::Label> m_ptbLabel;
    std::shared_ptr<ui::Label> m_couponLabel;
    std::shared_ptr<ui::View> m_capsule;
    std::shared_ptr<ui::View> m_divider;
    std::shared_ptr<ui::ImageView> m_tradeBanner;
    std::shared_ptr<ui::ImageView> m_tradeIcon;
    std::shared_ptr<ui::Label> m_tradeTitle;
    std::shared_ptr<ui::ImageView> m_tradeArrow;
    std::shared_ptr<ui::Label> m_tradeGo;
    std::optional<std::vector<std::shared_ptr<HVUserPageCellData>>> m_dataSource;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    // Whether the avatar wears the month-card frame; fixed when the page is
    // built.
    bool m_monthCardLayout = false;
    // Replies and taps hold this weakly, so a reply after the page went
    // away redraws nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
