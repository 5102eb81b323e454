/*
 * Draws the drop target that hides the floating ball and carries out the drop. The parts are made
 * on first use, added by the constructor and placed on each layout pass from the ball's width. A
 * drop enters at hidenSuspensionWindow, which collapses the ball and blanks the target, then
 * either settles the ball at once or leaves that to the hint built in showAlertView. Both routes
 * settle it with the same calls on the ball's window: removeTipsView, then setIsUserHiden, and
 * startMotion last.
 */
#include "platform/usercenter/HVSuspensionTipsView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserDefault.h"
#include "platform/core/HVViewFrame.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVShakeAlertView.h"
#include "platform/usercenter/HVWindow.h"

#include "os/ui/PopupPresenter.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

std::shared_ptr<HVWindow> findBallWindow()
{
    // Null both when there is no suspension window and when it is of another type, so callers test
    // the result before they touch the ball.
    return std::dynamic_pointer_cast<HVWindow>(HVInterfaceHelper::hv_suspensionWindow());
}

// A bundle image at a size of its own, drawn in its view's tint.
std::shared_ptr<const ui::Image> tintedTipsImage(const std::string& name, std::optional<ui::Size> size)
{
    auto image = hv_imagePathForResource(name);
    if (!image)
        return nullptr;
    if (size)
        image = hv_imageResizeTo(*image, *size);
    // Template mode goes on the image that is finally returned, so the view's tint decides its
    // colour: white in the circle, black for the arrow.
    return image ? image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

} // namespace

HVSuspensionTipsView::HVSuspensionTipsView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

const std::shared_ptr<ui::ImageView>& HVSuspensionTipsView::circleImageView()
{
    if (!m_circleImageView) {
        m_circleImageView = std::make_shared<ui::ImageView>(tintedTipsImage("white_close", ui::Size { 20, 20 }));
        m_circleImageView->setBackgroundColor(ui::Color::colorWithWhite(0, 0.8));
        m_circleImageView->setBorderColor(ui::Color::whiteColor());
        m_circleImageView->setBorderWidth(1);
        m_circleImageView->setTintColor(ui::Color::whiteColor());
        // Centred, the image keeps its 20 by 20 size while the circle around it follows the ball's
        // width.
        m_circleImageView->setContentMode(ui::ContentMode::Center);
    }
    return m_circleImageView;
}

const std::shared_ptr<ui::Label>& HVSuspensionTipsView::tipsLabel()
{
    if (!m_tipsLabel) {
        m_tipsLabel = std::make_shared<ui::Label>();
        m_tipsLabel->setBackgroundColor(ui::Color::blackColor());
        m_tipsLabel->setTextColor(ui::Color::whiteColor());
        m_tipsLabel->setFont(hv_regularFontOfSize(15));
        m_tipsLabel->setTextAlignment(ui::TextAlignment::Center);
        m_tipsLabel->setText("拖到此处隐藏");
    }
    return m_tipsLabel;
}

const std::shared_ptr<ui::ImageView>& HVSuspensionTipsView::arrowImageView()
{
    if (!m_arrowImageView) {
        m_arrowImageView = std::make_shared<ui::ImageView>(tintedTipsImage("arrow_down_black", std::nullopt));
        m_arrowImageView->setTintColor(ui::Color::blackColor());
    }
    return m_arrowImageView;
}

void HVSuspensionTipsView::setupUI()
{
    addSubview(circleImageView());
    addSubview(arrowImageView());
    addSubview(tipsLabel());
}

void HVSuspensionTipsView::layoutSubviews()
{
    ui::View::layoutSubviews();
    layoutUI();
}

