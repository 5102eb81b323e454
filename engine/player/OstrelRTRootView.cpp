/*
 * Builds and lays out a view tree: a container in the root view, with the GL view and the child
 * views filling the container. Frame, status bar, safe area and cut-out changes all end in
 * runLayoutSubViews, which works out the container's rectangle and resizes the tree only when it
 * differs from m_containerViewFrame. That stored rectangle is also what keyboard offsets are
 * measured from and what new child views take their size from. The container and GL view must
 * exist before the first layout pass, because it uses them unchecked.
 */
#include "engine/player/OstrelRTRootView.h"

#include "engine/input/TextInput.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/NativeContext.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Screen.h"

namespace ostrel {
namespace {

// Drops the origin because the result is used in the container's own coordinates: a container at
// (0, 20, 320, 460) gives its children (0, 0, 320, 460).
ui::Rect sizedLike(const ui::Rect& frame)
{
    return ui::Rect(0, 0, frame.width(), frame.height());
}

constexpr const char* kConsoleButtonTitle = "JSConsole";
constexpr double kConsoleButtonFontSize = 15;
// Added to the title's size.
constexpr double kConsoleButtonPadWidth = 60;
constexpr double kConsoleButtonPadHeight = 15;
constexpr double kConsoleButtonRight = 25;
constexpr double kConsoleButtonBottom = 15;

} // namespace

std::shared_ptr<OstrelRTRootView> OstrelRTRootView::create()
{
    std::shared_ptr<OstrelRTRootView> view(new OstrelRTRootView());
    // Kept out of the constructor because buildSubviews calls shared_from_this, which works only
    // once a shared_ptr owns the view.
    view->buildSubviews();
    return view;
}

OstrelRTRootView::OstrelRTRootView()
    : ui::View(ui::Screen::mainScreen().bounds())
{
}

OstrelRTRootView::~OstrelRTRootView()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_statusBarObserver);
}

void OstrelRTRootView::buildSubviews()
{
    m_adapter.updateSafeArea(false);
    m_containerViewFrame = m_adapter.safeRect().intersection(ui::Screen::mainScreen().bounds());
    m_containerView = std::make_shared<ui::View>(m_containerViewFrame);
    addSubview(m_containerView);
    m_glView = std::make_shared<OstrelEAGLView>(sizedLike(m_containerViewFrame));
    m_containerView->addSubview(m_glView);
    // A strong pointer in the callback would keep the view alive for as long as the observer stays
    // registered.
    std::weak_ptr<OstrelRTRootView> weakSelf = std::static_pointer_cast<OstrelRTRootView>(shared_from_this());
    m_statusBarObserver = foundation::NotificationCenter::defaultCenter().addObserver(kStatusBarFrameNotification,
        [weakSelf](const foundation::Notification&) {
            if (auto self = weakSelf.lock())
                self->onOrientationChanged();
        });
}

void OstrelRTRootView::setFrame(const ui::Rect& frame)
{
    if (frame == this->frame())
        return;
    // Makes the next layout pass recompute the container even if the adapter reports no change in
    // the safe area.
    m_frameChanged = true;
    ui::View::setFrame(frame);
    // Compared in window coordinates and after the base class has taken the frame, so a view of
    // the screen's size that sits off its origin does not count as full screen.
    m_fullScreen = convertRect(bounds(), nullptr) == ui::Screen::mainScreen().bounds();
}

void OstrelRTRootView::layoutSubviews()
{
    runLayoutSubViews(false);
    ui::View::layoutSubviews();
}

void OstrelRTRootView::safeAreaInsetsDidChange()
{
    runLayoutSubViews(true);
}

void OstrelRTRootView::onOrientationChanged()
{
    if (m_fullScreen)
        setFrame(ui::Screen::mainScreen().bounds());
    // Forced because setFrame returns early when the bounds are the same, while the safe area may
    // still have moved within them.
    runLayoutSubViews(true);
}

void OstrelRTRootView::setNotch(bool useNotch)
{
    if (useNotch == m_useNotch)
        return;
    m_useNotch = useNotch;
    runLayoutSubViews(true);
}

void OstrelRTRootView::runLayoutSubViews(bool force)
{
    // A root view that does not cover the screen never sits under the
    // cut-out, so it may use all of its own area.
    const bool notch = m_fullScreen ? m_useNotch : true;
    const bool changed = m_adapter.updateSafeArea(notch);
    if (changed || m_frameChanged || force) {
        m_frameChanged = false;
        const ui::Rect inWindow = convertRect(bounds(), nullptr);
        // The intersection is done in window coordinates, then converted back because the
        // container is placed in this view. With a safe area spanning y 20 to 480 and a root view
        // spanning y 100 to 300, the target is y 100 to 300 in the window and y 0 to 200 here.
        ui::Rect target = m_adapter.safeRect().intersection(inWindow);
        // With no overlap the container takes the whole root view rather than an empty frame.
        if (target.isEmpty())
            target = inWindow;
        target = convertRectFrom(target, nullptr);
        // Compared with the stored resting frame, not the container's current one, so a pass that
        // changes nothing leaves a keyboard offset in place.
        if (!(target == m_containerViewFrame)) {
            m_containerViewFrame = target;
            // An edit box or keyboard bar placed for the old frame would be
            // out of place: the runtime's text input ends its editing.
            if (NativeContext* context = m_glView->context()) {
                if (TextInput* textInput = context->textInput())
                    textInput->hide();
            }
            m_containerView->setFrame(target);
            m_glView->setFrame(sizedLike(target));
            for (const auto& child : m_childViews)
                child->setFrame(sizedLike(target));
        }
    }
    // Outside the test above because the console view follows the root view's bounds, which can
    // change while the container's frame does not.
    if (m_consoleView)
        m_consoleView->setFrame(bounds());
}

