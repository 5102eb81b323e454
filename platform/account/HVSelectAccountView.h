#pragma once

#include "platform/account/HVAltAccountPager.h"
#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class PopupPresenter;
}

// The alt-account page, shown after a login by a user without a default alt
// account: the user's alt accounts of this game in a paged list (pull down
// for page 1, pull up for the next; a failed or refused next page is asked
// for again by the next pull-up), a row tap to enter the game with that
// account, the row's mark to make it the default or clear the default, the
// add alert (2 to 6 Chinese characters), the explanation and "切换账号",
// which signs out. Main thread.
class HVSelectAccountView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kTipShownKey = "hv_userSelectAccountKey";

    HVSelectAccountView();

    // The player picked the account: the notice page first when the user is
    // due one, else the account enters the game.
    void selectAccount(std::shared_ptr<HVGameAccountModel> account);

    void sendGameAccountListRequestWithLoadMore(bool loadMore);
    void sendAddAccountRequestWithAccountName(const std::string& name);
    void sendDefaultGameAccountRequestAtIndex(size_t index);
    void showTipAlertView();
    void addAccountButtonEvent();
    void explainButtonEvent();
    void switchButtonEvent();

    int64_t currentPage() const { return m_pager.currentPage(); }
    const std::vector<std::shared_ptr<HVGameAccountModel>>& dataSource() const { return m_pager.records(); }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::Label>& tipLabel() const { return m_tipLabel; }
    const std::shared_ptr<ui::PopupPresenter>& addPopup() const { return m_addPopup; }

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

protected:
    void layoutSubviews() override;

private:
    struct PageRef;

    void setupUI();
    void layoutUI();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_explainButton;
    std::shared_ptr<ui::Button> m_addAccountButton;
    std::shared_ptr<ui::Button> m_switchButton;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    HVAltAccountPager m_pager;
    std::shared_ptr<ui::PopupPresenter> m_addPopup;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
