#pragma once

#include "platform/touch_tools/HVTouchPlanPage.h"

#include "os/ui/PagerView.h"

#include <memory>
#include <string>
#include <vector>

class HVPointTouchPlan;
class HVTouchPointCycleView;
class HVTouchPointSettingView;
namespace ui {
class Button;
class Label;
class TitleBar;
}

// The point plan's settings page: the tabs "触点设置" (the point list) and
// "循环设置" (the run count) over a pager, a point-delete mode, the settings
// centre, and "保存方案" (saves the plan on the platform server, "clicker")
// and "退出方案". Saving and quitting close the page and the point window
// together. It edits the plan object it is given, shared with the point
// window, in place. Made with std::make_shared, given its plan with setPlan
// before it is shown; main thread.
class HVTouchPlanSettingView : public HVTouchPlanPage, public ui::PagerDataSource {
public:
    explicit HVTouchPlanSettingView(const ui::Rect& frame = {});

    // Stores the plan: the tab pages take it when they are first made.
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);

    // Leaves delete mode, or else returns the panel to its root page,
    // leaving the point window open.
    void backEvent();
    void deleteEvent();
    void setIsEditting(bool editting);
    bool isEditting() const { return m_isEditting; }

    const std::vector<std::string>& titles();
    // The two tab pages, made on first use with the plan of that moment.
    const std::shared_ptr<HVTouchPointSettingView>& pointSettingView();
    const std::shared_ptr<HVTouchPointCycleView>& cycleView();
    const std::shared_ptr<ui::TitleBar>& categoryView() const { return m_categoryView; }
    const std::shared_ptr<ui::PagerView>& pagerView() const { return m_pagerView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<ui::Button>& settingButton() const { return m_settingButton; }
    const std::shared_ptr<ui::Button>& saveButton() const { return m_saveButton; }
    const std::shared_ptr<ui::Button>& quitButton() const { return m_quitButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    // Distance of the pager's bottom above the page's bottom.
    double listBottomInset() const { return m_listBottomInset; }

    size_t numberOfListsInPager(ui::PagerView& pager) override;
    std::shared_ptr<ui::PagerList> pagerListAtIndex(ui::PagerView& pager, size_t index) override;
    // A tab became selected: the delete button only belongs to the points.
    void didSelectTab(size_t index);

    void layoutSubviews() override;

protected:
    std::string saveType() const override { return "clicker"; }
    // A new plan's first save tells the tool home.
    void planSaved(HVTouchPlanSaveOutcome outcome) override;
    void closeToolWindow() override;

private:
    void setUpUI();
    void makeTabs();

    bool m_isEditting = false;
    std::vector<std::string> m_titles;
    std::shared_ptr<HVTouchPointSettingView> m_pointSettingView;
    std::shared_ptr<HVTouchPointCycleView> m_cycleView;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_settingButton;
    std::shared_ptr<ui::Button> m_deleteButton;
    std::shared_ptr<ui::TitleBar> m_categoryView;
    std::shared_ptr<ui::PagerView> m_pagerView;
    std::shared_ptr<ui::Button> m_quitButton;
    std::shared_ptr<ui::Button> m_saveButton;
    double m_listBottomInset = 0;
};
