#include "platform/core/HVFormField.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFont.h"

#include "os/ui/AttributedString.h"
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
    return std::make_shared<ui::View>(ui::Rect(0, 0, dp(20), dp(50)));
}

} // namespace

std::shared_ptr<ui::TextField> textField(const std::string& placeholder, double fontSize)
{
    auto field = hv_makeTextField(placeholder);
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

} // namespace hvform
