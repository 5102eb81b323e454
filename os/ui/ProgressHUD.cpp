/*
 * Builds a view that fills its host and carries one box, the bezel, which holds the spinner, the
 * label and any custom view. Setters that change the box's size ask for a layout, and
 * layoutSubviews then measures the content, runs or stops the spinner and picks a place for the
 * box around the keyboard and the edited area. Each show raises m_generation; work that ends
 * later, such as a fade-out or the transcript line, keeps the number it started with and does
 * nothing once a newer show has changed it. The ways of hiding meet in finishHiding, which resets
 * the view before it runs the completion.
 */
#include "os/ui/ProgressHUD.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Animation.h"
#include "os/ui/Application.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/ViewInspection.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ui {

namespace {

// Used inside the box, around its content, and again outside it, between the box and the HUD's
// sides.
constexpr double kBezelMargin = 20;
constexpr double kSpacing = 8;
// Takes effect only for content under 10 points in a direction, since the two margins alone
// already make 40.
constexpr double kMinimumBezelSide = 50;
// The space kept between a toast and what the player is editing.
constexpr double kEditedGap = 10;

// The switch has no default case, so a compiler that checks enum switches can point out a mode
// added without a name. The empty string is reached only by a value outside the enum.
const char* modeName(ProgressHUDMode mode)
{
    switch (mode) {
    case ProgressHUDMode::Indeterminate:
        return "spinner";
    case ProgressHUDMode::CustomView:
        return "custom-view";
    case ProgressHUDMode::Text:
        return "text";
    }
    return "";
}

} // namespace

// Only the host's bounds are read; the HUD keeps no reference to the host and still has to be
// added to it.
ProgressHUD::ProgressHUD(const View& host)
    : ProgressHUD(host.bounds())
{
}

ProgressHUD::ProgressHUD(const Rect& frame)
    : View(frame)
{
    build();
    View::setHidden(true);
    // The observer goes with the HUD (the destructor removes it), so `this`
    // is alive whenever it runs.
    m_keyboardObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        Keyboard::kDidChangeFrameNotification, [this](const foundation::Notification&) { setNeedsLayout(); });
}

ProgressHUD::~ProgressHUD()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_keyboardObserver);
    // The timer's callback holds the HUD weakly and would find nothing, so this only spares an
    // idle firing.
    cancelDelayedHide();
}

// Runs once, from the constructor. The bezel, spinner and label then stay for the HUD's whole
// life, so the other methods use them without a null check; only the custom view may be absent.
void ProgressHUD::build()
{
    m_bezel = std::make_shared<View>();
    m_bezel->setBackgroundColor(Color::colorWithWhite(0, 0.8));
    m_bezel->setCornerRadius(5);
    m_bezel->setTintColor(m_contentColor);
    m_bezel->setUserInteractionEnabled(false);
    addSubview(m_bezel);
    m_indicator = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Large);
    m_indicator->setColor(m_contentColor);
    // layoutSubviews only starts and stops the spinner. This setting is what takes it out of sight
    // in the other modes.
    m_indicator->setHidesWhenStopped(true);
    m_bezel->addSubview(m_indicator);
    m_label = std::make_shared<Label>();
    m_label->setTextColor(m_contentColor);
    m_label->setFont(Font::boldSystemFont(16));
    m_label->setTextAlignment(TextAlignment::Center);
    // Zero lifts the limit on lines, so the label can wrap to whatever width layoutSubviews
    // measures with.
    m_label->setNumberOfLines(0);
    m_bezel->addSubview(m_label);
}

// The HUD is made by make_shared because its delayed callbacks reach it through weak_from_this.
std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& host, bool animated)
{
    auto hud = std::make_shared<ProgressHUD>(host);
    host.addSubview(hud);
    hud->showAnimated(animated);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const View& host)
{
    const auto& subviews = host.subviews();
    // Goes backwards because later subviews lie in front. Only direct children of the host are
    // looked at.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it);
        if (hud && hud->isShowing())
            return hud;
    }
    return nullptr;
}

Color ProgressHUD::bezelColor() const
{
    return m_bezel->backgroundColor();
}

void ProgressHUD::setBezelColor(const Color& color)
{
    m_bezel->setBackgroundColor(color);
}

void ProgressHUD::setContentColor(const Color& color)
{
    m_contentColor = color;
    m_indicator->setColor(color);
    m_label->setTextColor(color);
    // The tint is set on the bezel rather than on the custom view, so that a custom view put in
    // later takes it too.
    m_bezel->setTintColor(color);
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    m_mode = mode;
    setNeedsLayout();
}

