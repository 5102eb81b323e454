#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/touch_tools/HVDotShowSettingView.h"
#include "platform/touch_tools/HVDotSizeSettingView.h"

#include <memory>

class HVContinuousInfoView;
namespace ui {
class Button;
class Label;
class ScrollView;
}

// The touch tools' settings centre ("设置中心"): the dot display card, the
// dot size card and the tutorial section. Every change is written into the
// shared record at once and saved. Opened while there is no record, it
// fetches one first with its controls disabled, so no save can send values
// the player never chose. Made with std::make_shared; main thread.
class HVContinuousSettingView : public HVBaseView,
                                private HVDotShowSettingViewDelegate,
                                private HVDotSizeSettingViewDelegate {
public:
    HVContinuousSettingView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& feedbackButton() const { return m_feedbackButton; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<HVDotShowSettingView>& dotShowView() const { return m_dotShowView; }
    const std::shared_ptr<HVDotSizeSettingView>& dotSizeView() const { return m_dotSizeView; }
    // The dot display card's height (design points, 90 or 60).
    double dotShowViewHeight() const { return m_dotShowViewHeight; }

    void backEvent();
    // Opens the feedback page.
    void settingButtonEvent();
    // Saves the shared record.
    void requestUpadteSetting();

    void layoutSubviews() override;

private:
    void dotShowSettingView(HVDotShowSettingView& view, int64_t selectedIndex) override;
    void dotShowSettingViewDotShow(HVDotShowSettingView& view, bool dotShow) override;
    void dotSizeSettingView(HVDotSizeSettingView& view, int64_t index) override;

    // The cards from the record as it is now; their controls disabled while
    // there is none.
    void buildCards();
    void fetchRecord();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_feedbackButton;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<HVDotShowSettingView> m_dotShowView;
    std::shared_ptr<HVDotSizeSettingView> m_dotSizeView;
    std::shared_ptr<HVContinuousInfoView> m_infoView;
    // Lives as long as the page: the fetch started while the page is being
    // made cannot hold a weak reference to it yet.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    double m_dotShowViewHeight = 60;
    double m_contentHeight = 450;
};
