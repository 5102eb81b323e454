#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class ViewController;
}

// App questions of the channel SDK's reports, and the first-launch time that
// the standard user defaults keep for the installation. Main thread.
class TarvoSDKAppInfo {
public:
    static TarvoSDKAppInfo& appInfoTarvoSDK();

    std::optional<std::string> getTarvoSDKBundleId() const;
    std::optional<std::string> getTarvoSDKAppName() const;
    std::optional<std::string> getTarvoSDKAppVersion() const;
    std::optional<std::string> getTarvoSDKAppBuildVersion() const;
    // The time of the first call in this installation ("yyyy-MM-dd HH:mm:ss"
    // in China's time zone), stored then and returned unchanged afterwards.
    std::string getTarvoSDKAppInstallTime() const;
    // The view controller on top and its view; null without a key window.
    std::shared_ptr<ui::ViewController> getTarvoSDKCurrentVC() const;
    std::shared_ptr<ui::View> getTarvoSDKCurrentView() const;

private:
    TarvoSDKAppInfo() = default;
};
