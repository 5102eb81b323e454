/*
 * Builds an image view and two labels once, in the constructor, and stacks them as a centred block
 * during layout. The setters write to the title label directly, and layout measures the parts
 * again on each pass, so no sizes are stored between passes. Layout needs two loops because the
 * top of the block is known only after the heights of all the parts have been added up.
 */
#include "os/ui/EmptyStateView.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <array>

namespace ui {

namespace {

constexpr double kGap = 10;

} // namespace

EmptyStateView::EmptyStateView(std::shared_ptr<const Image> image, const std::string& title, const std::string& detail)
    : m_imageView(std::make_shared<ImageView>(std::move(image)))
    , m_titleLabel(std::make_shared<Label>())
    , m_detailLabel(std::make_shared<Label>())
{
    setUserInteractionEnabled(false);
    m_titleLabel->setText(title);
    m_titleLabel->setFont(Font::systemFont(16));
    m_titleLabel->setTextColor(Color::grayColor());
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_detailLabel->setText(detail);
    m_detailLabel->setFont(Font::systemFont(14));
    m_detailLabel->setTextColor(Color::grayColor());
    m_detailLabel->setTextAlignment(TextAlignment::Center);
    m_detailLabel->setNumberOfLines(0);
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    addSubview(m_detailLabel);
}

void EmptyStateView::setTitleColor(const Color& color)
{
    m_titleLabel->setTextColor(color);
}

void EmptyStateView::setTitleFont(const Font& font)
{
    m_titleLabel->setFont(font);
    // A new font changes the title's measured size, so the block must be placed again; a new
    // colour does not.
    setNeedsLayout();
}

void EmptyStateView::layoutSubviews()
{
    const Rect bounds = this->bounds();
    const std::array<View*, 3> parts { m_imageView.get(), m_titleLabel.get(), m_detailLabel.get() };
    std::array<Size, 3> sizes;
    double total = 0;
    int shown = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        sizes[i] = parts[i]->sizeThatFits({ bounds.width(), 0 });
        sizes[i].width = std::min(sizes[i].width, bounds.width());
        if (sizes[i].height <= 0)
            continue;
        total += sizes[i].height;
        ++shown;
    }
    // Gaps count only between shown parts. Heights 60, 0 and 20 give 80 + 10 = 90, so with midY
    // 200 the block starts at 155.
    total += kGap * std::max(0, shown - 1);
    double y = bounds.midY() - total / 2;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A part without height still gets a frame, which replaces an earlier one, but does not
        // advance y.
        parts[i]->setFrame({ bounds.midX() - sizes[i].width / 2, y, sizes[i].width, sizes[i].height });
        if (sizes[i].height > 0)
            y += sizes[i].height + kGap;
    }
}

} // namespace ui
