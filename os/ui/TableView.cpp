#include "os/ui/TableView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A height as given when it is a finite number above 0, else 0.
double validHeight(std::optional<double> height, double fallback)
{
    const double value = height.value_or(fallback);
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : CellScrollView(frame)
    , m_style(style)
{
}

void TableView::setHeight(double& member, double height)
{
    if (!std::isfinite(height) || height < 0)
        return;
    member = height;
    invalidateLayout();
}

void TableView::setRowHeight(double height)
{
    setHeight(m_rowHeight, height);
}

void TableView::setSectionHeaderHeight(double height)
{
    setHeight(m_sectionHeaderHeight, height);
}

void TableView::setSectionFooterHeight(double height)
{
    setHeight(m_sectionFooterHeight, height);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView)
        addSubview(m_tableHeaderView);
    invalidateLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        addSubview(m_tableFooterView);
    invalidateLayout();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    return std::dynamic_pointer_cast<TableViewCell>(dequeueReusableView(identifier));
}

size_t TableView::numberOfRowsInSection(size_t section) const
{
    return section < m_rowCounts.size() ? m_rowCounts[section] : 0;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    return std::dynamic_pointer_cast<TableViewCell>(visibleCell(indexPath));
}

double TableView::sectionViewHeight(ElementKind kind, size_t section)
{
    if (kind == ElementKind::Header)
        return validHeight(m_delegate ? m_delegate->heightForHeaderInSection(*this, section) : std::nullopt,
            m_sectionHeaderHeight);
    return validHeight(m_delegate ? m_delegate->heightForFooterInSection(*this, section) : std::nullopt,
        m_sectionFooterHeight);
}

CellScrollView::Layout TableView::prepareLayout()
{
    Layout layout;
    const double width = bounds().width();
    double y = 0;
    if (m_tableHeaderView) {
        const double height = m_tableHeaderView->frame().height();
        m_tableHeaderView->setFrame({ 0, 0, width, height });
        y += height;
    }
    m_rowCounts.clear();
    const size_t sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(*this) : 0;
    for (size_t section = 0; section < sections; ++section) {
        const size_t rows = m_dataSource->numberOfRowsInSection(*this, section);
        m_rowCounts.push_back(rows);
        if (const double height = sectionViewHeight(ElementKind::Header, section); height > 0) {
            layout.elements.push_back({ ElementKind::Header, { section, 0 }, { 0, y, width, height } });
            y += height;
        }
        for (size_t row = 0; row < rows; ++row) {
            const IndexPath path { section, row };
            const double height = validHeight(
                m_delegate ? m_delegate->heightForRowAtIndexPath(*this, path) : std::nullopt, m_rowHeight);
            layout.elements.push_back({ ElementKind::Cell, path, { 0, y, width, height } });
            y += height;
        }
        if (const double height = sectionViewHeight(ElementKind::Footer, section); height > 0) {
            layout.elements.push_back({ ElementKind::Footer, { section, 0 }, { 0, y, width, height } });
            y += height;
        }
    }
    if (m_tableFooterView) {
        const double height = m_tableFooterView->frame().height();
        m_tableFooterView->setFrame({ 0, y, width, height });
        y += height;
    }
    layout.contentSize = { width, y };
    return layout;
}

std::shared_ptr<View> TableView::makeView(const Element& element)
{
    switch (element.kind) {
    case ElementKind::Cell:
        return m_dataSource ? m_dataSource->cellForRowAtIndexPath(*this, element.indexPath) : nullptr;
    case ElementKind::Header:
        return m_delegate ? m_delegate->viewForHeaderInSection(*this, element.indexPath.section) : nullptr;
    case ElementKind::Footer:
        return m_delegate ? m_delegate->viewForFooterInSection(*this, element.indexPath.section) : nullptr;
    }
    return nullptr;
}

void TableView::didSelectItem(const IndexPath& indexPath)
{
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(*this, indexPath);
}

} // namespace ui
