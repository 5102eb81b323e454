#pragma once

#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <memory>

// The notice pop-up: a title and a scrolling text on the shared panel with
// one confirm button that removes it. Filled from the data dictionary of the
// notice reply; shown over the branch's current view. Make it with
// initTarvoSDKNoticeViewWithSize. Main thread.
class TarvoSDKNoticeView : public ui::View {
public:
    static std::shared_ptr<TarvoSDKNoticeView> initTarvoSDKNoticeViewWithSize(const nlohmann::json& data);

    // The login's notice: shows the reply's data on the branch's current view
    // when the reply is accepted and its data has a title that is not "".
    static void showTarvoSDKNoticeForReply(const nlohmann::json& reply);

    // Covers the parent's bounds, in front, so no touch reaches the game.
    void showTarvoSDKNoticeView(const std::shared_ptr<ui::View>& parent);
    void TarvoSDKNoticeClosePressed();
    // The flag is ignored.
    void dismissTarvoSDKView(bool animated);

    // Weak: the parent holds this view among its subviews.
    std::weak_ptr<ui::View> TarvoSDKNoticeParent;
    std::shared_ptr<ui::View> TarvoSDKNoticeAlertView;
};
