#pragma once

#include "platform/core/HVBaseView.h"

#include <functional>
#include <memory>
#include <string>

class HVPointTouchPlan;
namespace ui {
class Button;
}

// What an accepted save did to the plan.
enum class HVTouchPlanSaveOutcome {
    Created,        // a new plan took the reply's "schemeId" and "name"
    Saved,          // the reply carried an id; the plan had one already
    SavedWithoutId, // the reply carried no "schemeId"
};

// The base of the two plan settings pages (the point plan's and the
// recorded plan's): the plan they edit in place, its save on the platform
// server and the ways out, which close the page together with its tool
// window. Main thread.
class HVTouchPlanPage : public HVBaseView {
public:
    using HVBaseView::HVBaseView;

    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }

    // A saved plan closes at once; a new one asks first ("退出" closes,
    // "保存" saves).
    void quitButtonEvent();
    // Saves, then closes page and window 1.5 s after the success toast. A
    // save refused by the server or lost on the way keeps both, so that the
    // plan can be saved again. A tap while a save runs is ignored.
    void savePlan();
    // Sends the save; `completion` runs 1.5 s after the success toast.
    void requestPlanSaveCompletion(std::function<void()> completion);
    // Closes the tool window and pops this page while it is on top.
    void goBack();
    // Pushes the touch tools' settings centre on the panel.
    void settingButtonEvent();

protected:
    // The plan's kind as the save names it: "clicker" or "recording".
    virtual std::string saveType() const = 0;
    // An accepted save, before its toast: the page tells whom it must.
    virtual void planSaved(HVTouchPlanSaveOutcome) {}
    // Hides the page's tool window and lets the manager drop it.
    virtual void closeToolWindow() = 0;
    // Makes and adds the two buttons at the page's bottom: "退出方案" (quits)
    // and "保存方案" (saves).
    void addBottomButtons(std::shared_ptr<ui::Button>& quit, std::shared_ptr<ui::Button>& save);

    std::shared_ptr<HVPointTouchPlan> m_plan;

private:
    bool m_saving = false;
};
