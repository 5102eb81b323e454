#pragma once

#include "os/ui/AffineTransform.h"
#include "os/ui/Color.h"
#include "os/ui/Geometry.h"
#include "os/ui/Responder.h"
#include "os/ui/Touch.h"
#include "os/ui/ViewDecorations.h"

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

// The corners a corner mask rounds; combine them with |.
enum RectCorner : unsigned {
    kRectCornerTopLeft = 1,
    kRectCornerTopRight = 2,
    kRectCornerBottomLeft = 4,
    kRectCornerBottomRight = 8,
    kRectCornerAll = 15,
};

// The light or dark appearance a view asks for; Unspecified follows the
// superview. Stored only: the layer draws every view the same.
enum class UserInterfaceStyle { Unspecified, Light, Dark };

// Whether endEditing asks the view being edited to stop or makes it stop.
// Every text view here stops when asked, so both end editing alike.
enum class EndEditingMode { Ask, Force };

// How a view fits its content (an image view's image) into its bounds.
enum class ContentMode {
    ScaleToFill,     // stretched to the bounds
    ScaleAspectFit,  // as large as fits whole, centred
    ScaleAspectFill, // as small as covers the bounds, centred and cut
    Center,          // at its own size, centred
};

// A rectangle on the screen that draws itself and holds subviews.
//
// Geometry: the frame is the view's rectangle in its superview's coordinates
// before the transform; the bounds are its own coordinate system (origin and
// size); the centre is the frame's middle. The transform (translate, scale,
// rotate) turns the view about its centre; the frame then reports the
// bounding box of the turned rectangle.
//
// Ownership: views are made with std::make_shared and a view owns its
// subviews; the superview pointer is a back-pointer and owns nothing. When a
// view goes away its subviews lose their superview.
//
// Every function runs on the main thread.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. A new size marks the view as needing layout. Setting the
    // frame while a transform is on sets the rectangle before the transform.
    // Rectangles and points with coordinates that are not finite are refused.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    virtual void setBounds(const Rect& bounds);
    // The centre, the transform and the background colour can be animated
    // (Animation.h), as can the frame and the alpha.
    Point center() const;
    void setCenter(Point center);
    const AffineTransform& transform() const { return m_transform; }
    void setTransform(const AffineTransform& transform);

    // Appearance. The alpha is limited to 0..1 (NaN counts as 0). The colours
    // start clear; the border, 0 wide, draws inside the bounds above the
    // subviews; the corner radius rounds the background and the border, and
    // the clip when clipsToBounds is on.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    const Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    // A mask that rounds only the chosen corners (RectCorner bits) by radius,
    // over the bounds: background, content, subviews and border are cut to
    // it. It does not change hit testing. 0 corners or a radius of 0 or less
    // removes the mask.
    void setCornerMask(unsigned corners, double radius);
    unsigned maskedCorners() const { return m_maskedCorners; }
    double cornerMaskRadius() const { return m_cornerMaskRadius; }
    UserInterfaceStyle overrideUserInterfaceStyle() const { return m_interfaceStyle; }
    void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { m_interfaceStyle = style; }
    // Named lines drawn above the content (ViewDecorations.h). Setting a line
    // replaces the one of the same name, or adds it after the others; an
    // unnamed line is refused. lineLayer answers null for an unknown name;
    // the pointer lives until the line is set again or removed, and since the
    // caller may change the line through it, asking marks the view as
    // needing display.
    void setLineLayer(LineLayer line);
    LineLayer* lineLayer(const std::string& name);
    void removeLineLayer(const std::string& name);
    const std::vector<LineLayer>& lineLayers() const { return m_lineLayers; }
    // A gradient over the background colour; none by default. One with no
    // colours removes it.
    const std::optional<LinearGradient>& backgroundGradient() const { return m_backgroundGradient; }
    void setBackgroundGradient(std::optional<LinearGradient> gradient);
    // The badge on the top-right corner (ViewDecorations.h); none until set.
    const std::optional<Badge>& badge() const { return m_badge; }
    void setBadge(std::optional<Badge> badge);
    // Where the badge is drawn, in bounds coordinates; empty when there is
    // none or it is hidden.
    Rect badgeFrame() const;
    // The colour controls use for their accents (template images, carets):
    // the view's own when set, else its superview's, else the system blue.
    // Setting std::nullopt goes back to inheriting.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    // The layer's place toward the viewer. Stored only: views are drawn flat
    // in the order of their subviews.
    double zPosition() const { return m_zPosition; }
    void setZPosition(double position) { m_zPosition = position; }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    // Pixels per point of the view's backing store: the main screen's scale
    // unless set. Values not above 0 are refused.
    double contentScaleFactor() const;
    void setContentScaleFactor(double scale);

    // Identification, for finding views in code and in automation.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string identifier) { m_accessibilityIdentifier = std::move(identifier); }
    // This view or the first descendant (depth first, back to front) with the
    // tag; null when none. The pointer lives as long as the view stays in the
    // tree.
    View* viewWithTag(int tag);

    // Hierarchy. Adding a view that has a superview moves it; adding a view
    // to itself or to one of its descendants is refused (a cycle), and so is
    // a null view. The index is limited to the number of subviews. A view
    // added in front of the field being edited that takes the touches at the
    // field's middle ends that editing (endsEditingItCovers).
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void removeFromSuperview();
    // Moves a subview to the front (drawn last, hit first) or to the back;
    // nothing when view is not a subview.
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOfView(const View* view) const;
    // The window at the root of the tree, or null when the root is no window.
    Window* window() const;
    // Called after the superview changed (also to none).
    virtual void didMoveToSuperview() {}

    // The controller whose root view this is, or null. Set by the controller.
    ViewController* viewController() const { return m_viewController; }
    // A controller's root view answers its controller; any other view its
    // superview.
    Responder* nextResponder() const override;

    // Display. Marks the view's picture as changed, so the screen is drawn
    // again at the next refresh when the view lies in a window. Every setter
    // of what a view shows calls it; a subclass calls it when its own
    // drawing changes.
    void setNeedsDisplay();
    // For a view registered with setContentAnimating: whether its picture
    // still moves now (an animation that played its last loop no longer
    // does). True by default.
    virtual bool isContentAnimationRunning() const { return true; }

    // Layout. layoutIfNeeded (and each drawing pass) calls layoutSubviews
    // when the view was marked; the default does nothing. Marking also marks
    // the view as needing display, since its subviews may move.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Updates safe-area insets and runs pending layout in this whole subtree.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size that suits the view's content within size; the default is the
    // current size.
    virtual Size sizeThatFits(Size size) const;
    // Resizes the view to sizeThatFits(its current size), keeping its origin.
    void sizeToFit();

    // The parts of the view that the window's safe-area insets cover: for a
    // window the insets of the screen it covers; for a view in a window the
    // window's insets where they overlap the view; zero outside a window.
    virtual EdgeInsets safeAreaInsets() const;
    // Called during layout when the insets changed; the default marks the
    // view as needing layout.
    virtual void safeAreaInsetsDidChange() { setNeedsLayout(); }

    // Coordinates. A null view means the coordinates of this view's window
    // (or root view). Views in different trees convert through the screen,
    // where each root's frame lies.
    Point convertPoint(Point point, const View* toView) const;
    Point convertPointFrom(Point point, const View* fromView) const;
    Rect convertRect(const Rect& rect, const View* toView) const;
    Rect convertRectFrom(const Rect& rect, const View* fromView) const;

    // Hit testing: the deepest visible, interactive view under the point (in
    // this view's coordinates), front subviews first. A hidden view, one with
    // interaction off or one nearly transparent (alpha below 0.01) is not hit
    // and neither are its subviews. Subviews outside the bounds are not hit.
    virtual View* hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }

    // Touch handlers, for views that track touches. The defaults ignore them.
    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);

    // Gesture recognizers watch the touches that begin on this view or its
    // subviews, before the views hear of them (GestureRecognizer.h). The
    // view owns them. Adding one that another view has moves it.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // First responder: the one view that receives keyboard input (a text
    // field or text view being edited). Only views whose
    // canBecomeFirstResponder is true take it; taking it makes the previous
    // first responder resign. A view need not be in a window to take it.
    // Removing the first responder from its superview, or destroying it,
    // resigns it. Both return whether the view is (becomeFirstResponder) or
    // is no longer (resignFirstResponder) the first responder.
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Ends editing in this view's subtree: the first responder resigns when
    // it is this view or one of its descendants; one elsewhere keeps the
    // role. True when no view in the subtree is first responder afterwards.
    bool endEditing(EndEditingMode mode = EndEditingMode::Force);

    // Draws the view's own content into rect (its bounds), in the view's
    // coordinates, above the background and below the subviews. The default
    // draws nothing.
    virtual void draw(cairo_t* cr, const Rect& rect);
    // Draws, before the background and in the view's coordinates, what the
    // view lays under itself that its own alpha does not fade: a blurring
    // view's frosted picture of what lies behind it, so that a translucent
    // blur still hides that picture's details. The default draws nothing.
    virtual void drawBackdrop(cairo_t* cr);

    // Draws the badge, if any, in the view's coordinates; the renderer calls
    // it after the view's border.
    void drawBadge(cairo_t* cr) const;

    // Maps a point between this view's coordinates and its superview's (for
    // a root view, the screen's).
    Point convertToSuperview(Point point) const;
    Point convertFromSuperview(Point point) const;

