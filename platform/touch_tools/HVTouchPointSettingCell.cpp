/*
 * Shows one tap point as a table row and edits its three numbers in place. setPoint() ties the row
 * to a point, and the current values appear as placeholders, so the text of a field is only the
 * edit in progress. When an edit ends, the parsed value is written into the shared HVTouchPoint
 * and the placeholders are refreshed. Fields, units and column positions are all indexed by Field,
 * so their orders must agree.
 */
#include "platform/touch_tools/HVTouchPointSettingCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVBaseInputAccessoryView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchText.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/TextField.h"

#include <algorithm>

namespace {

// Indexed by Field: taps, duration, interval.
constexpr const char* kPointFieldUnits[] = { "次", "毫秒", "毫秒" };

} // namespace

HVTouchPointSettingCell::HVTouchPointSettingCell()
{
    setBackgroundColor(ui::Color::clearColor());
    m_numberLabel = std::make_shared<ui::Label>();
    m_numberLabel->setFont(hv_regularFontOfSize(14));
    m_numberLabel->setTextColor(hv_LightWhiteColor());
    m_numberLabel->setTextAlignment(ui::TextAlignment::Center);
    contentView()->addSubview(m_numberLabel);

    const double screenWidth = ui::Screen::mainScreen().bounds().size.width;
    // One bar serves all three fields. It has to exist before the loop below, because makeField()
    // hands it to each field.
    m_accessoryView = std::make_shared<HVBaseInputAccessoryView>(ui::Rect { 0, 0, screenWidth, 44 });
    for (size_t field = 0; field < m_fields.size(); ++field)
        makeField(static_cast<Field>(field));

    m_sideButton = std::make_shared<ui::Button>();
    m_sideButton->setTintColor(ui::Color::colorWithWhite(1, 0.7));
    m_sideButton->addTouchUpInsideAction([this](ui::Button&) {
        // Outside delete mode the button only marks the row as movable.
        if (m_editting && m_deleteBlock)
            m_deleteBlock(m_index);
    });
    contentView()->addSubview(m_sideButton);
    // Gives the button its first picture and identifier, so it must come after the button is made.
    setEditting(false);
}

// The handlers carry the field's index, which lets one set of methods serve all three fields.
void HVTouchPointSettingCell::makeField(Field field)
{
    auto text = std::make_shared<ui::TextField>();
    text->setFont(hv_regularFontOfSize(13));
    text->setTextColor(hv_LightWhiteColor());
    text->setTextAlignment(ui::TextAlignment::Center);
    text->setBackgroundColor(hv_mediumDarkBgColor());
    text->setCornerRadius(dp(6));
    text->setClipsToBounds(true);
    text->setTintColor(hv_themeColor());
    text->setKeyboardType(ui::KeyboardType::DecimalPad);
    text->setInputAccessoryView(m_accessoryView);
    text->setDidBeginEditingHandler([this, field](ui::TextField&) { fieldDidBeginEditing(field); });
    text->setTextDidChangeHandler([this, field](ui::TextField&) { fieldDidChange(field); });
    text->setDidEndEditingHandler([this, field](ui::TextField&) { fieldDidEndEditing(field); });
    contentView()->addSubview(text);
    m_fields[field] = std::move(text);
}

// The number shown is one higher than the index, so index 0 reads "1". The raw index is kept for
// the delete block, so a row whose position changes must be given its point again.
void HVTouchPointSettingCell::setPoint(const std::shared_ptr<HVTouchPoint>& point, size_t index)
{
    m_point = point;
    m_index = index;
    m_numberLabel->setText(std::to_string(index + 1));
    showValues();
}

// Gives 0 while the row has no point, so the placeholders then read "0".
uint64_t HVTouchPointSettingCell::valueOf(Field field) const
{
    if (!m_point)
        return 0;
    switch (field) {
    case TapNumbers:
        return m_point->tapNumbers;
    case TapDuration:
        return m_point->tapDuration;
    case TapInterval:
        return m_point->tapInterval;
    }
    return 0;
}

