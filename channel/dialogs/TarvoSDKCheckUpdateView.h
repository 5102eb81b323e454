#pragma once

#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace ui {
class Button;
}

// The update prompt on the shared panel. Type "1" is an optional update with
// a close and an update button; any other type (also "(null)" for a missing
// one) is a forced update with the update button alone, and the prompt then
// never goes away. The update button opens the address whatever the system
// says it can open. Make it with initTarvoSDKCheckUpdateViewWithSize. Main
// thread.
class TarvoSDKCheckUpdateView : public ui::View {
public:
    static std::shared_ptr<TarvoSDKCheckUpdateView> initTarvoSDKCheckUpdateViewWithSize(const nlohmann::json& data);

    // Covers the parent's bounds, in front, so no touch reaches the game.
    void showTarvoSDKUpdateView(const std::shared_ptr<ui::View>& parent);
    void TarvoSDKUpdateClosePressed();
    void TarvoSDKUpdatePressed();
    // The flag is ignored.
    void dismissTarvoSDKView(bool animated);

    // Weak: the parent holds this view among its subviews.
    std::weak_ptr<ui::View> TarvoSDKUpdateParent;
    std::shared_ptr<ui::View> TarvoSDKUpdateAlertView;
    std::shared_ptr<ui::Button> TarvoSDKUpdateClose;
    std::string TarvoSDKUpdateUrl;
    std::string TarvoSDKUpdateType;
};
