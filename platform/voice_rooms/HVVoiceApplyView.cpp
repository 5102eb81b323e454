#include "platform/voice_rooms/HVVoiceApplyView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVVoiceApplyInfoModel.h"
#include "platform/voice_rooms/HVVoiceApplyViewCell.h"
#include "platform/voice_rooms/HVVoicePanelList.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "os/ui/Label.h"

#include <algorithm>

HVVoiceApplyView::HVVoiceApplyView()
{
    setBackgroundColor(ui::Color::blackColor());
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("上麦申请");
    m_titleLabel->setFont(hv_mediumFontOfSize(14));
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_collectionView = hv_voicePanelList();
    m_collectionView->registerClass<HVVoiceApplyViewCell>(HVVoiceApplyViewCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
}

void HVVoiceApplyView::relodLoadList()
{
    m_dataSource = m_viewModel ? m_viewModel->getApplyAudienceList()
                               : std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> {};
    m_collectionView->reloadData();
}

void HVVoiceApplyView::accept(const std::shared_ptr<HVVoiceApplyInfoModel>& applyInfo)
{
    if (!m_viewModel || !applyInfo || !applyInfo->audience || !applyInfo->audience->userInfo)
        return;
    // Held through the call: accepting may lead the room screen to hand this
    // panel another view model.
    const std::shared_ptr<HVVoiceRoomViewsModel> viewModel = m_viewModel;
    viewModel->acceptTakeSeatWithIdentier(applyInfo->audience->userInfo->userId);
}

void HVVoiceApplyView::layoutSubviews()
{
    hv_voicePanelRoundTopCorners(*this);
    const ui::Size size = bounds().size;
    const ui::Size title = m_titleLabel->sizeThatFits({ size.width, 0 });
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, dp(10), title.width, title.height));
    const double top = m_titleLabel->frame().maxY();
    m_collectionView->setFrame(ui::Rect(0, top, size.width, std::max(0.0, size.height - top)));
}

size_t HVVoiceApplyView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceApplyView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVVoiceApplyViewCell>(
        collectionView.dequeueReusableCell(HVVoiceApplyViewCell::kReuseIdentifier, indexPath));
    if (!cell || indexPath.item >= m_dataSource.size())
        return cell;
    const std::shared_ptr<HVVoiceApplyInfoModel> applyInfo = m_dataSource[indexPath.item];
    cell->setApplyInfo(applyInfo);
    // The panel owns its list and so every cell: the cell never outlives it.
    cell->setAction([this, applyInfo] { accept(applyInfo); });
    return cell;
}

std::optional<ui::Size> HVVoiceApplyView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return hv_voicePanelRowSize(collectionView);
}