// Touches the placeholders only, so text being typed in another field survives a refresh.
void HVTouchPointSettingCell::showValues()
{
    for (size_t field = 0; field < m_fields.size(); ++field) {
        const std::string value = std::to_string(valueOf(static_cast<Field>(field)));
        m_fields[field]->setPlaceholder(value);
        m_fields[field]->setAttributedPlaceholder(
            ui::AttributedString(value, hv_mediumWhiteColor(), hv_regularFontOfSize(13)));
    }
}

void HVTouchPointSettingCell::setEditting(bool editting)
{
    m_editting = editting;
    // If the picture cannot be found, the button keeps the one it had, while the mode and the
    // identifier still change.
    if (auto picture = hv_imagePathForResource(editting ? "touch_point_delete" : "touch_point_move")) {
        auto image = hv_imageResizeTo(*picture, { dp(18), dp(18) });
        // Only the delete picture becomes a template, which makes it take the button's tint
        // colour.
        if (editting)
            image = image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
        m_sideButton->setImage(*image);
    }
    m_sideButton->setAccessibilityIdentifier(editting ? "pointDelete" : "pointMove");
}

// The field is normally empty at this point, so the bar previews the current value from the
// placeholder until the first change of text replaces it.
void HVTouchPointSettingCell::fieldDidBeginEditing(Field field)
{
    m_accessoryView->setText(m_fields[field]->placeholder(), kPointFieldUnits[field]);
}

void HVTouchPointSettingCell::fieldDidChange(Field field)
{
    m_accessoryView->setText(m_fields[field]->text(), kPointFieldUnits[field]);
}

void HVTouchPointSettingCell::fieldDidEndEditing(Field field)
{
    // For example, "250.7" typed as a duration stores 250, turns the placeholder into "250" and
    // empties the field. Text that gives no value leaves the point alone.
    const std::optional<uint64_t> value = hvTouchPointFieldValue(m_fields[field]->text());
    if (!value || !m_point)
        return;
    // The value goes straight into the point, not through its group, so the group's observers are
    // not called and the list does not reload.
    switch (field) {
    case TapNumbers:
        m_point->tapNumbers = *value;
        break;
    case TapDuration:
        m_point->tapDuration = *value;
        break;
    case TapInterval:
        m_point->tapInterval = *value;
        break;
    }
    showValues();
    m_fields[field]->setText("");
}

// A recycled row must not bring along half-typed text or the delete block of the row it showed
// before. The point and index stay until the next setPoint().
void HVTouchPointSettingCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    for (const auto& field : m_fields)
        field->setText("");
    m_deleteBlock = nullptr;
}

void HVTouchPointSettingCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    // The columns of the header over the list: the number and the side
    // button s(50) wide at the edges, the tap count after the number, the
    // duration centred and the interval ending at the side button.
    const double edge = dp(50);
    const double column = std::max(0.0, (HVInterfaceHelper::hv_interfaceWidth() - dp(120)) / 3);
    // Fields are at most dp(30) high and centred: with dp() at 1:1, a row of 50 puts them at 10.
    const double fieldHeight = std::min(size.height, dp(30));
    const double top = (size.height - fieldHeight) / 2;
    m_numberLabel->setFrame({ 0, 0, edge, size.height });
    // With dp() at 1:1 and a width of 420 the columns start at 50, 160 and 270, each 100 wide. The
    // inset of 6 on both sides leaves fields of 88.
    const double lefts[] = { edge, (size.width - column) / 2, size.width - edge - column };
    for (size_t field = 0; field < m_fields.size(); ++field)
        m_fields[field]->setFrame({ lefts[field] + dp(6), top, std::max(0.0, column - 2 * dp(6)), fieldHeight });
    m_sideButton->setFrame({ size.width - edge, 0, edge, size.height });
}
