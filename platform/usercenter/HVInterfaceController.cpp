#include "platform/usercenter/HVInterfaceController.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserDefault.h"
#include "platform/core/HVViewFrame.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVNoticeView.h"
#include "platform/usercenter/HVServicePageView.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Animation.h"
#include "os/ui/Application.h"
#include "os/ui/Transition.h"
#include "os/ui/ViewInspection.h"

#include <algorithm>

namespace {

// YES while the panel is docked left; absent until the first load.
constexpr const char* kInterfaceHabitKey = "hv_userInterfaceHabitKey";

constexpr double kAdvertFadeDuration = 0.33;
constexpr double kDockFlipDuration = 0.6;
constexpr double kRotationDuration = 0.4;

void recordPage(const char* action, const HVBaseView& page)
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    if (transcript.isOpen())
        transcript.record("panel-page", { { "action", action }, { "class", ui::viewClassName(page) } });
}

HVPageType pageTypeOf(const HVBaseView* page)
{
    if (dynamic_cast<const HVNoticeView*>(page))
        return HVPageTypeNotice;
    if (dynamic_cast<const HVAdvertView*>(page))
        return HVPageTypeAdvert;
    if (dynamic_cast<const HVServicePageView*>(page))
        return HVPageTypeService;
    return HVPageTypeNormal;
}

bool serviceSwitchOn()
{
    const auto& feature = HVFeatureSettingHelper::defaultFeature().feature();
    return feature && feature->service;
}

void setImageNamed(ui::Button& button, const std::string& name)
{
    if (auto image = hv_imagePathForResource(name))
        button.setImage(*image);
}

// The bundle image redrawn to a square of side points, drawn in the tint.
void setTemplateImage(ui::Button& button, const std::string& name, double side, const ui::Color& tint)
{
    auto image = hv_imagePathForResource(name);
    if (!image)
        return;
    if (auto resized = hv_imageResizeTo(*image, { side, side }))
        button.setImage(*resized->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    button.setTintColor(tint);
}

} // namespace

unsigned HVInterfaceController::supportedInterfaceOrientations() const
{
    return static_cast<unsigned>(HVConfigure::orientationMask());
}

void HVInterfaceController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    if (HVUserDefault::hv_objectForKey(kInterfaceHabitKey).is_null()) {
        m_direction = 0;
        HVUserDefault::hv_setBool(true, kInterfaceHabitKey);
    } else {
        m_direction = HVUserDefault::hv_boolForKey(kInterfaceHabitKey) ? 0 : 1;
    }
    readOrientation();
    // A game that allows both landscapes lays out for the home side on the
    // right until the first turn, however the device is held.
    if (HVConfigure::orientationMask() == ui::kInterfaceOrientationMaskLandscape)
        m_orientation = static_cast<int>(ui::InterfaceOrientation::LandscapeLeft);
    resetSubviews();
}

void HVInterfaceController::readOrientation()
{
    m_orientation = static_cast<int>(ui::Application::shared().statusBarOrientation());
}

void HVInterfaceController::viewWillTransitionToSize(ui::Size size)
{
    ui::ViewController::viewWillTransitionToSize(size);
    // The status bar takes its new orientation only after the controllers
    // heard of the turn, so the orientation is read once the turn is done.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::dispatchMainAsync([weak] {
        auto self = std::static_pointer_cast<HVInterfaceController>(weak.lock());
        if (!self)
            return;
        self->readOrientation();
        ui::animate(kRotationDuration, [&] { self->resetSubviews(); });
    });
}

// Stack operations.

std::shared_ptr<HVBaseView> HVInterfaceController::topView() const
{
    return m_views.empty() ? nullptr : m_views.back();
}

void HVInterfaceController::setRootView(std::shared_ptr<HVBaseView> page, bool animation)
{
    view()->endEditing();
    // The view layer's transitions start from what the panel shows before
    // the change, so the transition begins first.
    if (animation && page) {
        if (dynamic_cast<HVAdvertView*>(page.get()))
            ui::beginTransition(*view(), { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kAdvertFadeDuration });
        else
            addPushTransition();
    }
    setRootView(std::move(page));
}

void HVInterfaceController::setRootView(std::shared_ptr<HVBaseView> page)
{
    if (!page)
        return;
    for (const auto& old : m_views) {
        old->viewWillDisAppear();
        old->removeFromSuperview();
    }
    m_views.clear();
    m_rootView = page;
    page->viewWillAppear();
    page->setFrame(rootFrame());
    view()->addSubview(page);
    m_views.push_back(page);
    page->setHidden(false);
    page->viewDidAppear();
    recordPage("root", *page);
    resetSubviews();
}

