#include "os/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

Size validSize(std::optional<Size> size, Size fallback)
{
    const Size value = size.value_or(fallback);
    if (!std::isfinite(value.width) || !std::isfinite(value.height))
        return {};
    return { std::max(0.0, value.width), std::max(0.0, value.height) };
}

double validSpacing(std::optional<double> spacing, double fallback)
{
    const double value = spacing.value_or(fallback);
    return std::isfinite(value) ? std::max(0.0, value) : 0;
}

} // namespace

CollectionView::CollectionView(const Rect& frame, CollectionViewFlowLayout layout)
    : CellScrollView(frame)
    , m_layout(layout)
{
}

void CollectionView::setCollectionViewLayout(const CollectionViewFlowLayout& layout)
{
    m_layout = layout;
    invalidateLayout();
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    return std::dynamic_pointer_cast<CollectionViewCell>(dequeueReusableView(identifier));
}

std::shared_ptr<ReusableView> CollectionView::dequeueReusableSupplementaryView(
    SupplementaryKind, const std::string& identifier, const IndexPath&)
{
    return dequeueReusableView(identifier);
}

size_t CollectionView::numberOfItemsInSection(size_t section) const
{
    return section < m_itemCounts.size() ? m_itemCounts[section] : 0;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    return std::dynamic_pointer_cast<CollectionViewCell>(visibleCell(indexPath));
}

FlowSection CollectionView::gatherSection(size_t section, size_t items)
{
    FlowSection flow;
    CollectionViewDelegate* d = m_delegate;
    for (size_t item = 0; item < items; ++item) {
        const IndexPath path { section, item };
        flow.itemSizes.push_back(validSize(d ? d->sizeForItemAtIndexPath(*this, path) : std::nullopt, m_layout.itemSize));
    }
    const EdgeInsets inset = d ? d->insetForSectionAtIndex(*this, section).value_or(m_layout.sectionInset)
                               : m_layout.sectionInset;
    flow.inset = inset.isFinite() ? inset : EdgeInsets {};
    flow.lineSpacing = validSpacing(
        d ? d->minimumLineSpacingForSectionAtIndex(*this, section) : std::nullopt, m_layout.minimumLineSpacing);
    flow.interitemSpacing = validSpacing(d ? d->minimumInteritemSpacingForSectionAtIndex(*this, section) : std::nullopt,
        m_layout.minimumInteritemSpacing);
    flow.headerSize = validSize(
        d ? d->referenceSizeForHeaderInSection(*this, section) : std::nullopt, m_layout.headerReferenceSize);
    flow.footerSize = validSize(
        d ? d->referenceSizeForFooterInSection(*this, section) : std::nullopt, m_layout.footerReferenceSize);
    return flow;
}

CellScrollView::Layout CollectionView::prepareLayout()
{
    m_itemCounts.clear();
    std::vector<FlowSection> sections;
    const size_t count = m_dataSource ? m_dataSource->numberOfSectionsInCollectionView(*this) : 0;
    for (size_t section = 0; section < count; ++section) {
        m_itemCounts.push_back(m_dataSource->numberOfItemsInSection(*this, section));
        sections.push_back(gatherSection(section, m_itemCounts.back()));
    }
    const FlowPlacement placement = placeFlowSections(m_layout.scrollDirection, bounds().size, sections);
    Layout layout;
    for (size_t section = 0; section < sections.size(); ++section) {
        if (!placement.headers[section].isEmpty())
            layout.elements.push_back({ ElementKind::Header, { section, 0 }, placement.headers[section] });
        for (size_t item = 0; item < placement.items[section].size(); ++item)
            layout.elements.push_back({ ElementKind::Cell, { section, item }, placement.items[section][item] });
        if (!placement.footers[section].isEmpty())
            layout.elements.push_back({ ElementKind::Footer, { section, 0 }, placement.footers[section] });
    }
    layout.contentSize = placement.contentSize;
    return layout;
}

std::shared_ptr<View> CollectionView::makeView(const Element& element)
{
    if (!m_dataSource)
        return nullptr;
    switch (element.kind) {
    case ElementKind::Cell:
        return m_dataSource->cellForItemAtIndexPath(*this, element.indexPath);
    case ElementKind::Header:
        return m_dataSource->viewForSupplementaryElement(*this, SupplementaryKind::Header, element.indexPath);
    case ElementKind::Footer:
        return m_dataSource->viewForSupplementaryElement(*this, SupplementaryKind::Footer, element.indexPath);
    }
    return nullptr;
}

void CollectionView::didSelectItem(const IndexPath& indexPath)
{
    if (m_delegate)
        m_delegate->didSelectItemAtIndexPath(*this, indexPath);
}

} // namespace ui
