/*
 * Builds the fields, buttons, labels and side views that the panel's pages put together.
 * hvform::textField starts from hv_makeTextField and adds the box and spacers, while the two
 * holder functions wrap a label or button in a plain view that gives it its margins. Sizes are
 * worked out when a part is built and are not updated here later.
 */
#include "platform/core/HVFormField.h"

#include "platform/core/HVCodeButton.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"

std::shared_ptr<ui::TextField> hv_makeTextField(const std::string& placeholder)
{
    auto field = std::make_shared<ui::TextField>();
    field->setAttributedPlaceholder(ui::AttributedString(placeholder, hv_mediumWhiteColor(), hv_regularFontOfSize(13)));
    field->setTextColor(ui::Color::whiteColor());
    field->setFont(hv_regularFontOfSize(13));
    field->setTintColor(hv_themeColor());
    return field;
}

namespace hvform {

namespace {

std::shared_ptr<ui::View> fieldSideSpacer()
{
    // Makes a new view on each call, so a field's left and right sides do not share one.
    return std::make_shared<ui::View>(ui::Rect(0, 0, dp(20), dp(50)));
}

} // namespace

std::shared_ptr<ui::TextField> textField(const std::string& placeholder, double fontSize)
{
    auto field = hv_makeTextField(placeholder);
    // hv_makeTextField has already applied size 13. For another size the placeholder must be
    // rebuilt too, because its attributed string carries its own font.
    if (fontSize != 13) {
        field->setFont(hv_regularFontOfSize(fontSize));
        field->setAttributedPlaceholder(
            ui::AttributedString(placeholder, hv_mediumWhiteColor(), hv_regularFontOfSize(fontSize)));
    }
    field->setBackgroundColor(hv_mediumDarkBgColor());
    field->setCornerRadius(dp(5));
    field->setClipsToBounds(true);
    field->setTextAlignment(ui::TextAlignment::Left);
    field->setLeftView(fieldSideSpacer());
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setRightView(fieldSideSpacer());
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    return field;
}

std::shared_ptr<ui::Button> backButton(std::function<void()> action)
{
    auto button = std::make_shared<ui::Button>();
    // Without the picture the button is still made and still reacts to taps, only with no arrow.
    if (auto image = hv_imagePathForResource("arrow_back"))
        button->setImage(*image);
    button->setBackgroundColor(hv_mediumDarkBgColor());
    // No frame is set here: the button is round only if the caller makes it dp(30) square.
    button->setCornerRadius(dp(15));
    button->setClipsToBounds(true);
    // action is called without a test, so it must not be empty: calling an empty std::function
    // throws.
    button->addTouchUpInsideAction([action = std::move(action)](ui::Button&) { action(); });
    return button;
}

std::shared_ptr<ui::Label> titleLabel(const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(hv_mediumFontOfSize(15));
    label->setTextColor(hv_themeColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

void layoutTitle(ui::Label& title, const ui::Button& back, double width)
{
    // Text and font must be set before this measures the title, and back must already have its
    // frame. With width 300, a 60 × 20 title and a back button centred at y 25, the title lands at
    // x 120, y 15.
    const ui::Size size = title.sizeThatFits(ui::Size(0, 0));
    title.setFrame(ui::Rect((width - size.width) / 2, back.frame().midY() - size.height / 2, size.width, size.height));
}

std::shared_ptr<ui::View> countryLabelHolder()
{
    auto label = std::make_shared<ui::Label>();
    label->setText("+86中国");
    label->setFont(hv_regularFontOfSize(11));
    label->setTextColor(hv_themeColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    // Measured only after the text and font are set, since the label and holder frames both derive
    // from this size.
    const ui::Size size = label->sizeThatFits(ui::Size(0, 0));
    label->setFrame(ui::Rect(dp(10), 0, size.width + dp(10), size.height));
    hv_borderForColor(*label, hv_mediumWhiteColor(), 0.5, 8);
    // The width is the label's dp(10) offset plus its dp(10) of extra width, so the label ends at
    // the holder's right edge. The y centres it in a dp(40) row: on a 375-point side a height of
    // 14 gives y 13.
    auto holder = std::make_shared<ui::View>(ui::Rect(0, (dp(40) - size.height) / 2, size.width + dp(20), size.height));
    holder->addSubview(label);
    return holder;
}

std::shared_ptr<ui::View> codeButtonHolder(std::function<void(HVCodeButton&)> action, double cornerRadius)
{
    // On a 375-point side the button spans x 10 to 80 and y 7 to 33, which leaves 10 points on
    // each side of the 90-point holder and 7 above and below.
    auto button = std::make_shared<HVCodeButton>(ui::Rect(dp(10), (dp(40) - dp(26)) / 2, dp(70), dp(26)));
    button->setTimeOut(60);
    button->setTitle("获取验证码");
    button->setBackgroundColor(hv_themeColor());
    button->setTitleFont(hv_regularFontOfSize(10));
    // cornerRadius is in design points and is scaled here, so callers must not pass it through dp.
    button->setCornerRadius(dp(cornerRadius));
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier("hv_code_button");
    // The downcast relies on the sender being the HVCodeButton created above, to which this action
    // is added.
    button->addTouchUpInsideAction(
        [action = std::move(action)](ui::Button& sender) { action(static_cast<HVCodeButton&>(sender)); });
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, dp(90), dp(40)));
    holder->addSubview(button);
    return holder;
}

} // namespace hvform
