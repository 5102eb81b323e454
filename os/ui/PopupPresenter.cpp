/*
 * Shows a content view over a host with a mask behind it, keeps it clear of the keyboard and takes
 * it away again. The state runs from Hidden to Shown to Dismissing and back. While shown, the
 * container in the host owns the presenter and the presenter holds the container only weakly, so a
 * host that goes away takes the popup along; finishDismissal ends that ownership in the normal
 * case. The presenter must itself be owned by a shared_ptr, since showing and dismissing call
 * shared_from_this.
 */
#include "os/ui/PopupPresenter.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Keyboard.h"
#include "os/ui/View.h"
#include "os/ui/ViewInspection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {
namespace {

// FadeGrow starts from this scale and shrinks back to it: a 200 by 100 popup begins as 100 by 50.
constexpr double kGrowStartScale = 0.5;

// The view a popup puts into its host: the mask at the back, the content
// above it. It holds the presenter while the popup is shown, so the popup
// lives as long as it is on screen.
class PopupContainerView : public View {
public:
    PopupContainerView(const Rect& frame, std::shared_ptr<PopupPresenter> presenter)
        : View(frame)
        , m_presenter(std::move(presenter))
    {
    }
    // Called when the dismissal ends, so that someone still holding the removed container doesn't
    // keep the presenter alive.
    void releasePresenter() { m_presenter.reset(); }

private:
    std::shared_ptr<PopupPresenter> m_presenter;
};

// The texts a person reads on the content and the titles of its buttons,
// hidden views skipped.
void collectTexts(const View& view, nlohmann::json& texts, nlohmann::json& buttons)
{
    // A view that is all but transparent counts as hidden, and its whole subtree is skipped with
    // it.
    if (view.isHidden() || view.alpha() < 0.01)
        return;
    if (std::optional<std::string> text = ownText(view)) {
        if (dynamic_cast<const Button*>(&view))
            buttons.push_back(*text);
        else
            texts.push_back(*text);
    }
    for (const std::shared_ptr<View>& subview : view.subviews())
        collectTexts(*subview, texts, buttons);
}

} // namespace

// Climbs from the view until the parent is a popup container, and returns that direct child. With
// one popup nested in another the inner one wins; outside a popup the result is null.
const View* popupContentHolding(const View& view)
{
    for (const View* v = &view; v && v->superview(); v = v->superview()) {
        if (dynamic_cast<const PopupContainerView*>(v->superview()))
            return v;
    }
    return nullptr;
}

PopupPresenter::PopupPresenter(std::shared_ptr<View> content, Size size)
    : m_content(std::move(content))
    , m_size(size)
{
    // Only the size matters here; showInView sets the position.
    if (m_content)
        m_content->setFrame(Rect(m_content->frame().origin, size));
}

PopupPresenter::~PopupPresenter()
{
    stopObservingKeyboard();
}

// keyboardTop is the host's height when no keyboard is in the way. In a 320 by 480 host a centred
// 200 by 100 popup rests at y 190, or at 82 with the keyboard top at 264; one 300 high would land
// at -18 there and is held at 0. The Bottom layout sits directly on keyboardTop.
Rect PopupPresenter::restingFrame(Size host, double keyboardTop) const
{
    const Size size = m_content ? m_content->bounds().size : m_size;
    const double x = (host.width - size.width) / 2;
    if (m_layout == PopupLayout::Bottom)
        return Rect(x, keyboardTop - size.height, size.width, size.height);
    double y = (keyboardTop - size.height) / 2;
    // Above a keyboard the top stays on screen, where the popup's fields are.
    if (keyboardTop < host.height)
        y = std::max(0.0, y);
    return Rect(x, y, size.width, size.height);
}

