#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {
class ImageView;
class Label;
}

// How the dots look: plain filled rectangles, round dots, bars (at most 2
// high, never numbered) or pictures.
enum HVPageControlType : int64_t {
    HVPageControlTypeNormal = 0,
    HVPageControlTypeRound = 1,
    HVPageControlTypeBar = 2,
    HVPageControlTypeImage = 3,
};

// Where the row of dots goes; any other value centres it.
enum HVPageControlAlignment : int64_t {
    HVPageControlAlignmentCenter = 0,
    HVPageControlAlignmentLeft = 1,
    HVPageControlAlignmentRight = 2,
    HVPageControlAlignmentSpread = 4, // equal gaps at both ends and between dots
    HVPageControlAlignmentBottom = 5, // bars on the bottom edge
};

// A display-only page indicator: one dot per page, the current page's dot
// with its own colour, size, picture, corner radius and scale, optionally
// numbered. Dot views are made only when the page count changes; other
// changes move, recolour, show and hide them. Sizes too big for the control
// shrink the plain dots (written back into the properties). Every setting has
// a plain setter; most have a chainable one (pages(5)(…)…). Main thread.
class HVPageControlView : public ui::View {
public:
    HVPageControlView() : HVPageControlView(ui::Rect {}) {}
    explicit HVPageControlView(const ui::Rect& frame);

