#pragma once

#include "os/ui/View.h"

// Frame accessors of the SDK's pages, in the superview's coordinates. Each
// setter keeps the other frame values. Main thread.

double hv_x(const ui::View& view);
double hv_left(const ui::View& view);
double hv_y(const ui::View& view);
double hv_top(const ui::View& view);
double hv_right(const ui::View& view);  // x + width
double hv_bottom(const ui::View& view); // y + height
double hv_width(const ui::View& view);
double hv_height(const ui::View& view);
ui::Size hv_size(const ui::View& view);
double hv_centerX(const ui::View& view);
double hv_centerY(const ui::View& view);
void setHv_x(ui::View& view, double x);
void setHv_left(ui::View& view, double x);
void setHv_y(ui::View& view, double y);
void setHv_top(ui::View& view, double y);
void setHv_width(ui::View& view, double width);
void setHv_height(ui::View& view, double height);
void setHv_size(ui::View& view, ui::Size size);
void setHv_centerX(ui::View& view, double x);
void setHv_centerY(ui::View& view, double y);
// Moves the view so that its right (bottom) edge lies at the value.
void setHv_right(ui::View& view, double right);
void setHv_bottom(ui::View& view, double bottom);

// The second set, as the older pages name it.
double hvl_x(const ui::View& view);
double hvl_y(const ui::View& view);
double hvl_centerX(const ui::View& view);
double hvl_centerY(const ui::View& view);
double hvl_width(const ui::View& view);
double hvl_height(const ui::View& view);
ui::Size hvl_size(const ui::View& view);
ui::Point hvl_origin(const ui::View& view);
double hvl_maxX(const ui::View& view);
double hvl_maxY(const ui::View& view);
void setHvl_x(ui::View& view, double x);
void setHvl_y(ui::View& view, double y);
void setHvl_centerX(ui::View& view, double x);
void setHvl_centerY(ui::View& view, double y);
void setHvl_width(ui::View& view, double width);
void setHvl_height(ui::View& view, double height);
void setHvl_size(ui::View& view, ui::Size size);
void setHvl_origin(ui::View& view, ui::Point origin);
