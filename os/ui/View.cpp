/*
 * Keeps a tree of rectangles with their geometry, looks and order, and turns changes to them into
 * layout and redraw requests. Most setters check their input, then store it and call
 * setNeedsDisplay or setNeedsLayout; the animatable ones first offer the value to animation_hooks,
 * which may take it over. Layout runs later, from the top down, through layoutIfNeeded.
 * Conversions and hit testing walk the same superview links that attachSubview and
 * removeFromSuperview maintain, so those two must keep the owning list and the raw back-pointer in
 * step.
 */
#include "os/ui/View.h"

#include "os/ui/AnimationRecording.h"
#include "os/ui/Application.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Screen.h"
#include "os/ui/ScreenChanges.h"
#include "os/ui/ViewContentCache.h"
#include "os/ui/ViewController.h"
#include "os/ui/ViewInspection.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

namespace {

// NaN, both infinities and negative numbers all become 0, so -3 gives 0 and 2.5 stays 2.5.
double nonNegative(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

View::View(const Rect& frame)
{
    // Inside a constructor this virtual call runs View's own setFrame, not a subclass's override.
    // A refused frame leaves the default geometry in place.
    setFrame(frame);
}

View::~View()
{
    if (m_contentAnimating)
        ScreenChanges::shared().setContentAnimating(*this, false);
    ViewContentCache::forgetView(*this);
    for (const std::shared_ptr<GestureRecognizer>& recognizer : m_gestureRecognizers)
        recognizer->attach(nullptr);
    // A destroyed view gives up the keyboard; its subclass is already gone,
    // so no editing handler runs.
    resignFirstResponder();
    // Another owner may keep a subview alive after this view is gone, so its raw back-pointer has
    // to be cleared here.
    for (const std::shared_ptr<View>& subview : m_subviews)
        subview->m_superview = nullptr;
}

// Geometry ------------------------------------------------------------------

Rect View::frame() const
{
    if (m_transform.isIdentity())
        return {m_frameOrigin, m_bounds.size};
    // The rectangle is laid around (0, 0), transformed, then moved to the centre, because the
    // transform turns about the middle. A 100 by 50 view at (10, 20) has its centre at (60, 45);
    // turned by 90 degrees it reports (35, -5) with size 50 by 100.
    const Point c = center();
    const Size& size = m_bounds.size;
    return m_transform.apply(Rect(-size.width / 2, -size.height / 2, size.width, size.height)).offsetBy(c.x, c.y);
}

void View::setFrame(const Rect& frame)
{
    // Coordinates that are not numbers would poison every conversion and
    // drawing below this view, so such a frame is refused.
    if (!frame.isFinite())
        return;
    const Rect standard = frame.standardized();
    // Inside an animation's changes the frame is recorded, to be reached step
    // by step; a plain set ends any running animation of the frame.
    if (animation_hooks::willSetFrame(*this, standard))
        return;
    // A new size needs layout, which also asks for display; a mere move needs display only.
    if (standard.size != m_bounds.size)
        setNeedsLayout();
    else if (standard.origin != m_frameOrigin)
        setNeedsDisplay();
    m_frameOrigin = standard.origin;
    // Only the size of the bounds changes. Their origin, the scroll position, survives a new
    // frame.
    m_bounds.size = standard.size;
}

void View::setBounds(const Rect& bounds)
{
    if (!bounds.isFinite())
        return;
    const Rect standard = bounds.standardized();
    // When size and origin both change, this branch is enough, since marking layout also marks
    // display.
    if (standard.size != m_bounds.size) {
        // The centre stays where it is.
        const Point c = center();
        // Going from 100 by 100 at (0, 0) to 60 by 40 keeps the centre at (50, 50), so the frame
        // origin becomes (20, 30).
        m_frameOrigin = {c.x - standard.size.width / 2, c.y - standard.size.height / 2};
        setNeedsLayout();
    } else if (standard.origin != m_bounds.origin) {
        // A scrolled view shows another part of its content.
        setNeedsDisplay();
    }
    m_bounds = standard;
}

Point View::center() const
{
    return {m_frameOrigin.x + m_bounds.size.width / 2, m_frameOrigin.y + m_bounds.size.height / 2};
}

void View::setCenter(Point center)
{
    if (!std::isfinite(center.x) || !std::isfinite(center.y))
        return;
    if (animation_hooks::willSetCenter(*this, center))
        return;
    // The centre is not stored; it is always worked out from the origin and the size, so setting
    // it moves the origin. The size stays, hence no layout.
    m_frameOrigin = {center.x - m_bounds.size.width / 2, center.y - m_bounds.size.height / 2};
    setNeedsDisplay();
}

void View::setTransform(const AffineTransform& transform)
{
    // One value that is not finite would spread through frame() and every point conversion, so all
    // six are checked before anything is stored.
    const double values[] = {transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty};
    if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
        return;
    if (animation_hooks::willSetTransform(*this, transform))
        return;
    // The frame origin and bounds stay untransformed; frame() and the conversions apply the
    // transform when asked.
    m_transform = transform;
    setNeedsDisplay();
}

// Appearance ----------------------------------------------------------------

void View::setLineLayer(LineLayer line)
{
    if (line.name.empty())
        return;
    if (LineLayer* existing = lineLayer(line.name))
        *existing = std::move(line);
    else
        m_lineLayers.push_back(std::move(line));
    setNeedsDisplay();
}

LineLayer* View::lineLayer(const std::string& name)
{
    const auto found = std::find_if(m_lineLayers.begin(), m_lineLayers.end(),
        [&](const LineLayer& line) { return line.name == name; });
    if (found == m_lineLayers.end())
        return nullptr;
    setNeedsDisplay();
    return &*found;
}

void View::removeLineLayer(const std::string& name)
{
    // The count of erased lines decides, so an unknown name causes no redraw.
    if (std::erase_if(m_lineLayers, [&](const LineLayer& line) { return line.name == name; }) > 0)
        setNeedsDisplay();
}

void View::setBackgroundGradient(std::optional<LinearGradient> gradient)
{
    if (gradient && gradient->colors.empty())
        gradient.reset();
    m_backgroundGradient = std::move(gradient);
    setNeedsDisplay();
}

Color View::tintColor() const
{
    for (const View* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return *view->m_tintColor;
    }
    // The system's default accent blue.
    return Color::rgba(0, 122.0 / 255, 1);
}

void View::setAlpha(double alpha)
{
    // NaN is tested first because std::clamp would hand it back unchanged: its comparisons with
    // NaN are all false.
    const double checked = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
    // As setFrame: recorded inside an animation's changes, and a plain set
    // ends a running animation of the alpha.
    if (animation_hooks::willSetAlpha(*this, checked))
        return;
    // This test comes after the hook on purpose: setting the value the view already has must still
    // reach a running animation of the alpha.
    if (checked == m_alpha)
        return;
    m_alpha = checked;
    setNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setBackgroundColor(const Color& color)
{
    if (animation_hooks::willSetBackgroundColor(*this, color))
        return;
    m_backgroundColor = color;
    setNeedsDisplay();
}

void View::setCornerMask(unsigned corners, double radius)
{
    // Bits outside the four corners are dropped. The two fields below are then either both set or
    // both 0: corners 3 with radius 8 are kept as given, while corners 3 with radius -1, or
    // corners 16 with radius 8, store 0 and 0.
    corners &= kRectCornerAll;
    const double checked = nonNegative(radius);
    m_maskedCorners = checked > 0 ? corners : 0;
    m_cornerMaskRadius = corners ? checked : 0;
    setNeedsDisplay();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = nonNegative(radius);
    setNeedsDisplay();
}

void View::setBorderWidth(double width)
{
    m_borderWidth = nonNegative(width);
    setNeedsDisplay();
}

void View::setBorderColor(const Color& color)
{
    m_borderColor = color;
    setNeedsDisplay();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    setNeedsDisplay();
}

void View::setBadge(std::optional<Badge> badge)
{
    m_badge = std::move(badge);
    setNeedsDisplay();
}

void View::setTintColor(std::optional<Color> color)
{
    m_tintColor = color;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

double View::contentScaleFactor() const
{
    // 0 in the field means not set; the screen's scale is then asked for on each call rather than
    // stored.
    return m_contentScaleFactor > 0 ? m_contentScaleFactor : Screen::mainScreen().scale();
}

void View::setContentScaleFactor(double scale)
{
    // Refusing 0 keeps it free to mean not set. Once a scale has been set, this setter cannot go
    // back to following the screen.
    if (!std::isfinite(scale) || !(scale > 0))
        return;
    m_contentScaleFactor = scale;
    setNeedsDisplay();
}

View* View::viewWithTag(int tag)
{
    // Tags start at 0, so a search for 0 stops at the first untagged view, often this one.
    if (m_tag == tag)
        return this;
    for (const std::shared_ptr<View>& subview : m_subviews) {
        if (View* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// Hierarchy -----------------------------------------------------------------

void View::addSubview(std::shared_ptr<View> view)
{
    attachSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    attachSubview(std::move(view), index);
}

void View::attachSubview(std::shared_ptr<View> view, size_t index)
{
    // A view counts as its own descendant, so this one test refuses both adding a view to itself
    // and adding one of its ancestors.
    if (!view || isDescendantOfView(view.get()))
        return;
    if (view->m_superview == this) {
        // Re-adding reorders: take it out and put it at the new index.
        std::erase(m_subviews, view);
    } else if (view->m_superview) {
        // This can run editing handlers and didMoveToSuperview, which may change the subviews here
        // too. The index is therefore limited only afterwards.
        view->removeFromSuperview();
    }
    // For a reorder the index counts the list without the view. With A, B, C, re-adding A passes
    // 3, the list shrinks to B, C, the index becomes 2 and the result is B, C, A.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    // Has to be read before the back-pointer is set below. A reorder leaves it false, so
    // didMoveToSuperview is not called for it.
    const bool moved = view->m_superview != this;
    view->m_superview = this;
    view->setNeedsLayout();
    setNeedsLayout();
    if (moved) {
        view->didMoveToSuperview();
        if (showsOverGame())
            recordViewChange("view-shown", *view);
    }
    // Runs for a reorder as well, since a subview brought forward can newly cover the field.
    view->endEditingCoveredByThis();
}

bool View::showsOverGame() const
{
    if (dynamic_cast<const Window*>(this))
        return true;
    // Only a direct subview of a window can qualify; views deeper in the tree answer false.
    const Window* window = m_superview ? dynamic_cast<const Window*>(m_superview) : nullptr;
    return window && m_viewController && window->rootViewController().get() == m_viewController;
}

Responder* View::nextResponder() const
{
    if (m_viewController)
        return m_viewController;
    return m_superview;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    // Adding a recognizer again to the view that has it does nothing, so it is never listed twice
    // and keeps its place.
    if (!recognizer || recognizer->view() == this)
        return;
    // The shared pointer passed in keeps the recognizer alive while the previous view drops its
    // own reference.
    if (View* previous = recognizer->view())
        previous->removeGestureRecognizer(recognizer.get());
    recognizer->attach(this);
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(),
        [recognizer](const auto& r) { return r.get() == recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    (*it)->attach(nullptr);
    // Detaching comes first because the erase may release the last reference.
    m_gestureRecognizers.erase(it);
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    // The superview may hold the last reference to this view.
    std::shared_ptr<View> keep = weak_from_this().lock();
    // Editing ends when the view being edited leaves its tree.
    if (View* responder = Application::shared().firstResponder(); responder && responder->isDescendantOfView(this))
        responder->resignFirstResponder();
    // The editing handlers may have moved this view already.
    View* superview = m_superview;
    if (!superview)
        return;
    // Done before the unlinking below, while the view still has its place in the tree.
    if (superview->showsOverGame())
        recordViewChange("view-removed", *this);
    std::erase_if(superview->m_subviews, [this](const std::shared_ptr<View>& v) { return v.get() == this; });
    // Cleared before the calls below, so didMoveToSuperview already sees a view without a
    // superview.
    m_superview = nullptr;
    superview->setNeedsLayout();
    didMoveToSuperview();
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    // Rotating keeps the order of the others: with A, B, C, D, bringing B to the front gives A, C,
    // D, B.
    std::rotate(it, it + 1, m_subviews.end());
    setNeedsDisplay();
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    // With A, B, C, D, sending C to the back gives C, A, B, D.
    std::rotate(m_subviews.begin(), it, it + 1);
    setNeedsDisplay();
}

bool View::isDescendantOfView(const View* view) const
{
    for (const View* v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

Window* View::window() const
{
    const View* root = this;
    while (root->m_superview)
        root = root->m_superview;
    return dynamic_cast<Window*>(const_cast<View*>(root));
}

// Display and layout --------------------------------------------------------

void View::setNeedsDisplay()
{
    // Told before the window test, so changes made while the view is outside a window reach the
    // cache as well.
    ViewContentCache::viewNeedsDisplay(*this);
    // Only a view in a window shows; one added later marks its new tree
    // then (adding a subview marks the layout of both).
    if (window())
        ScreenChanges::shared().markChanged();
}

void View::setNeedsLayout()
{
    // Only this view is flagged. Its superviews need no mark, because layoutIfNeeded visits the
    // whole subtree whether or not a view in between was marked.
    m_needsLayout = true;
    setNeedsDisplay();
}

void View::setContentAnimating(bool animating)
{
    // Passing on real changes only keeps the registration matched to the flag, which the
    // destructor relies on to unregister.
    if (animating == m_contentAnimating)
        return;
    m_contentAnimating = animating;
    ScreenChanges::shared().setContentAnimating(*this, animating);
}

void View::layoutIfNeeded()
{
    // A layoutSubviews may take this view out of its superview.
    std::shared_ptr<View> keep = weak_from_this().lock();
    // Comes before the flag is read: changed insets mark the view by default, and this same pass
    // then lays it out.
    updateSafeAreaInsets();
    if (m_needsLayout) {
        // Cleared before the call, so a mark made during layoutSubviews survives for the next
        // pass.
        m_needsLayout = false;
        layoutSubviews();
    }
    // Layout may add or remove subviews; lay out the ones still attached.
    const std::vector<std::shared_ptr<View>> subviews = m_subviews;
    for (const std::shared_ptr<View>& subview : subviews) {
        // The copied list keeps the subviews alive, but one that an earlier sibling's layout took
        // out or moved must not be laid out from here.
        if (subview->m_superview == this)
            subview->layoutIfNeeded();
    }
}

void View::updateSafeAreaInsets()
{
    const EdgeInsets insets = safeAreaInsets();
    if (insets == m_lastSafeAreaInsets)
        return;
    // Stored before the call, so a handler that leads back here does not get the same change
    // twice.
    m_lastSafeAreaInsets = insets;
    safeAreaInsetsDidChange();
}

Size View::sizeThatFits(Size) const
{
    return m_bounds.size;
}

void View::sizeToFit()
{
    const Size size = sizeThatFits(m_bounds.size);
    // Uses the stored origin, not frame().origin, which under a transform is the corner of the
    // bounding box and would shift the view.
    setFrame({m_frameOrigin, size});
}

EdgeInsets View::safeAreaInsets() const
{
    const Window* window = this->window();
    if (!window)
        return {};
    // For a window, window() is the window itself, so a window has to override this function or
    // the call would never end. In a 400 by 800 window with a top inset of 40 the safe rectangle
    // starts at y 40, and a view at the window's top gets a top inset of 40.
    const Rect windowSafeRect = window->bounds().insetBy(window->safeAreaInsets());
    return convertRect(m_bounds, window).insetsTo(windowSafeRect);
}

// Coordinates ---------------------------------------------------------------

Point View::convertToSuperview(Point p) const
{
    // With bounds origin (0, 100) and frame origin (10, 20), the point (5, 130) maps to (15, 50).
    if (m_transform.isIdentity())
        return {p.x - m_bounds.origin.x + m_frameOrigin.x, p.y - m_bounds.origin.y + m_frameOrigin.y};
    const Point c = center();
    const Point local{p.x - m_bounds.origin.x - m_bounds.size.width / 2, p.y - m_bounds.origin.y - m_bounds.size.height / 2};
    const Point turned = m_transform.apply(local);
    return {c.x + turned.x, c.y + turned.y};
}

Point View::convertFromSuperview(Point p) const
{
    if (m_transform.isIdentity())
        return {p.x - m_frameOrigin.x + m_bounds.origin.x, p.y - m_frameOrigin.y + m_bounds.origin.y};
    const Point c = center();
    // Undoes convertToSuperview in reverse order. With scale 2, a 100 by 100 view centred at (50,
    // 50) and bounds origin (0, 0), the point (70, 50) becomes (20, 0) from the centre, (10, 0)
    // unscaled, and (60, 50) in the view.
    const Point local = m_transform.inverted().apply(Point{p.x - c.x, p.y - c.y});
    return {local.x + m_bounds.origin.x + m_bounds.size.width / 2, local.y + m_bounds.origin.y + m_bounds.size.height / 2};
}

// Converts a point from ancestor's coordinates (the screen's when ancestor is
// null) down the chain to view's.
static Point convertDownFrom(const View* view, Point p, const View* ancestor)
{
    if (view == ancestor)
        return p;
    // The outer views must convert first, so the recursion climbs before it converts. With a null
    // ancestor it ends at the root, whose own frame is then applied too.
    const Point above = view->superview() ? convertDownFrom(view->superview(), p, ancestor) : p;
    return view->convertFromSuperview(above);
}

Point View::convertPoint(Point point, const View* toView) const
{
    const View* v = this;
    if (!toView) {
        // Stops at the root without converting through the root's frame, so the result is in root
        // coordinates, not the screen's.
        for (; v->m_superview; v = v->m_superview)
            point = v->convertToSuperview(point);
        return point;
    }
    // Up to the nearest common ancestor, or through the root to the screen
    // when the views are in different trees; then down to toView.
    while (v && !toView->isDescendantOfView(v)) {
        // Between two siblings this runs once, up to their superview. In different trees it also
        // converts through the root, leaving v null and the point in screen coordinates.
        point = v->convertToSuperview(point);
        v = v->m_superview;
    }
    return convertDownFrom(toView, point, v);
}

Point View::convertPointFrom(Point point, const View* fromView) const
{
    if (!fromView) {
        // Null stands for the root of this view's tree, matching what null means in convertPoint.
        fromView = this;
        while (fromView->m_superview)
            fromView = fromView->m_superview;
    }
    return fromView->convertPoint(point, this);
}

static Rect boundingBox(const std::array<Point, 4>& corners)
{
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return {left, top, right - left, bottom - top};
}

// A rotation on the way can make any corner the outermost, so all four are converted and the box
// around them returned. A 10 by 10 square turned by 45 degrees comes back about 14.1 wide and
// high.
Rect View::convertRect(const Rect& rect, const View* toView) const
{
    const Rect r = rect.standardized();
    return boundingBox({convertPoint({r.minX(), r.minY()}, toView), convertPoint({r.maxX(), r.minY()}, toView),
        convertPoint({r.minX(), r.maxY()}, toView), convertPoint({r.maxX(), r.maxY()}, toView)});
}

Rect View::convertRectFrom(const Rect& rect, const View* fromView) const
{
    const Rect r = rect.standardized();
    return boundingBox({convertPointFrom({r.minX(), r.minY()}, fromView), convertPointFrom({r.maxX(), r.minY()}, fromView),
        convertPointFrom({r.minX(), r.maxY()}, fromView), convertPointFrom({r.maxX(), r.maxY()}, fromView)});
}

// Hit testing and touches ---------------------------------------------------

View* View::hitTest(Point point, const Event* event)
{
    // Each view's own alpha is tested, not its product with those of its superviews. Failing here
    // also shuts out the whole subtree.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01 || !pointInside(point, event))
        return nullptr;
    // Subviews are drawn first to last, so going backwards asks the front one first.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        if (View* hit = (*it)->hitTest((*it)->convertFromSuperview(point), event))
            return hit;
    }
    return this;
}

bool View::pointInside(Point point, const Event*) const
{
    return m_bounds.containsPoint(point);
}

// Touch delivery comes with the input layer; until a view overrides these,
// its touches have no effect.
void View::touchesBegan(const TouchSet&, const Event*) {}
void View::touchesMoved(const TouchSet&, const Event*) {}
void View::touchesEnded(const TouchSet&, const Event*) {}
void View::touchesCancelled(const TouchSet&, const Event*) {}

void View::draw(cairo_t*, const Rect&) {}

void View::drawBackdrop(cairo_t*) {}

} // namespace ui
