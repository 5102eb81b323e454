#include "os/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

namespace {

// Works in line terms: "across" is the direction items fill a line in,
// "along" the one lines stack in (the scroll axis).
struct Axes {
    bool vertical = true;

    double across(Size size) const { return vertical ? size.width : size.height; }
    double along(Size size) const { return vertical ? size.height : size.width; }
    double acrossStart(const EdgeInsets& inset) const { return vertical ? inset.left : inset.top; }
    double acrossEnd(const EdgeInsets& inset) const { return vertical ? inset.right : inset.bottom; }
    double alongStart(const EdgeInsets& inset) const { return vertical ? inset.top : inset.left; }
    double alongEnd(const EdgeInsets& inset) const { return vertical ? inset.bottom : inset.right; }
    Rect rect(double across, double along, double acrossLength, double alongLength) const
    {
        return vertical ? Rect { across, along, acrossLength, alongLength } : Rect { along, across, alongLength, acrossLength };
    }
};

// Rounding slack, so that items meant to fill a line exactly still fit.
constexpr double kFitSlack = 1e-6;

// Places one line of items [first, last) at along, returning its depth. A
// full line spreads its items over the width; the last line keeps the gap of
// the line above it (aboveGap, when there is one and the items fit with it),
// so a grid's columns line up, else the minimum spacing. `gapUsed` receives
// the line's gap.
double placeLine(const Axes& axes, const FlowSection& section, size_t first, size_t last, bool lastLine,
    double along, double available, double aboveGap, double& gapUsed, std::vector<Rect>& out)
{
    double used = 0;
    double depth = 0;
    for (size_t i = first; i < last; ++i) {
        used += axes.across(section.itemSizes[i]);
        depth = std::max(depth, axes.along(section.itemSizes[i]));
    }
    const size_t count = last - first;
    double gap = section.interitemSpacing;
    if (!lastLine && count > 1)
        gap = std::max(gap, (available - used) / static_cast<double>(count - 1));
    else if (lastLine && aboveGap > gap && used + aboveGap * static_cast<double>(count - 1) <= available + kFitSlack)
        gap = aboveGap;
    gapUsed = gap;
    double across = axes.acrossStart(section.inset);
    for (size_t i = first; i < last; ++i) {
        const Size size = section.itemSizes[i];
        const double offset = (depth - axes.along(size)) / 2;
        out[i] = axes.rect(across, along + offset, axes.across(size), axes.along(size));
        across += axes.across(size) + gap;
    }
    return depth;
}

} // namespace

FlowPlacement placeFlowSections(ScrollDirection direction, Size viewSize, const std::vector<FlowSection>& sections)
{
    const Axes axes { direction == ScrollDirection::Vertical };
    const double viewAcross = axes.across(viewSize);
    FlowPlacement placement;
    double along = 0;
    for (const FlowSection& section : sections) {
        const double headerDepth = axes.along(section.headerSize);
        placement.headers.push_back(axes.rect(0, along, viewAcross, headerDepth));
        along += headerDepth + axes.alongStart(section.inset);
        const double available = viewAcross - axes.acrossStart(section.inset) - axes.acrossEnd(section.inset);
        std::vector<Rect> items(section.itemSizes.size());
        size_t first = 0;
        // The gap of the line above; none before the first line.
        double aboveGap = 0;
        while (first < items.size()) {
            size_t last = first + 1;
            double used = axes.across(section.itemSizes[first]);
            while (last < items.size()) {
                const double next = used + section.interitemSpacing + axes.across(section.itemSizes[last]);
                if (next > available + kFitSlack)
                    break;
                used = next;
                ++last;
            }
            const bool lastLine = last == items.size();
            along += placeLine(axes, section, first, last, lastLine, along, available, aboveGap, aboveGap, items);
            if (!lastLine)
                along += section.lineSpacing;
            first = last;
        }
        along += axes.alongEnd(section.inset);
        const double footerDepth = axes.along(section.footerSize);
        placement.footers.push_back(axes.rect(0, along, viewAcross, footerDepth));
        along += footerDepth;
        placement.items.push_back(std::move(items));
    }
    placement.contentSize = direction == ScrollDirection::Vertical ? Size { viewSize.width, along }
                                                                    : Size { along, viewSize.height };
    return placement;
}

} // namespace ui
