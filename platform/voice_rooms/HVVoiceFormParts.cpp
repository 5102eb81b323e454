/*
 * Makes the voice pages' text field with its colours, shape and placeholder already set.
 */
#include "platform/voice_rooms/HVVoiceFormParts.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/AttributedString.h"
#include "os/ui/TextField.h"

std::shared_ptr<ui::TextField> hv_voiceTextField(const std::string& placeholder)
{
    auto field = std::make_shared<ui::TextField>();
    field->setBackgroundColor(hv_mediumDarkBgColor());
    // This radius fully rounds a field 40 design points high; the clipping keeps its content
    // inside the curve.
    field->setCornerRadius(dp(20));
    field->setClipsToBounds(true);
    field->setTextColor(hv_LightWhiteColor());
    field->setTintColor(hv_themeColor());
    field->setAttributedPlaceholder(ui::AttributedString(placeholder, hv_mediumWhiteColor(), hv_mediumFontOfSize(14)));
    return field;
}
