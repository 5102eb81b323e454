/*
 * Keeps the list of selected rows and makes the cells in sight match it. m_selectedRows decides
 * what is selected; cells are only brought into line with it through prepareRowForEditing, after
 * the state has changed. Selecting or deselecting from code stays silent, while toggleSelection
 * also tells the delegate.
 */
#include "os/ui/TableView.h"

#include <algorithm>

// Editing with multiple selection: the check marks, the selected rows and
// the taps that toggle them.

namespace ui {

void TableView::setEditing(bool editing, bool)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    closeSwipeActions();
    // Cleared before the rows are updated, so that they lose their marks and their selected look
    // together.
    if (!editing)
        m_selectedRows.clear();
    updateVisibleRowsForEditing();
}

void TableView::setAllowsMultipleSelectionDuringEditing(bool allows)
{
    if (m_multipleSelectionDuringEditing == allows)
        return;
    m_multipleSelectionDuringEditing = allows;
    updateVisibleRowsForEditing();
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position)
{
    // The section is checked first, so the row count is asked only for a section that exists.
    if (indexPath.section >= numberOfSections() || indexPath.row() >= numberOfRowsInSection(indexPath.section))
        return;
    // Keeps each row in the list once, in order of selection.
    if (std::find(m_selectedRows.begin(), m_selectedRows.end(), indexPath) == m_selectedRows.end())
        m_selectedRows.push_back(indexPath);
    if (auto cell = visibleCell(indexPath))
        prepareRowForEditing(*cell, indexPath);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool)
{
    // Erasing a row that is not selected changes nothing.
    std::erase(m_selectedRows, indexPath);
    if (auto cell = visibleCell(indexPath))
        prepareRowForEditing(*cell, indexPath);
}

void TableView::toggleSelection(const IndexPath& indexPath)
{
    // Read before the change, because it also picks the delegate call made after it.
    const bool selected = std::find(m_selectedRows.begin(), m_selectedRows.end(), indexPath) != m_selectedRows.end();
    if (selected)
        deselectRowAtIndexPath(indexPath, false);
    else
        selectRowAtIndexPath(indexPath, false, TableViewScrollPosition::None);
    if (!m_delegate)
        return;
    if (selected)
        m_delegate->didDeselectRowAtIndexPath(*this, indexPath);
    else
        m_delegate->didSelectRowAtIndexPath(*this, indexPath);
}

void TableView::updateVisibleRowsForEditing()
{
    for (const IndexPath& indexPath : indexPathsForVisibleItems()) {
        if (auto cell = visibleCell(indexPath))
            prepareRowForEditing(*cell, indexPath);
    }
}

void TableView::prepareRowForEditing(View& view, const IndexPath& indexPath) const
{
    // A cell that still shows its mark passes the check below even after editing ends: that one
    // pass takes the mark away and deselects the cell, and later passes leave it alone.
    auto* cell = dynamic_cast<TableViewCell*>(&view);
    // Rows of a table that does not edit keep whatever selection their own
    // taps gave them.
    if (!cell || (!editsWithMultipleSelection() && !cell->showsEditingCheckmark()))
        return;
    cell->setShowsEditingCheckmark(editsWithMultipleSelection());
    cell->setSelected(editsWithMultipleSelection()
        && std::find(m_selectedRows.begin(), m_selectedRows.end(), indexPath) != m_selectedRows.end());
}

} // namespace ui