std::string ProgressHUD::labelText() const
{
    return m_label->text();
}

void ProgressHUD::setLabelText(const std::string& text)
{
    m_label->setText(text);
    setNeedsLayout();
}

const Font& ProgressHUD::labelFont() const
{
    return m_label->font();
}

void ProgressHUD::setLabelFont(const Font& font)
{
    m_label->setFont(font);
    setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<View> view)
{
    // The old view is removed only while it is still in this box; if it has been moved to another
    // parent since, it stays there. A null view just empties the slot.
    if (m_customView && m_customView->superview() == m_bezel.get())
        m_customView->removeFromSuperview();
    m_customView = std::move(view);
    if (m_customView)
        m_bezel->addSubview(m_customView);
    setNeedsLayout();
}

void ProgressHUD::layoutSubviews()
{
    // Done first, because every measure below is taken from bounds(), which must already match the
    // host's present size.
    if (superview())
        setFrame(superview()->bounds());
    const bool spinner = m_mode == ProgressHUDMode::Indeterminate;
    // In CustomView mode without a view this is false, and the box is laid out with the label
    // alone.
    const bool custom = m_mode == ProgressHUDMode::CustomView && m_customView;
    if (spinner && m_showing)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    if (m_customView)
        m_customView->setHidden(!custom);

    // The label wraps within the HUD's width less the margins, or within the
    // room beside what the player is editing when the box has to go there.
    const auto measure = [&](double labelWidth) {
        BezelContent content;
        // An empty text counts as no label, so it adds neither height nor gap. The lower limit of
        // 0 matters in a very narrow HUD: 60 wide less 80 of margins would give -20.
        content.label = m_label->text().empty() ? Size {} : m_label->sizeThatFits({ std::max(0.0, labelWidth), 0 });
        if (spinner)
            content.top = m_indicator->bounds().size;
        else if (custom)
            content.top = m_customView->bounds().size;
        content.gap = content.top.height > 0 && content.label.height > 0 ? kSpacing : 0;
        const double contentWidth = std::max(content.top.width, content.label.width);
        content.height = content.top.height + content.gap + content.label.height;
        // For a 40 by 40 spinner over a 100 by 20 label the content is 100 wide and 40 + 8 + 20 =
        // 68 high, which makes a box of 140 by 108.
        content.bezel = Size { std::max(kMinimumBezelSide, contentWidth + 2 * kBezelMargin),
            std::max(kMinimumBezelSide, content.height + 2 * kBezelMargin) };
        return content;
    };
    // Four margins come off: two inside the box and two outside it. In a HUD 320 wide the label
    // may take 240, so the box is at most 280 wide for it and leaves 20 free on each side.
    BezelContent content = measure(bounds().width() - 4 * kBezelMargin);
    Rect bezel = Rect(bounds().midX() - content.bezel.width / 2, bezelMiddle(content.bezel.height) - content.bezel.height / 2,
        content.bezel.width, content.bezel.height);
    // The centred box is kept unless it overlaps the edited area. Then a box of the same size is
    // tried around that area, and after that one with its text wrapped narrower. When neither
    // finds a place, the centred box stands.
    if (const std::optional<Rect> edited = editedArea(); edited && bezel.intersects(*edited)) {
        if (std::optional<Rect> clear = placeBeside(*edited, content.bezel)) {
            bezel = *clear;
        } else if (const double room = widestRoomBeside(*edited) - 2 * kBezelMargin; room > 0) {
            // Wrapped to the room beside it, when that is what fits.
            const BezelContent narrow = measure(room);
            if (std::optional<Rect> beside = placeBeside(*edited, narrow.bezel)) {
                content = narrow;
                bezel = *beside;
            }
        }
    }
    m_bezel->setFrame(bezel);
    const double width = bezel.width(), height = bezel.height();
    const Size topSize = content.top, labelSize = content.label;
    const double gap = content.gap, contentHeight = content.height;

    // Shares out the spare height evenly, which matters when the minimum side made the box larger
    // than its content. With content 68 high in a box of 108, the top item starts at 20 and the
    // label at 20 + 40 + 8 = 68.
    double y = (height - contentHeight) / 2;
    const Rect top((width - topSize.width) / 2, y, topSize.width, topSize.height);
    if (spinner)
        m_indicator->setFrame(top);
    else if (custom)
        m_customView->setFrame(top);
    y += topSize.height + gap;
    m_label->setFrame(Rect((width - labelSize.width) / 2, y, labelSize.width, labelSize.height));
}

