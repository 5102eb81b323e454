#include "os/ui/ProgressHUD.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Animation.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ui {

namespace {

constexpr double kBezelMargin = 20;
constexpr double kSpacing = 8;
constexpr double kMinimumBezelSide = 50;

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
    cancelDelayedHide();
}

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
    m_indicator->setHidesWhenStopped(true);
    m_bezel->addSubview(m_indicator);
    m_label = std::make_shared<Label>();
    m_label->setTextColor(m_contentColor);
    m_label->setFont(Font::boldSystemFont(16));
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setNumberOfLines(0);
    m_bezel->addSubview(m_label);
}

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
    if (m_customView && m_customView->superview() == m_bezel.get())
        m_customView->removeFromSuperview();
    m_customView = std::move(view);
    if (m_customView)
        m_bezel->addSubview(m_customView);
    setNeedsLayout();
}

void ProgressHUD::layoutSubviews()
{
    if (superview())
        setFrame(superview()->bounds());
    const bool spinner = m_mode == ProgressHUDMode::Indeterminate;
    const bool custom = m_mode == ProgressHUDMode::CustomView && m_customView;
    if (spinner && m_showing)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    if (m_customView)
        m_customView->setHidden(!custom);

    // The label wraps within the HUD's width less the margins.
    const double maxWidth = std::max(0.0, bounds().width() - 4 * kBezelMargin);
    const Size labelSize = m_label->text().empty() ? Size {} : m_label->sizeThatFits({ maxWidth, 0 });
    Size topSize;
    if (spinner)
        topSize = m_indicator->bounds().size;
    else if (custom)
        topSize = m_customView->bounds().size;
    const double gap = topSize.height > 0 && labelSize.height > 0 ? kSpacing : 0;
    const double contentWidth = std::max(topSize.width, labelSize.width);
    const double contentHeight = topSize.height + gap + labelSize.height;
    const double width = std::max(kMinimumBezelSide, contentWidth + 2 * kBezelMargin);
    const double height = std::max(kMinimumBezelSide, contentHeight + 2 * kBezelMargin);
    m_bezel->setFrame(Rect(bounds().midX() - width / 2, bezelMiddle(height) - height / 2, width, height));

    double y = (height - contentHeight) / 2;
    const Rect top((width - topSize.width) / 2, y, topSize.width, topSize.height);
    if (spinner)
        m_indicator->setFrame(top);
    else if (custom)
        m_customView->setFrame(top);
    y += topSize.height + gap;
    m_label->setFrame(Rect((width - labelSize.width) / 2, y, labelSize.width, labelSize.height));
}

double ProgressHUD::bezelMiddle(double bezelHeight) const
{
    const Rect area = bounds();
    const Keyboard& keyboard = Keyboard::shared();
    const Window* window = this->window();
    // The keyboard's own window (an accessory bar's HUD) is never under it.
    if (!keyboard.isVisible() || !window || window->windowLevel() >= Keyboard::kWindowLevel)
        return area.midY();
    const Point keyboardTop = convertPointFrom(window->convertFromSuperview(keyboard.frame().origin), window);
    if (area.midY() + bezelHeight / 2 <= keyboardTop.y)
        return area.midY();
    // Centred in what lies above the keyboard; at the HUD's top when even
    // that is too short for the box.
    const double freeTop = area.minY();
    const double freeBottom = std::max(freeTop, keyboardTop.y);
    return std::max((freeTop + freeBottom) / 2, freeTop + bezelHeight / 2);
}

View* ProgressHUD::hitTest(Point point, const Event* event)
{
    // Only a spinner blocks the host; a toast lets touches through.
    if (m_mode != ProgressHUDMode::Indeterminate)
        return nullptr;
    return View::hitTest(point, event) ? this : nullptr;
}

void ProgressHUD::showAnimated(bool animated)
{
    cancelDelayedHide();
    ++m_generation;
    m_showing = true;
    setHidden(false);
    setNeedsLayout();
    recordShow();
    if (!animated) {
        setAlpha(1);
        return;
    }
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
    if (m_mode == ProgressHUDMode::CustomView && m_customView && !m_customView->accessibilityIdentifier().empty())
        fields["icon"] = m_customView->accessibilityIdentifier();
    if (const Window* window = this->window())
        fields["window"] = window->tag();
    return fields;
}

void ProgressHUD::hideAnimated(bool animated)
{
    cancelDelayedHide();
    if (!m_showing)
        return;
    if (!animated) {
        finishHiding();
        return;
    }
    const uint64_t generation = m_generation;
    std::weak_ptr<View> weakSelf = weak_from_this();
    animate(kFadeDuration, [this] { setAlpha(0); }, [weakSelf, generation](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock());
        if (self && self->m_generation == generation && self->m_showing)
            self->finishHiding();
    });
}

void ProgressHUD::hideAnimated(bool animated, double delay)
{
    if (!(delay > 0) || !std::isfinite(delay)) {
        hideAnimated(animated);
        return;
    }
    cancelDelayedHide();
    std::weak_ptr<View> weakSelf = weak_from_this();
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay));
    m_hideTimer = foundation::RunLoop::main().scheduleTimer(wait, foundation::TimerRepeat::Once,
        [weakSelf, animated](foundation::Timer&) {
            if (auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock())) {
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
    setAlpha(1);
    if (m_removeOnHide)
        removeFromSuperview();
    std::function<void()> completion = std::move(m_completion);
    m_completion = {};
    if (completion)
        completion();
}

} // namespace ui
