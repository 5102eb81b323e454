#pragma once

#include "platform/voice_rooms/HVVoiceMemberPanel.h"

#include <memory>
#include <vector>

class HVAudienceInfoModel;
class HVSeatInfoModel;

namespace ui {
class Button;
}

// The owner's invitation panel for one seat without a holder: a lock button
// for the seat ("锁定" / "解锁") and the room's audience, one row each with
// an invite button that follows the member's seat state. The room screen
// shows it as a bottom panel. The lock button changes at once and asks the
// view model without waiting; the panel reads the seat's lock only when it
// is handed the seat. Main thread.
class HVVoiceAudienceView : public HVVoiceMemberPanel {
public:
    HVVoiceAudienceView();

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

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<HVSeatInfoModel> m_seatInfo;
    std::vector<std::shared_ptr<HVAudienceInfoModel>> m_dataSource;
    std::shared_ptr<ui::Button> m_seatLockButton;
};