// In a HUD 800 high with 500 free above the keyboard, a box of 100 ends at 450 and stays centred
// on 400. One of 300 would end at 550, so it is centred on 250. One of 600 gets max(250, 300) =
// 300, which puts its top edge at 0.
double ProgressHUD::bezelMiddle(double bezelHeight) const
{
    const Rect area = bounds();
    const double freeBottom = keyboardFreeBottom();
    if (area.midY() + bezelHeight / 2 <= freeBottom)
        return area.midY();
    // Centred in what lies above the keyboard; at the HUD's top when even
    // that is too short for the box.
    const double freeTop = area.minY();
    return std::max((freeTop + freeBottom) / 2, freeTop + bezelHeight / 2);
}

double ProgressHUD::keyboardFreeBottom() const
{
    const Rect area = bounds();
    const Keyboard& keyboard = Keyboard::shared();
    const Window* window = this->window();
    // A window at or above the keyboard's level is not covered by it, so the whole HUD counts as
    // free.
    if (!keyboard.isVisible() || !window || window->windowLevel() >= Keyboard::kWindowLevel)
        return area.maxY();
    // The keyboard's frame is in the space the window itself lies in, so its origin is taken into
    // the window first and then into the HUD. The clamp makes a keyboard wholly below the HUD
    // cover nothing, and one reaching above its top leave a free height of 0.
    const Point keyboardTop = convertPointFrom(window->convertFromSuperview(keyboard.frame().origin), window);
    return std::clamp(keyboardTop.y, area.minY(), area.maxY());
}

std::optional<Rect> ProgressHUD::editedArea() const
{
    const View* responder = Application::shared().firstResponder();
    // Both views need a window for the conversion below to mean something. The ui:: is required,
    // since the member isShowing would otherwise hide the free function.
    if (!responder || !responder->window() || !window() || !ui::isShowing(*responder))
        return std::nullopt;
    // A field on a popup is read together with the popup's title and
    // answered with its buttons: the toast keeps off all of it.
    const View* popup = popupContentHolding(*responder);
    const View& area = popup ? *popup : *responder;
    return convertRectFrom(area.bounds(), &area);
}

// Tries the sides first, the wider one before the other and the right one on a tie, then above,
// then below. The result lies in the HUD's coordinates and above the keyboard.
std::optional<Rect> ProgressHUD::placeBeside(const Rect& edited, Size box) const
{
    const Rect area = bounds();
    const double top = area.minY(), bottom = keyboardFreeBottom();
    // Besides ruling out boxes that are too tall, this keeps the upper limit of the clamp below
    // from falling under its lower one, which std::clamp requires.
    if (box.height > bottom - top)
        return std::nullopt;
    // Level with the edited area's middle, kept in the free part.
    const double y = std::clamp(edited.midY() - box.height / 2, top, bottom - box.height);
    // Two gaps come off: one next to the edited area, one at the HUD's edge. In a HUD 800 wide
    // with the edited area from 300 to 500, both rooms are 280. A box 200 wide goes right, at 500
    // + 10 + 40 = 550, with 50 free on either side.
    const double rightRoom = area.maxX() - edited.maxX() - 2 * kEditedGap;
    const double leftRoom = edited.minX() - area.minX() - 2 * kEditedGap;
    if (rightRoom >= box.width && rightRoom >= leftRoom)
        return Rect(edited.maxX() + kEditedGap + (rightRoom - box.width) / 2, y, box.width, box.height);
    if (leftRoom >= box.width)
        return Rect(area.minX() + kEditedGap + (leftRoom - box.width) / 2, y, box.width, box.height);
    // Above or below it, centred across.
    const double x = area.midX() - box.width / 2;
    // With 200 free above the edited area and a box 100 high, 200 - 20 = 180 is enough, and the
    // box starts at 50, midway between the top and the area.
    if (edited.minY() - top - 2 * kEditedGap >= box.height)
        return Rect(x, top + (edited.minY() - top - box.height) / 2, box.width, box.height);
    if (bottom - edited.maxY() - 2 * kEditedGap >= box.height)
        return Rect(x, edited.maxY() + (bottom - edited.maxY() - box.height) / 2, box.width, box.height);
    return std::nullopt;
}

// The result is room for a whole box; layoutSubviews takes the bezel margins off to get a label
// width. It is negative when the edited area nearly fills the HUD's width, so the caller tests for
// that.
double ProgressHUD::widestRoomBeside(const Rect& edited) const
{
    const Rect area = bounds();
    return std::max(area.maxX() - edited.maxX(), edited.minX() - area.minX()) - 2 * kEditedGap;
}