// Without content, or while the popup is still shown or being dismissed, this returns without
// running the completion.
void PopupPresenter::showInView(View& host, std::function<void()> completion)
{
    // A host that went away took the popup with it.
    if (m_state != State::Hidden && m_container.expired()) {
        stopObservingKeyboard();
        m_state = State::Hidden;
    }
    if (m_state != State::Hidden || !m_content)
        return;
    // Marks this showing, so that the end of an earlier dismissal's animation can't be taken for
    // its own.
    ++m_generation;
    m_state = State::Shown;

    auto container = std::make_shared<PopupContainerView>(host.bounds(), shared_from_this());
    m_mask = std::make_shared<View>(container->bounds());
    m_mask->setBackgroundColor(m_maskType == PopupMaskType::Black ? Color::colorWithWhite(0, kMaskAlpha) : Color::clearColor());
    // The presenter owns the mask and the mask owns this action, so a strong reference would keep
    // both alive for good.
    std::weak_ptr<PopupPresenter> weakSelf = weak_from_this();
    m_mask->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer&) {
        if (auto self = weakSelf.lock())
            self->maskTapped();
    }));
    container->addSubview(m_mask);
    // The content may sit in another view or carry a transform and alpha from elsewhere, so it
    // starts from a known state.
    m_content->removeFromSuperview();
    m_content->setTransform(AffineTransform::identity());
    m_content->setAlpha(1);
    container->addSubview(m_content);
    // This and the addSubview below must come before the resting frame is worked out:
    // keyboardTopInHost locks m_container and climbs from it to the root view.
    m_container = container;
    host.addSubview(container);

    const Size hostSize = container->bounds().size;
    const bool underKeyboard = m_followsKeyboard && Keyboard::shared().isVisible();
    m_content->setFrame(restingFrame(hostSize, underKeyboard ? keyboardTopInHost(Keyboard::shared().frame()) : hostSize.height));
    // Recorded before animateIn, which makes fading content transparent; collectTexts would then
    // skip it.
    recordShow();
    if (m_followsKeyboard)
        observeKeyboard();
    animateIn(std::move(completion));
}

void PopupPresenter::animateIn(std::function<void()> completion)
{
    // showInView has already put the content at its resting place. It is remembered, the content
    // jumps to the away pose, and the animation brings it back.
    const Rect resting = m_content->frame();
    moveAway();
    animate(kShowDuration, [this, resting] {
        m_mask->setAlpha(1);
        m_content->setAlpha(1);
        m_content->setTransform(AffineTransform::identity());
        m_content->setFrame(resting);
    }, [completion = std::move(completion)](bool) {
        if (completion)
            completion();
    });
}

// The pose a showing starts from and a dismissal ends in, so the popup leaves the way it came.
// SlideFromBottom keeps the alpha and places the content just below the host's bottom edge.
void PopupPresenter::moveAway()
{
    m_mask->setAlpha(0);
    switch (m_style) {
    case PopupPresentationStyle::Fade:
        m_content->setAlpha(0);
        break;
    case PopupPresentationStyle::FadeGrow:
        m_content->setAlpha(0);
        m_content->setTransform(AffineTransform::scale(kGrowStartScale, kGrowStartScale));
        break;
    case PopupPresentationStyle::SlideFromBottom: {
        const Rect frame = m_content->frame();
        m_content->setFrame(Rect(frame.minX(), m_mask->bounds().height(), frame.width(), frame.height()));
        break;
    }
    }
}

void PopupPresenter::maskTapped()
{
    if (m_state != State::Shown)
        return;
    // A handler replaces the built-in behaviour: m_dismissOnMaskTouched isn't looked at, and the
    // handler dismisses the popup if it wants to.
    if (m_maskTouchedHandler) {
        // The handler may drop the last outside reference to this presenter.
        auto keep = shared_from_this();
        m_maskTouchedHandler(*this);
        return;
    }
    if (m_dismissOnMaskTouched)
        dismiss();
}

// Each completion runs once: at once when the popup is already hidden, otherwise after the
// dismissal, which later calls join instead of starting another.
void PopupPresenter::dismiss(std::function<void()> completion)
{
    if (m_state == State::Hidden) {
        if (completion)
            completion();
        return;
    }
    if (completion)
        m_dismissCompletions.push_back(std::move(completion));
    if (m_state == State::Dismissing)
        return;
    m_state = State::Dismissing;
    // From here on a keyboard movement must not pull the content back to a resting frame.
    stopObservingKeyboard();
    // With the host gone there is nothing to animate.
    if (m_container.expired()) {
        finishDismissal();
        return;
    }
    animate(kDismissDuration, [this] { moveAway(); }, [weakSelf = weak_from_this(), generation = m_generation](bool) {
        auto self = weakSelf.lock();
        // If the popup was shown again and is being dismissed a second time, the state alone would
        // match; the generation keeps the first animation's end from cutting the second short.
        if (self && self->m_generation == generation && self->m_state == State::Dismissing)
            self->finishDismissal();
    });
}

