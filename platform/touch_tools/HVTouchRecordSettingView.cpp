/*
 * Shows and edits the settings of a recorded touch plan: its name, and whether it loops endlessly
 * or a set number of times. The first setPlan builds the controls from the plan; layoutSubviews
 * then places them from top to bottom inside a scroll view that sits above the quit and save
 * buttons. Edits go into the shared plan as they are made, not when it is saved. Both text fields
 * use the same handlers, which tell them apart by address and mirror the text into an accessory
 * bar over the keyboard. After a save, planSaved announces the outcome through the notification
 * centre.
 */
#include "platform/touch_tools/HVTouchRecordSettingView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVBaseInputAccessoryView.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchSegmentSwitch.h"
#include "platform/touch_tools/HVTouchText.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"
#include "os/ui/TextField.h"

#include <chrono>

namespace {

// planSaved posts these names with the plan; observers match on the exact string, so changing one
// here alone cuts them off without any error.
constexpr const char* kRecordAddNewNotification = "HVNotification_RecordPoint_AddNew";
constexpr const char* kRecordUpdateNotification = "HVNotification_RecordPoint_Update";

// Leaves the frame unset: the caller or layoutSubviews has to give one before the label can show.
std::shared_ptr<ui::Label> recordSettingLabel(const std::string& text, const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}


} // namespace

HVTouchRecordSettingView::HVTouchRecordSettingView()
{
    setBackgroundColor(hv_themeBgColor());
}

// The back button doubles as the mark that the controls exist, so they are built only once. The
// plan is stored first because setupUI reads its name and run count.
void HVTouchRecordSettingView::setPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    m_plan = plan;
    if (!m_backButton)
        setupUI();
}

