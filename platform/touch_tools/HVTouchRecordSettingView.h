#pragma once

#include "platform/core/HVBaseView.h"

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
class HVTouchRecordSettingView : public HVBaseView {
public:
    HVTouchRecordSettingView();

    // Stores the plan and builds the page.
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);
    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }

    // A saved plan closes at once; a new one asks first.
    void quitButtonEvent();
    // Saves, then closes the page 1.5 s after the success toast. A save
    // refused by the server or lost on the way keeps the page and the
    // window. A tap while a save runs is ignored.
    void savePlan();
    // Sends the save; `completion` runs 1.5 s after the success toast.
    void requestPlanSaveCompletion(std::function<void()> completion);
    // Closes the recorder window and pops this page while it is on top.
    void goBack();
    void backEvent();
    void settingButtonEvent();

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

private:
    void setupUI();
    void setupFields();
    std::shared_ptr<ui::TextField> makeField(const std::string& placeholder, const std::string& unit);
    void applyCountVisibility();

    std::shared_ptr<HVPointTouchPlan> m_plan;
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
    bool m_saving = false;
};
