#pragma once

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

class HVVoiceMenuItem;
class HVVoiceMenuView;
class HVVoiceRoomViewsModel;

// Hears the taps on the room menu's entries. Optional: the default ignores
// them.
class HVVoiceMenuViewDelegate {
public:
    virtual ~HVVoiceMenuViewDelegate() = default;
    virtual void menuViewClickItem(HVVoiceMenuView& menuView, const std::shared_ptr<HVVoiceMenuItem>& item)
    {
        (void)menuView;
        (void)item;
    }
};

// The room screen's column of round icons at its bottom right, filled from
// the bottom up (HVVoiceRoomMainMenuLayout). The owner's microphone-request
// entry carries the count of pending seat requests. A tap reports the entry
// to the delegate. Main thread.
class HVVoiceMenuView : public ui::View, private ui::CollectionViewDataSource, private ui::CollectionViewDelegate {
public:
    explicit HVVoiceMenuView(const ui::Rect& frame = {});

    const std::vector<std::shared_ptr<HVVoiceMenuItem>>& items() const { return m_items; }
    // Stores the entries and reloads the icons.
    void setItems(std::vector<std::shared_ptr<HVVoiceMenuItem>> items);
    // Read only for the request count.
    const std::shared_ptr<HVVoiceRoomViewsModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel) { m_viewModel = std::move(viewModel); }
    // A raw back-pointer: the room screen owns the menu and outlives its use.
    HVVoiceMenuViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(HVVoiceMenuViewDelegate* delegate) { m_delegate = delegate; }

    // Puts the number of pending seat requests on the first entry of type 0,
    // if any, and reloads the icons.
    void refreshMenuView();

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    std::vector<std::shared_ptr<HVVoiceMenuItem>> m_items;
    std::shared_ptr<HVVoiceRoomViewsModel> m_viewModel;
    HVVoiceMenuViewDelegate* m_delegate = nullptr;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