void HVTouchRecordSettingView::setupUI()
{
    // The handler captures a bare this: the page holds the button, so an owning capture would keep
    // both alive in a cycle.
    m_backButton = hvform::backButton([this] { backEvent(); });
    addSubview(m_backButton);
    m_titleLabel = hvform::titleLabel("方案设置");
    addSubview(m_titleLabel);

    m_settingButton = std::make_shared<ui::Button>();
    // Without the picture the button is still added and still reacts to taps, only with no image.
    if (auto picture = hv_imagePathForResource("main_setting")) {
        m_settingButton->setImage(*hv_imageResizeTo(*picture, { 1.2 * dp(18), 1.2 * dp(16) })
                ->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    }
    // An AlwaysTemplate image is drawn in the tint colour, so this line and not the picture
    // decides how the icon is coloured.
    m_settingButton->setTintColor(hv_mediumWhiteColor());
    m_settingButton->setAccessibilityIdentifier("recordSettingButton");
    m_settingButton->addTouchUpInsideAction([this](ui::Button&) { settingButtonEvent(); });
    addSubview(m_settingButton);

    addBottomButtons(m_quitButton, m_saveButton);

    // Has to exist before setupFields, which adds every control to it.
    m_scrollView = std::make_shared<ui::ScrollView>();
    addSubview(m_scrollView);
    setupFields();
    // Comes last because it dereferences the count field that setupFields makes.
    applyCountVisibility();
}

// Makes an input box with a dp(10) inset on the left and the unit text on the right. The unit
// label ends at dp(40) of a dp(50) wide holder, which leaves the same dp(10) margin on that side.
std::shared_ptr<ui::TextField> HVTouchRecordSettingView::makeField(const std::string& placeholder,
    const std::string& unit)
{
    auto field = std::make_shared<ui::TextField>();
    field->setFont(hv_mediumFontOfSize(14));
    field->setTextColor(hv_LightWhiteColor());
    field->setBackgroundColor(hv_mediumDarkBgColor());
    field->setCornerRadius(dp(10));
    field->setClipsToBounds(true);
    field->setTintColor(hv_themeColor());
    // configInputAccessoryView reads this back as the hint it shows while the field is empty.
    field->setPlaceholder(placeholder);
    field->setAttributedPlaceholder(ui::AttributedString(placeholder, hv_mediumWhiteColor(), hv_mediumFontOfSize(14)));
    field->setLeftView(std::make_shared<ui::View>(ui::Rect { 0, 0, dp(10), dp(50) }));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    auto right = std::make_shared<ui::View>(ui::Rect { 0, 0, dp(50), dp(50) });
    auto unitLabel = recordSettingLabel(unit, hv_regularFontOfSize(12), hv_mediumWhiteColor());
    unitLabel->setTextAlignment(ui::TextAlignment::Right);
    unitLabel->setFrame({ 0, 0, dp(40), dp(50) });
    right->addSubview(unitLabel);
    field->setRightView(right);
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    field->setDidBeginEditingHandler([this](ui::TextField& edited) { textFieldDidBeginEditing(edited); });
    field->setTextDidChangeHandler([this](ui::TextField& edited) { textFieldEditingChanged(edited); });
    m_scrollView->addSubview(field);
    return field;
}

void HVTouchRecordSettingView::setupFields()
{
    m_nameTitle = recordSettingLabel("方案名称", hv_mediumFontOfSize(15), hv_LightWhiteColor());
    m_scrollView->addSubview(m_nameTitle);
    m_nameTextField = makeField("输入方案名称", "0/12");
    if (m_plan && m_plan->name && !m_plan->name->empty())
        m_nameTextField->setText(*m_plan->name);

    m_countTitle = recordSettingLabel("总循环次数", hv_mediumFontOfSize(15), hv_LightWhiteColor());
    m_scrollView->addSubview(m_countTitle);
    m_hintLabel = recordSettingLabel("将已设置好的每个触点按顺序执行完一遍为一个完整的循环", hv_regularFontOfSize(11),
        hv_mediumWhiteColor());
    m_scrollView->addSubview(m_hintLabel);

    // A page without a plan counts as endless, the same rule as in applyCountVisibility; the two
    // must agree or the switch and the field's visibility would differ. A run count of 3 selects
    // index 1.
    const bool endless = !m_plan || m_plan->runCount() == HVPointTouchPlan::kEndless;
    m_countSwitch = std::make_shared<HVTouchSegmentSwitch>(std::vector<std::string> { "无限", "有限" }, endless ? 0 : 1);
    m_countSwitch->setPillSize({ dp(50), dp(28) });
    m_countSwitch->setPillCornerRadius(dp(6));
    m_countSwitch->setCornerRadius(dp(8));
    m_countSwitch->setTapHandler([this](size_t index) { segmentedControlDidSelect(index); });
    m_scrollView->addSubview(m_countSwitch);

    m_countTextField = makeField("输入循环次数", "次");
    m_countTextField->setKeyboardType(ui::KeyboardType::DecimalPad);
    // For an endless plan this writes the raw kEndless number, but the field is then hidden, and
    // choosing the finite segment replaces the text with 1.
    if (m_plan)
        m_countTextField->setText(std::to_string(m_plan->runCount()));

    const double screenWidth = ui::Screen::mainScreen().bounds().size.width;
    m_nameAccessoryView = std::make_shared<HVBaseInputAccessoryView>(ui::Rect { 0, 0, screenWidth, 44 });
    m_countAccessoryView = std::make_shared<HVBaseInputAccessoryView>(ui::Rect { 0, 0, screenWidth, 44 });
    m_nameTextField->setInputAccessoryView(m_nameAccessoryView);
    m_countTextField->setInputAccessoryView(m_countAccessoryView);
}

// The content is dp(260) high with the count field and dp(210) without it, the difference being
// the field's dp(50). segmentedControlDidSelect repeats both heights, so change them together.
void HVTouchRecordSettingView::applyCountVisibility()
{
    const bool endless = !m_plan || m_plan->runCount() == HVPointTouchPlan::kEndless;
    m_countTextField->setHidden(endless);
    m_scrollView->setContentSize({ HVInterfaceHelper::hv_interfaceWidth(), dp(endless ? 210 : 260) });
}

void HVTouchRecordSettingView::layoutSubviews()
{
    HVTouchPlanPage::layoutSubviews();
    // A layout pass can come before setPlan, when none of the controls exist yet.
    if (!m_backButton)
        return;
    const ui::Size size = bounds().size;
    m_backButton->setFrame({ dp(20), dp(20), dp(30), dp(30) });
    hvform::layoutTitle(*m_titleLabel, *m_backButton, size.width);
    const ui::Size setting = { 1.2 * dp(18), 1.2 * dp(16) };
    m_settingButton->setFrame({ size.width - dp(20) - setting.width, dp(20) + (dp(30) - setting.height) / 2,
        setting.width, setting.height });
    const double bottom = size.height - dp(20) - dp(40);
    // The buttons share the row with a dp(20) gap. If dp(n) were n and the width 400, quit would
    // span 20 to 190 and save 210 to 380.
    m_quitButton->setFrame({ dp(20), bottom, size.width / 2 - dp(10) - dp(20), dp(40) });
    m_saveButton->setFrame({ size.width / 2 + dp(10), bottom, size.width / 2 - dp(10) - dp(20), dp(40) });
    const double scrollTop = dp(20) + dp(30) + dp(20);
    // Clamped so that a very short page gives an empty scroll area, not a negative height.
    m_scrollView->setFrame({ 0, scrollTop, size.width, std::max(0.0, bottom - dp(20) - scrollTop) });

    const double left = dp(20);
    const double width = std::max(0.0, size.width - 2 * dp(20));
    double y = 0;
    // Stacks full-width rows: y holds the bottom of the last one, and gap is the space left above
    // the next.
    auto place = [&](ui::View& view, double height, double gap) {
        y += gap;
        view.setFrame({ left, y, width, height });
        y += height;
    };
    place(*m_nameTitle, m_nameTitle->sizeThatFits({ width, dp(30) }).height, 0);
    place(*m_nameTextField, dp(50), dp(10));
    place(*m_countTitle, m_countTitle->sizeThatFits({ width, dp(30) }).height, dp(20));
    place(*m_hintLabel, m_hintLabel->sizeThatFits({ width, dp(30) }).height, dp(10));
    y += dp(15);
    // Narrower than a full row, so it is placed by hand and y is advanced separately.
    m_countSwitch->setFrame({ left, y, dp(120), dp(40) });
    y += dp(40);
    // Placed even while hidden, so the field already has its frame when the switch reveals it.
    place(*m_countTextField, dp(50), dp(10));
}

// Index 0 is endless, 1 is finite. Going finite restarts the count at 1 in both plan and field,
// whatever number stood there before.
void HVTouchRecordSettingView::segmentedControlDidSelect(size_t index)
{
    m_countTextField->setHidden(index == 0);
    m_scrollView->setContentSize({ HVInterfaceHelper::hv_interfaceWidth(), dp(index != 0 ? 260 : 210) });
    if (m_plan)
        m_plan->setRunCount(index != 0 ? 1 : HVPointTouchPlan::kEndless);
    if (index == 1)
        m_countTextField->setText("1");
}

// Raises zero and negative values to 1, so typing 0 or -1 gives one loop; endless can be chosen
// only with the switch.
int64_t HVTouchRecordSettingView::runCountFromText(const std::string& text)
{
    const int64_t value = hvTouchIntegerValue(text);
    return value <= 0 ? 1 : value;
}

void HVTouchRecordSettingView::textFieldDidBeginEditing(ui::TextField& field)
{
    configInputAccessoryView(field);
}

void HVTouchRecordSettingView::textFieldEditingChanged(ui::TextField& field)
{
    // Runs before the plan check, so the bar follows the typing even without a plan.
    configInputAccessoryView(field);
    if (!m_plan)
        return;
    const std::string text = field.text();
    if (&field == m_countTextField.get()) {
        m_plan->setRunCount(runCountFromText(text));
    } else if (!text.empty()) {
        // An emptied field keeps the last name the plan had.
        m_plan->name = text;
    }
}

// Picks the bar that belongs to the field, then shows the placeholder in grey when there is no
// text, the count with its unit, or the name in the theme colour.
void HVTouchRecordSettingView::configInputAccessoryView(ui::TextField& field)
{
    const bool isCount = &field == m_countTextField.get();
    HVBaseInputAccessoryView& accessory = isCount ? *m_countAccessoryView : *m_nameAccessoryView;
    const std::string text = field.text();
    const ui::Font font = ui::Font::systemFont(13, ui::FontWeight::Medium);
    ui::ParagraphStyle centred;
    centred.alignment = ui::TextAlignment::Center;
    if (text.empty()) {
        ui::AttributedString line(field.placeholder(), ui::Color::grayColor(), font);
        line.setParagraphStyle(centred);
        accessory.setAttributedText(line);
    } else if (isCount) {
        accessory.setText(text, "次");
    } else {
        ui::AttributedString line(text, hv_themeColor(), font);
        line.setParagraphStyle(centred);
        accessory.setAttributedText(line);
    }
}

// Leaves by the same path as the quit button, so a change to quitButtonEvent affects both.
void HVTouchRecordSettingView::backEvent()
{
    quitButtonEvent();
}

// Posts the add notification for a created plan and the update one for SavedWithoutId; any other
// outcome posts nothing.
void HVTouchRecordSettingView::planSaved(HVTouchPlanSaveOutcome outcome)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (outcome == HVTouchPlanSaveOutcome::Created)
        center.post(kRecordAddNewNotification, m_plan);
    else if (outcome == HVTouchPlanSaveOutcome::SavedWithoutId)
        center.post(kRecordUpdateNotification, m_plan);
}

void HVTouchRecordSettingView::closeToolWindow()
{
    HVContinuousManager& manager = HVContinuousManager::sharedInstance();
    if (const auto& window = manager.recordTouchWindow())
        window->setHidden(true);
    // Comes after the hiding, which needs the manager's reference to reach the window. Dropping
    // that reference may destroy the window, so keep this the last step.
    manager.setRecordTouchWindow(nullptr);
}
