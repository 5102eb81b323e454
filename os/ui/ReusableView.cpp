/*
 * Keeps a list cell's content view exactly as large as the cell.
 */
#include "os/ui/ReusableView.h"

namespace ui {

ListCell::ListCell(const Rect& frame)
    : ReusableView(frame)
{
    addSubview(m_contentView);
}

void ListCell::layoutSubviews()
{
    m_contentView->setFrame({ {}, bounds().size });
}

} // namespace ui
