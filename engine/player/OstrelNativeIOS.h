#pragma once

#include "engine/player/OstrelNativeConfig.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ui {
class View;
class ViewController;
class Window;
}

namespace ostrel {

class OstrelNativePlayer_ios;

// The one object through which the host app drives the engine: it owns the
// configuration, gives the host the game view, puts the host's view
// controller into a window, turns the configuration and the host's extra
// options into runtime options, starts the player once and forwards pause,
// resume, the script interfaces and the network state.
//
// Thread: main thread only. Made once by the host and kept for the life of
// the process.
class OstrelNativeIOS {
public:
    // An option's value: none (the host passed no value; it is ignored), a
    // text, or a view (for "jsConsole.view" and "view.childView").
    using OptionValue = std::variant<std::monostate, std::string, std::shared_ptr<ui::View>>;

    // The configuration with its defaults; fetches the player.
    OstrelNativeIOS();
    ~OstrelNativeIOS();
    OstrelNativeIOS(const OstrelNativeIOS&) = delete;
    OstrelNativeIOS& operator=(const OstrelNativeIOS&) = delete;

    // The root view of the game, with the configuration's cut-out handling;
    // the host adds it to its view controller's view. Null after destroy.
    [[nodiscard]] std::shared_ptr<ui::View> createEAGLView();
    // Finds or makes the window for the host's controller: the window its
    // view is in, else the application's first window, else a new
    // transparent window over the screen (kept as window()). The controller
    // becomes the root of a new window, or of a used window that has none;
    // a used window is made key and visible when it is not key. Then hides
    // the status bar and hands the controller to the player. Always true.
    bool initWithViewController(std::shared_ptr<ui::ViewController> viewController);
    [[nodiscard]] std::shared_ptr<ui::ViewController> getRootViewController() const { return m_viewController; }
    [[nodiscard]] std::string getRuntimeVersion() const;

    // "jsConsole.view" and "view.childView" take a view; any other key stores
    // its text as an extra option. A value of the wrong kind, or none, is
    // ignored.
    void setOption(const OptionValue& value, const std::string& key);
    // Starts the game at the entry URL once; later calls do nothing.
    void startGame(const std::string& url);
    // Forwarded to the player only after the start.
    void pause();
    void resume();

    void setExternalInterface(const std::string& name, std::function<void(const std::string&)> callback);
    void callExternalInterface(const std::string& name, const std::string& value);
    void setFPSBoardEnable(bool enable);
    // The player's network status text; "" without a player.
    [[nodiscard]] std::string getNetworkState() const;
    // The block hears the status text on every change of the network status.
    void setNetworkStatusChangeCallback(std::function<void(const std::string& state)> block);
    // Destroys the player; the game cannot be started again.
    void destroy();

    OstrelNativeConfig& config() { return m_config; }
    const OstrelNativeConfig& config() const { return m_config; }
    const std::shared_ptr<ui::Window>& window() const { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) { m_window = std::move(window); }
    bool isGameStarted() const { return m_gameStarted; }
    const std::optional<std::map<std::string, std::string>>& extraOptions() const { return m_extraOptions; }

private:
    std::shared_ptr<ui::ViewController> m_viewController;
    bool m_gameStarted = false;
    std::optional<std::map<std::string, std::string>> m_extraOptions;
    OstrelNativePlayer_ios* m_player = nullptr;
    std::shared_ptr<ui::Window> m_window;
    OstrelNativeConfig m_config;
};

} // namespace ostrel
