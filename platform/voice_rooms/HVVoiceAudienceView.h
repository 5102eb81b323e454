#pragma once

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

class HVAudienceInfoModel;
class HVSeatInfoModel;
class HVVoiceRoomViewsModel;

namespace ui {
class Button;
}

// The owner's invitation panel for one seat without a holder: a lock button
// for the seat ("锁定" / "解锁") and the room's audience, one row each with
// an invite button that follows the member's seat state. The room screen
// shows it as a bottom panel. The lock button changes at once and asks the
// view model without waiting; the panel reads the seat's lock only when it
// is handed the seat. Main thread.
class HVVoiceAudienceView : public ui::View, private ui::CollectionViewDataSource, private ui::CollectionViewDelegate {
public:
    HVVoiceAudienceView();

    const std::shared_ptr<HVVoiceRoomViewsModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel) { m_viewModel = std::move(viewModel); }
    const std::shared_ptr<HVSeatInfoModel>& seatInfo() const { return m_seatInfo; }
    // Stores the seat and selects the lock button when the seat is closed.
    void setSeatInfo(std::shared_ptr<HVSeatInfoModel> seatInfo);

    // Reads the audience from the view model again and reloads the rows.
    void relodLoadList();
    // Flips the lock button and asks the view model to close (selected) or
    // open the seat.
    void seatLockButtonEvent();

    const std::vector<std::shared_ptr<HVAudienceInfoModel>>& dataSource() const { return m_dataSource; }
    const std::shared_ptr<ui::Button>& seatLockButton() const { return m_seatLockButton; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

    std::shared_ptr<HVVoiceRoomViewsModel> m_viewModel;
    std::shared_ptr<HVSeatInfoModel> m_seatInfo;
    std::vector<std::shared_ptr<HVAudienceInfoModel>> m_dataSource;
    std::shared_ptr<ui::Button> m_seatLockButton;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
