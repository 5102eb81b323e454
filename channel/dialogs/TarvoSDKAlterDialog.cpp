/*
 * Builds and runs a modal alert whose height follows its texts. The init method stacks title,
 * message, rule and buttons from top to bottom, handing down the y coordinate where each part
 * ends, and only then fixes the panel's height. showTarvoSDKAlertView puts the result into the key
 * window and starts the animation. A tap goes through buttonTarvoSDKEvent, which reports the
 * button's tag and removes the dialog, so the result block has to be set before the first tap.
 */
#include "channel/dialogs/TarvoSDKAlterDialog.h"

#include "os/ui/Animation.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace {

constexpr double kPanelWidth = 320;
constexpr double kMessageMaxHeight = 240;
constexpr double kButtonHeight = 40;
constexpr double kCornerRadius = 10;

// Used for the screen-wide veil and also for the thin lines above and between the buttons.
ui::Color veilColor()
{
    return ui::Color::colorWithWhite(0.8, 0.6);
}

// Any value other than 0 and 2 gives centre, not just 1.
ui::TextAlignment alignmentFor(int alignment)
{
    switch (alignment) {
    case 0: return ui::TextAlignment::Left;
    case 2: return ui::TextAlignment::Right;
    default: return ui::TextAlignment::Center;
    }
}

} // namespace

std::shared_ptr<TarvoSDKAlterDialog> TarvoSDKAlterDialog::initTarvoSDKAlterDialog(const std::optional<std::string>& title,
    const std::optional<std::string>& message, const std::optional<std::string>& sureBtn,
    const std::optional<std::string>& cancleBtn)
{
    auto dialog = std::make_shared<TarvoSDKAlterDialog>();
    dialog->setFrame(ui::Screen::mainScreen().bounds());
    dialog->setBackgroundColor(veilColor());
    // The height of 100 is provisional; the final one is known only after the buttons are placed.
    dialog->alertDialogViewTarvoSDK = std::make_shared<ui::View>(ui::Rect(0, 0, kPanelWidth, 100));
    ui::View& panel = *dialog->alertDialogViewTarvoSDK;
    panel.setBackgroundColor(ui::Color::whiteColor());
    panel.setCornerRadius(kCornerRadius);
    panel.setCenter(dialog->center());

    // Example: a title label 20 high ends at y 30. A message 50 high then takes 40 to 90, the rule
    // sits at 100 and the buttons run from 101 to 141, which becomes the panel's height. Without
    // the message the rule would sit at 40.
    const double titleBottom = title ? dialog->layoutTitle(*title) : 0;
    double ruleTop = titleBottom + 10;
    if (message)
        ruleTop = dialog->layoutMessage(*message, titleBottom) + 10;
    dialog->lineTarvoSDKView = std::make_shared<ui::View>(ui::Rect(0, ruleTop, kPanelWidth, 1));
    dialog->lineTarvoSDKView->setBackgroundColor(veilColor());
    panel.addSubview(dialog->lineTarvoSDKView);
    dialog->layoutButtons(sureBtn, cancleBtn, ruleTop + 1);

    // A dialog with neither button keeps no height; no caller makes one.
    double bottom = 0;
    // Both buttons share the same top and height, so either one gives the panel's bottom edge.
    if (dialog->cancleBtnTarvoSDK)
        bottom = dialog->cancleBtnTarvoSDK->frame().maxY();
    else if (dialog->sureBtnTarvoSDK)
        bottom = dialog->sureBtnTarvoSDK->frame().maxY();
    panel.setFrame(ui::Rect(0, 0, kPanelWidth, bottom));
    // Setting the frame moved the panel to the top left corner and changed its height, so it has
    // to be centred again.
    panel.setCenter(dialog->center());
    dialog->addSubview(dialog->alertDialogViewTarvoSDK);
    return dialog;
}

