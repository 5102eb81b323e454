/*
 * Lays lists out side by side in a paging scroll view and fetches each from the data source when
 * its page comes into sight. Scrolling loads lists and reports the position; coming to rest goes
 * through settle(), the place where a selection is announced. A null slot in m_lists means a list
 * not yet obtained, and m_appeared tells whether the current selection has been announced.
 * reloadData resets both, and the next layout pass puts the selected page back in view.
 */
#include "os/ui/PagerView.h"

#include <algorithm>
#include <cmath>

namespace ui {

PagerView::PagerView(const Rect& frame)
    : View(frame)
    , m_scrollView(std::make_shared<ScrollView>())
{
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setBounces(false);
    addSubview(m_scrollView);
    // The scroll view is this pager's own and goes away with it.
    m_scrollView->setDidScrollHandler([this](ScrollView&) {
        loadListsInSight();
        if (m_positionHandler && pageWidth() > 0)
            m_positionHandler(m_scrollView->contentOffset().x / pageWidth());
    });
    m_scrollView->setDidEndDeceleratingHandler([this](ScrollView&) { settle(); });
    // A swipe ends in the deceleration handler and an animated selectList in this one; both must
    // settle for the selection to follow.
    m_scrollView->setDidEndScrollingAnimationHandler([this](ScrollView&) { settle(); });
}

void PagerView::reloadData()
{
    for (const std::shared_ptr<PagerList>& list : m_lists) {
        if (list && list->listView())
            list->listView()->removeFromSuperview();
    }
    // Fills one null slot per list; the lists themselves are fetched later by loadListsInSight.
    m_lists.assign(m_dataSource ? m_dataSource->numberOfListsInPager(*this) : 0, nullptr);
    m_loaded = true;
    m_appeared = false;
    // Forgetting the size makes the next layout with a real size scroll to the selected index, and
    // the cleared m_appeared lets settle() announce it again even if the index is unchanged.
    m_layoutSize = {};
    m_selectedIndex = m_lists.empty() ? 0 : std::min(m_selectedIndex, m_lists.size() - 1);
    setNeedsLayout();
}

std::shared_ptr<PagerList> PagerView::listAtIndex(size_t index) const
{
    return index < m_lists.size() ? m_lists[index] : nullptr;
}

void PagerView::selectList(size_t index, ScrollAnimation animation)
{
    if (index >= m_lists.size() || (index == m_selectedIndex && m_appeared))
        return;
    const Point target { static_cast<double>(index) * pageWidth(), 0 };
    if (pageWidth() <= 0 || m_scrollView->contentOffset() == target) {
        // Not laid out yet, or already there: the choice stands at once.
        m_selectedIndex = index;
        // settle() returns early for a selection already announced, so the flag is cleared to make
        // it report this one.
        m_appeared = false;
        settle();
        return;
    }
    m_scrollView->setContentOffset(target, animation);
    if (animation == ScrollAnimation::None)
        settle();
}

double PagerView::pageWidth() const
{
    return m_scrollView->bounds().width();
}

void PagerView::layoutSubviews()
{
    if (!m_loaded)
        reloadData();
    const Size size = bounds().size;
    // The frame comes first, because pageWidth() and loadListsInSight() read the scroll view's
    // bounds.
    m_scrollView->setFrame({ {}, size });
    m_scrollView->setContentSize({ size.width * static_cast<double>(m_lists.size()), size.height });
    for (size_t i = 0; i < m_lists.size(); ++i)
        placeList(i);
    // A new size keeps the selected list in place; otherwise a glide in
    // progress goes on.
    if (size != m_layoutSize)
        m_scrollView->setContentOffset({ static_cast<double>(m_selectedIndex) * size.width, 0 });
    m_layoutSize = size;
    loadListsInSight();
    // The first list is announced only once the pager has a width and is in a window.
    if (!m_appeared && size.width > 0 && window())
        settle();
}

void PagerView::placeList(size_t index)
{
    if (!m_lists[index])
        return;
    if (std::shared_ptr<View> view = m_lists[index]->listView()) {
        const Size size = bounds().size;
        view->setFrame({ static_cast<double>(index) * size.width, 0, size.width, size.height });
    }
}

void PagerView::loadListsInSight()
{
    const Rect visible = m_scrollView->bounds();
    for (size_t i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i] || !m_dataSource)
            continue;
        // With pages 300 wide and an offset of 150, the visible range of 150 to 450 meets pages 0
        // and 1, so both are loaded while a swipe is under way.
        const Rect page { static_cast<double>(i) * visible.width(), 0, visible.width(), visible.height() };
        if (!page.intersects(visible))
            continue;
        m_lists[i] = m_dataSource->pagerListAtIndex(*this, i);
        // A null answer leaves the slot empty, so the data source is asked again on a later pass.
        if (!m_lists[i])
            continue;
        if (std::shared_ptr<View> view = m_lists[i]->listView()) {
            m_scrollView->addSubview(view);
            placeList(i);
        }
    }
}

void PagerView::settle()
{
    if (m_lists.empty())
        return;
    const double width = pageWidth();
    size_t index = m_selectedIndex;
    if (width > 0) {
        // Picks the nearest page: at a width of 300, an offset of 440 gives 1.47 and so page 1.
        // The clamp relies on the list not being empty, checked above.
        const double page = std::round(m_scrollView->contentOffset().x / width);
        index = static_cast<size_t>(std::clamp(page, 0.0, static_cast<double>(m_lists.size() - 1)));
    }
    if (index == m_selectedIndex && m_appeared)
        return;
    // State is updated before the handlers run, so a handler that selects this same list again
    // returns at once. Loading comes before them too, so that the list is there to hear that it
    // appeared.
    m_selectedIndex = index;
    m_appeared = true;
    loadListsInSight();
    if (m_selectionHandler)
        m_selectionHandler(index);
    if (std::shared_ptr<PagerList> list = m_lists[index])
        list->listDidAppear();
}

} // namespace ui