    int64_t numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int64_t pages);
    int64_t currentPage() const { return m_currentPage; }
    // Clamped to 0 … numberOfPages − 1.
    void setCurrentPage(int64_t page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    const ui::Color& pageIndicatorColor() const { return m_pageIndicatorColor; }
    void setPageIndicatorColor(const ui::Color& color) { m_pageIndicatorColor = color; }
    const ui::Color& currentPageIndicatorColor() const { return m_currentPageIndicatorColor; }
    void setCurrentPageIndicatorColor(const ui::Color& color) { m_currentPageIndicatorColor = color; }
    const std::shared_ptr<const ui::Image>& pageIndicatorImage() const { return m_pageIndicatorImage; }
    void setPageIndicatorImage(std::shared_ptr<const ui::Image> image);
    const std::shared_ptr<const ui::Image>& currentPageIndicatorImage() const { return m_currentPageIndicatorImage; }
    void setCurrentPageIndicatorImage(std::shared_ptr<const ui::Image> image);
    int64_t pageControlType() const { return m_pageControlType; }
    void setPageControlType(int64_t type);
    int64_t pageControlAlignment() const { return m_pageControlAlignment; }
    void setPageControlAlignment(int64_t alignment);
    double transformScale() const { return m_transformScale; }
    // Clamped to 1 … 2.
    void setTransformScale(double scale);
    bool showPageNumber() const { return m_showPageNumber; }
    void setShowPageNumber(bool show);
    const ui::Color& pageNumberColor() const { return m_pageNumberColor; }
    void setPageNumberColor(const ui::Color& color);
    const ui::Color& currentPageNumberColor() const { return m_currentPageNumberColor; }
    void setCurrentPageNumberColor(const ui::Color& color);
    const ui::Font& pageNumberFont() const { return m_pageNumberFont; }
    void setPageNumberFont(const ui::Font& font);
    const ui::Font& currentPageNumberFont() const { return m_currentPageNumberFont; }
    void setCurrentPageNumberFont(const ui::Font& font);
    double pageMargin() const { return m_pageMargin; }
    void setPageMargin(double margin) { m_pageMargin = margin; }
    double pageSizeHeight() const { return m_pageSizeHeight; }
    void setPageSizeHeight(double height) { m_pageSizeHeight = height; }
    double pageSizeWidth() const { return m_pageSizeWidth; }
    void setPageSizeWidth(double width) { m_pageSizeWidth = width; }
    double currentPageSizeHeight() const { return m_currentPageSizeHeight; }
    void setCurrentPageSizeHeight(double height) { m_currentPageSizeHeight = height; }
    double currentPageSizeWidth() const { return m_currentPageSizeWidth; }
    void setCurrentPageSizeWidth(double width) { m_currentPageSizeWidth = width; }
    bool shouldAutoresizingImage() const { return m_shouldAutoresizingImage; }
    void setShouldAutoresizingImage(bool autoresizing) { m_shouldAutoresizingImage = autoresizing; }
    double pageCornerRadius() const { return m_pageCornerRadius; }
    void setPageCornerRadius(double radius);
    double currentPageCornerRadius() const { return m_currentPageCornerRadius; }
    void setCurrentPageCornerRadius(double radius);

    // Chainable setters: each sets its property and returns the control.
    template<typename Value> using Setter = std::function<HVPageControlView&(Value)>;
    Setter<int64_t> pages();
    Setter<int64_t> page();
    Setter<bool> hidesPageWhileSingle();
    Setter<const ui::Color&> pageColor();
    Setter<const ui::Color&> currentPageColor();
    Setter<std::shared_ptr<const ui::Image>> pageImage();
    Setter<std::shared_ptr<const ui::Image>> currentPageImage();
    Setter<int64_t> pageType();
    Setter<int64_t> pageAlignment();
    Setter<double> pageScale();
    Setter<bool> showPageIndex();
    Setter<const ui::Color&> pageIndexColor();
    Setter<const ui::Color&> currentPageIndexColor();
    Setter<const ui::Font&> pageIndexFont();
    Setter<const ui::Font&> currentPageIndexFont();
    Setter<double> pageMarginX();
    Setter<double> pageHeight();
    Setter<double> pageWidth();
    Setter<bool> autoresizingImage();

    // The dot views and their number labels, one per page.
    const std::vector<std::shared_ptr<ui::ImageView>>& pageNormals() const { return m_pageNormals; }
    const std::vector<std::shared_ptr<ui::ImageView>>& pageSelecteds() const { return m_pageSelecteds; }
    const std::vector<std::shared_ptr<ui::Label>>& labelNormals() const { return m_labelNormals; }
    const std::vector<std::shared_ptr<ui::Label>>& labelSelecteds() const { return m_labelSelecteds; }

    void layoutSubviews() override;
    void reloadUIView();

private:
    void initializeUIView();
    void resetUIView();
    void resetWidthHeight();

    int64_t m_numberOfPages = 0;
    int64_t m_currentPage = 0;
    bool m_hidesForSinglePage = false;
    ui::Color m_pageIndicatorColor = ui::Color::lightGrayColor();
    ui::Color m_currentPageIndicatorColor = ui::Color::blackColor();
    std::shared_ptr<const ui::Image> m_pageIndicatorImage;
    std::shared_ptr<const ui::Image> m_currentPageIndicatorImage;
    int64_t m_pageControlType = HVPageControlTypeNormal;
    int64_t m_pageControlAlignment = HVPageControlAlignmentCenter;
    double m_transformScale = 1;
    bool m_showPageNumber = false;
    ui::Color m_pageNumberColor = ui::Color::lightGrayColor();
    ui::Color m_currentPageNumberColor = ui::Color::blackColor();
    ui::Font m_pageNumberFont = ui::Font::systemFont(6);
    ui::Font m_currentPageNumberFont = ui::Font::systemFont(6);
    double m_pageMargin = 6;
    double m_pageSizeHeight = 6;
    double m_pageSizeWidth = 6;
    double m_currentPageSizeHeight = 6;
    double m_currentPageSizeWidth = 6;
    bool m_shouldAutoresizingImage = false;
    double m_pageCornerRadius = 0;
    double m_currentPageCornerRadius = 0;

    std::vector<std::shared_ptr<ui::ImageView>> m_pageNormals;
    std::vector<std::shared_ptr<ui::ImageView>> m_pageSelecteds;
    std::vector<std::shared_ptr<ui::Label>> m_labelNormals;
    std::vector<std::shared_ptr<ui::Label>> m_labelSelecteds;
};
