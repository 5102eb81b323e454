/*
 * Joins two independent parts: the lock button, driven by the seat handed to setSeatInfo, and the
 * rows, driven by the list that relodLoadList copies from the view model. Neither call refreshes
 * the other part, so opening the panel for a seat takes both. A tap on the lock button goes to the
 * view model together with the stored seat.
 */
#include "platform/voice_rooms/HVVoiceAudienceView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVVoiceAudienceCell.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "os/ui/Button.h"

HVVoiceAudienceView::HVVoiceAudienceView()
{
    m_seatLockButton = std::make_shared<ui::Button>();
    m_seatLockButton->setTitleFont(hv_mediumFontOfSize(13));
    m_seatLockButton->setTitleColor(hv_LightWhiteColor());
    m_seatLockButton->setTitle("锁定", ui::ControlState::Normal);
    m_seatLockButton->setTitle("解锁", ui::ControlState::Selected);
    if (auto lock = hv_imagePathForResource("voice_anchor_lock"))
        m_seatLockButton->setImage(*lock, ui::ControlState::Normal);
    if (auto unlock = hv_imagePathForResource("voice_anchor_unlock"))
        m_seatLockButton->setImage(*unlock, ui::ControlState::Selected);
    m_seatLockButton->addTouchUpInsideAction([this](ui::Button&) { seatLockButtonEvent(); });
    collectionView()->registerClass<HVVoiceAudienceCell>(HVVoiceAudienceCell::kReuseIdentifier);
    addSubview(m_seatLockButton);
}

void HVVoiceAudienceView::setSeatInfo(std::shared_ptr<HVSeatInfoModel> seatInfo)
{
    m_seatInfo = std::move(seatInfo);
    // Without a seat the button shows the unselected state, "锁定".
    m_seatLockButton->setSelected(m_seatInfo && m_seatInfo->isClosed);
}

void HVVoiceAudienceView::relodLoadList()
{
    m_dataSource = viewModel() ? viewModel()->getRealMemberAudienceList()
                               : std::vector<std::shared_ptr<HVAudienceInfoModel>> {};
    collectionView()->reloadData();
}

void HVVoiceAudienceView::seatLockButtonEvent()
{
    // Flipped before the call, so the flag passed on is the wanted state: for an open seat the
    // button goes from false to true and the view model is asked with true.
    m_seatLockButton->setSelected(!m_seatLockButton->isSelected());
    // The local pointer keeps the view model alive until the call returns.
    if (const std::shared_ptr<HVVoiceRoomViewsModel> model = viewModel())
        model->clickSeatLockWithModel(m_seatInfo, m_seatLockButton->isSelected());
}

void HVVoiceAudienceView::layoutSubviews()
{
    // Placed from the right edge: at a scale of 1 and a width of 375 the button starts at 375 - 18
    // - 50 = 307 and ends 18 before the edge.
    m_seatLockButton->setFrame(ui::Rect(bounds().width() - dp(18) - dp(50), dp(10), dp(50), dp(20)));
    hv_setImagePositionWithType(*m_seatLockButton, HVButtonImagePositionLeft, dp(4));
    placeList(dp(36));
}

size_t HVVoiceAudienceView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceAudienceView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVVoiceAudienceCell>(
        collectionView.dequeueReusableCell(HVVoiceAudienceCell::kReuseIdentifier, indexPath));
    // The cast above relies on the class registered under this identifier in the constructor. An
    // index past the list leaves the row's entry as it was.
    if (cell && indexPath.item < m_dataSource.size())
        cell->setAudience(m_dataSource[indexPath.item]);
    return cell;
}