void PopupPresenter::finishDismissal()
{
    // The container may hold the last reference to this presenter.
    auto keep = shared_from_this();
    // The popup leaves its host as one view, the content still inside.
    if (auto container = std::static_pointer_cast<PopupContainerView>(m_container.lock())) {
        container->removeFromSuperview();
        container->releasePresenter();
    }
    m_content->removeFromSuperview();
    m_content->setTransform(AffineTransform::identity());
    m_content->setAlpha(1);
    m_container.reset();
    m_mask.reset();
    m_state = State::Hidden;
    // The list is moved out and the state is already Hidden, so a completion may show the popup
    // again or call dismiss without disturbing this loop.
    std::vector<std::function<void()>> completions = std::move(m_dismissCompletions);
    m_dismissCompletions.clear();
    for (const std::function<void()>& completion : completions)
        completion();
}

void PopupPresenter::observeKeyboard()
{
    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<PopupPresenter> weakSelf = weak_from_this();
    for (bool showing : { true, false }) {
        const char* name = showing ? Keyboard::kWillShowNotification : Keyboard::kWillHideNotification;
        m_keyboardObservers.push_back(center.addObserver(name, [weakSelf, showing](const foundation::Notification& note) {
            if (auto self = weakSelf.lock())
                self->keyboardWillMove(note, showing);
        }));
    }
}

void PopupPresenter::stopObservingKeyboard()
{
    for (foundation::ObserverToken token : m_keyboardObservers)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
    m_keyboardObservers.clear();
}

void PopupPresenter::keyboardWillMove(const foundation::Notification& notification, bool showing)
{
    if (m_state != State::Shown || m_container.expired())
        return;
    const nlohmann::json& info = notification.userInfo;
    const Size hostSize = m_mask->bounds().size;
    // A hiding keyboard leaves the whole host free, so its end frame isn't needed.
    const double top = showing ? keyboardTopInHost(Keyboard::frameFromUserInfo(info, Keyboard::kFrameEndUserInfoKey)) : hostSize.height;
    const Rect target = restingFrame(hostSize, top);
    double duration = Keyboard::kAnimationDuration;
    if (info.is_object() && info.contains(Keyboard::kAnimationDurationUserInfoKey)
        && info[Keyboard::kAnimationDurationUserInfoKey].is_number())
        duration = info[Keyboard::kAnimationDurationUserInfoKey].get<double>();
    // Using the keyboard's own duration and curve makes the popup move in step with it.
    animate(duration, [this, target] { m_content->setFrame(target); }, {}, Keyboard::animationCurveFromUserInfo(info));
}

// Converts the keyboard's top edge from screen to container coordinates by way of the root view,
// then clamps it. For a container 300 high whose top is at 100 on screen, a keyboard at 264 gives
// 164; one at 500 gives 400, clamped to 300, the same as no keyboard. An empty frame also counts
// as no keyboard.
double PopupPresenter::keyboardTopInHost(const Rect& keyboardOnScreen) const
{
    auto container = m_container.lock();
    if (!container || keyboardOnScreen.isEmpty())
        return m_mask ? m_mask->bounds().height() : 0;
    const View* root = container.get();
    while (root->superview())
        root = root->superview();
    const Point inRoot = root->convertFromSuperview(keyboardOnScreen.origin);
    const double height = container->bounds().height();
    return std::clamp(container->convertPointFrom(inRoot, root).y, 0.0, height);
}

void PopupPresenter::recordShow() const
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    // The view tree is walked only when there is an open transcript to write to.
    if (!transcript.isOpen())
        return;
    nlohmann::json texts = nlohmann::json::array();
    nlohmann::json buttons = nlohmann::json::array();
    collectTexts(*m_content, texts, buttons);
    transcript.record("popup", { { "texts", texts }, { "buttons", buttons } });
}

} // namespace ui
