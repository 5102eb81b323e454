/*
 * Shows a titled, sideways scrolling list of effects with one tracked selection. setDataSource
 * takes a shared list, finds the selected entry, reloads and scrolls to it; if the list view has
 * no width yet, m_scrollPending carries the scroll over to layoutSubviews. A tap runs the entry's
 * action, moves the selected flag and reloads. The flags live in the shared models, so other
 * holders of the list see the change, while m_currentSelect keeps the matching index.
 */
#include "platform/voice_rooms/HVVoiceEffectScrollCell.h"

#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVAudioEffectCollectionCell.h"

#include "os/ui/Label.h"

#include <algorithm>

namespace {

// The preset cells are a scaled 40 wide but a plain 80 high.
constexpr double kPresetHeight = 80;

} // namespace

HVVoiceEffectScrollCell::HVVoiceEffectScrollCell()
{
    setBackgroundColor(ui::Color::clearColor());
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Horizontal;
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVAudioEffectCollectionCell>(HVAudioEffectCollectionCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setTextColor(ui::Color::whiteColor());
    m_titleLabel->setFont(hv_mediumFontOfSize(16));
    constructViewHierarchy();
}

void HVVoiceEffectScrollCell::constructViewHierarchy()
{
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_collectionView);
}

void HVVoiceEffectScrollCell::setDataSource(std::shared_ptr<HVAudioEffectList> list)
{
    m_dataSource = std::move(list);
    // Reset first, so that a null list, or one with no selected entry, does not keep the index
    // from the former list.
    m_currentSelect = kNoSelection;
    if (m_dataSource) {
        // The first selected entry wins. Null entries are skipped but still count in the index: in
        // { null, a, b } with b selected, the result is 2.
        const auto selected = std::find_if(m_dataSource->begin(), m_dataSource->end(),
            [](const std::shared_ptr<HVAudioEffectModel>& entry) { return entry && entry->isSelected(); });
        if (selected != m_dataSource->end())
            m_currentSelect = selected - m_dataSource->begin();
    }
    m_collectionView->reloadData();
    // Layout has to run before the scroll, which asks for the position of an item in the new list.
    m_collectionView->layoutIfNeeded();
    // A scroll still waiting belonged to the former list.
    m_scrollPending = false;
    // With nothing selected there is nothing to bring into sight.
    if (m_currentSelect != kNoSelection)
        scrollToCurrentSelect();
}

void HVVoiceEffectScrollCell::scrollToCurrentSelect()
{
    // Without a width the offset limits mean nothing yet, so the request is kept for
    // layoutSubviews.
    if (m_collectionView->bounds().size.width <= 0) {
        m_scrollPending = true;
        return;
    }
    const ui::Rect item = m_collectionView->rectForItem({ 0, static_cast<size_t>(m_currentSelect) });
    const ui::Point minimum = m_collectionView->minimumContentOffset();
    const ui::Point maximum = m_collectionView->maximumContentOffset();
    // Brings the item to the left edge as far as the content allows. At a scale of 1, items start
    // at 10 and repeat every 60, so ten of them make a content 600 wide. In a view 375 wide the
    // largest offset is 225: item 2 at 130 scrolls to 130, item 5 at 310 stops at 225.
    const double x = std::clamp(item.origin.x, minimum.x, maximum.x);
    m_collectionView->setContentOffset({ x, m_collectionView->contentOffset().y }, ui::ScrollAnimation::Animated);
}

size_t HVVoiceEffectScrollCell::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource ? m_dataSource->size() : 0;
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceEffectScrollCell::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HVAudioEffectCollectionCell>(
        collectionView.dequeueReusableCell(HVAudioEffectCollectionCell::kReuseIdentifier, indexPath));
    if (cell && m_dataSource && indexPath.item < m_dataSource->size())
        cell->setModel((*m_dataSource)[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVVoiceEffectScrollCell::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    return ui::Size { dp(40), kPresetHeight };
}

std::optional<ui::EdgeInsets> HVVoiceEffectScrollCell::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return ui::EdgeInsets { dp(20), dp(10), dp(20), dp(10) };
}

std::optional<double> HVVoiceEffectScrollCell::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return dp(20);
}

std::optional<double> HVVoiceEffectScrollCell::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return 0;
}

void HVVoiceEffectScrollCell::didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    const auto tapped = static_cast<int64_t>(indexPath.item);
    // A tap on the entry already selected ends here, so its action does not run a second time.
    if (tapped == m_currentSelect || !m_dataSource || indexPath.item >= m_dataSource->size())
        return;
    // Hold the list: an action may hand this row another one.
    const std::shared_ptr<HVAudioEffectList> list = m_dataSource;
    const std::shared_ptr<HVAudioEffectModel> entry = (*list)[indexPath.item];
    // The action runs before the flags change. With entry 1 selected and entry 3 tapped, the
    // action of 3 runs, 3 is flagged, 1 is cleared, and the index becomes 3.
    if (entry && entry->action)
        entry->action();
    if (entry)
        entry->selected = true;
    // The bounds check also covers the first tap, when there is no former entry to clear.
    if (m_currentSelect >= 0 && static_cast<size_t>(m_currentSelect) < list->size() && (*list)[m_currentSelect])
        (*list)[m_currentSelect]->selected = false;
    m_currentSelect = tapped;
    // The cells take their look from the models, so they are bound again to show the moved flag.
    collectionView.reloadData();
}

void HVVoiceEffectScrollCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    const ui::Size title = m_titleLabel->sizeThatFits(content);
    m_titleLabel->setFrame({ dp(10), dp(16), title.width, title.height });
    // The list takes what the title leaves: at a scale of 1 a title 22 high gives 16 + 22 + 16 =
    // 54, so a content height of 134 leaves 80, the height of one preset cell. In a shorter row
    // the height stops at 0.
    const double top = dp(16) + title.height + dp(16);
    m_collectionView->setFrame({ 0, top, content.width, std::max(0.0, content.height - top) });
    if (m_scrollPending && m_collectionView->bounds().size.width > 0) {
        // Cleared before the call, because scrollToCurrentSelect sets the flag itself when it has
        // to wait. The layout in between gives the items their positions for the new width.
        m_scrollPending = false;
        m_collectionView->layoutIfNeeded();
        scrollToCurrentSelect();
    }
}
