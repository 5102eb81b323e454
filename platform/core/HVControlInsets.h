#pragma once

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <optional>

// Where a button's image sits beside its title.
enum HVButtonImagePosition : int {
    HVButtonImagePositionLeft = 0,
    HVButtonImagePositionRight = 1,
    HVButtonImagePositionTop = 2,
    HVButtonImagePositionBottom = 3,
};

// A button's title and image edge insets (top, left, bottom, right).
struct HVButtonEdgeInsets {
    ui::EdgeInsets title;
    ui::EdgeInsets image;
    friend bool operator==(const HVButtonEdgeInsets&, const HVButtonEdgeInsets&) = default;
};

// The insets that place an image of imageSize and a title of titleSize at
// the position with spacing between them; nullopt for an unknown position.
// Position left moves each element by the whole spacing.
std::optional<HVButtonEdgeInsets> hv_imagePositionInsets(ui::Size imageSize, ui::Size titleSize, int position,
    double spacing);
// Sets the button's title and image edge insets so: I is its normal image's
// size, T its normal title's size in its title font (zero when it has none);
// an unknown position changes nothing. Main thread.
void hv_setImagePositionWithType(ui::Button& button, int position, double spacing);
// Image above the title (position 2), image right of the title (position 1).
void hv_setImageUpTitleDownWithSpacing(ui::Button& button, double spacing);
void hv_setImageRightTitleLeftWithSpacing(ui::Button& button, double spacing);

// The insets that move one element (0 the title, any other the image) of
// elementSize to an edge or corner of a button of buttonSize, margin from
// it: 0 top, 1 bottom, 2 left, 3 right, 4 top left, 5 top right, 6 bottom
// left, 7 and above bottom right.
ui::EdgeInsets hv_edgeInsetsWithMargin(ui::Size buttonSize, ui::Size elementSize, int marginType, double margin);
// Sets those insets on the button's title (element 0) or image (any other),
// measured as above, in the button's current frame. Main thread.
void hv_setEdgeInsetsWithType(ui::Button& button, int element, int marginType, double margin);

// A label's text insets, kept in single precision. Main thread.
void setHv_edgeInsets(ui::Label& label, const ui::EdgeInsets& insets);
ui::EdgeInsets hv_edgeInsets(const ui::Label& label);
