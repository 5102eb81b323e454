#pragma once

#include <memory>

namespace host {
class MainLoop;
}

namespace ui {
class ViewController;
}

namespace ostrel {

class OstrelNativeIOS;

// Makes the engine's frame ticker run on the host's display links. Main
// thread, before the first game starts.
void installHostDisplayLinkClass();

// Sends the running player's game view to the host's screen: its frames go to
// the host's presenter, placed where the view lies on the screen. Main
// thread, once the facade has made its game view; the loop must outlive the
// view.
void presentGameViewOnHost(host::MainLoop& loop);

// After the facade's initWithViewController: the engine makes the controller
// the root of the first window when that one has none; a window with a root
// of its own leaves it out, and touches only reach views in a shown window,
// so the controller then gets a window of its own, kept by the facade.
void showControllerInWindow(OstrelNativeIOS& engine, const std::shared_ptr<ui::ViewController>& controller);

} // namespace ostrel
