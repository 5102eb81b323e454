#pragma once

#include "os/ui/Label.h"
#include "os/ui/ViewController.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

// A pending welfare hint (a gift pack or a coupon waiting for the player):
// the pill's text and what it is about, which picks the panel's tab.
struct HVWelfareTipsModel {
    std::optional<std::string> info;
    std::optional<std::string> type;
};
// Reads "info" and "type" (texts; other keys are ignored); writes them back
// as the notification's "tipsModel".
void from_json(const nlohmann::json& json, HVWelfareTipsModel& model);
void to_json(nlohmann::json& json, const HVWelfareTipsModel& model);

// The floating ball's root view controller. Its view is clear and lets
// touches through to the ball window, which reports taps here. It asks the
// platform once, when its view loads, for a welfare hint and shows the
// hint's text in a red pill at the ball's top-right corner; the first tap
// carries the hint to the panel. Main thread.
class HVSuspensionController : public ui::ViewController {
public:
    HVSuspensionController() = default;

    // The orientations the game registered with.
    unsigned supportedInterfaceOrientations() const override;

    // The ball was tapped and the panel is opening: posts
    // "HVNotification_userInterface_show", with {"tipsModel": the hint} on
    // the first tap when a hint was received, then hides the pill for good.
    void userTapped();
    // Asks "v1/Tips/welfare" for this game and user; the reply shows the
    // pill unless the ball was tapped, hidden or put away meanwhile.
    void sendGiftTipRequest();

    bool isOpend() const { return m_isOpend; }
    // The pill, made on first use.
    const std::shared_ptr<ui::Label>& tipLabel();
    const std::optional<HVWelfareTipsModel>& model() const { return m_model; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void setupUI();
    void layoutUI();
    void handleWelfareReply(bool success, const nlohmann::json& data);

    bool m_isOpend = false;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::optional<HVWelfareTipsModel> m_model;
};
