#pragma once

#include "platform/touch_tools/HVTouchPlanPage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HVBaseInputAccessoryView;
class HVPointTouchPlan;
class HVTouchSegmentSwitch;
namespace ui {
class Button;
class Label;
class ScrollView;
class TextField;
}

// The recorded plan's settings page ("方案设置"): its name, endless or
// counted replays and the save to the platform server ("recording"). It
// edits the plan object it is given, shared with the recorder window, in
// place. Leaving it (by a save, or by quitting) closes the recorder window
// too. Made with std::make_shared, given its plan once with setPlan; main
// thread.
class HVTouchRecordSettingView : public HVTouchPlanPage {
public:
    HVTouchRecordSettingView();

    // Stores the plan and builds the page.
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);

    void backEvent();

    void textFieldDidBeginEditing(ui::TextField& field);
    void textFieldEditingChanged(ui::TextField& field);
    void configInputAccessoryView(ui::TextField& field);
    // A tap on the run-count switch: 0 endless, 1 counted.
    void segmentedControlDidSelect(size_t index);

    const std::shared_ptr<ui::TextField>& nameTextField() const { return m_nameTextField; }
    const std::shared_ptr<ui::TextField>& countTextField() const { return m_countTextField; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<HVTouchSegmentSwitch>& countSwitch() const { return m_countSwitch; }
    const std::shared_ptr<ui::Button>& quitButton() const { return m_quitButton; }
    const std::shared_ptr<ui::Button>& saveButton() const { return m_saveButton; }
    // The bars over the keyboard of the name and count fields.
    const std::shared_ptr<HVBaseInputAccessoryView>& nameAccessoryView() const { return m_nameAccessoryView; }
    const std::shared_ptr<HVBaseInputAccessoryView>& countAccessoryView() const { return m_countAccessoryView; }

    // The run count typed text gives: its leading integer (0 without one),
    // 1 for anything not above 0, saturated at the signed 64-bit maximum.
    static int64_t runCountFromText(const std::string& text);

    void layoutSubviews() override;

protected:
    std::string saveType() const override { return "recording"; }
    // A new plan's first save, or a save answered without an id, tells the
    // tool home.
    void planSaved(HVTouchPlanSaveOutcome outcome) override;
    void closeToolWindow() override;

private:
    void setupUI();
    void setupFields();
    std::shared_ptr<ui::TextField> makeField(const std::string& placeholder, const std::string& unit);
    void applyCountVisibility();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_settingButton;
    std::shared_ptr<ui::Button> m_quitButton;
    std::shared_ptr<ui::Button> m_saveButton;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::Label> m_nameTitle;
    std::shared_ptr<ui::TextField> m_nameTextField;
    std::shared_ptr<ui::Label> m_countTitle;
    std::shared_ptr<ui::Label> m_hintLabel;
    std::shared_ptr<HVTouchSegmentSwitch> m_countSwitch;
    std::shared_ptr<ui::TextField> m_countTextField;
    std::shared_ptr<HVBaseInputAccessoryView> m_nameAccessoryView;
    std::shared_ptr<HVBaseInputAccessoryView> m_countAccessoryView;
};
