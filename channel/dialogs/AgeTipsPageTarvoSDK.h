#pragma once

#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class WebView;
}

// The age-rating tips page: the tips address in a web view on the shared
// panel with one button; the button calls the block with null and removes
// the page. Make it with initAgeTipsPageTarvoSDKWithParams. Main thread.
class AgeTipsPageTarvoSDK : public ui::View {
public:
    using Block = std::function<void(const nlohmann::json& unused)>;

    static std::shared_ptr<AgeTipsPageTarvoSDK> initAgeTipsPageTarvoSDKWithParams(const std::string& contentUrl, Block success);

    // Covers the parent's bounds, in front.
    void showAgeTipsPageTarvoSDK(const std::shared_ptr<ui::View>& parent);
    void agreeBtTarvoSDKClicked();
    void dismissAgeTipsPageTarvoSDK();

    // The address as loaded: bytes outside the characters a URL query
    // allows become %XX, while a "%" that starts a valid escape is kept.
    static std::string encodedAddress(const std::string& address);

    std::shared_ptr<ui::WebView> myViewTarvoSDK;
    std::shared_ptr<ui::View> TarvoSDKAgeFitparent;
    std::shared_ptr<ui::View> TarvoSDKAgeFitalertView;
    Block successTarvoSDK;
};
