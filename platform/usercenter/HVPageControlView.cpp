/*
 * Draws a row of page dots from pairs of image views, a plain and a selected one for every page,
 * each holding a number label. Setters store their value, and layoutSubviews does the view work
 * through reloadUIView: it rebuilds the pairs if the count changed, corrects the sizes, then
 * places and shows the dots. The setters for dot colours, margin, sizes and picture autoresizing
 * request no layout, so their values wait for the next pass. Set the page count before the current
 * page, which is clamped against it.
 */
#include "platform/usercenter/HVPageControlView.h"

#include "os/ui/AffineTransform.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <string>

HVPageControlView::HVPageControlView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::clearColor());
    // Cuts off whatever reaches past the control's edge, such as an enlarged current dot.
    setClipsToBounds(true);
    setNeedsLayout();
}

void HVPageControlView::setNumberOfPages(int64_t pages)
{
    // The current page isn't clamped again here. After going from 5 pages to 3 with page 4
    // current, no dot matches until setCurrentPage is called.
    m_numberOfPages = pages;
    setNeedsLayout();
}

void HVPageControlView::setCurrentPage(int64_t page)
{
    if (page <= 0)
        page = 0;
    else if (page >= m_numberOfPages)
        page = m_numberOfPages - 1;
    // With 3 pages, 5 becomes 2 and -1 becomes 0. With no pages the branch above can yield -1,
    // which is raised to 0 here.
    m_currentPage = std::max<int64_t>(page, 0);
    for (const auto& view : subviews())
        view->setTransform(ui::AffineTransform::identity());
    setNeedsLayout();
}

void HVPageControlView::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    setNeedsLayout();
}

void HVPageControlView::setPageIndicatorImage(std::shared_ptr<const ui::Image> image)
{
    m_pageIndicatorImage = std::move(image);
    setNeedsLayout();
}

void HVPageControlView::setCurrentPageIndicatorImage(std::shared_ptr<const ui::Image> image)
{
    m_currentPageIndicatorImage = std::move(image);
    setNeedsLayout();
}

void HVPageControlView::setPageControlType(int64_t type)
{
    m_pageControlType = type;
    setNeedsLayout();
}

void HVPageControlView::setPageControlAlignment(int64_t alignment)
{
    m_pageControlAlignment = alignment;
    setNeedsLayout();
}

void HVPageControlView::setTransformScale(double scale)
{
    m_transformScale = std::clamp(scale, 1.0, 2.0);
    setNeedsLayout();
}

void HVPageControlView::setShowPageNumber(bool show)
{
    m_showPageNumber = show;
    setNeedsLayout();
}

void HVPageControlView::setPageNumberColor(const ui::Color& color)
{
    m_pageNumberColor = color;
    setNeedsLayout();
}

void HVPageControlView::setCurrentPageNumberColor(const ui::Color& color)
{
    m_currentPageNumberColor = color;
    setNeedsLayout();
}

void HVPageControlView::setPageNumberFont(const ui::Font& font)
{
    m_pageNumberFont = font;
    setNeedsLayout();
}

void HVPageControlView::setCurrentPageNumberFont(const ui::Font& font)
{
    m_currentPageNumberFont = font;
    setNeedsLayout();
}

void HVPageControlView::setPageCornerRadius(double radius)
{
    m_pageCornerRadius = radius;
    setNeedsLayout();
}

void HVPageControlView::setCurrentPageCornerRadius(double radius)
{
    m_currentPageCornerRadius = radius;
    setNeedsLayout();
}

// Generates the chainable setters. The returned function captures this, so it must not be kept
// longer than the control lives. It goes through the plain setter, so clamping and layout requests
// work the same either way.
#define HV_PAGE_CONTROL_SETTER(getter, Value, setter)                                                              \
    HVPageControlView::Setter<Value> HVPageControlView::getter()                                                    \
    {                                                                                                               \
        return [this](Value value) -> HVPageControlView& {                                                          \
            setter(value);                                                                                          \
            return *this;                                                                                           \
        };                                                                                                          \
    }

