/*
 * Lists the pending microphone requests under a title and accepts one when its cell's action runs.
 * relodLoadList takes the requests from the view model, the collection view's callbacks build
 * cells from that stored list, and a cell's action goes through accept back to the view model.
 */
#include "platform/voice_rooms/HVVoiceApplyView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVVoiceApplyInfoModel.h"
#include "platform/voice_rooms/HVVoiceApplyViewCell.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "os/ui/Label.h"

HVVoiceApplyView::HVVoiceApplyView()
{
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("上麦申请");
    m_titleLabel->setFont(hv_mediumFontOfSize(14));
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    // cellForItemAtIndexPath casts the dequeued cell without a check, so this identifier must stay
    // tied to this cell class.
    collectionView()->registerClass<HVVoiceApplyViewCell>(HVVoiceApplyViewCell::kReuseIdentifier);
    addSubview(m_titleLabel);
}

void HVVoiceApplyView::relodLoadList()
{
    // Without a view model the list becomes empty, so no earlier rows remain after the reload.
    m_dataSource = viewModel() ? viewModel()->getApplyAudienceList()
                               : std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> {};
    collectionView()->reloadData();
}

void HVVoiceApplyView::accept(const std::shared_ptr<HVVoiceApplyInfoModel>& applyInfo)
{
    if (!viewModel() || !applyInfo || !applyInfo->audience || !applyInfo->audience->userInfo)
        return;
    // Held through the call: accepting may lead the room screen to hand this
    // panel another view model.
    const std::shared_ptr<HVVoiceRoomViewsModel> model = viewModel();
    model->acceptTakeSeatWithIdentier(applyInfo->audience->userInfo->userId);
}

void HVVoiceApplyView::layoutSubviews()
{
    const double width = bounds().width();
    const ui::Size title = m_titleLabel->sizeThatFits({ width, 0 });
    m_titleLabel->setFrame(ui::Rect((width - title.width) / 2, dp(10), title.width, title.height));
    // The list is placed from the title's bottom edge, so the title's frame has to be set first.
    placeList(m_titleLabel->frame().maxY());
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
    // The action captures this pointer by value, so it still accepts its own row's request after a
    // reload has replaced m_dataSource.
    const std::shared_ptr<HVVoiceApplyInfoModel> applyInfo = m_dataSource[indexPath.item];
    cell->setApplyInfo(applyInfo);
    // The panel owns its list and so every cell: the cell never outlives it.
    cell->setAction([this, applyInfo] { accept(applyInfo); });
    return cell;
}