void HVInterfaceController::pushView(std::shared_ptr<HVBaseView> page, bool animated)
{
    if (!page)
        return;
    view()->endEditing();
    if (animated)
        addPushTransition();
    page->setFrame(pushFrame());
    const std::shared_ptr<HVBaseView> covered = topView();
    if (covered) {
        covered->viewWillDisAppear();
        covered->setHidden(true);
    }
    page->viewWillAppear();
    view()->addSubview(page);
    page->viewDidAppear();
    m_views.push_back(page);
    // The new page stands exactly where the panel stands; on an empty stack
    // there is nothing to copy and it takes the root's place.
    page->setFrame(covered ? covered->frame() : rootFrame());
    recordPage("push", *page);
    resetSubviews();
}

void HVInterfaceController::pushViews(const std::vector<std::shared_ptr<HVBaseView>>& pages, bool animated)
{
    // No pages: nothing, rather than hiding the top page and showing none.
    if (pages.empty())
        return;
    if (pages.size() > 1) {
        const std::shared_ptr<HVBaseView> covered = topView();
        if (covered) {
            covered->viewWillDisAppear();
            covered->setHidden(true);
        }
        const ui::Rect frame = covered ? covered->frame() : rootFrame();
        for (size_t i = 0; i + 1 < pages.size(); ++i) {
            const auto& page = pages[i];
            if (!page)
                continue;
            page->setFrame(pushFrame());
            page->setHidden(true);
            view()->addSubview(page);
            page->setFrame(frame);
            m_views.push_back(page);
            recordPage("push", *page);
        }
    }
    pushView(pages.back(), animated);
}

void HVInterfaceController::popViewAnimated(bool animated)
{
    view()->endEditing();
    const std::shared_ptr<HVBaseView> top = topView();
    // An empty stack has nothing to pop.
    if (!top)
        return;
    if (animated)
        addPushTransition();
    top->setHidden(true);
    top->viewWillDisAppear();
    top->removeFromSuperview();
    m_views.pop_back();
    recordPage("pop", *top);
    if (const auto uncovered = topView()) {
        uncovered->viewWillAppear();
        uncovered->setHidden(false);
        uncovered->viewDidAppear();
    }
    resetSubviews();
}

void HVInterfaceController::popToView(const std::shared_ptr<HVBaseView>& page, bool animated)
{
    view()->endEditing();
    const auto found = std::find(m_views.begin(), m_views.end(), page);
    if (!page || found == m_views.end() || *found == m_views.back())
        return;
    if (animated)
        addPushTransition();
    m_views.back()->viewWillDisAppear();
    const size_t keep = static_cast<size_t>(found - m_views.begin()) + 1;
    while (m_views.size() > keep) {
        const std::shared_ptr<HVBaseView> removed = m_views.back();
        removed->removeFromSuperview();
        m_views.pop_back();
        recordPage("pop", *removed);
    }
    page->viewWillAppear();
    page->setHidden(false);
    page->viewDidAppear();
    resetSubviews();
}

void HVInterfaceController::popToRootViewAnimated(bool animated)
{
    view()->endEditing();
    if (m_views.size() < 2)
        return;
    popToView(m_views.front(), animated);
}

ui::Rect HVInterfaceController::rootFrame()
{
    const double width = HVInterfaceHelper::hv_interfaceWidth();
    const double height = HVInterfaceHelper::hv_interfaceHeight();
    if (HVInterfaceHelper::hv_isHorizontalScreenGame())
        return { 0, 0, width, height };
    const double bottomInset
        = HVInterfaceHelper::hv_isIPhoneXSeries() ? HVInterfaceHelper::hv_safeAreaInsets().bottom : 0;
    return { 0, HVInterfaceHelper::hv_deviceHeight() - height - bottomInset, width, height };
}

ui::Rect HVInterfaceController::pushFrame()
{
    if (HVInterfaceHelper::hv_isHorizontalScreenGame())
        return rootFrame();
    const double width = HVInterfaceHelper::hv_interfaceWidth();
    const double height = HVInterfaceHelper::hv_interfaceHeight();
    return { 0, HVInterfaceHelper::hv_deviceHeight() - height - dp(10), width, height };
}

void HVInterfaceController::addPushTransition()
{
    ui::Transition transition;
    transition.type = ui::TransitionType::Push;
    // Pages come in from the open side of the panel.
    transition.from = m_direction == 0 ? ui::TransitionEdge::FromRight : ui::TransitionEdge::FromLeft;
    transition.duration = HVInterfaceHelper::hv_isHorizontalScreenGame() ? 0.6 : 0.4;
    ui::beginTransition(*view(), transition);
}

