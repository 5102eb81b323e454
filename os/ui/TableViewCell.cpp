/*
 * Builds a table row's optional parts and sets them side by side. The setters add or remove
 * subviews and ask for layout; layoutSubviews then places the check mark, the content view and the
 * accessory view from the parts that exist at that moment. The check mark's colours follow the
 * selection separately, without a layout pass.
 */
#include "os/ui/TableViewCell.h"

#include "os/ui/Label.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kTextMargin = 15;

} // namespace

Label& TableViewCell::textLabel()
{
    // Made once and kept, so the reference stays good for later calls on the same cell.
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        contentView()->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return *m_textLabel;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    if (m_accessoryView == view)
        return;
    // The old view leaves before the pointer is overwritten, since afterwards nothing here could
    // reach it to remove it.
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

void TableViewCell::setShowsEditingCheckmark(bool shows)
{
    if (m_showsCheckmark == shows)
        return;
    m_showsCheckmark = shows;
    if (shows) {
        m_checkmark = std::make_shared<View>();
        m_checkmark->setCornerRadius(kCheckmarkSide / 2);
        m_checkmark->setBorderWidth(1.5);
        // Keeps the mark from taking touches, so a tap on it counts as one on the row.
        m_checkmark->setUserInteractionEnabled(false);
        m_checkmark->setAccessibilityIdentifier("tableCell.checkmark");
        addSubview(m_checkmark);
        // The row may have been selected before the mark existed, so its colours are set at once.
        updateCheckmark();
    } else if (m_checkmark) {
        m_checkmark->removeFromSuperview();
        m_checkmark.reset();
    }
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected)
{
    // The base goes first because updateCheckmark reads isSelected().
    ListCell::setSelected(selected);
    updateCheckmark();
}

void TableViewCell::updateCheckmark()
{
    if (!m_checkmark)
        return;
    const Color tint = tintColor();
    m_checkmark->setBorderColor(isSelected() ? tint : Color { 1, 1, 1, 0.6 });
    m_checkmark->setBackgroundColor(isSelected() ? tint : Color::clearColor());
}

void TableViewCell::layoutSubviews()
{
    ListCell::layoutSubviews();
    const Size size = bounds().size;
    double left = 0;
    double right = size.width;
    // With the mark shown, a 20 point wide accessory and a 320 point row, the content view runs
    // from 44 to 285 (320 - 15 - 20), and the label is 241 - 30 = 211 wide.
    if (m_checkmark) {
        m_checkmark->setFrame({ (kCheckmarkWidth - kCheckmarkSide) / 2, (size.height - kCheckmarkSide) / 2,
            kCheckmarkSide, kCheckmarkSide });
        left = kCheckmarkWidth;
    }
    if (m_accessoryView) {
        const Size accessory = m_accessoryView->frame().size;
        right = size.width - kAccessoryMargin - accessory.width;
        m_accessoryView->setFrame({ right, (size.height - accessory.height) / 2, accessory.width, accessory.height });
    }
    contentView()->setFrame({ left, 0, std::max(0.0, right - left), size.height });
    if (m_textLabel) {
        const Size content = contentView()->bounds().size;
        m_textLabel->setFrame({ kTextMargin, 0, content.width - 2 * kTextMargin, content.height });
    }
}

} // namespace ui
