#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HVTouchEndView;
class HVTouchPlanPage;
class HVTouchToolBar;
namespace ui {
class PopupPresenter;
class View;
}

// What the two tool windows share about closing by dragging a bar onto the
// drop target at the bottom of the screen. Main thread.

// The user defaults key of the close prompt's "不再需要提醒", one for both
// tools: once ticked, a bar dropped on the target closes without asking.
inline constexpr const char* kHVTouchToolCloseRememberKey = "hv_userTouchPlanSaveTipsKey";

// Follows one drag report of a bar over the tool window `window`: the end
// view is made on first use over the window's bounds, behind its other
// views; it shows while the bar is touched or moved and hides when the bar
// is let go; its target lights up exactly while the bar's frame overlaps it.
// True when the bar was let go over the target.
bool hvTrackToolBarOverEndView(ui::View& window, std::shared_ptr<HVTouchEndView>& endView, const HVTouchToolBar& bar,
    int64_t event);

// The close prompt shown in a tool window: "提示", "在【工具箱】中可以重新唤起连点器",
// a "不再需要提醒" check button (accessibility identifier `rememberIdentifier`)
// and the buttons "取消" (closes the prompt) and "确定" (closes it, then calls
// `confirm` with whether the check button was ticked). The window keeps the
// returned prompt while it is shown.
std::shared_ptr<ui::PopupPresenter> hvShowToolCloseAlert(ui::View& window, const std::string& rememberIdentifier,
    std::function<void(bool remember)> confirm);

// A bar let go over the target, `page` being the tool's plan page when it is
// on top of the panel (null otherwise): with the choice remembered the page
// quits as its "退出方案" does, and the answer is true; false when the
// prompt is due.
bool hvQuitRememberedToolClose(HVTouchPlanPage* page);

// The prompt confirmed: `page` saves its plan (which closes page and tool
// once the server has it) and a ticked `remember` is kept. Nothing at all
// without a page.
void hvSaveConfirmedToolClose(HVTouchPlanPage* page, bool remember);
