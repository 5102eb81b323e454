#pragma once

#include "platform/account/HVAltAccountPager.h"
#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class PopupPresenter;
}

// The alt-account management page of the user centre: the player's alt
// accounts of this game in a paged list (pull down for page 1, pull up for
// the next; a failed or refused next page is asked for again by the next
// pull-up), "+增加小号" with the add alert, "切换" on a row and "取消默认",
// which change the default and then have the SDK entry sign the player out,
// and "出售" and "回收" into the companion game-box app when their server
// switches are on. Main thread; make it with std::make_shared.
class HVAccountManagementView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVAccountManagementView();

    // Sends "v1/AltAccount/setDefault" for the alt account's user name (empty
    // clears the default) and calls accepted when the platform agrees. Only
    // one such request runs at a time: while one is under way this returns
    // false and sends nothing, so that a second tap cannot sign the player
    // out twice. The reply holds no page.
    static bool sendDefaultAccountRequest(const std::string& altAccount, std::function<void()> accepted);
    // True while a default change is under way.
    static bool isSettingDefault();

    // The user has a default when its alt account's user name is not blank.
    static bool userHasDefault();

    void sendGameAccountListRequestWithLoadMore(bool loadMore);
    void sendAddAccountRequestWithAccountName(const std::string& name);
    void backEvent();
    void addButtonEvent();
    void cancelButtonEvent();
    void sellButtonEvent();
    void recyleButtonEvent();

    int64_t currentPage() const { return m_pager.currentPage(); }
    const std::vector<std::shared_ptr<HVGameAccountModel>>& dataSource() const { return m_pager.records(); }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::PopupPresenter>& addPopup() const { return m_addPopup; }
    // Null when the server switch leaves the button out.
    const std::shared_ptr<ui::Button>& sellButton() const { return m_sellButton; }
    const std::shared_ptr<ui::Button>& recyleButton() const { return m_recyleButton; }
    const std::shared_ptr<ui::Button>& addButton() const { return m_addButton; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return m_cancelButton; }

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;

protected:
    void layoutSubviews() override;

private:
    struct PageRef;

    void setupUI();
    void layoutUI();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    HVAltAccountPager m_pager;
    std::shared_ptr<ui::PopupPresenter> m_addPopup;
    std::shared_ptr<ui::Button> m_sellButton;
    std::shared_ptr<ui::Button> m_recyleButton;
    std::shared_ptr<ui::Button> m_addButton;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
