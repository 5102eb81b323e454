#pragma once

#include "os/ui/Button.h"
#include "os/ui/CollectionView.h"
#include "os/ui/Label.h"
#include "os/ui/VisualEffectView.h"

#include <memory>
#include <string>
#include <vector>

class HVPasswordMenuView;

// The account login page, told what happens in its saved-account menu.
class HVPasswordMenuViewDelegate {
public:
    virtual ~HVPasswordMenuViewDelegate() = default;
    // A row was chosen; the menu has hidden itself already.
    virtual void passwordMenuViewDidSelectedAccount(HVPasswordMenuView& menu, const std::string& account) = 0;
    // The menu has hidden itself (close arrow or a choice).
    virtual void passwordMenuViewDidClose(HVPasswordMenuView& menu) = 0;
};

// The drop-down of saved accounts that the account login page lays over its
// fields: a blurred panel with a title, a close arrow and a row per account
// name with a saved password. The owner shows it by clearing the hidden
// flag; it hides itself. Main thread.
class HVPasswordMenuView : public ui::View,
                           private ui::CollectionViewDataSource,
                           private ui::CollectionViewDelegate {
public:
    HVPasswordMenuView();
    explicit HVPasswordMenuView(const ui::Rect& frame);

    // The rows, in order. The list is shared with the owner, not copied: a
    // deletion removes the entry from it.
    const std::shared_ptr<std::vector<std::string>>& accounts() const { return m_accounts; }
    void setAccounts(std::shared_ptr<std::vector<std::string>> accounts);

    // Held weakly.
    void setDelegate(std::weak_ptr<HVPasswordMenuViewDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& titleLabel();
    const std::shared_ptr<ui::Button>& closeButton();
    const std::shared_ptr<ui::CollectionView>& collectionView();
    const std::shared_ptr<ui::VisualEffectView>& effectView() const { return m_effectView; }

    // Hides the menu and tells the delegate.
    void hide();

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void removeAccountAt(size_t index);

    std::shared_ptr<std::vector<std::string>> m_accounts = std::make_shared<std::vector<std::string>>();
    std::weak_ptr<HVPasswordMenuViewDelegate> m_delegate;
    std::shared_ptr<ui::VisualEffectView> m_effectView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