// The current page's size and the two corner radii aren't in this list; they are set through their
// plain setters.
HV_PAGE_CONTROL_SETTER(pages, int64_t, setNumberOfPages)
HV_PAGE_CONTROL_SETTER(page, int64_t, setCurrentPage)
HV_PAGE_CONTROL_SETTER(hidesPageWhileSingle, bool, setHidesForSinglePage)
HV_PAGE_CONTROL_SETTER(pageColor, const ui::Color&, setPageIndicatorColor)
HV_PAGE_CONTROL_SETTER(currentPageColor, const ui::Color&, setCurrentPageIndicatorColor)
HV_PAGE_CONTROL_SETTER(pageImage, std::shared_ptr<const ui::Image>, setPageIndicatorImage)
HV_PAGE_CONTROL_SETTER(currentPageImage, std::shared_ptr<const ui::Image>, setCurrentPageIndicatorImage)
HV_PAGE_CONTROL_SETTER(pageType, int64_t, setPageControlType)
HV_PAGE_CONTROL_SETTER(pageAlignment, int64_t, setPageControlAlignment)
HV_PAGE_CONTROL_SETTER(pageScale, double, setTransformScale)
HV_PAGE_CONTROL_SETTER(showPageIndex, bool, setShowPageNumber)
HV_PAGE_CONTROL_SETTER(pageIndexColor, const ui::Color&, setPageNumberColor)
HV_PAGE_CONTROL_SETTER(currentPageIndexColor, const ui::Color&, setCurrentPageNumberColor)
HV_PAGE_CONTROL_SETTER(pageIndexFont, const ui::Font&, setPageNumberFont)
HV_PAGE_CONTROL_SETTER(currentPageIndexFont, const ui::Font&, setCurrentPageNumberFont)
HV_PAGE_CONTROL_SETTER(pageMarginX, double, setPageMargin)
HV_PAGE_CONTROL_SETTER(pageHeight, double, setPageSizeHeight)
HV_PAGE_CONTROL_SETTER(pageWidth, double, setPageSizeWidth)
HV_PAGE_CONTROL_SETTER(autoresizingImage, bool, setShouldAutoresizingImage)

#undef HV_PAGE_CONTROL_SETTER

void HVPageControlView::layoutSubviews()
{
    reloadUIView();
}

void HVPageControlView::reloadUIView()
{
    // Hides the dots instead of removing them, including any left from a larger count. Once the
    // count or the flag changes, the next pass rebuilds the dots if needed and sets their
    // visibility again.
    if (m_hidesForSinglePage && m_numberOfPages == 1) {
        for (const auto& view : subviews())
            view->setHidden(true);
        return;
    }
    initializeUIView();
    resetUIView();
}

void HVPageControlView::initializeUIView()
{
    // A negative count becomes 0; cast directly to size_t it would turn into a huge number of
    // dots.
    const size_t count = static_cast<size_t>(std::max<int64_t>(m_numberOfPages, 0));
    // An equal count keeps the existing views, so changes of page, colour or size create nothing.
    if (m_pageNormals.size() == count)
        return;
    m_pageNormals.clear();
    m_pageSelecteds.clear();
    m_labelNormals.clear();
    m_labelSelecteds.clear();
    // This is a copy of the list, since removing views while walking the control's own list would
    // change it during the loop. Subviews that are neither image views nor labels stay.
    const auto existing = subviews();
    for (const auto& view : existing) {
        if (std::dynamic_pointer_cast<ui::ImageView>(view) || std::dynamic_pointer_cast<ui::Label>(view))
            view->removeFromSuperview();
    }
    auto makeLabel = [] {
        auto label = std::make_shared<ui::Label>();
        label->setBackgroundColor(ui::Color::clearColor());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setHidden(true);
        return label;
    };
    // Index i in the four vectors belongs to page i, and they must grow together because
    // resetUIView indexes them all by the size of m_pageNormals. A label is a child of its dot, so
    // it moves, scales and hides with it.
    for (size_t i = 0; i < count; ++i) {
        auto normal = std::make_shared<ui::ImageView>();
        normal->setClipsToBounds(true);
        addSubview(normal);
        m_pageNormals.push_back(normal);
        auto selected = std::make_shared<ui::ImageView>();
        selected->setClipsToBounds(true);
        selected->setHidden(true);
        addSubview(selected);
        m_pageSelecteds.push_back(selected);
        auto normalLabel = makeLabel();
        normal->addSubview(normalLabel);
        m_labelNormals.push_back(normalLabel);
        auto selectedLabel = makeLabel();
        selected->addSubview(selectedLabel);
        m_labelSelecteds.push_back(selectedLabel);
    }
}

