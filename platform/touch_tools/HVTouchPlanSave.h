#pragma once

#include <functional>
#include <memory>
#include <string>

class HVPointTouchPlan;

// What the two plan settings pages share: the save of a plan on the platform
// server and the prompt before leaving a plan never saved. Main thread.

// What an accepted save did to the plan.
enum class HVTouchPlanSaveOutcome {
    Created,        // a new plan took the reply's "schemeId" and "name"
    Saved,          // the reply carried an id; the plan had one already
    SavedWithoutId, // the reply carried no "schemeId"
};

// Sends the plan with "v1/MouseClicker/save" as `typeWord` ("clicker" or
// "recording"). `ended` runs first on every answer, accepted or not; then,
// for a code 200 reply, `saved` with the outcome and the reply's message. A
// refused or lost save changes nothing; the API client shows its toast.
void hvRequestTouchPlanSave(const std::shared_ptr<HVPointTouchPlan>& plan, const std::string& typeWord,
    std::function<void()> ended, std::function<void(HVTouchPlanSaveOutcome outcome, const std::string& msg)> saved);

// The prompt on the top visible window before a plan never saved is left:
// "温馨提示", "当前方案为保存，是否确认退出？"; "退出" calls `quit` once the prompt
// has gone, "保存" closes it and calls `save`.
void hvShowPlanQuitAlert(std::function<void()> quit, std::function<void()> save);
