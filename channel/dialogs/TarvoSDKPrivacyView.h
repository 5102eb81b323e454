#pragma once

#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class TextView;
struct TextRange;
}

// The consent panel: the privacy text with links to the user agreement and
// the privacy policy, a refuse and an agree button. Agreeing runs the agree
// block and removes the panel; refusing asks for confirmation first, and
// only "exit" runs the refuse block and removes it. Make it with
// initTarvoSDKPrivacyViewWithParams. Main thread.
class TarvoSDKPrivacyView : public ui::View {
public:
    using Block = std::function<void(const nlohmann::json& unused)>;

    static std::shared_ptr<TarvoSDKPrivacyView> initTarvoSDKPrivacyViewWithParams(const nlohmann::json& params,
        Block success, Block failed);

    // Covers the parent's bounds, in front.
    void showTarvoSDKPrivacyView(const std::shared_ptr<ui::View>& parent);
    void dismissTarvoSDKPrivacyView();
    void agreeBtTarvoSDKClicked();
    void refuseBtTarvoSDKClicked();
    // A tapped link: the agreement and policy links open their pages in a
    // Safari page from the current view controller and answer false (no
    // default handling); any other link answers true.
    bool textViewShouldInteractWithURL(ui::TextView& textView, const std::string& url, const ui::TextRange& range);

    // Weak: the parent holds this view among its subviews.
    std::weak_ptr<ui::View> TarvoSDKPrivacyParent;
    std::shared_ptr<ui::View> TarvoSDKPrivacyAlertView;
    Block successTarvoSDK;
    Block failedTarvoSDK;
    nlohmann::json paramTarvoSDK;
    std::shared_ptr<ui::TextView> textViewTarvoSDK;

private:
    void layoutText(ui::View& panel);
    void presentPage(const std::string& key);
};