// Fits the dots to the control's frame. The results are stored in the size fields themselves, so
// they carry over to later passes until a setter replaces them.
void HVPageControlView::resetWidthHeight()
{
    // Without pages there is nothing to size, and the corrections divide by
    // the page count.
    if (m_numberOfPages <= 0)
        return;
    const double width = frame().width();
    const double height = frame().height();
    const double n = static_cast<double>(m_numberOfPages);
    // A bar narrower than it is high gets an even share of the width instead: width 100, margin 6
    // and 4 pages give (100 - 18) / 4 = 20.5.
    if (m_pageControlType == HVPageControlTypeBar && m_pageSizeWidth < m_pageSizeHeight)
        m_pageSizeWidth = (width - m_pageMargin * (n - 1)) / n;
    // The dots take the pictures' own sizes; a picture that isn't set leaves its size as it was.
    // The limits below still apply afterwards.
    if (m_pageControlType == HVPageControlTypeImage && m_shouldAutoresizingImage) {
        if (m_pageIndicatorImage) {
            m_pageSizeWidth = m_pageIndicatorImage->size().width;
            m_pageSizeHeight = m_pageIndicatorImage->size().height;
        }
        if (m_currentPageIndicatorImage) {
            m_currentPageSizeWidth = m_currentPageIndicatorImage->size().width;
            m_currentPageSizeHeight = m_currentPageIndicatorImage->size().height;
        }
    }
    // The row is n - 1 plain dots, the current dot and n - 1 gaps. For 10 pages of size 6 with
    // margin 6 that is 114; at width 100 the plain dots shrink to (100 - 54 - 6) / 10 = 4, and the
    // row of 96 fits. The current dot keeps its width.
    if (width < m_pageMargin * (n - 1) + m_pageSizeWidth * (n - 1) + m_currentPageSizeWidth)
        m_pageSizeWidth = (width - m_pageMargin * (n - 1) - m_currentPageSizeWidth) / n;
    if (height < m_pageSizeHeight)
        m_pageSizeHeight = height;
    if (height < m_currentPageSizeHeight)
        m_currentPageSizeHeight = height;
}

