/*
 * Draws a centred row of dots from a page count and a current page. The setters keep the current
 * page within the count and request a redraw, while indicatorFrame works out each dot's place from
 * the bounds when asked, so a new size needs no stored positions updated. Drawing goes through
 * indicatorFrame, so the frames it reports match the dots on screen.
 */
#include "os/ui/PageControl.h"

#include "os/ui/CairoHandles.h"

#include <algorithm>
#include <numbers>

namespace ui {

PageControl::PageControl(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void PageControl::setNumberOfPages(size_t pages)
{
    m_numberOfPages = pages;
    // The count is unsigned, so pages - 1 would wrap round to a huge value at 0; the current page
    // is then 0.
    m_currentPage = std::min(m_currentPage, pages ? pages - 1 : 0);
    setNeedsDisplay();
}

void PageControl::setCurrentPage(size_t page)
{
    m_currentPage = std::min(page, m_numberOfPages ? m_numberOfPages - 1 : 0);
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(const Color& color)
{
    m_pageIndicatorTintColor = color;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& color)
{
    m_currentPageIndicatorTintColor = color;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(size_t pages)
{
    if (pages == 0)
        return { 0, kHeight };
    // Three pages take 3 * 7 + 2 * 9 = 39.
    return { pages * kIndicatorDiameter + (pages - 1) * kIndicatorSpacing, kHeight };
}

bool PageControl::showsIndicators() const
{
    return m_numberOfPages > 1 || (m_numberOfPages == 1 && !m_hidesForSinglePage);
}

Rect PageControl::indicatorFrame(size_t page) const
{
    if (page >= m_numberOfPages || !showsIndicators())
        return {};
    const Rect box = bounds();
    const double width = sizeForNumberOfPages(m_numberOfPages).width;
    // In bounds 100 wide starting at 0, three dots begin at 30.5, 46.5 and 62.5, which puts the
    // middle one's centre at 50.
    const double x = box.midX() - width / 2 + page * (kIndicatorDiameter + kIndicatorSpacing);
    return { x, box.midY() - kIndicatorDiameter / 2, kIndicatorDiameter, kIndicatorDiameter };
}

Size PageControl::sizeThatFits(Size) const
{
    // Hiding a single page's dot does not change the answer: one page still asks for a width of 7.
    return sizeForNumberOfPages(m_numberOfPages);
}

void PageControl::draw(cairo_t* cr, const Rect&)
{
    for (size_t page = 0; page < m_numberOfPages; ++page) {
        const Rect dot = indicatorFrame(page);
        // Within the count, a frame is empty only when no dots show at all, so the loop can stop
        // at the first.
        if (dot.isEmpty())
            return;
        const Color& color = page == m_currentPage ? m_currentPageIndicatorTintColor : m_pageIndicatorTintColor;
        CairoStateScope state(cr);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_arc(cr, dot.midX(), dot.midY(), kIndicatorDiameter / 2, 0, 2 * std::numbers::pi);
        // Filling also clears the path, so the next arc is not joined to this one.
        cairo_fill(cr);
    }
}

} // namespace ui
