#pragma once

#include <functional>
#include <string>

// Launches from the companion game-box app: a URL whose scheme is the box
// prefix followed by the app's bundle id. A launch is remembered in a flag
// file in Documents (which survives restarts), tells the open-from-box
// listener, and lets one role upload to the box's server path go out; a
// successful upload clears the flag. Main thread.
class TarvoSDKBoxCtrl {
public:
    using Listener = std::function<void()>;

    static TarvoSDKBoxCtrl& instance();

    // A launch URL of any scheme; only the box scheme does something.
    void openTarvoSDKBoxURL(const std::string& url);
    // Called at once when the flag is set (and then not kept); otherwise kept,
    // replacing the last one, and called by every later box launch.
    void setTarvoSDKOpenFromBoxListener(Listener listener);
    // Posts the role to the path while the flag is set; nothing otherwise.
    void uploadTarvoSDKRoleInfoToBox(const std::string& path, const std::string& roleId, const std::string& roleName,
        const std::string& serverId, const std::string& serverName);

    bool createTarvoSDKBoxPlist();
    bool deleteTarvoSDKBoxPlist();
    bool checkTarvoSDKBoxPlistExist() const;

    Listener cbTarvoSDK;

private:
    TarvoSDKBoxCtrl() = default;
    static std::string boxScheme();
    static std::string plistPath();
};
