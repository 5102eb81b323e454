#pragma once

#include "os/ui/Color.h"
#include "os/ui/View.h"

#include <cstddef>

namespace ui {

// A row of dots, one per page, with the current page's dot in its own
// colour: the indicator under (or beside) a paging list. The dots sit in a
// line centred in the bounds; the owner sets the current page as its list
// scrolls. It only shows the page: touches pass through it. Main thread.
class PageControl : public View {
public:
    // A dot's diameter and the gap between two dots.
    static constexpr double kIndicatorDiameter = 7;
    static constexpr double kIndicatorSpacing = 9;
    // The height sizeThatFits answers.
    static constexpr double kHeight = 26;

    PageControl() : PageControl(Rect {}) {}
    explicit PageControl(const Rect& frame);

    size_t numberOfPages() const { return m_numberOfPages; }
    // Also brings the current page into range.
    void setNumberOfPages(size_t pages);
    size_t currentPage() const { return m_currentPage; }
    // Limited to the last page (0 without pages).
    void setCurrentPage(size_t page);
    // Whether a single page shows no dot; off at start.
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);

    // White at 0.3 and white at start.
    const Color& pageIndicatorTintColor() const { return m_pageIndicatorTintColor; }
    void setPageIndicatorTintColor(const Color& color);
    const Color& currentPageIndicatorTintColor() const { return m_currentPageIndicatorTintColor; }
    void setCurrentPageIndicatorTintColor(const Color& color);

    // The room the dots of that many pages take.
    static Size sizeForNumberOfPages(size_t pages);
    // Where the page's dot is drawn, in bounds coordinates; empty for a page
    // out of range or when no dot shows.
    Rect indicatorFrame(size_t page) const;

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    bool showsIndicators() const;

    size_t m_numberOfPages = 0;
    size_t m_currentPage = 0;
    bool m_hidesForSinglePage = false;
    Color m_pageIndicatorTintColor = Color::colorWithWhite(1, 0.3);
    Color m_currentPageIndicatorTintColor = Color::whiteColor();
};

} // namespace ui