View* ProgressHUD::hitTest(Point point, const Event* event)
{
    // Only a spinner blocks the host; a toast lets touches through.
    if (m_mode != ProgressHUDMode::Indeterminate)
        return nullptr;
    // The base test decides whether the point hits the HUD at all. Any hit, on the box or beside
    // it, is then answered with the HUD itself, so the touch does not reach the host's other
    // views.
    return View::hitTest(point, event) ? this : nullptr;
}

void ProgressHUD::showAnimated(bool animated)
{
    cancelDelayedHide();
    // Disowns a fade-out still under way: its end finds another number and leaves the HUD up. The
    // completion is then kept for the next hide.
    ++m_generation;
    m_showing = true;
    setHidden(false);
    setNeedsLayout();
    recordShow();
    if (!animated) {
        setAlpha(1);
        return;
    }
    // Set outside the animation, so the fade starts from 0 even if the HUD was partly visible.
    setAlpha(0);
    animate(kFadeDuration, [this] { setAlpha(1); });
}

void ProgressHUD::recordShow()
{
    if (!foundation::Transcript::shared().isOpen())
        return;
    // Callers often set the text and mode just after showing (a HUD made
    // and shown in one call), so the line is written once they are done.
    std::weak_ptr<View> weakSelf = weak_from_this();
    // Two shows before the run loop's next turn give one line, since the first closure finds the
    // number changed.
    const uint64_t generation = m_generation;
    const auto record = [weakSelf, generation] {
        auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock());
        if (self && self->m_generation == generation)
            foundation::Transcript::shared().record("hud", self->transcriptFields());
    };
    if (weakSelf.expired())
        record();
    else
        foundation::RunLoop::main().post(record);
}

nlohmann::json ProgressHUD::transcriptFields() const
{
    nlohmann::json fields = { { "mode", modeName(m_mode) }, { "text", labelText() } };
    // A custom view can be set while another mode hides it; its identifier is then left out.
    if (m_mode == ProgressHUDMode::CustomView && m_customView && !m_customView->accessibilityIdentifier().empty())
        fields["icon"] = m_customView->accessibilityIdentifier();
    if (const Window* window = this->window())
        fields["window"] = window->tag();
    return fields;
}

void ProgressHUD::hideAnimated(bool animated)
{
    cancelDelayedHide();
    // Hiding a HUD that is not up does nothing, and a completion that was set stays in place for a
    // later hide.
    if (!m_showing)
        return;
    if (!animated) {
        finishHiding();
        return;
    }
    const uint64_t generation = m_generation;
    std::weak_ptr<View> weakSelf = weak_from_this();
    // The check of m_showing covers hides that overlap: if two fades run, or an immediate hide
    // cuts in, the first to finish clears the flag and the other does nothing. The animation's own
    // result is ignored.
    animate(kFadeDuration, [this] { setAlpha(0); }, [weakSelf, generation](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock());
        if (self && self->m_generation == generation && self->m_showing)
            self->finishHiding();
    });
}

void ProgressHUD::hideAnimated(bool animated, double delay)
{
    // Written as a negation so that NaN is caught along with zero and negative delays. These and
    // an infinite delay hide the HUD straight away.
    if (!(delay > 0) || !std::isfinite(delay)) {
        hideAnimated(animated);
        return;
    }
    // One timer at most is pending, so the latest delayed hide replaces an earlier one.
    cancelDelayedHide();
    std::weak_ptr<View> weakSelf = weak_from_this();
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay));
    m_hideTimer = foundation::RunLoop::main().scheduleTimer(wait, foundation::TimerRepeat::Once,
        [weakSelf, animated](foundation::Timer&) {
            if (auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock())) {
                // Dropped first, so that the cancelDelayedHide inside hideAnimated does not
                // invalidate the timer from within its own callback.
                self->m_hideTimer.reset();
                self->hideAnimated(animated);
            }
        });
}

void ProgressHUD::cancelDelayedHide()
{
    if (m_hideTimer) {
        m_hideTimer->invalidate();
        m_hideTimer.reset();
    }
}

void ProgressHUD::finishHiding()
{
    // Its completion or its host may hold the last reference.
    std::shared_ptr<View> keep = weak_from_this().lock();
    m_showing = false;
    m_indicator->stopAnimating();
    setHidden(true);
    // Undoes the fade once the view is hidden, so the reset itself is not seen.
    setAlpha(1);
    if (m_removeOnHide)
        removeFromSuperview();
    // Taken out of the member before it runs, so the callback can set a new completion or show the
    // HUD again without this method overwriting that. The explicit clear is needed because a
    // moved-from std::function may still hold something.
    std::function<void()> completion = std::move(m_completion);
    m_completion = {};
    if (completion)
        completion();
}

} // namespace ui
