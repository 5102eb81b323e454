#include "os/host/DriveScript.h"

#include "os/host/TouchInput.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>

namespace host {
namespace {

using nlohmann::json;

// A point given as [x, y] with finite numbers.
bool readPoint(const json& value, double& x, double& y)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return false;
    x = value[0].get<double>();
    y = value[1].get<double>();
    return std::isfinite(x) && std::isfinite(y);
}

// Reads one line's step; returns what is wrong, or "" when it is good.
std::string readStep(const json& line, DriveStep& step)
{
    if (!line.is_object())
        return "a step is a JSON object";
    const auto frame = line.find("frame");
    if (frame == line.end() || !frame->is_number_unsigned())
        return "\"frame\" must be a whole number of 0 or more";
    step.frame = frame->get<uint64_t>();

    int kinds = 0;
    for (const char* key : { "tap", "touch", "type", "key" })
        kinds += line.contains(key) ? 1 : 0;
    if (kinds != 1)
        return "a step has exactly one of \"tap\", \"touch\", \"type\" and \"key\"";

    if (line.contains("tap")) {
        step.kind = DriveStep::Kind::Tap;
        if (!readPoint(line["tap"], step.x, step.y))
            return "\"tap\" expects [x, y] in points";
        return {};
    }
    if (line.contains("touch")) {
        step.kind = DriveStep::Kind::Touch;
        static const std::pair<const char*, TouchPhase> kPhases[] = {
            { "began", TouchPhase::Began },
            { "moved", TouchPhase::Moved },
            { "ended", TouchPhase::Ended },
            { "cancelled", TouchPhase::Cancelled },
        };
        const json& phase = line["touch"];
        bool known = false;
        for (const auto& [name, value] : kPhases) {
            if (phase.is_string() && phase.get<std::string>() == name) {
                step.phase = value;
                known = true;
            }
        }
        if (!known)
            return "\"touch\" expects \"began\", \"moved\", \"ended\" or \"cancelled\"";
        const auto id = line.find("id");
        if (id == line.end() || !id->is_number_integer())
            return "a touch step needs a whole-number \"id\"";
        step.touchId = id->get<int64_t>();
        if (!line.contains("at") || !readPoint(line["at"], step.x, step.y))
            return "a touch step needs \"at\": [x, y] in points";
        return {};
    }
    if (line.contains("type")) {
        step.kind = DriveStep::Kind::Type;
        if (!line["type"].is_string() || line["type"].get<std::string>().empty())
            return "\"type\" expects a non-empty text";
        step.text = line["type"].get<std::string>();
        return {};
    }
    const json& key = line["key"];
    if (key == "backspace")
        step.kind = DriveStep::Kind::Backspace;
    else if (key == "return")
        step.kind = DriveStep::Kind::Return;
    else
        return "\"key\" expects \"backspace\" or \"return\"";
    return {};
}

} // namespace

DriveScriptParse parseDriveScript(const std::string& text)
{
    DriveScriptParse result;
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // Invalid UTF-8 and bad JSON are input errors, not exceptions.
        const json parsed = json::parse(line, nullptr, false);
        DriveStep step;
        std::string error = parsed.is_discarded() ? "not valid JSON" : readStep(parsed, step);
        if (error.empty() && !result.script.steps.empty() && step.frame < result.script.steps.back().frame)
            error = "\"frame\" goes back from " + std::to_string(result.script.steps.back().frame);
        if (!error.empty()) {
            result.script = {};
            result.error = "line " + std::to_string(number) + ": " + error;
            return result;
        }
        result.script.steps.push_back(std::move(step));
    }
    return result;
}

void DriveScriptRunner::runDueSteps(uint64_t frame, TouchInput& input)
{
    while (m_next < m_script.steps.size() && m_script.steps[m_next].frame <= frame) {
        const DriveStep& step = m_script.steps[m_next++];
        switch (step.kind) {
        case DriveStep::Kind::Tap: {
            // Taps use ids of their own, below any the window hands out.
            constexpr int64_t kTapTouchId = -1;
            input.injectTouch(kTapTouchId, TouchPhase::Began, step.x, step.y);
            input.injectTouch(kTapTouchId, TouchPhase::Ended, step.x, step.y);
            break;
        }
        case DriveStep::Kind::Touch:
            input.injectTouch(step.touchId, step.phase, step.x, step.y);
            break;
        case DriveStep::Kind::Type:
            input.insertText(step.text);
            break;
        case DriveStep::Kind::Backspace:
            input.deleteBackward();
            break;
        case DriveStep::Kind::Return:
            input.insertText("\n");
            break;
        }
    }
}

} // namespace host
