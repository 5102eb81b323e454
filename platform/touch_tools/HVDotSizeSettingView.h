#pragma once

#include "os/ui/View.h"

#include <array>
#include <cstdint>
#include <memory>

namespace ui {
class Button;
class Label;
}

class HVContinuousDotView;

// Told when the player picks a dot size that was not selected.
class HVContinuousDotViewDelegate {
public:
    virtual ~HVContinuousDotViewDelegate() = default;
    virtual void continuousDotView(HVContinuousDotView&, int64_t /*index*/) { }
};

// The three-way picker of the point markers' size ("小", "标准", "大"),
// selecting the shared record's touchSize as it is when the picker is made.
// A choice acts on touch-down; touching the selected one does nothing. Main
// thread.
class HVContinuousDotView : public ui::View {
public:
    HVContinuousDotView();

    // Not owned; the owner outlives the picker.
    void setDelegate(HVContinuousDotViewDelegate* delegate) { m_delegate = delegate; }
    // 1 after creation, then the last index the player picked.
    int64_t selectedIndex() const { return m_selectedIndex; }
    // The choices can be switched off while there is nothing to change.
    void setChoicesEnabled(bool enabled);

    void layoutSubviews() override;

private:
    void dotButtonEvent(ui::Button& button);

    std::array<std::shared_ptr<ui::Button>, 3> m_buttons;
    std::array<std::shared_ptr<ui::Label>, 3> m_labels;
    std::array<std::shared_ptr<ui::View>, 2> m_lines;
    HVContinuousDotViewDelegate* m_delegate = nullptr;
    int64_t m_selectedIndex = 1;
};

class HVDotSizeSettingView;

class HVDotSizeSettingViewDelegate {
public:
    virtual ~HVDotSizeSettingViewDelegate() = default;
    virtual void dotSizeSettingView(HVDotSizeSettingView&, int64_t /*index*/) { }
};

// The dot-size card of the settings centre: the title "触点大小" with its
// note and the picker, whose choices it passes on. Main thread.
class HVDotSizeSettingView : public ui::View, private HVContinuousDotViewDelegate {
public:
    HVDotSizeSettingView();

    void setDelegate(HVDotSizeSettingViewDelegate* delegate) { m_delegate = delegate; }
    const std::shared_ptr<HVContinuousDotView>& dotView() const { return m_dotView; }

    void layoutSubviews() override;

private:
    void continuousDotView(HVContinuousDotView& view, int64_t index) override;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<HVContinuousDotView> m_dotView;
    HVDotSizeSettingViewDelegate* m_delegate = nullptr;
};
