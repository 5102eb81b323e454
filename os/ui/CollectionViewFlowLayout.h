#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/IndexPath.h"

#include <functional>
#include <vector>

namespace ui {

// The direction a flow layout fills its lines along: vertical fills rows left
// to right and stacks them downwards; horizontal fills columns top to bottom
// and stacks them rightwards.
enum class ScrollDirection { Vertical, Horizontal };

// One item as a flow layout placed it, in content coordinates.
struct FlowItemAttributes {
    IndexPath indexPath;
    Rect frame;
};

// Rewrites the items a flow layout placed: called with every item of every
// section in order after each layout pass, it answers the items with the
// frames to use. Items it leaves out keep the flow's frames; index paths the
// list does not have are ignored. The content size stays the flow's.
using FlowItemAttributesHook = std::function<std::vector<FlowItemAttributes>(std::vector<FlowItemAttributes> items)>;

// The settings of a collection view's flow layout: items of one size (unless
// the delegate says otherwise) in lines, lines minimumLineSpacing apart,
// items in a line at least minimumInteritemSpacing apart, each section
// inside its section inset, after its header and before its footer (as wide
// as the view for vertical scrolling, as high for horizontal; zero sizes
// leave them out).
struct CollectionViewFlowLayout {
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size itemSize { 50, 50 };
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    Size footerReferenceSize;
    // Empty: items stay where the flow puts them.
    FlowItemAttributesHook itemAttributesHook;
};

// One section's answers, as the collection view gathered them.
struct FlowSection {
    std::vector<Size> itemSizes;
    EdgeInsets inset;
    double lineSpacing = 0;
    double interitemSpacing = 0;
    Size headerSize;
    Size footerSize;
};

// Where a flow layout puts things, in content coordinates.
struct FlowPlacement {
    std::vector<std::vector<Rect>> items;
    std::vector<Rect> headers;
    std::vector<Rect> footers;
    Size contentSize;
};

// Places the sections in a view of the given size. A line takes items while
// they fit across (a first item always); every full line but a section's
// last spreads its items out to fill the width; the last spaces its items
// as the line above it does where they fit so (a grid's columns stay
// aligned), else (and in a section of one line) at the minimum spacing. Items smaller than their line are centred in it along the scroll
// axis.
FlowPlacement placeFlowSections(ScrollDirection direction, Size viewSize, const std::vector<FlowSection>& sections);

} // namespace ui