void OstrelRTRootView::jsConsoleCreateButton(std::shared_ptr<ui::View> consoleView)
{
    // A second call is ignored, so the first console view stays in use.
    if (m_consoleButton || !consoleView)
        return;
    m_consoleView = std::move(consoleView);
    m_consoleView->setFrame(bounds());
    m_consoleView->setHidden(true);
    addSubview(m_consoleView);

    auto button = std::make_shared<ui::Button>();
    button->setBackgroundColor(ui::Color::rgba(0, 106.0 / 255, 178.0 / 255, 1));
    button->setBorderWidth(1);
    button->setBorderColor(ui::Color::blackColor());
    button->setTitle(kConsoleButtonTitle);
    button->setTitleColor(ui::Color::whiteColor());
    button->setTitleFont(ui::Font::systemFont(kConsoleButtonFontSize));
    button->setCornerRadius(15);
    const ui::Size title = ui::AttributedString(kConsoleButtonTitle).boundingSize({}, button->titleFont());
    // A title measuring 70 by 18 gives a button of 130 by 33.
    button->setFrame(ui::Rect(0, 0, title.width + kConsoleButtonPadWidth, title.height + kConsoleButtonPadHeight));
    // The button and its recognizer live as long as this view.
    button->addTouchUpInsideAction([this](ui::Button&) { onJsConsoleButton(); });
    button->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer& pan) { jsConsoleAction(static_cast<ui::PanGestureRecognizer&>(pan)); }));
    m_consoleButton = button;
    // Added after the console view so that it lies on top of it, and before the move to the
    // corner, which does nothing without a superview.
    addSubview(std::move(button));
    jsConsoleMoveButtonToCorner();
}

void OstrelRTRootView::jsConsoleMoveButtonToCorner()
{
    const ui::View* parent = m_consoleButton->superview();
    if (!parent)
        return;
    const ui::Rect area = parent->bounds();
    const ui::Rect frame = m_consoleButton->frame();
    // In a parent of 320 by 480, a button of 130 by 33 lands at x = 320 - 25 - 130 = 165 and y =
    // 480 - 15 - 33 = 432.
    m_consoleButton->setFrame(ui::Rect(area.maxX() - kConsoleButtonRight - frame.width(),
        area.maxY() - kConsoleButtonBottom - frame.height(), frame.width(), frame.height()));
}

void OstrelRTRootView::jsConsoleAction(ui::PanGestureRecognizer& pan)
{
    const ui::Point translation = pan.translationInView(this);
    const ui::Point center = m_consoleButton->center();
    m_consoleButton->setCenter({ center.x + translation.x, center.y + translation.y });
    // Resetting the translation makes each callback report only the movement since the last one.
    // Without it, a drag reported as 10 and then 15 would move the button by 25.
    pan.setTranslation({ 0, 0 }, this);
}

void OstrelRTRootView::onJsConsoleButton()
{
    if (m_consoleView)
        m_consoleView->setHidden(!m_consoleView->isHidden());
}

void OstrelRTRootView::addChildView(std::shared_ptr<ui::View> view)
{
    if (!view)
        return;
    view->setFrame(sizedLike(m_containerViewFrame));
    // Layout passes resize the views in this list, so a view missing from it would keep its old
    // size.
    m_childViews.push_back(view);
    m_containerView->addSubview(std::move(view));
}

void OstrelRTRootView::setFPSBoardEnable(bool enable)
{
    DARIzuduRaz::initWithEnabled(enable, *m_containerView);
}

void OstrelRTRootView::offsetForKeyBoard(double y, bool keyboardVisible)
{
    // Measured from the container's resting place: measured from where a
    // previous report moved it, a repeated report would undo the move.
    const double top = convertRect(m_containerViewFrame, nullptr).minY();
    const double d = y - top;
    // The shift goes only into the container's frame; m_containerViewFrame stays as it was, which
    // is what lets the other branch put the container back.
    if (d < 0 && keyboardVisible)
        m_containerView->setFrame(m_containerViewFrame.offsetBy(0, d));
    else
        m_containerView->setFrame(m_containerViewFrame);
}

void OstrelRTRootView::destroy()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_statusBarObserver);
    // Clears the token so that the destructor, which removes the observer again, no longer holds
    // the old registration.
    m_statusBarObserver = {};
    m_glView->destroy();
}

} // namespace ostrel
