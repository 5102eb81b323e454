#pragma once

#include <string>

namespace app {

// The app's configuration values, read from the bundle's Settings.json (and
// the command line's overrides of it) each time they are asked for.
//
// Thread: any.
struct AppSettings {
    static constexpr const char* kResourceHostKey = "GameResourceHost";
    static constexpr const char* kGameIdKey = "GameId";
    static constexpr const char* kSdkTagKey = "GameSdkTag";
    // The game's site on the resource host.
    static constexpr const char* kGamePath = "/p1branch1/normal";

    // The resource host as a URL without a trailing slash, e.g.
    // "http://res.example.com"; "" when unset.
    static std::string resourceHost();
    // The resource host followed by the game's index page.
    static std::string entryURL();
    // Where the resource cache keeps preloaded files of the game's site: the
    // Documents folder, "/sdcard/ostrelGame/https/", the host's name (with
    // its port, when it has one) and the game's path.
    static std::string preloadPath();
    static std::string gameId();
    static std::string sdkTag();

    // The host part (name and port) of an http or https URL; "" when it has
    // none.
    static std::string hostOf(const std::string& url);
};

} // namespace app