void HVSuspensionTipsView::layoutUI()
{
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    // The ball's side is already whole; the circle's is not rounded again.
    const double side = 1.2 * HVInterfaceHelper::hv_suspensionWindowWidth();
    auto& circle = *circleImageView();
    // With a ball 50 wide the side is 60, and in a 375 by 667 view the circle sits at (157.5,
    // 303.5). Half the side as corner radius, here 30, makes the square round.
    circle.setFrame({ (w - side) / 2, (h - side) / 2, side, side });
    hv_addRoundedCorners(circle, ui::kRectCornerAll, { side / 2, side / 2 });
    circle.setCornerRadius(side / 2);

    auto& arrow = *arrowImageView();
    const double arrowWidth = dp(20);
    const double arrowHeight = dp(10);
    // Placed from the circle's new frame, so the circle has to be laid out first. Starting 12 dp
    // above it with a height of 10 dp leaves a 2 dp gap.
    arrow.setFrame({ (w - arrowWidth) / 2, hv_top(circle) - dp(12), arrowWidth, arrowHeight });

    auto& label = *tipsLabel();
    // The huge limits let the text take its natural size. The additions then leave 10 dp beside
    // the centred text on either side and 3 dp above and below.
    const ui::Size fitting = label.sizeThatFits({ 1e9, 1e9 });
    const double labelWidth = fitting.width + dp(20);
    const double labelHeight = fitting.height + dp(6);
    label.setFrame({ (w - labelWidth) / 2, hv_top(arrow) - labelHeight, labelWidth, labelHeight });
    hv_addRoundedCorners(label, ui::kRectCornerAll, { labelHeight / 2, labelHeight / 2 });
}

void HVSuspensionTipsView::hidenSuspensionWindow()
{
    const auto ball = findBallWindow();
    if (ball) {
        // The cancel block undoes these two steps with restoreFullSize and setHidden(false); the
        // confirm block leaves the ball hidden.
        setHv_size(*ball, { 0, 0 });
        ball->setHidden(true);
    }
    // Only the parts are hidden here; the view itself stays until removeTipsView is called on the
    // ball's window.
    circleImageView()->setHidden(true);
    tipsLabel()->setHidden(true);
    arrowImageView()->setHidden(true);

    const nlohmann::json remind = HVUserDefault::hv_objectForKey(kRemindMotionKey);
    // The type is tested first because get would throw on a null or a text. Such a value, or any
    // integer other than 1, brings up the hint.
    if (remind.is_number_integer() && remind.get<int64_t>() == 1) {
        if (ball) {
            ball->removeTipsView();
            ball->setIsUserHiden(true);
            ball->startMotion();
        }
        return;
    }
    showAlertView();
}

void HVSuspensionTipsView::showAlertView()
{
    // Held weakly so that a hint still on the screen doesn't keep the ball's window alive.
    const std::weak_ptr<HVWindow> ball = findBallWindow();
    const double width = HVInterfaceHelper::hv_deviceWidth() - dp(80);
    auto alert = std::make_shared<HVShakeAlertView>(ui::Rect { 0, 0, width, dp(180) });
    auto presenter = std::make_shared<ui::PopupPresenter>(alert, alert->bounds().size);
    presenter->setMaskType(ui::PopupMaskType::Clear);
    presenter->setPresentationStyle(ui::PopupPresentationStyle::Fade);

    // Either choice closes the hint and settles the ball. The blocks live in
    // the alert, which the presenter owns, so they hold the presenter weakly.
    const std::weak_ptr<ui::PopupPresenter> weakPresenter = presenter;
    // The flag is ignored: ticking the opt-out and then cancelling stores nothing. The hint is
    // dismissed first, so it closes even when the ball's window is gone.
    auto cancel = [ball, weakPresenter](bool) {
        if (auto shown = weakPresenter.lock())
            shown->dismiss();
        auto window = ball.lock();
        if (!window)
            return;
        window->removeTipsView();
        window->setIsUserHiden(false);
        window->setHidden(false);
        window->restoreFullSize();
        window->startMotion();
    };
    alert->setCancelBlock(cancel);
    alert->setConfirmBlock([ball, weakPresenter](bool dontRemindAgain) {
        if (auto shown = weakPresenter.lock())
            shown->dismiss();
        if (auto window = ball.lock()) {
            window->removeTipsView();
            window->setIsUserHiden(true);
            window->startMotion();
        }
        // Stands outside the ball's test, so the choice is kept even if the window has gone. The
        // stored 1 is what hidenSuspensionWindow looks for on the next drop.
        if (dontRemindAgain)
            HVUserDefault::hv_setObject(1, kRemindMotionKey);
    });
    // A tap beside the hint counts as "取消": otherwise the ball would stay
    // at zero size with nothing to bring it back, under an empty target
    // that takes the game's touches.
    presenter->setMaskTouchedHandler([cancel](ui::PopupPresenter&) { cancel(false); });

    if (auto key = HVInterfaceHelper::hv_keyWindow())
        presenter->showInView(*key);
}