// The bar.

void HVInterfaceController::serviceButtonEvent()
{
    pushView(std::make_shared<HVServicePageView>(), true);
}

void HVInterfaceController::closeButtonEvent()
{
    if (auto notice = std::dynamic_pointer_cast<HVNoticeView>(topView()))
        notice->closeEvent();
}

void HVInterfaceController::arrowButtonEvent()
{
    m_direction = 1 - m_direction;
    HVUserDefault::hv_setBool(m_direction == 0, kInterfaceHabitKey);
    ui::Transition transition;
    transition.type = ui::TransitionType::CrossDissolve;
    transition.duration = kDockFlipDuration;
    ui::transitionWithView(*view(), transition, [this] { resetSubviews(); });
}

void HVInterfaceController::resetSubviews()
{
    const std::shared_ptr<HVBaseView> page = topView();
    const HVPageType type = pageTypeOf(page.get());
    if (page)
        page->setPageType(type);

    const bool landscapeGame = HVInterfaceHelper::hv_isHorizontalScreenGame();
    ui::View& strip = *topToolView();
    ui::Button& service = *serviceButton();
    ui::Button& close = *closeButton();
    ui::Button& arrow = *arrowButton();
    service.setHidden(type != HVPageTypeNormal || !serviceSwitchOn());
    close.setHidden(type != HVPageTypeNotice);
    arrow.setHidden(type == HVPageTypeAdvert);
    strip.setHidden(landscapeGame || type == HVPageTypeAdvert);

    if (type == HVPageTypeAdvert) {
        page->setFrame(view()->bounds());
        return;
    }
    ui::Button& anchor = type == HVPageTypeNotice ? close : service;
    if (m_orientation == 3 || m_orientation == 4)
        layoutLandscape(page.get(), anchor);
    else if (m_orientation == 1)
        layoutPortrait(page.get());
}

void HVInterfaceController::layoutLandscape(HVBaseView* page, ui::Button& anchor)
{
    const bool notched = HVInterfaceHelper::hv_isIPhoneXSeries();
    const ui::EdgeInsets insets = HVInterfaceHelper::hv_safeAreaInsets();
    // With no page the bar is laid out around an empty rectangle.
    ui::Rect frame = page ? page->frame() : ui::Rect();
    if (page) {
        if (m_direction == 0)
            frame.origin.x = m_orientation == 3 && notched ? insets.left : 0;
        else
            frame.origin.x = HVInterfaceHelper::hv_deviceHeight() - frame.size.width
                - (m_orientation == 4 && notched ? insets.right : 0);
        page->setFrame(frame);
        // A move alone lays nothing out, yet a page may place its parts by
        // the dock side (the main page's tab strip keeps to the screen edge).
        page->setNeedsLayout();
    }
    const double centerY = frame.midY();
    ui::Button& service = *serviceButton();
    ui::Button& close = *closeButton();
    ui::Button& arrow = *arrowButton();
    setHv_top(service, centerY - dp(35));
    setHv_top(close, centerY - dp(18));
    if (m_direction == 0) {
        setHv_left(service, frame.maxX());
        service.setCornerMask(ui::kRectCornerTopRight | ui::kRectCornerBottomRight, dp(10));
        setHv_left(close, frame.maxX() + dp(10));
        setHv_left(arrow, hv_right(anchor) + dp(20));
        setImageNamed(arrow, "arrow_left");
    } else {
        setHv_right(service, frame.minX());
        service.setCornerMask(ui::kRectCornerTopLeft | ui::kRectCornerBottomLeft, dp(10));
        setHv_right(close, frame.minX() - dp(10));
        setHv_right(arrow, hv_left(anchor) - dp(20));
        setImageNamed(arrow, "arrow_right");
    }
    setHv_top(arrow, centerY - dp(14));
}