// Returns the bottom of the label, not of the rule drawn 5 points below it. The message starts 10
// points below the label, so the rule falls in the gap between them.
double TarvoSDKAlterDialog::layoutTitle(const std::string& title)
{
    titleLbInDialogViewTarvoSDK = GetTarvoSDKAdaptiveLable(ui::Rect(20, 20, 280, 20), title, true);
    ui::Label& label = *titleLbInDialogViewTarvoSDK;
    alertDialogViewTarvoSDK->addSubview(titleLbInDialogViewTarvoSDK);
    const ui::Size fitted = label.frame().size;
    // Sizing to fit may change the label's width, so x is worked out afresh: a title 200 wide
    // lands at (320 - 200) / 2 = 60.
    label.setFrame(ui::Rect((kPanelWidth - fitted.width) / 2, 10, fitted.width, fitted.height));
    label.setTextColor(ui::Color::blackColor());
    auto rule = std::make_shared<ui::Label>(ui::Rect(0, label.frame().maxY() + 5, kPanelWidth, 1));
    rule->setBackgroundColor(ui::Color::rgba(0.72, 0.72, 0.72, 1));
    alertDialogViewTarvoSDK->addSubview(rule);
    return label.frame().maxY();
}

double TarvoSDKAlterDialog::layoutMessage(const std::string& message, double titleBottom)
{
    msgTarvoSDKLbl = GetTarvoSDKAdaptiveLable(ui::Rect(10, titleBottom + 10, 300, 20), message, false);
    const double height = msgTarvoSDKLbl->frame().size.height;
    // The height comes from a label created 300 wide. The label is then stretched across the
    // scroll view, which gives left and right alignment the full 310 points to work in.
    msgTarvoSDKLbl->setFrame(ui::Rect(0, 0, 310, height));
    // A message 500 high gets a 240-point opening and scrolls; one 100 high gets exactly 100 and
    // has nothing to scroll.
    scrollViewInDialogViewTarvoSDK = std::make_shared<ui::ScrollView>(
        ui::Rect(5, titleBottom + 10, 310, std::min(height, kMessageMaxHeight)));
    // Never wider than the scroll view, so the text scrolls vertically only.
    scrollViewInDialogViewTarvoSDK->setContentSize(ui::Size(310, height));
    scrollViewInDialogViewTarvoSDK->addSubview(msgTarvoSDKLbl);
    alertDialogViewTarvoSDK->addSubview(scrollViewInDialogViewTarvoSDK);
    return scrollViewInDialogViewTarvoSDK->frame().maxY();
}

void TarvoSDKAlterDialog::layoutButtons(const std::optional<std::string>& sure, const std::optional<std::string>& cancel, double top)
{
    const ui::Color cancelFace = ui::Color::rgba(211 / 255.0, 211 / 255.0, 211 / 255.0, 1);
    const ui::Color sureFace = ui::Color::rgba(1, 114 / 255.0, 0, 1);
    // Two buttons share the 320 points as 159 for cancel, 1 for the divider and 160 for confirm.
    // Each rounds only its outer bottom corner.
    if (sure && cancel) {
        cancleBtnTarvoSDK = makeButton(ui::Rect(0, top, 159, kButtonHeight), *cancel, cancelFace,
            ui::Color::blackColor(), ui::kRectCornerBottomLeft, kCancel);
        verLineTarvoSDKView = std::make_shared<ui::View>(ui::Rect(159, top, 1, kButtonHeight));
        verLineTarvoSDKView->setBackgroundColor(veilColor());
        alertDialogViewTarvoSDK->addSubview(verLineTarvoSDKView);
        sureBtnTarvoSDK = makeButton(ui::Rect(160, top, 160, kButtonHeight), *sure, sureFace,
            ui::Color::whiteColor(), ui::kRectCornerBottomRight, kConfirm);
        return;
    }
    // A lone button spans the panel and rounds both bottom corners. At most one of the tests below
    // can hold, since the case with both texts has returned; with neither text no button is made.
    const unsigned bothBottom = ui::kRectCornerBottomLeft | ui::kRectCornerBottomRight;
    if (cancel)
        cancleBtnTarvoSDK = makeButton(ui::Rect(0, top, kPanelWidth, kButtonHeight), *cancel, cancelFace,
            ui::Color::blackColor(), bothBottom, kCancel);
    if (sure)
        sureBtnTarvoSDK = makeButton(ui::Rect(0, top, kPanelWidth, kButtonHeight), *sure, sureFace,
            ui::Color::whiteColor(), bothBottom, kConfirm);
}

