/*
 * Shows a copy of the view model's audience list as a horizontal row of avatars. Setting the view
 * model reads nothing; reloadAudienceList has to follow to fetch the list and reload. The
 * collection view then asks this view for the count and the cells, and both answers come from
 * m_audienceList.
 */
#include "platform/voice_rooms/HVVoiceAudienceListView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVVoiceRoomAudienceCell.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "os/ui/Button.h"

#include <algorithm>

HVVoiceAudienceListView::HVVoiceAudienceListView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_nextButton = std::make_shared<ui::Button>();
    // The template mode makes the arrow take the tint color set below instead of its own colors.
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_nextButton->setImage(*arrow->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate), ui::ControlState::Normal);
    m_nextButton->setTintColor(hv_LightWhiteColor());
    m_nextButton->setBackgroundColor(hv_mediumDarkBgColor());
    m_nextButton->setClipsToBounds(true);
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Horizontal;
    layout.itemSize = { dp(20), dp(20) };
    layout.minimumLineSpacing = dp(5);
    layout.minimumInteritemSpacing = 0;
    m_audienceCollectionView = std::make_shared<ui::CollectionView>(ui::Rect {}, layout);
    m_audienceCollectionView->setBackgroundColor(ui::Color::clearColor());
    // Right-to-left order puts item 0 at the right end, beside the arrow.
    m_audienceCollectionView->setSemanticContentAttribute(ui::SemanticContentAttribute::ForceRightToLeft);
    m_audienceCollectionView->registerClass<HVVoiceRoomAudienceCell>(HVVoiceRoomAudienceCell::kReuseIdentifier);
    m_audienceCollectionView->setDataSource(this);
    m_audienceCollectionView->setDelegate(this);
    addSubview(m_nextButton);
    addSubview(m_audienceCollectionView);
}

void HVVoiceAudienceListView::reloadAudienceList()
{
    // The list is replaced before reloadData, since the count and the cells are read from it.
    // Without a view model it becomes empty and the strip clears.
    m_audienceList = m_viewModel ? m_viewModel->getRealMemberAudienceList()
                                 : std::vector<std::shared_ptr<HVAudienceInfoModel>> {};
    m_audienceCollectionView->reloadData();
}

void HVVoiceAudienceListView::layoutSubviews()
{
    const ui::Size size = bounds().size;
    const double side = dp(20);
    m_nextButton->setFrame(ui::Rect(size.width - side, (size.height - side) / 2, side, side));
    // Half of the side, so the clipped button is a circle.
    m_nextButton->setCornerRadius(dp(10));
    // The list ends dp(6) before the arrow: at a scale of 1 and a width of 200 the arrow starts at
    // 180 and the list is 174 wide. A strip narrower than 26 would give a negative width, which
    // the lower bound turns into 0.
    m_audienceCollectionView->setFrame(ui::Rect(0, 0, std::max(0.0, m_nextButton->frame().minX() - dp(6)), size.height));
}

size_t HVVoiceAudienceListView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_audienceList.size();
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceAudienceListView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVVoiceRoomAudienceCell>(
        collectionView.dequeueReusableCell(HVVoiceRoomAudienceCell::kReuseIdentifier, indexPath));
    if (cell && indexPath.item < m_audienceList.size())
        cell->setModel(m_audienceList[indexPath.item]);
    return cell;
}
