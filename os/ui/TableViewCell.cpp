#include "os/ui/TableViewCell.h"

#include "os/ui/Label.h"

namespace ui {

namespace {

constexpr double kTextMargin = 15;

} // namespace

Label& TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        contentView()->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return *m_textLabel;
}

void TableViewCell::layoutSubviews()
{
    ListCell::layoutSubviews();
    if (m_textLabel) {
        const Size size = contentView()->bounds().size;
        m_textLabel->setFrame({ kTextMargin, 0, size.width - 2 * kTextMargin, size.height });
    }
}

} // namespace ui
