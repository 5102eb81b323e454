/*
 * Shows the groups of one HVGameGroupEnter as a list of tiles and reports join taps to a delegate.
 * setEnter stores the model and reloads the collection view, which then asks this object for the
 * count, the sizes and the cells. Each cell gets its group and a join block that leads back here
 * and on to the delegate.
 */
#include "platform/im_groups/HVGameGroupEnterView.h"

#include "platform/core/HVFont.h"
#include "platform/im_groups/HVGameGroupEnter.h"
#include "platform/im_groups/HVGameGroupEnterCell.h"

namespace {

// Design points.
constexpr double kInset = 16;
// Matches the fixed heights in HVGameGroupEnterCell::layoutUI; change both together.
constexpr double kItemHeight = 60;

} // namespace

// The constructor is protected, out of reach of std::make_shared, hence the plain new. Setup runs
// once the shared pointer owns the view.
std::shared_ptr<HVGameGroupEnterView> HVGameGroupEnterView::create(const ui::Rect& frame)
{
    std::shared_ptr<HVGameGroupEnterView> view(new HVGameGroupEnterView(frame));
    view->setupUI();
    return view;
}

HVGameGroupEnterView::HVGameGroupEnterView(const ui::Rect& frame)
    : ui::View(frame)
{
}

// Built on first use and then kept. The cell class is registered here, before a cell can be
// dequeued under its identifier.
const std::shared_ptr<ui::CollectionView>& HVGameGroupEnterView::collectionView()
{
    if (!m_collectionView) {
        m_collectionView = std::make_shared<ui::CollectionView>();
        m_collectionView->setBackgroundColor(ui::Color::clearColor());
        m_collectionView->setDataSource(this);
        m_collectionView->setDelegate(this);
        m_collectionView->registerClass<HVGameGroupEnterCell>(HVGameGroupEnterCell::kReuseIdentifier);
    }
    return m_collectionView;
}

void HVGameGroupEnterView::setupUI()
{
    addSubview(collectionView());
}

void HVGameGroupEnterView::setEnter(std::shared_ptr<HVGameGroupEnter> enter)
{
    m_enter = std::move(enter);
    collectionView()->reloadData();
}

void HVGameGroupEnterView::layoutSubviews()
{
    ui::View::layoutSubviews();
    layoutUI();
}

void HVGameGroupEnterView::layoutUI()
{
    collectionView()->setFrame({ 0, 0, bounds().width(), bounds().height() });
}

size_t HVGameGroupEnterView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_enter ? m_enter->list.size() : 0;
}

std::shared_ptr<ui::CollectionViewCell> HVGameGroupEnterView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HVGameGroupEnterCell>(
        collectionView.dequeueReusableCell(HVGameGroupEnterCell::kReuseIdentifier, indexPath));
    // An index beyond the current model, or no model at all, returns the cell unfilled instead of
    // reading past the list.
    if (!cell || !m_enter || indexPath.item >= m_enter->list.size())
        return cell;
    const std::shared_ptr<HVGameGroupEnterItem> item = m_enter->list[indexPath.item];
    cell->setItem(item);
    // The view holds the collection view, whose cells hold this block; a strong pointer to the
    // view would close that ring and keep it alive.
    std::weak_ptr<HVGameGroupEnterView> weak = std::static_pointer_cast<HVGameGroupEnterView>(shared_from_this());
    // The item is captured itself, not its index, so a tap reports the group the tile was filled
    // with even after setEnter has replaced the model.
    cell->setJoinBlock([weak, item] {
        auto view = weak.lock();
        if (!view)
            return;
        if (auto delegate = view->m_delegate.lock())
            delegate->gameGroupEnterViewJoinGroup(*view, item);
    });
    return cell;
}

// One tile per row: a view 360 wide with dp(16) = 16 gives 360 - 32 = 328, the width left between
// the section's side insets.
std::optional<ui::Size> HVGameGroupEnterView::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    return ui::Size { bounds().width() - 2 * dp(kInset), dp(kItemHeight) };
}

std::optional<ui::EdgeInsets> HVGameGroupEnterView::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return ui::EdgeInsets { dp(kInset), dp(kInset), dp(kInset), dp(kInset) };
}