std::shared_ptr<ui::Button> TarvoSDKAlterDialog::makeButton(const ui::Rect& frame, const std::string& text,
    const ui::Color& face, const ui::Color& titleColor, unsigned corners, int tag)
{
    auto button = std::make_shared<ui::Button>(frame);
    // The tag is what a tap reports as the result, so it has to be a Result value.
    button->setTag(tag);
    if (auto image = imageWithTarvoSDKColor(face))
        button->setBackgroundImage(*image);
    button->setTitle(text);
    button->setTitleColor(titleColor);
    button->setCornerMask(corners, kCornerRadius);
    // A shared pointer here would keep the dialog alive through its own button. The raw this
    // depends on the dialog outliving its buttons, which it owns through the panel and its
    // members.
    button->addTouchUpInsideAction([this](ui::Button& tapped) { buttonTarvoSDKEvent(tapped); });
    alertDialogViewTarvoSDK->addSubview(button);
    return button;
}

void TarvoSDKAlterDialog::showTarvoSDKAlertView(int alignment)
{
    // Only the message follows the argument; the title stays centred. The label already has its
    // final frame, so no new layout is needed.
    if (msgTarvoSDKLbl)
        msgTarvoSDKLbl->setTextAlignment(alignmentFor(alignment));
    std::shared_ptr<ui::Window> window = ui::Application::shared().keyWindow();
    // Without a key window the result block is not called either, so the caller gets no answer.
    if (!window)
        return;
    window->addSubview(shared_from_this());
    window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Light);
    creatShowTarvoSDKAnimation();
}

void TarvoSDKAlterDialog::buttonTarvoSDKEvent(ui::Button& button)
{
    // The dialog may be the last owner of itself once it leaves its window.
    auto self = shared_from_this();
    // Runs before the removal, so the dialog is still in its window while the block executes.
    if (resultIndexTarvoSDK)
        resultIndexTarvoSDK(button.tag());
    removeFromSuperview();
}

std::shared_ptr<ui::Label> TarvoSDKAlterDialog::GetTarvoSDKAdaptiveLable(const ui::Rect& rect, const std::string& text, bool isTitle)
{
    auto label = std::make_shared<ui::Label>(rect);
    label->setNumberOfLines(0);
    label->setText(text);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(isTitle ? ui::Font::boldSystemFont(16) : ui::Font::systemFont(13));
    ui::AttributedString attributed(text);
    ui::ParagraphStyle style;
    style.lineBreakMode = ui::LineBreakMode::CharWrap;
    style.lineSpacing = 3;
    attributed.setParagraphStyle(style);
    label->setAttributedText(attributed);
    // Comes last because text, font and paragraph style all decide the size, which the layout
    // methods read back from the frame.
    label->sizeToFit();
    return label;
}

std::shared_ptr<const ui::Image> TarvoSDKAlterDialog::imageWithTarvoSDKColor(const ui::Color& color)
{
    return ui::Image::imageWithColor(color, ui::Size(1, 1));
}

void TarvoSDKAlterDialog::creatShowTarvoSDKAnimation()
{
    alertDialogViewTarvoSDK->setCenter(center());
    // At 0.9 the 320-point panel starts out 288 points wide; the animation below brings it back to
    // full size.
    alertDialogViewTarvoSDK->setTransform(ui::AffineTransform::scale(0.9, 0.9));
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::Linear;
    options.spring = ui::SpringParameters { 0.8, 1.0 };
    // The weak pointer keeps a pending animation from holding on to the panel of a dialog that is
    // already gone.
    std::weak_ptr<ui::View> panel = alertDialogViewTarvoSDK;
    ui::animate(0.25, options, [panel] {
        if (auto view = panel.lock())
            view->setTransform(ui::AffineTransform::identity());
    });
}