void HVInterfaceController::layoutPortrait(HVBaseView* page)
{
    const double width = HVInterfaceHelper::hv_interfaceWidth();
    const bool left = m_direction == 0;
    ui::Rect frame = page ? page->frame() : ui::Rect();
    if (page) {
        frame.origin.x = left ? 0 : HVInterfaceHelper::hv_deviceWidth() - width;
        page->setFrame(frame);
        page->setCornerMask(left ? ui::kRectCornerBottomRight : ui::kRectCornerBottomLeft, dp(20));
    }
    ui::View& strip = *topToolView();
    strip.setFrame({ frame.minX(), frame.minY() - dp(40), width, dp(40) });
    strip.setCornerMask(left ? ui::kRectCornerTopRight : ui::kRectCornerTopLeft, dp(20));

    ui::Button& service = *serviceButton();
    ui::Button& close = *closeButton();
    ui::Button& arrow = *arrowButton();
    setHv_centerY(service, hv_centerY(strip));
    setHv_centerY(close, hv_centerY(strip));
    if (left) {
        setHv_right(service, hv_right(strip) - dp(20));
        setHv_left(close, dp(10));
        setHv_left(arrow, frame.maxX() + dp(20));
        setImageNamed(arrow, "arrow_left");
    } else {
        setHv_left(service, hv_left(strip) + dp(20));
        setHv_right(close, hv_right(strip) - dp(10));
        setHv_right(arrow, frame.minX() - dp(20));
        setImageNamed(arrow, "arrow_right");
    }
    setHv_top(arrow, frame.minY() + dp(60));
}

// Controls, made on first access.

const std::shared_ptr<ui::View>& HVInterfaceController::topToolView()
{
    if (!m_topToolView) {
        m_topToolView = std::make_shared<ui::View>();
        m_topToolView->setBackgroundColor(hv_themeDarkBgColor());
        m_topToolView->setHidden(HVInterfaceHelper::hv_isHorizontalScreenGame());
        view()->addSubview(m_topToolView);
    }
    return m_topToolView;
}

const std::shared_ptr<ui::Button>& HVInterfaceController::serviceButton()
{
    if (!m_serviceButton)
        m_serviceButton = makeServiceButton();
    return m_serviceButton;
}

const std::shared_ptr<ui::Button>& HVInterfaceController::closeButton()
{
    if (!m_closeButton)
        m_closeButton = makeCloseButton();
    return m_closeButton;
}

const std::shared_ptr<ui::Button>& HVInterfaceController::arrowButton()
{
    if (!m_arrowButton) {
        m_arrowButton = std::make_shared<ui::Button>(ui::Rect(0, 0, dp(18), dp(28)));
        addAction(*m_arrowButton, &HVInterfaceController::arrowButtonEvent);
        view()->addSubview(m_arrowButton);
    }
    return m_arrowButton;
}

std::shared_ptr<ui::Button> HVInterfaceController::makeServiceButton()
{
    auto button = std::make_shared<ui::Button>();
    setImageNamed(*button, "service");
    button->setTitleColor(hv_themeColor());
    button->setTitleFont(hv_regularFontOfSize(11));
    if (HVInterfaceHelper::hv_isHorizontalScreenGame()) {
        button->setTitle("客\n服");
        button->setTitleNumberOfLines(2);
        button->setFrame({ 0, 0, dp(36), dp(80) });
        button->setBackgroundColor(hv_themeDarkBgColor());
        hv_setImageUpTitleDownWithSpacing(*button, dp(8));
    } else {
        button->setTitle("客服");
        button->setFrame({ 0, 0, dp(72), dp(36) });
        hv_setImagePositionWithType(*button, HVButtonImagePositionLeft, dp(6));
    }
    addAction(*button, &HVInterfaceController::serviceButtonEvent);
    insertAboveTopToolView(button);
    return button;
}

std::shared_ptr<ui::Button> HVInterfaceController::makeCloseButton()
{
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, dp(36), dp(36)));
    if (HVInterfaceHelper::hv_isHorizontalScreenGame())
        setTemplateImage(*button, "close", dp(36), hv_themeColor());
    else
        setTemplateImage(*button, "white_close", dp(15), ui::Color::whiteColor());
    button->setHidden(true);
    button->setAccessibilityIdentifier("hv_panel_close");
    addAction(*button, &HVInterfaceController::closeButtonEvent);
    insertAboveTopToolView(button);
    return button;
}

void HVInterfaceController::insertAboveTopToolView(const std::shared_ptr<ui::View>& control)
{
    const auto& strip = topToolView();
    const auto& subviews = view()->subviews();
    const auto at = std::find(subviews.begin(), subviews.end(), strip);
    view()->insertSubview(control, static_cast<size_t>(at - subviews.begin()) + 1);
}

void HVInterfaceController::addAction(ui::Button& button, void (HVInterfaceController::*member)())
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    button.addTouchUpInsideAction([weak, member](ui::Button&) {
        if (auto self = std::static_pointer_cast<HVInterfaceController>(weak.lock()))
            (self.get()->*member)();
    });
}
