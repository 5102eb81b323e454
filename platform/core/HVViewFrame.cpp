/*
 * Reads and changes single parts of a view's frame. The hv_ functions do the work on the frame or
 * the centre, and most of the hvl_ functions only forward to them, so a change to an hv_ function
 * also reaches its hvl_ twin. Nothing is cached: each call reads the view's present geometry.
 */
#include "platform/core/HVViewFrame.h"

namespace {

// Works on a copy and sets the whole frame once, so the values the change leaves alone go back as
// they were.
template<class Change>
void changeFrame(ui::View& view, Change change)
{
    ui::Rect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

} // namespace

double hv_x(const ui::View& view) { return view.frame().origin.x; }
double hv_left(const ui::View& view) { return hv_x(view); }
double hv_y(const ui::View& view) { return view.frame().origin.y; }
double hv_top(const ui::View& view) { return hv_y(view); }
// A view at x 10 with a width of 30 has its right edge at 40.
double hv_right(const ui::View& view) { return hv_x(view) + hv_width(view); }
double hv_bottom(const ui::View& view) { return hv_y(view) + hv_height(view); }
double hv_width(const ui::View& view) { return view.frame().size.width; }
double hv_height(const ui::View& view) { return view.frame().size.height; }
ui::Size hv_size(const ui::View& view) { return view.frame().size; }
double hv_centerX(const ui::View& view) { return view.center().x; }
double hv_centerY(const ui::View& view) { return view.center().y; }

void setHv_x(ui::View& view, double x) { changeFrame(view, [&](ui::Rect& f) { f.origin.x = x; }); }
// Moves the view and keeps its width; the right edge moves along instead of staying put.
void setHv_left(ui::View& view, double x) { setHv_x(view, x); }
void setHv_y(ui::View& view, double y) { changeFrame(view, [&](ui::Rect& f) { f.origin.y = y; }); }
void setHv_top(ui::View& view, double y) { setHv_y(view, y); }
// The origin stays, so the right edge takes up the whole change in width.
void setHv_width(ui::View& view, double width) { changeFrame(view, [&](ui::Rect& f) { f.size.width = width; }); }
void setHv_height(ui::View& view, double height) { changeFrame(view, [&](ui::Rect& f) { f.size.height = height; }); }
void setHv_size(ui::View& view, ui::Size size) { changeFrame(view, [&](ui::Rect& f) { f.size = size; }); }
// Goes through the centre instead of the frame and passes the current y back, so the view moves
// along one axis only.
void setHv_centerX(ui::View& view, double x) { view.setCenter({ x, view.center().y }); }
void setHv_centerY(ui::View& view, double y) { view.setCenter({ view.center().x, y }); }
// Uses the width at the time of the call, so set the width first: 30 wide with right 100 gives x
// 70, and widening to 50 afterwards would put the edge at 120.
void setHv_right(ui::View& view, double right) { setHv_x(view, right - hv_width(view)); }
void setHv_bottom(ui::View& view, double bottom) { setHv_y(view, bottom - hv_height(view)); }

double hvl_x(const ui::View& view) { return hv_x(view); }
double hvl_y(const ui::View& view) { return hv_y(view); }
double hvl_centerX(const ui::View& view) { return hv_centerX(view); }
double hvl_centerY(const ui::View& view) { return hv_centerY(view); }
double hvl_width(const ui::View& view) { return hv_width(view); }
double hvl_height(const ui::View& view) { return hv_height(view); }
ui::Size hvl_size(const ui::View& view) { return hv_size(view); }
ui::Point hvl_origin(const ui::View& view) { return view.frame().origin; }
double hvl_maxX(const ui::View& view) { return hv_right(view); }
double hvl_maxY(const ui::View& view) { return hv_bottom(view); }
void setHvl_x(ui::View& view, double x) { setHv_x(view, x); }
void setHvl_y(ui::View& view, double y) { setHv_y(view, y); }
void setHvl_centerX(ui::View& view, double x) { setHv_centerX(view, x); }
void setHvl_centerY(ui::View& view, double y) { setHv_centerY(view, y); }
void setHvl_width(ui::View& view, double width) { setHv_width(view, width); }
void setHvl_height(ui::View& view, double height) { setHv_height(view, height); }
void setHvl_size(ui::View& view, ui::Size size) { setHv_size(view, size); }
// No hv_ function sets the origin, so this one changes the frame itself, both coordinates in a
// single step.
void setHvl_origin(ui::View& view, ui::Point origin) { changeFrame(view, [&](ui::Rect& f) { f.origin = origin; }); }