protected:
    // For a view whose picture follows the clock (a spinner, an animated
    // image): while on, the screen is drawn at every refresh as long as the
    // view is in a window and shown (ScreenChanges).
    void setContentAnimating(bool animating);

    // Called after the view took or gave up the first-responder role.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Whether this view, placed over a text view being edited so that it
    // takes the touches meant for it, ends that editing (see addSubview).
    // True by default; a passing notice (a HUD) answers false.
    virtual bool endsEditingItCovers() const { return true; }

private:
    friend class ViewController;

    void attachSubview(std::shared_ptr<View> view, size_t index);
    // Makes the first responder resign when this view, just put in front of
    // it in its window, covers the middle of it: a page pushed or a popup
    // shown over a field ends its editing, as a covered field's window does,
    // so the keyboard never stays up over a page that hides the field.
    void endEditingCoveredByThis();
    // Whether views added here are shown over the game: this is a window or
    // a window's root controller's view.
    bool showsOverGame() const;
    void updateSafeAreaInsets();

    Point m_frameOrigin;
    Rect m_bounds;
    AffineTransform m_transform;
    double m_alpha = 1;
    bool m_hidden = false;
    Color m_backgroundColor = Color::clearColor();
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    Color m_borderColor = Color::blackColor();
    bool m_clipsToBounds = false;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    double m_zPosition = 0;
    double m_contentScaleFactor = 0;
    int m_tag = 0;
    std::string m_accessibilityIdentifier;
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    bool m_needsLayout = true;
    bool m_contentAnimating = false;
    EdgeInsets m_lastSafeAreaInsets;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    unsigned m_maskedCorners = 0;
    double m_cornerMaskRadius = 0;
    UserInterfaceStyle m_interfaceStyle = UserInterfaceStyle::Unspecified;
    std::optional<Color> m_tintColor;
    std::vector<LineLayer> m_lineLayers;
    std::optional<LinearGradient> m_backgroundGradient;
    std::optional<Badge> m_badge;
    ViewController* m_viewController = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
};

} // namespace ui