void HVPageControlView::resetUIView()
{
    // Runs first because the positions below are worked out from the corrected sizes.
    resetWidthHeight();
    const double width = frame().width();
    const double height = frame().height();
    const double n = static_cast<double>(m_numberOfPages);
    // Start of a centred row, kept unless an alignment below replaces it. Three 26-wide dots with
    // margin 6 in a width of 242 start at (242 - 12 - 52 - 26) / 2 = 76.
    double x = (width - m_pageMargin * (n - 1) - m_pageSizeWidth * (n - 1) - m_currentPageSizeWidth) / 2;
    if (m_pageControlType == HVPageControlTypeBar) {
        // Capped before the y positions are worked out, since those depend on the heights.
        m_pageSizeHeight = std::min(m_pageSizeHeight, 2.0);
        m_currentPageSizeHeight = std::min(m_currentPageSizeHeight, 2.0);
    }
    double normalY = (height - m_pageSizeHeight) / 2;
    // The current dot has its own y because its height may differ; both kinds are centred on the
    // same line.
    double selectedY = (height - m_currentPageSizeHeight) / 2;
    switch (m_pageControlAlignment) {
    case HVPageControlAlignmentLeft:
        x = m_pageMargin;
        break;
    case HVPageControlAlignmentRight:
        // Counts n margins: n - 1 between the dots and one at the right edge. With width 200,
        // three dots of 6 and margin 6, the row starts at 164 and ends at 194.
        x = width - (m_pageSizeWidth * (n - 1) + m_currentPageSizeWidth + m_pageMargin * n);
        break;
    case HVPageControlAlignmentSpread:
        if (m_numberOfPages > 0) {
            // n dots leave n + 1 equal gaps: four dots of 10 in a width of 100 give 60 / 5 = 12.
            // The result replaces the stored margin, because the loop below steps by it.
            m_pageMargin = (width - m_pageSizeWidth * (n - 1) - m_currentPageSizeWidth) / (n + 1);
            x = m_pageMargin;
        }
        break;
    case HVPageControlAlignmentBottom:
        // Other types stay vertically centred under this alignment. The row remains centred
        // horizontally in either case.
        if (m_pageControlType == HVPageControlTypeBar) {
            normalY = height - m_pageSizeHeight;
            selectedY = height - m_currentPageSizeHeight;
        }
        break;
    default:
        break;
    }
    for (size_t i = 0; i < m_pageNormals.size(); ++i) {
        const bool isCurrent = static_cast<int64_t>(i) == m_currentPage;
        ui::ImageView& normal = *m_pageNormals[i];
        ui::ImageView& selected = *m_pageSelecteds[i];
        // The scale from the last pass is cleared before the frames are set and put back at the
        // end, so frames are assigned to unscaled dots.
        normal.setTransform(ui::AffineTransform::identity());
        selected.setTransform(ui::AffineTransform::identity());
        normal.setBackgroundColor(m_pageIndicatorColor);
        normal.setHidden(false);
        normal.setFrame(ui::Rect(x, normalY, m_pageSizeWidth, m_pageSizeHeight));
        selected.setBackgroundColor(m_currentPageIndicatorColor);
        selected.setHidden(true);
        selected.setFrame(ui::Rect(x, selectedY, m_currentPageSizeWidth, m_currentPageSizeHeight));
        // Both dots of a page share one x, and the step uses the width of the one that shows. With
        // margin 6, a current dot 10 wide advances x by 16 and a plain one 6 wide by 12.
        x += (isCurrent ? m_currentPageSizeWidth : m_pageSizeWidth) + m_pageMargin;
        if (m_pageCornerRadius > 0)
            normal.setCornerRadius(m_pageCornerRadius);
        if (m_currentPageCornerRadius > 0)
            selected.setCornerRadius(m_currentPageCornerRadius);
        if (m_pageControlType == HVPageControlTypeRound) {
            // Half the height replaces any custom radius set just above; a 26 by 26 dot gets 13
            // and becomes a circle.
            normal.setCornerRadius(m_pageSizeHeight / 2);
            selected.setCornerRadius(m_currentPageSizeHeight / 2);
        } else if (m_pageControlType == HVPageControlTypeBar) {
            // Clears the property itself, before the labels are handled below. Numbers stay off
            // after a change to another type until setShowPageNumber turns them on again.
            m_showPageNumber = false;
        } else if (m_pageControlType == HVPageControlTypeImage) {
            // Replaces the dot colours set above, so they don't show through transparent parts of
            // the pictures.
            normal.setBackgroundColor(ui::Color::clearColor());
            selected.setBackgroundColor(ui::Color::clearColor());
            normal.setImage(m_pageIndicatorImage);
            selected.setImage(m_currentPageIndicatorImage);
        }
        // Every page starts with its plain dot showing; the current one swaps the pair.
        if (isCurrent) {
            normal.setHidden(true);
            selected.setHidden(false);
        }
        ui::Label& normalLabel = *m_labelNormals[i];
        ui::Label& selectedLabel = *m_labelSelecteds[i];
        if (m_showPageNumber) {
            // Pages count from 0, the printed numbers from 1.
            const std::string number = std::to_string(i + 1);
            normalLabel.setHidden(false);
            normalLabel.setTextColor(m_pageNumberColor);
            normalLabel.setFont(m_pageNumberFont);
            normalLabel.setText(number);
            // Labels are children of the dots, so they take the dot's bounds, not its frame. This
            // has to follow setFrame, or they would keep the old size.
            normalLabel.setFrame(normal.bounds());
            selectedLabel.setHidden(true);
            selectedLabel.setTextColor(m_currentPageNumberColor);
            selectedLabel.setFont(m_currentPageNumberFont);
            selectedLabel.setText(number);
            selectedLabel.setFrame(selected.bounds());
            if (isCurrent) {
                normalLabel.setHidden(true);
                selectedLabel.setHidden(false);
            }
        } else {
            normalLabel.setHidden(true);
            selectedLabel.setHidden(true);
        }
        // The positions above ignore this scale, so an enlarged dot spreads into the gaps beside
        // it without moving its neighbours.
        selected.setTransform(ui::AffineTransform::scale(m_transformScale, m_transformScale));
    }
}
